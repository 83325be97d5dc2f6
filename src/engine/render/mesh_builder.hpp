// Building meshes from code: boxes, cylinders, lathes, extrusions, ribbons, merged into one
// Mesh with a submesh per material slot.
//
// Design note
// - Every procedural model (cars, the driver, course pieces, scenery) is made with this. A
//   builder collects many primitives under changing transforms and vertex colours and emits one
//   mesh, so a whole street of buildings is one draw call per material, not one per building.
// - Winding follows the engine: a front face is clockwise seen from the front (left-handed
//   world), its normal is (b - a) × (c - a). A mirroring transform flips the emitted winding so
//   mirrored parts still face out.
// - Vertex colours tint the material colour: one "lit" material can draw a multicoloured block.
// - uvs: faces get 0..1 unless `uv_per_metre` is set, in which case the texture repeats every
//   1 / uv_per_metre metres (bricks, windows, asphalt keep their scale on any size of face).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/mat4.hpp"

namespace plat {

// Triangles of a simple polygon (either winding), as index triples into it.
std::vector<std::array<uint32_t, 3>> triangulate_polygon(const std::vector<Vec2>& polygon);

class MeshBuilder {
 public:
  explicit MeshBuilder(int slots = 1);

  // Off: primitives add nothing, while slots, colours and transforms go on as ever, so the code
  // that places the parts runs unchanged and the mesh comes out empty (scenery no one draws).
  MeshBuilder& keep_geometry(bool on) {
    geometry_ = on;
    return *this;
  }

  // Following primitives go to submesh `s` (grown as needed; a negative slot means 0).
  MeshBuilder& slot(int s);
  MeshBuilder& color(const Color& c);
  // Texture repeats per metre for following primitives; 0: each face spans the texture once.
  MeshBuilder& uv_scale(float per_metre);
  // Multiplies a transform onto the current one until the matching pop().
  MeshBuilder& push(const Mat4& m);
  MeshBuilder& push(const Vec3& translate, const Quat& rotate = {}, const Vec3& scale = {1, 1, 1});
  MeshBuilder& pop();

  // Flat triangle and quad, clockwise seen from the front.
  void tri(const Vec3& a, const Vec3& b, const Vec3& c);
  void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
  // A quad with its own uvs per corner.
  void quad_uv(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud);
  // A quad with a normal per corner (a patch of a smooth surface), clockwise seen from the front.
  void quad_smooth(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& na, const Vec3& nb,
                   const Vec3& nc, const Vec3& nd);
  void box(const Vec3& center, const Vec3& size);
  // A box whose top face is smaller by `inset` on x and z (a wedge-topped block, a roof).
  void tapered_box(const Vec3& base_center, const Vec3& size, float top_scale_x, float top_scale_z);
  // Along +Y from `base`: radius at the bottom and top (0 makes a cone), smooth sides.
  void frustum(const Vec3& base, float r_bottom, float r_top, float height, int segments, bool caps = true);
  void cylinder(const Vec3& base, float radius, float height, int segments, bool caps = true) {
    frustum(base, radius, radius, height, segments, caps);
  }
  void sphere(const Vec3& center, float radius, int segments, int rings, bool upper_half_only = false);
  // Revolves a profile of (radius, y) points about +Y, bottom to top; smooth shading.
  void lathe(const std::vector<Vec2>& profile, int segments, const Vec3& base = {});
  // A side profile of (z, y) points, clockwise seen from +X, extruded across x from -half_width
  // to +half_width; `top_half_width` narrows it toward the profile's top (a car's greenhouse).
  // Any simple polygon will do (arches cut into a car's sides, say).
  void extrude_profile(const std::vector<Vec2>& profile, float half_width, float top_half_width = -1);
  // A footprint of (x, z) points, clockwise seen from above, raised from y0 to y1.
  void prism(const std::vector<Vec2>& footprint, float y0, float y1, bool cap_bottom = false);
  // A strip between two polylines (left and right edge, same count), facing up; v runs along
  // its length in metres times uv_scale (or 0..1 per segment), u across it 0..1.
  void ribbon(const std::vector<Vec3>& left, const std::vector<Vec3>& right, bool closed = false);

  std::size_t vertex_count() const { return positions_.size(); }
  std::shared_ptr<Mesh> build(std::string name) const&;
  // The same mesh, taking the builder's arrays instead of copying them; the builder is left
  // empty. For the builder's last use: std::move(b).build(name).
  std::shared_ptr<Mesh> build(std::string name) &&;

 private:
  uint32_t vertex(const Vec3& local_pos, const Vec3& local_normal, const Vec2& uv);
  // A vertex already in the mesh's space, with its normal already turned there.
  uint32_t vertex_at(const Vec3& world_pos, const Vec3& world_normal, const Vec2& uv);
  Vec3 world_normal(const Vec3& local_normal) const;
  void emit(uint32_t a, uint32_t b, uint32_t c);
  Vec2 face_uv(const Vec3& p, const Vec3& n) const;
  // The same from the corner and the face direction already in the mesh's space.
  Vec2 face_uv_at(const Vec3& world_pos, const Vec3& world_dir) const;
  // A flat quad with the given corner uvs, or planar ones (uvs null).
  void flat_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec2* uvs);

  std::vector<Vec3> positions_, normals_;
  std::vector<Vec2> uvs_;
  std::vector<Color> colors_;
  std::vector<std::vector<uint32_t>> slots_;
  std::vector<Mat4> stack_;
  // What every vertex and triangle under a transform needs of it, worked out once when it is
  // pushed: the squared axis scales (normals are divided by them) and whether it mirrors.
  struct FrameInfo {
    Vec3 scale_sq;
    bool mirrors = false;
  };
  static FrameInfo frame_info(const Mat4& m);
  std::vector<FrameInfo> frames_;
  int slot_ = 0;
  Color color_ = Color::white();
  float uv_per_metre_ = 0;
  bool geometry_ = true;
};

}  // namespace plat
