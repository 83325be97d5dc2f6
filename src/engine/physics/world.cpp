// The physics world: registration, the step, the contact solver, events and queries.
//
// Step outline (PhysicsWorld::step):
//  1. Bodies read their object's pose, mass properties and the forces gathered since last step.
//  2. Collider shapes are brought to world space (body colliders through their body's pose).
//  3. Contacts: every collider of a body against static colliders (primitives by bounds, meshes
//     through their tree) and against colliders of later bodies. Contacts are made a little ahead
//     of time: the margin grows with the speed toward the surface, so a fast body meets a wall in
//     the step it would pass it (speculative contacts; this is what stops tunnelling).
//  4. Sequential impulses over `substeps` sub-steps: integrate velocities, warm start, solve with
//     soft position bias, integrate positions, relax without bias; then restitution. Within the
//     step the separation of every contact point is tracked from the bodies' motion.
//  5. Poses and velocities go back to the objects; trigger overlaps are tested on the new poses;
//     enter/stay/exit and collision-enter events are delivered in pair order.
// Everything is ordered by registration serial; containers are reused from step to step.
#include <algorithm>
#include <cmath>

#include "engine/physics/geometry.hpp"
#include "engine/physics/mesh_tree.hpp"
#include "engine/physics/physics.hpp"

namespace plat {

using namespace phys;

namespace {

using Shape = Collider::Shape;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

struct Soft {
  float bias_rate = 0, mass_scale = 1, impulse_scale = 0;
};

Soft make_soft(float hertz, float zeta, float h) {
  if (hertz <= 0) return {};
  const float omega = 2.0f * kPi * hertz;
  const float a1 = 2.0f * zeta + h * omega;
  const float a2 = h * omega * a1;
  const float a3 = 1.0f / (1.0f + a2);
  return {omega / a1, a2 * a3, a3};
}

Vec3 quat_axis(const Quat& q, int i) { return q * (i == 0 ? Vec3{1, 0, 0} : i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}); }

float max_abs(const Vec3& v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

struct PairKey {
  uint64_t a = 0, b = 0;  // collider serials, a < b
  bool operator==(const PairKey&) const = default;
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

PairKey make_key(uint64_t x, uint64_t y) { return x < y ? PairKey{x, y} : PairKey{y, x}; }

struct ContactKey {
  uint64_t a = 0, b = 0;
  uint32_t tri = 0, sub = 0;
  bool operator<(const ContactKey& o) const {
    if (a != o.a) return a < o.a;
    if (b != o.b) return b < o.b;
    if (tri != o.tri) return tri < o.tri;
    return sub < o.sub;
  }
  bool operator==(const ContactKey& o) const { return a == o.a && b == o.b && tri == o.tri && sub == o.sub; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Impl {
  struct Rec {
    Collider* c = nullptr;
    uint64_t serial = 0;
    int body = -1;  // index into bodies, -1 static
    Object* parent_seen = nullptr;
    Object* root_seen = nullptr;
    // Shape in the body frame (body colliders) or in the world (static colliders).
    Vec3 rel_pos{};
    Quat rel_rot{};
    Vec3 dims{};        // box half extents, or (radius, half segment, 0)
    int axis = 1;       // capsule axis
    Geom geom{};
    Aabb aabb{};
    uint32_t layer = 0;
    bool trigger = false;
    bool layer_warned = false;
    bool mesh_on_body_warned = false;
    // What the world copy was made from, to notice when a static collider changes.
    struct Link {
      Object* o;
      Vec3 p;
      Quat r;
      Vec3 s;
    };
    std::vector<Link> chain;
    float sig[8] = {};
    const void* sig_mesh = nullptr;
    // Meshes
    std::unique_ptr<MeshTree> tree;
    const CollisionMesh* built_from = nullptr;
    Vec3 built_pos{};
    Quat built_rot{};
    Vec3 built_scale{};
  };

  struct Body {
    Rigidbody* rb = nullptr;
    uint64_t serial = 0;
    bool dynamic = false;  // not kinematic
    Vec3 com{};            // world centre of mass at the start of the step
    Quat q{};
    Vec3 com_local{};
    float inv_mass = 0;
    Mat3 inv_i{};          // world
    Vec3 v{}, w{};
    Vec3 dp{};
    Quat dq{};
    Mat3 dr{};  // dq as a matrix, refreshed with dq
    Vec3 force{}, torque{};  // constant over the step
    float reach = 0;         // farthest collider extent from the centre of mass (m)
  };

  struct Point {
    Vec3 ra{}, rb{};
    float adj_sep = 0;
    float sep0 = 0;
    float nm = 0;
    float ni = 0;
    float max_ni = 0;
    float vn0 = 0;
    Vec3 world{};
  };

  struct Constraint {
    int a = 0, b = 0;  // solver bodies (0 = the static body)
    Vec3 n{}, t1{}, t2{};
    float mu = 0, e = 0;
    bool static_pair = false;
    int count = 0;
    Point p[4];
    // Friction acts at the centre of the patch: two tangents and a twist about the normal.
    Vec3 rca{}, rcb{};
    float t1m = 0, t2m = 0, twm = 0, ncm = 0;
    float t1i = 0, t2i = 0, twi = 0;
    float twist_r = 0;  // mean distance of the points from the centre (m)
    ContactKey key{};
    int pair = -1;  // index into contact pairs of this step
    Vec3 rel_v0{};  // velocity of B relative to A at the first point, before solving
  };

  struct OldContact {
    ContactKey key;
    int count;
    Vec3 world[4];
    float ni[4];
    Vec3 friction;  // world
    float twist;
  };

  struct ContactPair {
    PairKey key;
    Collider* a = nullptr;  // body collider
    Collider* b = nullptr;
    int first = 0, count = 0;  // constraints
    bool touching = false;
  };

  struct TriggerPair {
    PairKey key;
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

  Engine* engine = nullptr;
  std::vector<Rec> recs;             // by slot
  std::vector<uint32_t> free_slots;
  std::vector<uint32_t> order;       // slots in serial order
  std::vector<Rigidbody*> body_list; // registered bodies in serial order
  std::vector<Body> bodies;          // solver state; [0] is the static body
  uint64_t next_serial = 1;
  bool attach_dirty = true;
  uint32_t layer_rows[kLayerCount];

  std::vector<Constraint> constraints;
  std::vector<OldContact> old_contacts;
  std::vector<ContactPair> pairs;
  std::vector<PairKey> touching_prev;
  std::vector<PairKey> touching_cur;
  std::vector<TriggerPair> triggers_prev;
  std::vector<TriggerPair> triggers_cur;
  std::vector<Event> events;
  std::vector<Component*> targets;
  // Slots of colliders on bodies and of static colliders, in serial order; rebuilt when the set
  // or an attachment changes. A mesh under a body is in neither.
  std::vector<uint32_t> dynamic_recs;
  std::vector<uint32_t> static_recs;
  bool lists_dirty = true;
  std::vector<uint64_t> static_serials;  // what the static tree was built over
  std::vector<uint32_t> unchecked;        // colliders added since the last step
  std::size_t check_cursor = 0;
  std::vector<Aabb> static_boxes;  // bounds of static_recs, for the tree
  BoxTree static_tree;
  bool tree_dirty = true;
  bool refit_needed = false;
  std::vector<uint32_t> candidates;

  void ensure_lists() {
    if (!lists_dirty) return;
    lists_dirty = false;
    dynamic_recs.clear();
    static_recs.clear();
    for (uint32_t s : order) {
      const Rec& r = recs[s];
      if (r.c->body_) {
        if (r.c->shape() != Shape::mesh) dynamic_recs.push_back(s);
      } else {
        static_recs.push_back(s);
      }
    }
    // Volumes of a body switched on and off (a car's corner volumes) leave the static tree alone.
    bool same = static_serials.size() == static_recs.size();
    for (std::size_t i = 0; same && i < static_recs.size(); ++i) same = static_serials[i] == recs[static_recs[i]].serial;
    if (!same) {
      static_serials.resize(static_recs.size());
      for (std::size_t i = 0; i < static_recs.size(); ++i) static_serials[i] = recs[static_recs[i]].serial;
      tree_dirty = true;
    }
  }

  void ensure_tree() {
    if (!tree_dirty && !refit_needed) return;
    static_boxes.resize(static_recs.size());
    for (std::size_t i = 0; i < static_recs.size(); ++i) {
      // A non-finite bound would break the tree's ordering: such a collider is parked at the origin.
      const Aabb& b = recs[static_recs[i]].aabb;
      static_boxes[i] = finite(b.min) && finite(b.max) ? b : Aabb{};
    }
    if (tree_dirty)
      static_tree.build(static_boxes);
    else
      static_tree.refit(static_boxes);
    tree_dirty = refit_needed = false;
  }

  // Everything a query needs, brought up to date (new colliders, the lists, the tree).
  void prepare_queries() {
    sync_fresh();
    ensure_lists();
    ensure_tree();
  }

  static void shape_signature(const Collider& c, float* sig, const void*& mesh) {
    for (int i = 0; i < 8; ++i) sig[i] = 0;
    sig[0] = c.center.x, sig[1] = c.center.y, sig[2] = c.center.z;
    mesh = nullptr;
    switch (c.shape()) {
      case Shape::box: {
        const auto& b = static_cast<const BoxCollider&>(c);
        sig[3] = b.size.x, sig[4] = b.size.y, sig[5] = b.size.z;
        break;
      }
      case Shape::sphere: sig[3] = static_cast<const SphereCollider&>(c).radius; break;
      case Shape::capsule: {
        const auto& k = static_cast<const CapsuleCollider&>(c);
        sig[3] = k.radius, sig[4] = k.height, sig[5] = static_cast<float>(k.direction);
        break;
      }
      case Shape::mesh: mesh = static_cast<const MeshCollider&>(c).mesh().get(); break;
    }
  }

  // True (and remembered) when a static collider's shape or the pose of its object or of any
  // ancestor differs from what its world copy was made from. Compares, computes nothing.
  bool static_changed(Rec& r) {
    float sig[8];
    const void* mesh;
    shape_signature(*r.c, sig, mesh);
    bool changed = mesh != r.sig_mesh;
    for (int i = 0; i < 8 && !changed; ++i) changed = !(sig[i] == r.sig[i]);
    std::size_t k = 0;
    for (Object* o = &r.c->object(); o && !changed; o = o->parent(), ++k)
      changed = k >= r.chain.size() || r.chain[k].o != o || !(r.chain[k].p == o->local_position()) ||
                !(r.chain[k].r == o->local_rotation()) || !(r.chain[k].s == o->local_scale());
    if (!changed && k == r.chain.size()) return false;
    for (int i = 0; i < 8; ++i) r.sig[i] = sig[i];
    r.sig_mesh = mesh;
    std::size_t n = 0;
    bool same_ancestry = !r.chain.empty();
    for (Object* o = &r.c->object(); o; o = o->parent(), ++n)
      same_ancestry = same_ancestry && n < r.chain.size() && r.chain[n].o == o;
    same_ancestry = same_ancestry && n == r.chain.size();
    if (!same_ancestry && !r.chain.empty()) attach_dirty = true;  // perhaps under a body now
    r.chain.clear();
    for (Object* o = &r.c->object(); o; o = o->parent())
      r.chain.push_back({o, o->local_position(), o->local_rotation(), o->local_scale()});
    return true;
  }
  std::size_t points_last_step = 0;

  struct Cluster {
    Vec3 n;
    int count = 0;
    ManifoldPoint pts[32];
  };
  std::vector<Cluster> clusters;

  void pool(const Manifold& m) {
    Cluster* into = nullptr;
    for (auto& c : clusters)
      if (dot(c.n, m.normal) > 0.995f) {
        into = &c;
        break;
      }
    if (!into) {
      clusters.emplace_back();
      into = &clusters.back();
      into->n = m.normal;
      into->count = 0;
    }
    for (int i = 0; i < m.count; ++i) {
      const ManifoldPoint& p = m.pts[i];
      bool dup = false;
      for (int j = 0; j < into->count; ++j)
        if ((into->pts[j].point - p.point).length_sq() < 1e-4f) {
          into->pts[j].separation = std::min(into->pts[j].separation, p.separation);
          dup = true;
          break;
        }
      if (!dup && into->count < 32) into->pts[into->count++] = p;
    }
  }
  // Colliders added since the last step: their fields are usually set right after adding, so
  // queries bring them up to date before looking.
  std::vector<uint32_t> fresh;

  void sync_fresh() {
    for (uint32_t s : fresh) {
      Rec& r = recs[s];
      if (!r.c) continue;
      sync_now(r);
    }
    fresh.clear();
  }

  void sync_now(Rec& r) {
    Collider& c = *r.c;
    if (c.body_ && c.shape() != Shape::mesh) {
      Object& o = c.object();
      local_dims(c, o.lossy_scale(), r);
      make_geom(c, r, o.transform_point(c.center), o.rotation(), r.geom);
      r.aabb = geom_bounds(r.geom);
    } else {
      update_static(r);
      refit_needed = true;
    }
    c.bounds_ = r.aabb;
  }

  PhysicsWorld* owner = nullptr;
  std::vector<Event> delivering;

  Impl() {
    for (auto& r : layer_rows) r = 0xffffffffu;
  }

  void deliver();
  void send(Collider& self, Collider& other, EventKind kind, const Collision* col);

  // The stages of PhysicsWorld::step, in order.
  struct SolverSettings {
    int substeps;
    float h, inv_h;  // sub-step length (s) and its inverse (1/s)
    Soft soft, static_soft;
  };
  void load_bodies(const Vec3& gravity);
  void update_shapes(PhysicsWorld* world);
  void find_contacts(const PhysicsWorld& w, float dt);
  SolverSettings prepare_contacts(const PhysicsWorld& w, float dt);
  void solve_contacts(const PhysicsWorld& w, const SolverSettings& settings);
  void store_bodies();
  void keep_impulses();
  void find_touching_and_overlapping();
  void make_events();
  std::vector<RaycastHit> hits;
  void cast(const Vec3& o, const Vec3& d, float radius, float max_t, uint32_t mask, bool triggers, bool all,
            std::vector<RaycastHit>& out, float& best_t, uint64_t& best_serial);

  Rec& rec(const Collider& c) { return recs[c.slot_]; }

  // Queries read the layer and trigger flag as they are now, not as of the last step.
  static bool selected(const Rec& r, uint32_t mask, bool hit_triggers) {
    const int layer = std::clamp(r.c->object().layer, 0, kLayerCount - 1);
    return ((mask >> layer) & 1u) && (hit_triggers || !r.c->is_trigger);
  }

  bool layers_collide(uint32_t a, uint32_t b) const { return (layer_rows[a] >> b) & 1u; }

  // --- shapes ---------------------------------------------------------------------------------

  static void local_dims(const Collider& c, const Vec3& scale, Rec& r) {
    switch (c.shape()) {
      case Shape::box: {
        const auto& b = static_cast<const BoxCollider&>(c);
        r.dims = {std::fabs(b.size.x * scale.x) * 0.5f, std::fabs(b.size.y * scale.y) * 0.5f,
                  std::fabs(b.size.z * scale.z) * 0.5f};
        break;
      }
      case Shape::sphere: {
        const auto& s = static_cast<const SphereCollider&>(c);
        r.dims = {std::fabs(s.radius) * max_abs(scale), 0, 0};
        break;
      }
      case Shape::capsule: {
        const auto& s = static_cast<const CapsuleCollider&>(c);
        const int k = std::clamp(s.direction, 0, 2);
        const float other = std::max(std::fabs(scale[(k + 1) % 3]), std::fabs(scale[(k + 2) % 3]));
        const float radius = std::fabs(s.radius) * other;
        const float height = std::fabs(s.height * scale[k]);
        r.dims = {radius, std::max(0.0f, height * 0.5f - radius), 0};
        r.axis = k;
        break;
      }
      case Shape::mesh: r.dims = {}; break;
    }
  }

  static void make_geom(const Collider& c, const Rec& r, const Vec3& pos, const Quat& rot, Geom& g) {
    g.kind = c.shape();
    g.c = pos;
    switch (g.kind) {
      case Shape::box:
        for (int i = 0; i < 3; ++i) g.ax[i] = quat_axis(rot, i);
        g.h = r.dims;
        g.r = 0;
        g.p0 = g.p1 = pos;
        break;
      case Shape::sphere:
        g.r = r.dims.x;
        g.p0 = g.p1 = pos;
        break;
      case Shape::capsule: {
        g.r = r.dims.x;
        const Vec3 a = quat_axis(rot, r.axis) * r.dims.y;
        g.p0 = pos - a;
        g.p1 = pos + a;
        break;
      }
      case Shape::mesh: break;
    }
  }

  void check_layer(Rec& r) {
    const int layer = r.c->object().layer;
    if (layer < 0 || layer >= kLayerCount) {
      if (!r.layer_warned) {
        log_warn("physics: layer " + std::to_string(layer) + " of '" + r.c->object().name + "' is outside 0..31; using " +
                 std::to_string(std::clamp(layer, 0, kLayerCount - 1)));
        r.layer_warned = true;
      }
    }
    r.layer = static_cast<uint32_t>(std::clamp(layer, 0, kLayerCount - 1));
    r.trigger = r.c->is_trigger;
  }

  // Brings a static collider (or a mesh) to its object's current pose.
  void update_static(Rec& r) {
    Object& o = r.c->object();
    const Vec3 scale = o.lossy_scale();
    const Quat rot = o.rotation();
    if (r.c->shape() == Shape::mesh) {
      const Vec3 pos = o.position();
      auto& mc = static_cast<MeshCollider&>(*r.c);
      const CollisionMesh* m = mc.mesh().get();
      const bool moved = r.tree && (!(r.built_pos == pos) || !(r.built_rot == rot) || !(r.built_scale == scale));
      if (m != r.built_from || moved) {
        if (moved && m == r.built_from) log_warn("physics: static mesh '" + o.name + "' moved; its tree was rebuilt");
        rebuild_tree(r, mc, o, pos, rot, scale);
      }
      r.aabb = r.tree ? r.tree->bounds() : Aabb{pos, pos};
      return;
    }
    local_dims(*r.c, scale, r);
    make_geom(*r.c, r, o.transform_point(r.c->center), rot, r.geom);
    r.aabb = geom_bounds(r.geom);
  }

  void rebuild_tree(Rec& r, MeshCollider& mc, Object& o, const Vec3& pos, const Quat& rot, const Vec3& scale) {
    r.built_from = mc.mesh().get();
    r.built_pos = pos;
    r.built_rot = rot;
    r.built_scale = scale;
    if (!r.built_from) {
      r.tree.reset();
      return;
    }
    const CollisionMesh& mesh = *r.built_from;
    std::size_t bad = 0;
    for (uint32_t i : mesh.indices)
      if (i >= mesh.vertices.size()) ++bad;
    std::size_t odd = 0;
    for (const Vec3& v : mesh.vertices)
      if (!finite(v)) ++odd;
    if (odd) log_error("physics: mesh of '" + o.name + "' has " + std::to_string(odd) + " non-finite vertices; their triangles are skipped");
    if (bad || mesh.indices.size() % 3 != 0)
      log_error("physics: mesh of '" + o.name + "' has " + std::to_string(bad) + " indices out of range and " +
                std::to_string(mesh.indices.size() % 3) + " left over; those triangles are skipped");
    r.tree = std::make_unique<MeshTree>();
    const Vec3 centre = r.c->center;
    r.tree->build(mesh, [&](const Vec3& v) { return pos + rot * plat::scale(v + centre, scale); });
  }

  // Shape of a body collider relative to its body (from the objects), then in the world.
  void update_body_collider(Rec& r, const Body& b) {
    Object& o = r.c->object();
    const Vec3 scale = o.lossy_scale();
    const Vec3 wpos = o.transform_point(r.c->center);
    const Quat wrot = o.rotation();
    const Quat inv = b.q.inverse();
    const Vec3 body_pos = b.com - b.q * b.com_local;
    r.rel_pos = inv * (wpos - body_pos);
    r.rel_rot = (inv * wrot).normalized();
    local_dims(*r.c, scale, r);
    place_body_collider(r, body_pos, b.q);
  }

  void place_body_collider(Rec& r, const Vec3& body_pos, const Quat& body_rot) {
    if (r.c->shape() == Shape::mesh) {
      r.aabb = {body_pos, body_pos};
      return;
    }
    make_geom(*r.c, r, body_pos + body_rot * r.rel_pos, body_rot * r.rel_rot, r.geom);
    r.aabb = geom_bounds(r.geom);
  }

  // --- attachment -----------------------------------------------------------------------------

  Rigidbody* find_body(Collider& c, PhysicsWorld* world) {
    for (Object* o = &c.object(); o; o = o->parent())
      for (const auto& comp : o->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
          if (rb->world_ == world) return rb;
    return nullptr;
  }

  static Object* root_of(Object* o) {
    while (o->parent()) o = o->parent();
    return o;
  }

  // A collider moved in the hierarchy may now belong to another body (or none). Body colliders
  // are checked here; static ones notice it in static_changed, which compares their ancestry.
  void refresh_attachments(PhysicsWorld* world) {
    ensure_lists();
    for (uint32_t s : dynamic_recs) {
      Rec& r = recs[s];
      Object* p = r.c->object().parent();
      Object* root = root_of(&r.c->object());
      if (p != r.parent_seen || root != r.root_seen) {
        r.parent_seen = p;
        r.root_seen = root;
        attach_dirty = true;
      }
    }
    if (!attach_dirty) return;
    attach_dirty = false;
    lists_dirty = true;
    for (Rigidbody* rb : body_list) {
      rb->colliders_.clear();
      rb->mass_dirty_ = true;
    }
    for (uint32_t s : order) {
      Rec& r = recs[s];
      Rigidbody* rb = find_body(*r.c, world);
      r.c->body_ = rb;
      if (rb) {
        rb->colliders_.push_back(r.c);
        if (r.c->shape() == Shape::mesh && !r.mesh_on_body_warned) {
          log_warn("physics: mesh collider on '" + r.c->object().name + "' belongs to a rigid body; it is ignored");
          r.mesh_on_body_warned = true;
        }
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------
// World

PhysicsWorld::PhysicsWorld(Engine* engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  impl_->engine = engine;
  impl_->owner = this;
  impl_->bodies.resize(1);
  if (!engine_) return;
  engine_->set_physics(this);
  // Take in what is already live.
  std::vector<Object*> stack = engine_->roots();
  std::vector<Object*> all;
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    all.push_back(o);
    for (Object* ch : o->children()) stack.push_back(ch);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (Object* o : all)
      for (const auto& comp : o->components()) {
        if (!comp->is_live()) continue;
        if (pass == 0)
          if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) add(*rb);
        if (pass == 1)
          if (auto* c = dynamic_cast<Collider*>(comp.get())) add(*c);
      }
}

PhysicsWorld::~PhysicsWorld() {
  for (uint32_t s : impl_->order) {
    Collider* c = impl_->recs[s].c;
    c->world_ = nullptr;
    c->body_ = nullptr;
  }
  for (Rigidbody* rb : impl_->body_list) {
    rb->world_ = nullptr;
    rb->colliders_.clear();
  }
  if (engine_ && engine_->physics() == this) engine_->set_physics(nullptr);
}

void PhysicsWorld::set_layer_collision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    log_warn("physics: set_layer_collision(" + std::to_string(a) + ", " + std::to_string(b) + ") outside 0..31");
    return;
  }
  auto set = [&](int x, int y) {
    if (collide)
      impl_->layer_rows[x] |= 1u << y;
    else
      impl_->layer_rows[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
}

bool PhysicsWorld::layer_collision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return impl_->layers_collide(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

void PhysicsWorld::add(Collider& c) {
  if (c.world_ == this) return;
  if (c.world_) c.world_->remove(c);
  Impl& I = *impl_;
  uint32_t slot;
  if (!I.free_slots.empty()) {
    slot = I.free_slots.back();
    I.free_slots.pop_back();
  } else {
    slot = static_cast<uint32_t>(I.recs.size());
    I.recs.emplace_back();
  }
  Impl::Rec& r = I.recs[slot];
  r = Impl::Rec{};
  r.c = &c;
  r.serial = I.next_serial++;
  r.parent_seen = c.object().parent();
  r.root_seen = Impl::root_of(&c.object());
  c.world_ = this;
  c.slot_ = slot;
  c.physics_serial_ = r.serial;
  I.order.push_back(slot);
  I.lists_dirty = true;
  if (I.attach_dirty) {
    I.refresh_attachments(this);
  } else {
    // Only the new collider needs its body: the others keep theirs, so a scene of a thousand
    // colliders is taken in without rescanning them all for each one.
    Rigidbody* rb = I.find_body(c, this);
    c.body_ = rb;
    if (rb) {
      rb->colliders_.push_back(&c);
      rb->mass_dirty_ = true;
      if (c.shape() == Shape::mesh && !r.mesh_on_body_warned) {
        log_warn("physics: mesh collider on '" + c.object().name + "' belongs to a rigid body; it is ignored");
        r.mesh_on_body_warned = true;
      }
    }
  }
  I.check_layer(r);
  // Shapes are usable by queries at once, before the next step.
  I.sync_now(r);
  I.fresh.push_back(slot);
  I.unchecked.push_back(slot);
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this) return;
  Impl& I = *impl_;
  const uint64_t serial = c.physics_serial_;
  I.order.erase(std::remove(I.order.begin(), I.order.end(), c.slot_), I.order.end());
  I.recs[c.slot_] = Impl::Rec{};
  I.free_slots.push_back(c.slot_);
  if (c.body_) {
    auto& list = c.body_->colliders_;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    c.body_->mass_dirty_ = true;
  }
  // Its pairs end silently.
  std::erase_if(I.triggers_prev, [&](const Impl::TriggerPair& p) { return p.key.a == serial || p.key.b == serial; });
  std::erase_if(I.touching_prev, [&](const PairKey& p) { return p.a == serial || p.b == serial; });
  c.world_ = nullptr;
  c.body_ = nullptr;
  I.attach_dirty = true;
  I.lists_dirty = true;
}

void PhysicsWorld::add(Rigidbody& b) {
  if (b.world_ == this) return;
  if (b.world_) b.world_->remove(b);
  Impl& I = *impl_;
  b.world_ = this;
  b.physics_serial_ = I.next_serial++;
  b.mass_dirty_ = true;
  I.body_list.push_back(&b);
  I.attach_dirty = true;
  I.refresh_attachments(this);
}

void PhysicsWorld::remove(Rigidbody& b) {
  if (b.world_ != this) return;
  Impl& I = *impl_;
  I.body_list.erase(std::remove(I.body_list.begin(), I.body_list.end(), &b), I.body_list.end());
  b.world_ = nullptr;
  b.colliders_.clear();
  b.mass_dirty_ = true;
  I.attach_dirty = true;
  I.refresh_attachments(this);
}

void PhysicsWorld::forget(Object& o) {
  for (const auto& comp : o.components()) {
    if (auto* c = dynamic_cast<Collider*>(comp.get())) remove(*c);
    if (auto* b = dynamic_cast<Rigidbody*>(comp.get())) remove(*b);
  }
}

void PhysicsWorld::refresh(Collider& c) {
  if (c.world_ != this) return;
  impl_->sync_now(impl_->rec(c));
}

std::size_t PhysicsWorld::collider_count() const { return impl_->order.size(); }
std::size_t PhysicsWorld::body_count() const { return impl_->body_list.size(); }
std::size_t PhysicsWorld::contact_count() const { return impl_->points_last_step; }

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::step(float dt) {
  if (!(dt > 0)) return;
  Impl& I = *impl_;
  I.refresh_attachments(this);
  I.fresh.clear();
  I.load_bodies(gravity);
  I.update_shapes(this);
  I.find_contacts(*this, dt);
  const Impl::SolverSettings solver = I.prepare_contacts(*this, dt);
  I.solve_contacts(*this, solver);
  I.store_bodies();
  I.keep_impulses();
  I.find_touching_and_overlapping();
  I.make_events();
  I.deliver();
}

// --- the stages of a step, in order ------------------------------------------------------------

// Each body's pose, mass and the forces and impulses gathered since the last step, into the
// solver's array (index 0 is the static world).
void PhysicsWorld::Impl::load_bodies(const Vec3& gravity) {
  Impl& I = *this;
  I.bodies.resize(I.body_list.size() + 1);
  I.bodies[0] = Impl::Body{};
  for (std::size_t i = 0; i < I.body_list.size(); ++i) {
    Rigidbody& rb = *I.body_list[i];
    Impl::Body& b = I.bodies[i + 1];
    b = Impl::Body{};
    b.rb = &rb;
    b.serial = rb.physics_serial_;
    b.dynamic = !rb.kinematic_;
    if (rb.mass_dirty_) rb.refresh_mass_properties();
    const Vec3 pos = rb.object().position();
    b.q = rb.object().rotation();
    b.com_local = rb.center_of_mass();
    b.com = pos + b.q * b.com_local;
    if (!finite(b.com) || !finite(b.q)) {
      // A broken pose (from game code or content) must not spread through the world: the body
      // is held still until something sets a sane pose.
      if (!rb.bad_state_logged_) log_error("physics: '" + rb.object().name + "' has a non-finite pose; it is held still");
      rb.bad_state_logged_ = true;
      b.dynamic = false;
      b.com = {};
      b.q = {};
    } else if (!finite(rb.velocity) || !finite(rb.angular_velocity)) {
      if (!rb.bad_state_logged_) log_error("physics: '" + rb.object().name + "' had a non-finite velocity; it was stopped");
      rb.bad_state_logged_ = true;
      rb.velocity = rb.angular_velocity = {};
    }
    if (!b.dynamic) {
      b.inv_mass = 0;
      b.inv_i = Mat3::diagonal({0, 0, 0});
      rb.force_ = rb.accel_ = rb.impulse_ = rb.dv_ = {};
      rb.torque_ = rb.ang_accel_ = rb.ang_impulse_ = rb.dw_ = {};
      continue;
    }
    const float mass = std::max(rb.mass, 1e-4f);
    b.inv_mass = 1.0f / mass;
    const Vec3 inertia = rb.inertia_tensor();
    const Vec3 inv_diag{inertia.x > 1e-9f ? 1.0f / inertia.x : 0.0f, inertia.y > 1e-9f ? 1.0f / inertia.y : 0.0f,
                        inertia.z > 1e-9f ? 1.0f / inertia.z : 0.0f};
    const Mat3 R = Mat3::from_quat(b.q);
    b.inv_i = R * Mat3::diagonal(inv_diag) * R.transposed();
    const Mat3 i_world = R * Mat3::diagonal(inertia) * R.transposed();
    b.v = rb.velocity + rb.impulse_ * b.inv_mass + rb.dv_;
    b.w = rb.angular_velocity + b.inv_i * rb.ang_impulse_ + rb.dw_;
    b.force = rb.force_ + rb.accel_ * mass + (rb.use_gravity ? gravity * mass : Vec3{});
    b.torque = rb.torque_ + i_world * rb.ang_accel_;
    rb.force_ = rb.accel_ = rb.impulse_ = rb.dv_ = {};
    rb.torque_ = rb.ang_accel_ = rb.ang_impulse_ = rb.dw_ = {};
  }

}

// Body colliders follow their body; static ones are redone only when they changed.
void PhysicsWorld::Impl::update_shapes(PhysicsWorld* world) {
  Impl& I = *this;
  I.ensure_lists();
  for (std::size_t i = 0; i < I.body_list.size(); ++i) I.body_list[i]->solver_index_ = static_cast<int>(i + 1);
  for (uint32_t s : I.dynamic_recs) {
    Impl::Rec& r = I.recs[s];
    I.check_layer(r);
    r.body = r.c->body_->solver_index_;
    Impl::Body& b = I.bodies[r.body];
    I.update_body_collider(r, b);
    const float reach = (r.geom.c - b.com).length() +
                        (r.geom.rounded() ? r.geom.r + (r.geom.p1 - r.geom.c).length() : r.geom.h.length());
    b.reach = std::max(b.reach, reach);
  }
  {
    // Static colliders are expected to stay put, and a level has many: each step looks at an
    // eighth of them (at least 64), so a moved one is picked up within eight steps, a new one at
    // once. Looking means reading its object, which is what costs.
    auto check = [&](Impl::Rec& r) {
      I.check_layer(r);
      r.body = -1;
      if (I.static_changed(r)) {
        I.update_static(r);
        I.refit_needed = true;
      }
    };
    for (uint32_t s : I.unchecked)
      if (I.recs[s].c && !I.recs[s].c->body_) check(I.recs[s]);
    I.unchecked.clear();
    const std::size_t n = I.static_recs.size();
    const std::size_t budget = n <= 64 ? n : std::max<std::size_t>(64, (n + 7) / 8);
    for (std::size_t k = 0; k < budget; ++k) check(I.recs[I.static_recs[(I.check_cursor + k) % n]]);
    I.check_cursor = n ? (I.check_cursor + budget) % n : 0;
  }
  if (I.attach_dirty) {
    // A static collider was moved under a body: it joins it from the next step on.
    I.refresh_attachments(world);
  }
  I.ensure_tree();

}

// Manifolds between every body collider and the static colliders near it, and between the
// colliders of different bodies.
void PhysicsWorld::Impl::find_contacts(const PhysicsWorld& w, float dt) {
  Impl& I = *this;
  const float speculative_distance = w.speculative_distance;
  I.constraints.clear();
  I.pairs.clear();
  Manifold ms[kMaxManifolds];
  auto mix = [](float a, float b) { return 0.5f * (a + b); };
  auto add_manifolds = [&](const Impl::Rec& ra, const Impl::Rec& rb, int nb_index, uint32_t tri, const Manifold* m,
                           int count) {
    for (int k = 0; k < count; ++k) {
      if (m[k].count == 0) continue;
      if (I.pairs.empty() || I.pairs.back().a != ra.c || I.pairs.back().b != rb.c) {
        Impl::ContactPair p;
        p.key = make_key(ra.serial, rb.serial);
        p.a = ra.c;
        p.b = rb.c;
        p.first = static_cast<int>(I.constraints.size());
        I.pairs.push_back(p);
      }
      Impl::Constraint con;
      con.a = ra.body;
      con.b = nb_index;
      con.n = m[k].normal;
      con.mu = mix(ra.c->material.friction, rb.c->material.friction);
      con.e = mix(ra.c->material.bounciness, rb.c->material.bounciness);
      con.count = m[k].count;
      for (int j = 0; j < m[k].count; ++j) {
        con.p[j].world = m[k].pts[j].point;
        con.p[j].sep0 = m[k].pts[j].separation;
      }
      con.key = {ra.serial, rb.serial, tri, static_cast<uint32_t>(k)};
      con.pair = static_cast<int>(I.pairs.size()) - 1;
      ++I.pairs.back().count;
      I.constraints.push_back(con);
    }
  };

  for (std::size_t ia = 0; ia < I.dynamic_recs.size(); ++ia) {
    const Impl::Rec& ra = I.recs[I.dynamic_recs[ia]];
    if (ra.trigger) continue;
    const Impl::Body& A = I.bodies[ra.body];
    const float spin = A.w.length() * A.reach * dt;
    const bool fast = A.rb->continuous;
    const Vec3 sweep = fast ? A.v * dt : Vec3{};
    Aabb swept = ra.aabb;
    const float grow = speculative_distance + spin;
    swept.min = swept.min + vmin(sweep, {}) - Vec3{grow, grow, grow};
    swept.max = swept.max + vmax(sweep, {}) + Vec3{grow, grow, grow};
    const float speed = fast ? A.v.length() : 0.0f;

    // Against static colliders (and none at all for a kinematic body).
    if (A.dynamic) {
      I.candidates.clear();
      I.static_tree.query(swept, [&](uint32_t i) { I.candidates.push_back(I.static_recs[i]); });
      std::sort(I.candidates.begin(), I.candidates.end(),
                [&](uint32_t x, uint32_t y) { return I.recs[x].serial < I.recs[y].serial; });
      for (uint32_t sb : I.candidates) {
        const Impl::Rec& rb = I.recs[sb];
        if (rb.trigger || !I.layers_collide(ra.layer, rb.layer)) continue;
        if (!swept.overlaps(rb.aabb)) continue;
        if (rb.c->shape() == Shape::mesh) {
          if (!rb.tree) continue;
          // Triangles of one mesh touching one shape: their contacts are pooled by normal and
          // cut down to four points a pool, so a box over a seam of a flat floor does not carry
          // a patch for every triangle under it.
          I.clusters.clear();
          rb.tree->query(swept, [&](const Tri& t) {
            Vec3 n = cross(t.b - t.a, t.c - t.a);
            const float nl = n.length();
            if (nl < 1e-12f) return true;
            n = n / nl;
            if (dot(ra.geom.c - t.a, n) < 0) n = -n;
            // Speed toward the face only: sliding along a floor makes no contacts ahead.
            const float closing = fast ? std::max(0.0f, -dot(A.v, n)) * dt : 0.0f;
            const int k = collide_triangle_multi(ra.geom, t, speculative_distance + spin + closing, ms);
            for (int m = 0; m < k; ++m) I.pool(ms[m]);
            return true;
          });
          for (std::size_t ci = 0; ci < I.clusters.size(); ++ci) {
            Manifold merged;
            const auto& cl = I.clusters[ci];
            reduce_points(cl.pts, cl.count, cl.n, merged);
            add_manifolds(ra, rb, 0, static_cast<uint32_t>(ci), &merged, 1);
          }
        } else {
          const int k = collide_multi(ra.geom, rb.geom, speculative_distance + spin + speed * dt, ms);
          add_manifolds(ra, rb, 0, 0, ms, k);
        }
      }
    }
    // Against colliders of later bodies.
    for (std::size_t ib = ia + 1; ib < I.dynamic_recs.size(); ++ib) {
      const Impl::Rec& rb = I.recs[I.dynamic_recs[ib]];
      if (rb.trigger || rb.body == ra.body || !I.layers_collide(ra.layer, rb.layer)) continue;
      const Impl::Body& B = I.bodies[rb.body];
      if (!A.dynamic && !B.dynamic) continue;
      const float spin_b = B.w.length() * B.reach * dt;
      const Vec3 sweep_b = B.rb->continuous ? B.v * dt : Vec3{};
      Aabb sb = rb.aabb;
      const float grow_b = speculative_distance + spin_b;
      sb.min = sb.min + vmin(sweep_b, {}) - Vec3{grow_b, grow_b, grow_b};
      sb.max = sb.max + vmax(sweep_b, {}) + Vec3{grow_b, grow_b, grow_b};
      if (!swept.overlaps(sb)) continue;
      const float rel = (B.rb->continuous || fast) ? (A.v - B.v).length() * dt : 0.0f;
      const int k = collide_multi(ra.geom, rb.geom, speculative_distance + spin + spin_b + rel, ms);
      add_manifolds(ra, rb, rb.body, 0, ms, k);
    }
  }

}

// Anchors, effective masses, warm start from last step's impulses.
PhysicsWorld::Impl::SolverSettings PhysicsWorld::Impl::prepare_contacts(const PhysicsWorld& w, float dt) {
  Impl& I = *this;
  const int n_sub = std::max(1, w.substeps);
  const float h = dt / static_cast<float>(n_sub);
  const float inv_h = 1.0f / h;
  const float hertz = std::min(w.contact_hertz, 0.25f * inv_h);
  const Soft soft = make_soft(hertz, w.contact_damping_ratio, h);
  const Soft static_soft = make_soft(2.0f * hertz, w.contact_damping_ratio, h);
  std::size_t points = 0;
  for (auto& con : I.constraints) {
    const Impl::Body& A = I.bodies[con.a];
    const Impl::Body& B = I.bodies[con.b];
    con.static_pair = A.inv_mass == 0 || B.inv_mass == 0;
    con.t1 = std::fabs(con.n.x) < 0.57f ? cross(con.n, Vec3{1, 0, 0}).normalized() : cross(con.n, Vec3{0, 1, 0}).normalized();
    con.t2 = cross(con.n, con.t1);
    const Impl::OldContact* old = nullptr;
    {
      auto it = std::lower_bound(I.old_contacts.begin(), I.old_contacts.end(), con.key,
                                 [](const Impl::OldContact& o, const ContactKey& k) { return o.key < k; });
      if (it != I.old_contacts.end() && it->key == con.key) old = &*it;
    }
    for (int j = 0; j < con.count; ++j) {
      Impl::Point& p = con.p[j];
      p.ra = p.world - A.com;
      p.rb = p.world - B.com;
      if (con.b == 0) p.rb = {};  // the static body has no centre
      if (con.a == 0) p.ra = {};
      p.adj_sep = p.sep0 - dot(p.rb - p.ra, con.n);
      auto eff = [&](const Vec3& dir) {
        const Vec3 ca = cross(p.ra, dir), cb = cross(p.rb, dir);
        const float k = A.inv_mass + B.inv_mass + dot(ca, A.inv_i * ca) + dot(cb, B.inv_i * cb);
        return k > 0 ? 1.0f / k : 0.0f;
      };
      p.nm = eff(con.n);
      const Vec3 dv = B.v + cross(B.w, p.rb) - A.v - cross(A.w, p.ra);
      p.vn0 = dot(dv, con.n);
      if (j == 0) con.rel_v0 = dv;
      p.ni = p.max_ni = 0;
      if (old) {
        int best = -1;
        float best_d = 0.05f * 0.05f;
        for (int k = 0; k < old->count; ++k) {
          const float d = (old->world[k] - p.world).length_sq();
          if (d < best_d) best_d = d, best = k;
        }
        if (best >= 0) p.ni = old->ni[best];
      }
    }
    {
      Vec3 centre{};
      for (int j = 0; j < con.count; ++j) centre += con.p[j].world;
      centre = centre / static_cast<float>(std::max(con.count, 1));
      float spread = 0;
      for (int j = 0; j < con.count; ++j) spread += (con.p[j].world - centre).length();
      con.twist_r = con.count > 1 ? spread / static_cast<float>(con.count) : 0.0f;
      con.rca = con.a == 0 ? Vec3{} : centre - A.com;
      con.rcb = con.b == 0 ? Vec3{} : centre - B.com;
      auto eff = [&](const Vec3& dir) {
        const Vec3 ca = cross(con.rca, dir), cb = cross(con.rcb, dir);
        const float k = A.inv_mass + B.inv_mass + dot(ca, A.inv_i * ca) + dot(cb, B.inv_i * cb);
        return k > 0 ? 1.0f / k : 0.0f;
      };
      con.t1m = eff(con.t1);
      con.t2m = eff(con.t2);
      con.ncm = eff(con.n);
      const float kt = dot(con.n, A.inv_i * con.n) + dot(con.n, B.inv_i * con.n);
      con.twm = kt > 0 ? 1.0f / kt : 0.0f;
      con.t1i = con.t2i = con.twi = 0;
      if (old) {
        // Friction directions are rebuilt each step: carry the friction impulse over as a vector.
        con.t1i = dot(old->friction, con.t1);
        con.t2i = dot(old->friction, con.t2);
        con.twi = old->twist;
      }
    }
    points += static_cast<std::size_t>(con.count);
  }
  I.points_last_step = points;

  return {n_sub, h, inv_h, soft, static_soft};
}

// Sub-steps of velocity integration, warm start, biased and relaxing solver passes and position
// integration; then restitution.
void PhysicsWorld::Impl::solve_contacts(const PhysicsWorld& w, const SolverSettings& settings) {
  Impl& I = *this;
  const int n_sub = settings.substeps;
  const float h = settings.h, inv_h = settings.inv_h;
  const Soft& soft = settings.soft;
  const Soft& static_soft = settings.static_soft;
  const float max_push_out_speed = w.max_push_out_speed;
  const int velocity_iterations = w.velocity_iterations, relax_iterations = w.relax_iterations;
  const float restitution_threshold = w.restitution_threshold;
  auto apply = [&](Impl::Body& A, Impl::Body& B, const Impl::Point& p, const Vec3& P) {
    A.v -= P * A.inv_mass;
    A.w -= A.inv_i * cross(p.ra, P);
    B.v += P * B.inv_mass;
    B.w += B.inv_i * cross(p.rb, P);
  };
  auto apply_at = [&](Impl::Body& A, Impl::Body& B, const Vec3& ra, const Vec3& rb, const Vec3& P) {
    A.v -= P * A.inv_mass;
    A.w -= A.inv_i * cross(ra, P);
    B.v += P * B.inv_mass;
    B.w += B.inv_i * cross(rb, P);
  };
  auto rel_vel = [](const Impl::Body& A, const Impl::Body& B, const Impl::Point& p) {
    return B.v + cross(B.w, p.rb) - A.v - cross(A.w, p.ra);
  };
  // Passes alternate direction, over the constraints and over their points, so that no contact is
  // always solved first: an impact on several points then spreads evenly instead of tipping.
  int pass = 0;
  auto solve = [&](bool use_bias) {
    const bool backward = (pass++ & 1) != 0;
    const std::size_t nc = I.constraints.size();
    for (std::size_t ci = 0; ci < nc; ++ci) {
      auto& con = I.constraints[backward ? nc - 1 - ci : ci];
      Impl::Body& A = I.bodies[con.a];
      Impl::Body& B = I.bodies[con.b];
      const Soft& sf = con.static_pair ? static_soft : soft;
      // Current separations, from how far the bodies have moved in this step.
      float sep[4];
      const Vec3 dpd = B.dp - A.dp;
      for (int j = 0; j < con.count; ++j) {
        const Impl::Point& p = con.p[j];
        sep[j] = dot(dpd + (B.dr * p.rb - A.dr * p.ra), con.n) + p.adj_sep;
      }
      if (con.count > 1) {
        // The patch as a whole first: the impulse that its centre needs, shared evenly among its
        // points. Point by point alone, the first point solved takes most of an impact and tips
        // the body; the pass below then only corrects the share.
        float s_mean = 0, sum = 0;
        for (int j = 0; j < con.count; ++j) {
          s_mean += sep[j];
          sum += con.p[j].ni;
        }
        s_mean /= static_cast<float>(con.count);
        float bias = 0, mass_scale = 1, impulse_scale = 0;
        if (s_mean > 0) {
          bias = s_mean * inv_h;
        } else if (use_bias) {
          bias = std::max(sf.bias_rate * s_mean, -max_push_out_speed);
          mass_scale = sf.mass_scale;
          impulse_scale = sf.impulse_scale;
        }
        const Vec3 dv = B.v + cross(B.w, con.rcb) - A.v - cross(A.w, con.rca);
        const float total = -con.ncm * mass_scale * (dot(dv, con.n) + bias) - impulse_scale * sum;
        const float each = total / static_cast<float>(con.count);
        for (int j = 0; j < con.count; ++j) {
          Impl::Point& p = con.p[j];
          const float next = std::max(p.ni + each, 0.0f);
          const float imp = next - p.ni;
          p.ni = next;
          p.max_ni = std::max(p.max_ni, imp);
          apply(A, B, p, con.n * imp);
        }
      }
      for (int jj = 0; jj < con.count; ++jj) {
        const int j = backward ? con.count - 1 - jj : jj;
        Impl::Point& p = con.p[j];
        const float s = sep[j];
        float bias = 0, mass_scale = 1, impulse_scale = 0;
        if (s > 0) {
          bias = s * inv_h;  // not yet touching: allow closing the gap, no more
        } else if (use_bias) {
          bias = std::max(sf.bias_rate * s, -max_push_out_speed);
          mass_scale = sf.mass_scale;
          impulse_scale = sf.impulse_scale;
        }
        const float vn = dot(rel_vel(A, B, p), con.n);
        float imp = -p.nm * mass_scale * (vn + bias) - impulse_scale * p.ni;
        const float next = std::max(p.ni + imp, 0.0f);
        imp = next - p.ni;
        p.ni = next;
        p.max_ni = std::max(p.max_ni, imp);
        apply(A, B, p, con.n * imp);
      }
      float total = 0;
      for (int j = 0; j < con.count; ++j) total += con.p[j].ni;
      const float limit = con.mu * total;
      {
        const Vec3 dv = B.v + cross(B.w, con.rcb) - A.v - cross(A.w, con.rca);
        float i1 = con.t1i - con.t1m * dot(dv, con.t1);
        float i2 = con.t2i - con.t2m * dot(dv, con.t2);
        const float mag = std::sqrt(i1 * i1 + i2 * i2);
        if (mag > limit && mag > 0) {
          const float f = limit / mag;
          i1 *= f;
          i2 *= f;
        }
        const Vec3 P = con.t1 * (i1 - con.t1i) + con.t2 * (i2 - con.t2i);
        con.t1i = i1;
        con.t2i = i2;
        apply_at(A, B, con.rca, con.rcb, P);
      }
      if (con.twist_r > 0) {
        const float wn = dot(B.w - A.w, con.n);
        const float tl = limit * con.twist_r;
        const float next = std::clamp(con.twi - con.twm * wn, -tl, tl);
        const Vec3 L = con.n * (next - con.twi);
        con.twi = next;
        A.w -= A.inv_i * L;
        B.w += B.inv_i * L;
      }
    }
  };

  for (int sub = 0; sub < n_sub; ++sub) {
    // Integrate velocities
    for (std::size_t i = 1; i < I.bodies.size(); ++i) {
      Impl::Body& b = I.bodies[i];
      if (!b.dynamic) continue;
      const Rigidbody& rb = *b.rb;
      b.v = (b.v + b.force * (h * b.inv_mass)) * (1.0f / (1.0f + h * std::max(rb.drag, 0.0f)));
      b.w = (b.w + b.inv_i * b.torque * h) * (1.0f / (1.0f + h * std::max(rb.angular_drag, 0.0f)));
      const float wl = b.w.length();
      const float wmax = std::max(rb.max_angular_velocity, 0.0f);
      if (wl > wmax && wl > 0) b.w = b.w * (wmax / wl);
    }
    // Warm start
    for (auto& con : I.constraints) {
      Impl::Body& A = I.bodies[con.a];
      Impl::Body& B = I.bodies[con.b];
      for (int j = 0; j < con.count; ++j) {
        const Impl::Point& p = con.p[j];
        apply(A, B, p, con.n * p.ni);
      }
      apply_at(A, B, con.rca, con.rcb, con.t1 * con.t1i + con.t2 * con.t2i);
      const Vec3 L = con.n * con.twi;
      A.w -= A.inv_i * L;
      B.w += B.inv_i * L;
    }
    for (int it = 0; it < std::max(1, velocity_iterations); ++it) solve(true);
    // Integrate positions
    for (std::size_t i = 1; i < I.bodies.size(); ++i) {
      Impl::Body& b = I.bodies[i];
      if (!b.dynamic) continue;
      b.dp += b.v * h;
      const Quat wq{b.w.x, b.w.y, b.w.z, 0};
      const Quat d = wq * b.dq;
      b.dq = Quat{b.dq.x + 0.5f * h * d.x, b.dq.y + 0.5f * h * d.y, b.dq.z + 0.5f * h * d.z, b.dq.w + 0.5f * h * d.w}
                 .normalized();
      b.dr = Mat3::from_quat(b.dq);
    }
    for (int it = 0; it < std::max(0, relax_iterations); ++it) solve(false);
  }

  // Restitution
  for (auto& con : I.constraints) {
    if (con.e <= 0) continue;
    Impl::Body& A = I.bodies[con.a];
    Impl::Body& B = I.bodies[con.b];
    for (int j = 0; j < con.count; ++j) {
      Impl::Point& p = con.p[j];
      if (p.vn0 > -restitution_threshold || p.max_ni <= 0) continue;
      const float vn = dot(rel_vel(A, B, p), con.n);
      float imp = -p.nm * (vn + con.e * p.vn0);
      const float next = std::max(p.ni + imp, 0.0f);
      imp = next - p.ni;
      p.ni = next;
      p.max_ni = std::max(p.max_ni, imp);
      apply(A, B, p, con.n * imp);
    }
  }

}

// Poses and velocities back to the objects and bodies; body colliders placed at the new poses.
void PhysicsWorld::Impl::store_bodies() {
  Impl& I = *this;
  for (std::size_t i = 1; i < I.bodies.size(); ++i) {
    Impl::Body& b = I.bodies[i];
    Rigidbody& rb = *b.rb;
    if (!b.dynamic) continue;
    const Vec3 com = b.com + b.dp;
    const Quat q = (b.dq * b.q).normalized();
    rb.object().set_rotation(q);
    rb.object().set_position(com - q * b.com_local);
    rb.velocity = b.v;
    rb.angular_velocity = b.w;
    b.com = com;
    b.q = q;
  }
  for (uint32_t s : I.dynamic_recs) {
    Impl::Rec& r = I.recs[s];
    const Impl::Body& b = I.bodies[r.body];
    I.place_body_collider(r, b.com - b.q * b.com_local, b.q);
  }
  for (uint32_t s : I.order) I.recs[s].c->bounds_ = I.recs[s].aabb;

}

// Impulses kept for the next step's warm start, sorted by contact key.
void PhysicsWorld::Impl::keep_impulses() {
  Impl& I = *this;
  I.old_contacts.clear();
  for (const auto& con : I.constraints) {
    Impl::OldContact o;
    o.key = con.key;
    o.count = con.count;
    o.friction = con.t1 * con.t1i + con.t2 * con.t2i;
    o.twist = con.twi;
    for (int j = 0; j < con.count; ++j) {
      o.world[j] = con.p[j].world;
      o.ni[j] = con.p[j].ni;
    }
    I.old_contacts.push_back(o);
  }
  std::sort(I.old_contacts.begin(), I.old_contacts.end(),
            [](const Impl::OldContact& x, const Impl::OldContact& y) { return x.key < y.key; });

}

// Which pairs touch, which triggers overlap.
void PhysicsWorld::Impl::find_touching_and_overlapping() {
  Impl& I = *this;
  I.touching_cur.clear();
  for (auto& pr : I.pairs) {
    for (int c = pr.first; c < pr.first + pr.count && !pr.touching; ++c) {
      const auto& con = I.constraints[c];
      for (int j = 0; j < con.count; ++j)
        if (con.p[j].max_ni > 0 || con.p[j].sep0 < 0) pr.touching = true;
    }
    if (pr.touching) I.touching_cur.push_back(pr.key);
  }
  std::sort(I.touching_cur.begin(), I.touching_cur.end());
  I.touching_cur.erase(std::unique(I.touching_cur.begin(), I.touching_cur.end()), I.touching_cur.end());

  I.triggers_cur.clear();
  auto trigger_test = [&](const Impl::Rec& ra, const Impl::Rec& rb) {
    if (!ra.trigger && !rb.trigger) return;
    if (!I.layers_collide(ra.layer, rb.layer) || !ra.aabb.overlaps(rb.aabb)) return;
    bool hit = false;
    if (rb.c->shape() == Shape::mesh) {
      if (rb.tree)
        rb.tree->query(ra.aabb, [&](const Tri& t) {
          hit = overlap_triangle(ra.geom, t);
          return !hit;
        });
    } else {
      hit = overlap(ra.geom, rb.geom);
    }
    if (hit) I.triggers_cur.push_back({make_key(ra.serial, rb.serial), ra.c, rb.c});
  };
  for (std::size_t ia = 0; ia < I.dynamic_recs.size(); ++ia) {
    const Impl::Rec& ra = I.recs[I.dynamic_recs[ia]];
    I.candidates.clear();
    I.static_tree.query(ra.aabb, [&](uint32_t i) { I.candidates.push_back(I.static_recs[i]); });
    std::sort(I.candidates.begin(), I.candidates.end(),
              [&](uint32_t x, uint32_t y) { return I.recs[x].serial < I.recs[y].serial; });
    for (uint32_t sb : I.candidates) trigger_test(ra, I.recs[sb]);
    for (std::size_t ib = ia + 1; ib < I.dynamic_recs.size(); ++ib) {
      const Impl::Rec& rb = I.recs[I.dynamic_recs[ib]];
      if (rb.body != ra.body) trigger_test(ra, rb);
    }
  }
  std::sort(I.triggers_cur.begin(), I.triggers_cur.end(),
            [](const Impl::TriggerPair& x, const Impl::TriggerPair& y) { return x.key < y.key; });

}

// Events, in pair order: trigger exits, enters and stays merged, then collision enters.
void PhysicsWorld::Impl::make_events() {
  Impl& I = *this;
  I.events.clear();
  {
    std::size_t i = 0, j = 0;
    const auto& prev = I.triggers_prev;
    const auto& cur = I.triggers_cur;
    while (i < prev.size() || j < cur.size()) {
      if (j == cur.size() || (i < prev.size() && prev[i].key < cur[j].key)) {
        I.events.push_back({Impl::EventKind::exit, prev[i].a, prev[i].b});
        ++i;
      } else if (i == prev.size() || cur[j].key < prev[i].key) {
        I.events.push_back({Impl::EventKind::enter, cur[j].a, cur[j].b});
        ++j;
      } else {
        I.events.push_back({Impl::EventKind::stay, cur[j].a, cur[j].b});
        ++i, ++j;
      }
    }
  }
  for (std::size_t k = 0; k < I.pairs.size(); ++k) {
    const auto& pr = I.pairs[k];
    if (!pr.touching) continue;
    if (std::binary_search(I.touching_prev.begin(), I.touching_prev.end(), pr.key)) continue;
    // A pair split over several triangles reports once.
    bool seen = false;
    for (const auto& e : I.events)
      if (e.kind == Impl::EventKind::collision && make_key(e.a->physics_serial(), e.b->physics_serial()) == pr.key)
        seen = true;
    if (!seen) I.events.push_back({Impl::EventKind::collision, pr.a, pr.b, static_cast<int>(k)});
  }
  I.triggers_prev.swap(I.triggers_cur);
  I.touching_prev.swap(I.touching_cur);

}

}  // namespace plat

namespace plat {

// ---------------------------------------------------------------------------------------------
// Events

void PhysicsWorld::Impl::send(Collider& self, Collider& other, EventKind kind, const Collision* col) {
  Object* objs[2] = {&self.object(), nullptr};
  if (self.body_ && &self.body_->object() != objs[0]) objs[1] = &self.body_->object();
  for (Object* o : objs) {
    if (!o) continue;
    // Snapshot: a callback may add components to this object.
    const std::size_t base = targets.size();
    for (const auto& comp : o->components()) targets.push_back(comp.get());
    const std::size_t end = targets.size();
    for (std::size_t i = base; i < end; ++i) {
      Component* c = targets[i];
      if (!c->is_live()) continue;
      switch (kind) {
        case EventKind::enter: c->on_trigger_enter(other); break;
        case EventKind::stay: c->on_trigger_stay(other); break;
        case EventKind::exit: c->on_trigger_exit(other); break;
        case EventKind::collision: c->on_collision_enter(*col); break;
      }
    }
    targets.resize(base);
  }
}

void PhysicsWorld::Impl::deliver() {
  if (events.empty()) return;
  delivering.swap(events);
  events.clear();
  for (const Event& e : delivering) {
    // A collider removed by an earlier callback hears nothing more.
    if (e.a->world_ != owner || e.b->world_ != owner) continue;
    if (e.kind != EventKind::collision) {
      send(*e.a, *e.b, e.kind, nullptr);
      if (e.a->world_ != owner || e.b->world_ != owner) continue;
      send(*e.b, *e.a, e.kind, nullptr);
      continue;
    }
    const ContactPair& pr = pairs[e.pair];
    Collision ca, cb;
    Vec3 j{};
    for (int k = pr.first; k < pr.first + pr.count; ++k) {
      const Constraint& con = constraints[k];
      j += con.t1 * con.t1i + con.t2 * con.t2i;
      for (int i = 0; i < con.count; ++i) {
        const Point& p = con.p[i];
        j += con.n * p.ni;
        ca.contacts.push_back({p.world, -con.n, p.sep0});
        cb.contacts.push_back({p.world, con.n, p.sep0});
      }
    }
    const Vec3 rel = constraints[pr.first].rel_v0;
    ca.collider = e.b, ca.object = &e.b->object(), ca.body = e.b->body_, ca.this_collider = e.a;
    ca.relative_velocity = rel, ca.impulse = -j;
    cb.collider = e.a, cb.object = &e.a->object(), cb.body = e.a->body_, cb.this_collider = e.b;
    cb.relative_velocity = -rel, cb.impulse = j;
    send(*e.a, *e.b, e.kind, &ca);
    if (e.a->world_ != owner || e.b->world_ != owner) continue;
    send(*e.b, *e.a, e.kind, &cb);
  }
  delivering.clear();
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

bool prepare_ray(const Vec3& direction, float& max_distance, Vec3& d) {
  d = direction.normalized();
  if (d.length_sq() == 0 || !(max_distance > 0)) return false;
  if (max_distance > 1e30f) max_distance = 1e30f;
  return true;
}

Vec3 inverse_of(const Vec3& d) {
  auto inv = [](float v) { return std::fabs(v) > 1e-30f ? 1.0f / v : (v < 0 ? -1e30f : 1e30f); };
  return {inv(d.x), inv(d.y), inv(d.z)};
}

}  // namespace

// Each query visits the static colliders through their tree and the few body colliders one by
// one. Of two hits at the same distance the earlier-registered collider wins.

void PhysicsWorld::Impl::cast(const Vec3& o, const Vec3& d, float radius, float max_t, uint32_t mask, bool triggers,
                              bool all, std::vector<RaycastHit>& out, float& best_t, uint64_t& best_serial) {
  const Vec3 inv = inverse_of(d);
  const Vec3 g{radius, radius, radius};
  auto test = [&](const Rec& r, float& limit) {
    if (!selected(r, mask, triggers)) return;
    float te;
    if (!ray_aabb(o, inv, r.aabb.min - g, r.aabb.max + g, limit, te)) return;
    float t;
    Vec3 n;
    uint32_t tri = 0;
    bool hit;
    if (r.c->shape() == Shape::mesh)
      hit = r.tree && (radius > 0 ? r.tree->sphere_cast(o, radius, d, limit, t, n, tri) : r.tree->raycast(o, d, limit, t, n, tri));
    else
      hit = radius > 0 ? sphere_cast_geom(r.geom, o, radius, d, limit, t, n) : ray_geom(r.geom, o, d, limit, t, n);
    if (!hit) return;
    if (!all) {
      if (!out.empty() && (t > best_t || (t == best_t && r.serial > best_serial))) return;
      out.clear();
      best_t = t;
      best_serial = r.serial;
      limit = t;
    }
    RaycastHit h;
    h.normal = n;
    h.point = o + d * t - n * radius;
    h.distance = t;
    h.collider = r.c;
    h.object = &r.c->object();
    h.body = r.c->body_;
    h.triangle_index = r.c->shape() == Shape::mesh ? static_cast<int>(tri) : -1;
    out.push_back(h);
  };
  float limit = max_t;
  static_tree.ray(o, inv, limit, g, [&](uint32_t i, float& lim) { test(recs[static_recs[i]], lim); });
  if (all) limit = max_t;
  for (uint32_t s : dynamic_recs) test(recs[s], limit);
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                                 uint32_t layer_mask, bool hit_triggers) const {
  Vec3 d;
  if (!prepare_ray(direction, max_distance, d)) return std::nullopt;
  Impl& I = *impl_;
  I.prepare_queries();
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
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->physics_serial() < b.collider->physics_serial();
  });
  return out;
}

std::optional<RaycastHit> PhysicsWorld::sphere_cast(const Vec3& origin, float radius, const Vec3& direction,
                                                    float max_distance, uint32_t layer_mask, bool hit_triggers) const {
  Vec3 d;
  if (!prepare_ray(direction, max_distance, d)) return std::nullopt;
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
  const float r = std::max(radius, 0.0f);
  const Aabb box{centre - Vec3{r, r, r}, centre + Vec3{r, r, r}};
  auto test = [&](const Impl::Rec& rec) {
    if (!Impl::selected(rec, layer_mask, hit_triggers) || !rec.aabb.overlaps(box)) return;
    bool hit = false;
    if (rec.c->shape() == Shape::mesh) {
      if (rec.tree)
        rec.tree->query(box, [&](const Tri& t) {
          hit = overlap_sphere_triangle(t, centre, r);
          return !hit;
        });
    } else {
      hit = phys::overlap_sphere(rec.geom, centre, r);
    }
    if (hit) out.push_back(rec.c);
  };
  I.static_tree.query(box, [&](uint32_t i) { test(I.recs[I.static_recs[i]]); });
  for (uint32_t s : I.dynamic_recs) test(I.recs[s]);
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->physics_serial() < b->physics_serial(); });
  return out;
}

}  // namespace plat

namespace plat {

// Uniform density over the solid colliders; inertia from each shape, moved to the common centre
// of mass (parallel axes) and kept as its diagonal in the body frame.
void Rigidbody::refresh_mass_properties() const {
  mass_dirty_ = false;
  const Vec3 P = object().position();
  const Quat Qi = object().rotation().inverse();
  struct Part {
    Vec3 c;
    Quat q;
    Vec3 i_unit;  // per unit mass, about the part's own centre and axes (m²)
    float vol;
  };
  Part parts[16];
  int n = 0;
  float total = 0;
  Vec3 com{};
  for (Collider* c : colliders_) {
    if (c->is_trigger || c->shape() == Collider::Shape::mesh || n == 16) continue;
    Object& o = c->object();
    const Vec3 s = o.lossy_scale();
    Part p{Qi * (o.transform_point(c->center) - P), (Qi * o.rotation()).normalized(), {}, 0};
    switch (c->shape()) {
      case Collider::Shape::box: {
        const auto& b = static_cast<const BoxCollider&>(*c);
        const float x = std::fabs(b.size.x * s.x), y = std::fabs(b.size.y * s.y), z = std::fabs(b.size.z * s.z);
        p.vol = x * y * z;
        p.i_unit = Vec3{y * y + z * z, x * x + z * z, x * x + y * y} / 12.0f;
        break;
      }
      case Collider::Shape::sphere: {
        const float r = std::fabs(static_cast<const SphereCollider&>(*c).radius) * max_abs(s);
        p.vol = 4.0f / 3.0f * kPi * r * r * r;
        p.i_unit = Vec3{0.4f, 0.4f, 0.4f} * (r * r);
        break;
      }
      case Collider::Shape::capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(*c);
        const int k = std::clamp(cap.direction, 0, 2);
        const float r = std::fabs(cap.radius) * std::max(std::fabs(s[(k + 1) % 3]), std::fabs(s[(k + 2) % 3]));
        const float H = std::max(std::fabs(cap.height * s[k]), 2.0f * r);
        p.vol = kPi * r * r * (H - 2.0f * r) + 4.0f / 3.0f * kPi * r * r * r;
        // As a solid cylinder of the full height: close enough for a body's feel.
        const float perp = (3.0f * r * r + H * H) / 12.0f;
        p.i_unit = {perp, perp, perp};
        p.i_unit[k] = 0.5f * r * r;
        break;
      }
      case Collider::Shape::mesh: break;
    }
    if (p.vol <= 0) continue;
    parts[n++] = p;
    total += p.vol;
    com += p.c * p.vol;
  }
  if (total <= 0) {
    com_auto_ = {};
    inertia_auto_ = Vec3{1, 1, 1} / 6.0f;  // a unit cube
    return;
  }
  com = com / total;
  com_auto_ = com;
  Vec3 diag{};
  for (int i = 0; i < n; ++i) {
    const Part& p = parts[i];
    const float w = p.vol / total;
    const Mat3 R = Mat3::from_quat(p.q);
    const Mat3 I = R * Mat3::diagonal(p.i_unit) * R.transposed();
    const Vec3 d = p.c - com;
    const float d2 = d.length_sq();
    diag.x += w * (I.r0.x + d2 - d.x * d.x);
    diag.y += w * (I.r1.y + d2 - d.y * d.y);
    diag.z += w * (I.r2.z + d2 - d.z * d.z);
  }
  inertia_auto_ = diag;
}

}  // namespace plat
