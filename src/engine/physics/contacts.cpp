// Contact finding: manifolds between every body collider and the static colliders near it (through
// the static tree), and between the colliders of different bodies, into the solver's constraints.
//
// Contacts are made a little ahead of time: the margin grows with the speed toward the surface,
// so a fast body meets a wall in the step it would pass it (speculative contacts; this is what
// stops tunnelling). Against a mesh only the speed toward each face counts, so a body sliding
// along a floor makes no contacts ahead on the floor's seams.
#include <algorithm>

#include "engine/physics/world_internal.hpp"

namespace plat {

using namespace phys;

// Pools a mesh manifold with those of the same normal; points closer than 1 cm merge.
void PhysicsWorld::Impl::pool(const Manifold& m) {
  Pool* into = nullptr;
  for (auto& p : pools)
    if (dot(p.normal, m.normal) > 0.995f) {
      into = &p;
      break;
    }
  if (!into) {
    pools.emplace_back();
    into = &pools.back();
    into->normal = m.normal;
    into->count = 0;
  }
  for (int i = 0; i < m.count; ++i) {
    const ManifoldPoint& p = m.pts[i];
    bool dup = false;
    for (int j = 0; j < into->count; ++j)
      if ((into->points[j].point - p.point).length_sq() < 1e-4f) {
        into->points[j].separation = std::min(into->points[j].separation, p.separation);
        dup = true;
        break;
      }
    if (!dup && into->count < 32) into->points[into->count++] = p;
  }
}

void PhysicsWorld::Impl::start_body_boxes() {
  body_boxes.resize(bodies.size());
  body_box_used.assign(bodies.size(), 0);
}

void PhysicsWorld::Impl::grow_body_box(int body, const Aabb& box) {
  const auto b = static_cast<std::size_t>(body);
  body_boxes[b] = body_box_used[b] ? Aabb{vmin(body_boxes[b].min, box.min), vmax(body_boxes[b].max, box.max)} : box;
  body_box_used[b] = 1;
}

// What the static tree holds inside each body's box, by serial. A collider of the body then takes
// from its body's list those whose leaf its own box overlaps: just what a query of its own would
// have found.
void PhysicsWorld::Impl::gather_near_statics() {
  near_statics.clear();
  near_begin.assign(bodies.size() + 1, 0);
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    near_begin[b] = near_statics.size();
    if (!body_box_used[b]) continue;
    static_tree.query(body_boxes[b], [&](uint32_t slot) { near_statics.push_back(slot); });
    std::sort(near_statics.begin() + static_cast<std::ptrdiff_t>(near_begin[b]), near_statics.end(),
              [&](uint32_t x, uint32_t y) { return records[x].serial < records[y].serial; });
  }
  near_begin[bodies.size()] = near_statics.size();
}

void PhysicsWorld::Impl::find_contacts(const PhysicsWorld& w, float dt) {
  const float speculative_distance = w.speculative_distance;
  constraints.clear();
  pairs.clear();
  Manifold ms[kMaxManifolds];
  auto mix = [](float a, float b) { return 0.5f * (a + b); };
  auto add_manifolds = [&](const ColliderRecord& ra, const ColliderRecord& rb, int nb_index, uint32_t tri,
                           const Manifold* m, int count) {
    for (int k = 0; k < count; ++k) {
      if (m[k].count == 0) continue;
      if (pairs.empty() || pairs.back().a != ra.collider || pairs.back().b != rb.collider) {
        ContactPair p;
        p.key = make_key(ra.serial, rb.serial);
        p.a = ra.collider;
        p.b = rb.collider;
        p.first = static_cast<int>(constraints.size());
        pairs.push_back(p);
      }
      ContactConstraint con;
      con.body_a = ra.body;
      con.body_b = nb_index;
      con.normal = m[k].normal;
      con.friction = mix(ra.collider->material.friction, rb.collider->material.friction);
      con.restitution = mix(ra.collider->material.bounciness, rb.collider->material.bounciness);
      con.point_count = m[k].count;
      for (int j = 0; j < m[k].count; ++j) {
        con.points[j].position = m[k].pts[j].point;
        con.points[j].separation = m[k].pts[j].separation;
      }
      con.key = {ra.serial, rb.serial, tri, static_cast<uint32_t>(k)};
      con.pair = static_cast<int>(pairs.size()) - 1;
      ++pairs.back().count;
      constraints.push_back(con);
    }
  };

  // Each solid body collider's bounds, grown by how far it may go in the step.
  swept_boxes.resize(dynamic_records.size());
  start_body_boxes();
  for (std::size_t ia = 0; ia < dynamic_records.size(); ++ia) {
    const ColliderRecord& ra = records[dynamic_records[ia]];
    if (ra.trigger) continue;
    const SolverBody& A = bodies[static_cast<std::size_t>(ra.body)];
    const float spin = A.angular_velocity.length() * A.reach * dt;
    const Vec3 sweep = A.continuous ? A.velocity * dt : Vec3{};
    Aabb swept = ra.bounds;
    const float grow = speculative_distance + spin;
    swept.min = swept.min + vmin(sweep, {}) - Vec3{grow, grow, grow};
    swept.max = swept.max + vmax(sweep, {}) + Vec3{grow, grow, grow};
    swept_boxes[ia] = swept;
    if (A.dynamic) grow_body_box(ra.body, swept);  // kinematic bodies meet no static collider
  }
  gather_near_statics();

  for (std::size_t ia = 0; ia < dynamic_records.size(); ++ia) {
    const ColliderRecord& ra = records[dynamic_records[ia]];
    if (ra.trigger) continue;
    const SolverBody& A = bodies[static_cast<std::size_t>(ra.body)];
    const float spin = A.angular_velocity.length() * A.reach * dt;
    const bool fast = A.continuous;
    const Aabb& swept = swept_boxes[ia];
    const float speed = fast ? A.velocity.length() : 0.0f;

    // Against static colliders (and none at all for a kinematic body), in serial order.
    if (A.dynamic) {
      const auto body = static_cast<std::size_t>(ra.body);
      for (std::size_t k = near_begin[body]; k < near_begin[body + 1]; ++k) {
        ColliderRecord& rb = records[near_statics[k]];
        if (!swept.overlaps(static_tree.box(rb.tree_leaf))) continue;
        check_layer(rb);  // a static collider's layer and trigger flag, as they are now
        if (rb.trigger || !layers_collide(ra.layer, rb.layer)) continue;
        if (!swept.overlaps(rb.bounds)) continue;
        if (rb.collider->shape() == Shape::mesh) {
          if (!rb.mesh_tree) continue;
          // Triangles of one mesh touching one shape: their contacts are pooled by normal and
          // cut down to four points a pool, so a box over a seam of a flat floor does not carry
          // a patch for every triangle under it.
          pools.clear();
          rb.mesh_tree->query(swept, [&](const Tri& t) {
            Vec3 n = cross(t.b - t.a, t.c - t.a);
            const float nl = n.length();
            if (nl < 1e-12f) return true;
            n = n / nl;
            if (dot(ra.geom.c - t.a, n) < 0) n = -n;
            // Speed toward the face only: sliding along a floor makes no contacts ahead.
            const float closing = fast ? std::max(0.0f, -dot(A.velocity, n)) * dt : 0.0f;
            const int k = collide_triangle_multi(ra.geom, t, speculative_distance + spin + closing, ms);
            for (int m = 0; m < k; ++m) pool(ms[m]);
            return true;
          });
          for (std::size_t ci = 0; ci < pools.size(); ++ci) {
            Manifold merged;
            const auto& pl = pools[ci];
            reduce_points(pl.points, pl.count, pl.normal, merged);
            add_manifolds(ra, rb, 0, static_cast<uint32_t>(ci), &merged, 1);
          }
        } else {
          const int k = collide_multi(ra.geom, rb.geom, speculative_distance + spin + speed * dt, ms);
          add_manifolds(ra, rb, 0, 0, ms, k);
        }
      }
    }
    // Against colliders of later bodies.
    for (std::size_t ib = ia + 1; ib < dynamic_records.size(); ++ib) {
      const ColliderRecord& rb = records[dynamic_records[ib]];
      if (rb.trigger || rb.body == ra.body || !layers_collide(ra.layer, rb.layer)) continue;
      const SolverBody& B = bodies[static_cast<std::size_t>(rb.body)];
      if (!A.dynamic && !B.dynamic) continue;
      const float spin_b = B.angular_velocity.length() * B.reach * dt;
      const Vec3 sweep_b = B.continuous ? B.velocity * dt : Vec3{};
      Aabb sb = rb.bounds;
      const float grow_b = speculative_distance + spin_b;
      sb.min = sb.min + vmin(sweep_b, {}) - Vec3{grow_b, grow_b, grow_b};
      sb.max = sb.max + vmax(sweep_b, {}) + Vec3{grow_b, grow_b, grow_b};
      if (!swept.overlaps(sb)) continue;
      const float rel = (B.continuous || fast) ? (A.velocity - B.velocity).length() * dt : 0.0f;
      const int k = collide_multi(ra.geom, rb.geom, speculative_distance + spin + spin_b + rel, ms);
      add_manifolds(ra, rb, rb.body, 0, ms, k);
    }
  }
}

}  // namespace plat
