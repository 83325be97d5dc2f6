// The drawable components: mesh renderers, projectors (light pools), lens flares, line
// renderers and 3D text. Each holds its state only; a render backend reads the live ones each
// frame (see render_backend.hpp), and headless nothing draws at all.
//
// A component is drawn while it is live: enabled and on an object active in the hierarchy. Its
// object's layer decides which cameras see it (Camera::culling_mask).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/assets.hpp"

namespace plat {

class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  // One material per submesh; a mesh with more submeshes than materials repeats the last.
  std::vector<std::shared_ptr<Material>> materials;
  bool cast_shadows = true;
  bool receive_shadows = true;

  MeshRenderer() = default;
  explicit MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat = nullptr);

  // The first (shared) material, or null.
  std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials.front(); }
  // Replaces the first material (adds one to an empty list).
  void set_material(std::shared_ptr<Material> m);
  // A private copy of the first material for this renderer alone, made on the first call;
  // later calls return the same copy. Null when there is no material.
  std::shared_ptr<Material> instance_material();
  // The material drawing submesh `i`, or null.
  std::shared_ptr<Material> material_for(std::size_t submesh) const;

  void on_enable() final;
  void on_disable() final;

 private:
  std::shared_ptr<Material> instance_;
};

// Projects its material's colour (and main texture, when set) onto the surfaces in front of it,
// along its object's +Z: the neon underglow and head-light pools.
class Projector : public Component {
 public:
  std::shared_ptr<Material> material;
  float near_clip = 0.1f;        // m
  float far_clip = 10.0f;        // m
  float field_of_view = 60.0f;   // vertical, degrees (perspective)
  float aspect = 1.0f;           // width / height of the projected rectangle
  bool orthographic = false;
  float orthographic_size = 2.0f;  // half height of the projected rectangle, m
  uint32_t ignore_layers = 0;    // bit n set: surfaces on layer n receive nothing

  void on_enable() final;
  void on_disable() final;
};

// A glow drawn over the scene at its object's position when the light source is in view.
class LensFlare : public Component {
 public:
  float brightness = 1.0f;       // 0: invisible; scales the glow's size and strength
  Color color = Color::white();
  float fade_speed = 3.0f;       // 1/s, how fast the drawn glow follows `brightness`
  std::string texture;           // flare sprite; empty: a soft round glow
  // Half-angle (degrees) of the cone about the object's +Z the lamp shines into; seen from
  // outside it the flare fades out (a head-lamp does not glare at a camera behind the car).
  // 0: it shines all round.
  float cone = 0;

  void on_enable() final;
  void on_disable() final;
};

// A strip through two or more points, facing the camera.
class LineRenderer : public Component {
 public:
  Color start_color = Color::white();
  Color end_color = Color::white();
  float start_width = 0.1f;      // m
  float end_width = 0.1f;        // m
  bool use_world_space = true;   // false: points are in the object's local space
  std::shared_ptr<Material> material;  // null: unlit, vertex colours only

  LineRenderer();
  const std::vector<Vec3>& positions() const { return points_; }
  int position_count() const { return static_cast<int>(points_.size()); }
  // Resizes the point list; fewer than two points are not drawn.
  void set_position_count(int n);
  // An index outside the list is ignored and logged.
  void set_position(int index, const Vec3& p);
  Vec3 get_position(int index) const;
  void set_positions(std::vector<Vec3> points) { points_ = std::move(points); }
  // The point in world space, whatever `use_world_space` says.
  Vec3 world_position(int index) const;
  void set_colors(const Color& start, const Color& end) {
    start_color = start;
    end_color = end;
  }
  bool drawable() const { return points_.size() >= 2; }

  void on_enable() final;
  void on_disable() final;

 private:
  std::vector<Vec3> points_;
};

// Where a text mesh sits relative to its object's position.
enum class TextAnchor {
  upper_left, upper_center, upper_right,
  middle_left, middle_center, middle_right,
  lower_left, lower_center, lower_right,
};
enum class TextAlignment { left, center, right };

// Text drawn in the world (the edge-drift scores floating over the kerb).
class TextMesh : public Component {
 public:
  std::string text;
  Color color = Color::white();
  float size = 1.0f;             // m, height of one line
  TextAnchor anchor = TextAnchor::middle_center;
  TextAlignment alignment = TextAlignment::center;
  bool bold = true;
  float line_spacing = 1.0f;     // multiple of `size`
  bool face_camera = false;      // true: turned to the main camera when drawn

  void on_enable() final;
  void on_disable() final;
};

}  // namespace plat
