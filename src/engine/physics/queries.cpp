// Queries: ray casts, sphere casts and sphere overlaps, against the world as it is now (new and
// moved colliders are brought up to date first).
//
// Each query visits the static colliders through their tree and the few body colliders one by
// one. Of two hits at the same distance the earlier-registered collider wins, so the order the
// tree hands them over in never shows.
#include <algorithm>

#include "engine/physics/world_internal.hpp"

namespace plat {

using namespace phys;

namespace {

// Writes the unit direction to d and returns false when the query can hit nothing. The negated
// comparison turns away a NaN max_distance along with zero and negative ones. Distances come out
// in metres only because d has unit length.
bool prepare_ray(const Vec3& direction, float& max_distance, Vec3& d) {
  d = direction.normalized();
  if (d.length_sq() == 0 || !(max_distance > 0)) return false;
  // An infinite range is accepted, but the casts work with a finite limit.
  if (max_distance > 1e30f) max_distance = 1e30f;
  return true;
}

// Components near zero get a huge finite value instead of infinity, because infinity times a zero
// offset would give NaN in a slab test.
Vec3 inverse_of(const Vec3& d) {
  auto inv = [](float v) { return std::fabs(v) > 1e-30f ? 1.0f / v : (v < 0 ? -1e30f : 1e30f); };
  return {inv(d.x), inv(d.y), inv(d.z)};
}

}  // namespace

// Serves both query kinds: with `all` set it appends one hit per struck collider, unsorted;
// otherwise it leaves the single nearest one in out. d must be unit length, and a radius of 0
// means a plain ray. best_t and best_serial are written only in nearest mode, and only on a hit.
void PhysicsWorld::Impl::cast(const Vec3& o, const Vec3& d, float radius, float max_t, uint32_t mask, bool triggers,
                              bool all, std::vector<RaycastHit>& out, float& best_t, uint64_t& best_serial) {
  const Vec3 inv = inverse_of(d);
  const Vec3 g{radius, radius, radius};
  auto make_hit = [&](const ColliderRecord& r, float t, const Vec3& n, uint32_t tri, bool mesh) {
    RaycastHit h;
    h.normal = n;
    // o + d * t is the sphere's centre at contact, so stepping back along the normal gives the
    // touched surface. With radius 0.5 cast along +X at a wall at x = 10, t is 9.5, n is -X and
    // the point lands at 9.5 + 0.5 = 10.
    h.point = o + d * t - n * radius;
    h.distance = t;
    h.collider = r.collider;
    h.object = &r.collider->object();
    h.body = r.collider->body_;
    h.triangle_index = mesh ? static_cast<int>(tri) : -1;
    return h;
  };
  // The nearest so far; made into a hit once, at the end.
  const ColliderRecord* best = nullptr;
  Vec3 best_n{};
  uint32_t best_tri = 0;
  bool best_mesh = false;
  auto test = [&](const ColliderRecord& r, float& limit) {
    if (!selected(r, mask, triggers)) return;
    float te;
    // Growing the bounds by the radius lets the path of the sphere's centre be tested as a thin
    // ray before the costlier exact test.
    if (!ray_aabb(o, inv, r.bounds.min - g, r.bounds.max + g, limit, te)) return;
    float t;
    Vec3 n;
    uint32_t tri = 0;
    bool hit;
    const bool mesh = r.collider->shape() == Collider::Shape::mesh;
    // A mesh is tested through its own tree, since the single-shape functions report no hit for
    // meshes; a record without a tree counts as a miss.
    if (mesh)
      hit = r.mesh_tree && (radius > 0 ? r.mesh_tree->sphere_cast(o, radius, d, limit, t, n, tri)
                                       : r.mesh_tree->raycast(o, d, limit, t, n, tri));
    else
      hit = radius > 0 ? sphere_cast_geom(r.geom, o, radius, d, limit, t, n) : ray_geom(r.geom, o, d, limit, t, n);
    if (!hit) return;
    if (all) {
      out.push_back(make_hit(r, t, n, tri, mesh));
      return;
    }
    // An equal distance falls through to the serial comparison, which makes the result independent
    // of visiting order.
    if (best && (t > best_t || (t == best_t && r.serial > best_serial))) return;
    best = &r;
    best_t = t;
    best_serial = r.serial;
    best_n = n;
    best_tri = tri;
    best_mesh = mesh;
    limit = t;
  };
  float limit = max_t;
  static_tree.ray(o, inv, limit, g, [&](uint32_t slot, float& lim) { test(records[slot], lim); });
  if (all) limit = max_t;
  for (uint32_t s : dynamic_records) test(records[s], limit);
  // In `all` mode best stays null, so the collected list is kept. On a miss out is left untouched,
  // which is why callers must pass it in empty.
  if (best) {
    out.clear();
    out.push_back(make_hit(*best, best_t, best_n, best_tri, best_mesh));
  }
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                                 uint32_t layer_mask, bool hit_triggers) const {
  Vec3 d;
  if (!prepare_ray(direction, max_distance, d)) return std::nullopt;
  Impl& I = *impl_;
  I.prepare_queries();
  // The hit list is scratch storage owned by the world, reused to save an allocation per query.
  // Even this const method writes to it, so queries on one world must not run concurrently.
  I.hits.clear();
  float best_t = 0;
  uint64_t best_serial = 0;
  I.cast(origin, d, 0.0f, max_distance, layer_mask, hit_triggers, false, I.hits, best_t, best_serial);
  if (I.hits.empty()) return std::nullopt;
  return I.hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(const Vec3& origin, const Vec3& direction, float max_distance,
                                                  uint32_t layer_mask, bool hit_triggers) const {
  std::vector<RaycastHit> out;
  Vec3 d;
  if (!prepare_ray(direction, max_distance, d)) return out;
  Impl& I = *impl_;
  I.prepare_queries();
  float best_t = 0;
  uint64_t best_serial = 0;
  I.cast(origin, d, 0.0f, max_distance, layer_mask, hit_triggers, true, out, best_t, best_serial);
  // Hits arrive in visiting order. Sorting by distance and then by serial gives equal distances a
  // fixed order.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->physics_serial() < b.collider->physics_serial();
  });
  return out;
}

std::optional<RaycastHit> PhysicsWorld::sphere_cast(const Vec3& origin, float radius, const Vec3& direction,
                                                    float max_distance, uint32_t layer_mask, bool hit_triggers) const {
  Vec3 d;
  if (!prepare_ray(direction, max_distance, d)) return std::nullopt;
  // A zero, negative or NaN radius becomes a plain ray, which normalises the original direction
  // again.
  if (!(radius > 0)) return raycast(origin, direction, max_distance, layer_mask, hit_triggers);
  Impl& I = *impl_;
  I.prepare_queries();
  I.hits.clear();
  float best_t = 0;
  uint64_t best_serial = 0;
  I.cast(origin, d, radius, max_distance, layer_mask, hit_triggers, false, I.hits, best_t, best_serial);
  if (I.hits.empty()) return std::nullopt;
  return I.hits.front();
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(const Vec3& centre, float radius, uint32_t layer_mask,
                                                    bool hit_triggers) const {
  std::vector<Collider*> out;
  Impl& I = *impl_;
  I.prepare_queries();
  // A negative radius is treated as 0, which keeps the box's min from passing its max.
  const float r = std::max(radius, 0.0f);
  const Aabb box{centre - Vec3{r, r, r}, centre + Vec3{r, r, r}};
  auto test = [&](const Impl::ColliderRecord& rec) {
    if (!Impl::selected(rec, layer_mask, hit_triggers) || !rec.bounds.overlaps(box)) return;
    bool hit = false;
    if (rec.collider->shape() == Collider::Shape::mesh) {
      if (rec.mesh_tree)
        rec.mesh_tree->query(box, [&](const Tri& t) {
          // Each triangle overwrites hit, so the walk has to end at the first overlap or a later
          // miss would erase it.
          hit = overlap_sphere_triangle(t, centre, r);
          return !hit;
        });
    } else {
      // The qualifier is needed because the unqualified name would find this member function
      // first.
      hit = phys::overlap_sphere(rec.geom, centre, r);
    }
    if (hit) out.push_back(rec.collider);
  };
  I.static_tree.query(box, [&](uint32_t slot) { test(I.records[slot]); });
  for (uint32_t s : I.dynamic_records) test(I.records[s]);
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->physics_serial() < b->physics_serial(); });
  return out;
}

}  // namespace plat
