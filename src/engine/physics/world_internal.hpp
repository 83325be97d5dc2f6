// Internal to the physics module: the world's state, and the stages of its step.
//
// Sources, one a stage:
//   world.cpp         registration, which body each collider belongs to, the step as a list
//   bodies.cpp        bodies in and out of the solver's array; mass properties; body colliders
//   static_cache.cpp  the world's copy of the static colliders and their tree
//   contacts.cpp      contact finding: manifolds between body colliders and everything near them
//   solver.cpp        the contact solver over plain arrays (solver.hpp)
//   events.cpp        touching pairs, trigger overlaps, enter/stay/exit and impact callbacks
//   queries.cpp       ray casts, sphere casts and overlaps
// Everything is ordered by registration serial; containers are reused from step to step.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/geometry.hpp"
#include "engine/physics/mesh_tree.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/solver.hpp"
#include "engine/physics/static_tree.hpp"

namespace plat {

namespace phys {

inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Two colliders, by serial, the lower first.
struct PairKey {
  uint64_t a = 0, b = 0;
  bool operator==(const PairKey&) const = default;
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};
inline PairKey make_key(uint64_t x, uint64_t y) { return x < y ? PairKey{x, y} : PairKey{y, x}; }

}  // namespace phys

struct PhysicsWorld::Impl {
  using Shape = Collider::Shape;

  // What the world knows of one registered collider.
  struct ColliderRecord {
    // What a query reads of every candidate first, together: the collider, its object (for the
    // layer as it is now, without going through the collider), the serial and the bounds.
    Collider* collider = nullptr;
    Object* object = nullptr;         // the collider's, for life
    uint64_t serial = 0;
    Aabb bounds{};                    // world (m)
    int body = -1;                    // solver body index while it belongs to a body
    Object* parent_seen = nullptr;    // body colliders: to notice a move in the hierarchy
    Object* root_seen = nullptr;
    // Body colliders: the shape's place in the body frame.
    Vec3 offset_in_body{};            // (m)
    Quat rotation_in_body{};
    Vec3 dims{};                      // box half extents, or (radius, half segment, 0) (m)
    int axis = 1;                     // capsule axis: 0 = X, 1 = Y, 2 = Z
    phys::Geom geom{};                // world space
    uint32_t layer = 0;               // 0..31
    bool trigger = false;
    bool layer_warned = false;
    bool mesh_on_body_warned = false;
    bool moved = false;               // static: its pose changed since its world copy was made
    bool tree_queued = false;         // static: its leaf in the static tree is to be put right
    int32_t tree_leaf = phys::StaticTree::kNone;
    // Meshes: the world-space tree and what it was built from.
    std::unique_ptr<phys::MeshTree> mesh_tree;
    const CollisionMesh* built_from = nullptr;
    Vec3 built_position{};            // (m)
    Quat built_rotation{};
    Vec3 built_scale{};               // (1)
  };

  // Solid colliders touching (or about to) in this step, and their constraints.
  struct ContactPair {
    phys::PairKey key;
    Collider* a = nullptr;  // the body collider
    Collider* b = nullptr;
    int first = 0, count = 0;  // constraints
    bool touching = false;
  };

  struct TriggerPair {
    phys::PairKey key;
    Collider* a = nullptr;
    Collider* b = nullptr;
  };

  enum class EventKind { enter, stay, exit, collision };
  struct Event {
    EventKind kind;
    Collider* a;
    Collider* b;
    int pair = -1;  // collision: index into pairs
  };

  // Contacts of one mesh against one shape, pooled by normal (at most 32 points a pool).
  struct Pool {
    Vec3 normal;
    int count = 0;
    phys::ManifoldPoint points[32];
  };

  PhysicsWorld* owner = nullptr;
  Engine* engine = nullptr;
  uint32_t layer_rows[kLayerCount];

  // --- registration (world.cpp)
  std::vector<ColliderRecord> records;  // by slot
  std::vector<uint32_t> free_slots;
  std::vector<uint32_t> order;          // slots in serial order
  std::vector<Rigidbody*> body_list;    // registered bodies in serial order
  uint64_t next_serial = 1;
  bool attach_dirty = true;
  // Slots of the colliders on bodies, in serial order; a mesh under a body is left out.
  std::vector<uint32_t> dynamic_records;
  bool lists_dirty = true;

  // --- static colliders (static_cache.cpp)
  std::vector<uint32_t> fresh;      // added since the last step: brought up to date for queries
  std::vector<uint32_t> unchecked;  // added since the last step: redone at the step
  std::vector<uint32_t> moved;      // statics whose pose changed, to redo
  std::vector<uint32_t> tree_queue; // statics whose leaf is to be inserted or moved
  phys::StaticTree static_tree;
  std::vector<uint32_t> scratch_items;
  std::vector<Aabb> scratch_boxes;
  std::vector<int32_t> scratch_leaves;

  // --- the step
  std::vector<phys::SolverBody> bodies;  // [0] is the world
  std::vector<phys::ContactConstraint> constraints;
  std::vector<phys::WarmStart> warm_starts;
  std::vector<ContactPair> pairs;
  // Static colliders near each body, in serial order: one tree query a body rather than one a
  // collider. Those of solver body b are near_statics[near_begin[b] .. near_begin[b + 1]).
  std::vector<Aabb> body_boxes;
  std::vector<uint8_t> body_box_used;
  std::vector<uint32_t> near_statics;
  std::vector<std::size_t> near_begin;
  std::vector<Aabb> swept_boxes;  // of each body collider, this step (m)
  std::vector<Pool> pools;
  std::size_t points_last_step = 0;
  std::vector<phys::PairKey> touching_prev, touching_cur;
  std::vector<TriggerPair> triggers_prev, triggers_cur;
  std::vector<Event> events, delivering;
  std::vector<Component*> targets;
  std::vector<RaycastHit> hits;

  Impl() {
    for (auto& r : layer_rows) r = 0xffffffffu;
  }

  ColliderRecord& record(const Collider& c) { return records[c.slot_]; }
  bool layers_collide(uint32_t a, uint32_t b) const { return (layer_rows[a] >> b) & 1u; }
  // Queries read the layer and trigger flag as they are now, not as of the last step.
  static bool selected(const ColliderRecord& r, uint32_t mask, bool hit_triggers) {
    const int layer = std::clamp(r.object->layer, 0, kLayerCount - 1);
    return ((mask >> layer) & 1u) && (hit_triggers || !r.collider->is_trigger);
  }

  // world.cpp
  static Object* root_of(Object* o);
  void ensure_lists();
  Rigidbody* find_body(Collider& c) const;
  void refresh_attachments();
  void take_body(ColliderRecord& r, Rigidbody* rb);

  // bodies.cpp
  static void local_dims(const Collider& c, const Vec3& scale, ColliderRecord& r);
  static void make_geom(const Collider& c, const ColliderRecord& r, const Vec3& pos, const Quat& rot, phys::Geom& g);
  void check_layer(ColliderRecord& r);
  void load_bodies(const Vec3& gravity);
  void place_body_colliders();
  void update_body_collider(ColliderRecord& r, const phys::SolverBody& b);
  void place_body_collider(ColliderRecord& r, const Vec3& body_pos, const Quat& body_rot);
  void store_bodies();

  // static_cache.cpp
  void sync_now(ColliderRecord& r);
  void sync_fresh();
  void note_moved(ColliderRecord& r, uint32_t slot);
  void redo_moved();
  void redo_static_colliders();
  void update_static(ColliderRecord& r);
  void rebuild_mesh_tree(ColliderRecord& r, MeshCollider& mc, Object& o, const Vec3& pos, const Quat& rot,
                         const Vec3& scale);
  void queue_tree(ColliderRecord& r);
  void drop_from_tree(ColliderRecord& r);
  void ensure_tree();
  void rebuild_static_tree();
  void prepare_queries();

  // contacts.cpp
  void start_body_boxes();
  void grow_body_box(int body, const Aabb& box);
  void gather_near_statics();
  void find_contacts(const PhysicsWorld& w, float dt);
  void pool(const phys::Manifold& m);

  // events.cpp
  void find_touching();
  void find_trigger_overlaps();
  void make_events();
  void deliver();
  void send(Collider& self, Collider& other, EventKind kind, const Collision* col);

  // queries.cpp
  void cast(const Vec3& o, const Vec3& d, float radius, float max_t, uint32_t mask, bool triggers, bool all,
            std::vector<RaycastHit>& out, float& best_t, uint64_t& best_serial);
};

}  // namespace plat
