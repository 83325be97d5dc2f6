// Internal to the physics module: a bounding-volume hierarchy over a static triangle mesh.
//
// Built once in world space (binned surface-area heuristic, at most four triangles a leaf).
// Nodes sit in one flat array, 32 bytes each, the two children of an inner node next to each other;
// triangles are stored by value in leaf order, so a query touches memory front to back.
// Queries walk the tree with a small fixed stack and never allocate.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/geometry.hpp"

namespace plat::phys {

class MeshTree {
 public:
  struct Node {
    Vec3 min;
    uint32_t first;  // leaf: first triangle; inner: left child (right = first + 1)
    Vec3 max;
    uint32_t count;  // leaf: triangle count (> 0); inner: 0
  };

  // Triangles in world space: `transform` maps a mesh vertex to the world.
  template <class Transform>
  void build(const CollisionMesh& mesh, Transform&& transform);
  void build_from(std::vector<Tri> tris);

  bool empty() const { return tris_.empty(); }
  const Aabb& bounds() const { return bounds_; }
  std::size_t triangle_count() const { return tris_.size(); }
  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<Tri>& triangles() const { return tris_; }

  // Nearest hit along a unit ray within max_t.
  bool raycast(const Vec3& o, const Vec3& dir, float max_t, float& t, Vec3& n, uint32_t& tri) const;
  bool sphere_cast(const Vec3& o, float radius, const Vec3& dir, float max_t, float& t, Vec3& n,
                   uint32_t& tri) const;
  // Calls f(const Tri&) for each triangle whose bounds overlap `box`; f returns false to stop.
  template <class F>
  void query(const Aabb& box, F&& f) const;

 private:
  void build_nodes();
  std::vector<Node> nodes_;
  std::vector<Tri> tris_;
  Aabb bounds_{};
};

template <class Transform>
void MeshTree::build(const CollisionMesh& mesh, Transform&& transform) {
  std::vector<Tri> tris;
  const std::size_t nv = mesh.vertices.size();
  tris.reserve(mesh.triangle_count());
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (a >= nv || b >= nv || c >= nv) continue;  // checked by the caller, which logs
    const Tri t{transform(mesh.vertices[a]), transform(mesh.vertices[b]), transform(mesh.vertices[c]),
                static_cast<uint32_t>(i / 3)};
    bool ok = true;
    for (const Vec3& p : {t.a, t.b, t.c}) ok = ok && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (ok) tris.push_back(t);
  }
  build_from(std::move(tris));
}

template <class F>
void MeshTree::query(const Aabb& box, F&& f) const {
  if (nodes_.empty()) return;
  uint32_t stack[64];
  int sp = 0;
  stack[sp++] = 0;
  while (sp > 0) {
    const Node& nd = nodes_[stack[--sp]];
    if (nd.min.x > box.max.x || nd.max.x < box.min.x || nd.min.y > box.max.y || nd.max.y < box.min.y ||
        nd.min.z > box.max.z || nd.max.z < box.min.z)
      continue;
    if (nd.count > 0) {
      for (uint32_t i = nd.first; i < nd.first + nd.count; ++i) {
        const Tri& t = tris_[i];
        const Aabb tb = tri_bounds(t);
        if (tb.overlaps(box) && !f(t)) return;
      }
    } else if (sp + 2 <= 64) {
      stack[sp++] = nd.first + 1;
      stack[sp++] = nd.first;
    }
  }
}

}  // namespace plat::phys
