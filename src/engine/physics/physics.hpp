// The physics world: rigid bodies, colliders, trigger volumes, contacts and scene queries.
//
// Design note
// - Scope: what a car game needs. A few dynamic bodies (the car, loose props) against static
//   track geometry (boxes, spheres, capsules and big triangle meshes). Dynamic triangle meshes are
//   not supported: a MeshCollider under a Rigidbody is ignored for contacts (and logged).
// - Scene side: components. A Rigidbody makes its object (and every collider on it or on its
//   descendants, down to the next Rigidbody) one rigid body. A collider with no Rigidbody above it
//   is static. Colliders and bodies register with the world when enabled and leave it when
//   disabled; the world is found through `engine().physics()`.
// - The step (PhysicsWorld::step, once per fixed step of the frame): redo the static colliders
//   that are new or moved, read the bodies' poses (so a teleport by game code is honoured) and
//   the accumulated forces, find contacts once (with a margin that grows with the speed toward
//   the surface, so nothing passes through a wall), solve them with sequential impulses over a
//   few sub-steps (soft contacts, warm starting, friction, restitution, relax pass), write the
//   poses back and deliver trigger enter/stay/exit and collision enter callbacks.
// - Static colliders are kept in world space with a tree over their bounds. They watch their
//   object's pose (Component::watch_pose), so a transform setter on the object or an ancestor
//   marks them moved and nothing is compared from step to step; switching one on or off inserts
//   or removes its leaf only.
// - Callbacks go to the live components of both colliders' objects and, for a collider on a child
//   of a body, also to the body's object, in a fixed order (pairs sorted by registration serial).
//   Disabling or destroying a collider drops its pairs silently (no exit event), like the platform
//   the game was written for.
// - Determinism: everything runs in registration order, never by pointer value; no unordered
//   containers are walked in the step; floats are never contracted (-ffp-contract=off). The same
//   inputs give a bit-identical state.
// - Units: metres, kilograms, seconds, radians for angular velocity; world space is Y up (math.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"

namespace plat {

class PhysicsWorld;
class Rigidbody;

inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr int kLayerCount = 32;

// Axis-aligned box in world space (m).
struct Aabb {
  Vec3 min{}, max{};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  bool contains(const Vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
};

// How a force call is applied at the next physics step.
enum class ForceMode {
  force,            // (N) continuous, scaled by the step time and the mass
  acceleration,     // (m/s²) continuous, ignores the mass
  impulse,          // (N·s) at once, scaled by the mass
  velocity_change,  // (m/s) at once, ignores the mass
};

// Surface properties of a collider. Two touching colliders use the average of each value.
struct PhysicsMaterial {
  float friction = 0.6f;    // Coulomb coefficient, static and dynamic (1)
  float bounciness = 0.0f;  // restitution, 0 = no bounce, 1 = elastic (1)
};

// Triangle soup for a MeshCollider, in the collider object's local space. Shared between colliders.
struct CollisionMesh {
  std::vector<Vec3> vertices;      // (m)
  std::vector<uint32_t> indices;   // three per triangle
  std::size_t triangle_count() const { return indices.size() / 3; }
};

// ---------------------------------------------------------------------------------------------
// Colliders

class Collider : public Component {
 public:
  enum class Shape { box, sphere, capsule, mesh };

  bool is_trigger = false;       // a volume that reports overlaps and never pushes
  Vec3 center{};                 // shape centre in the object's local space (m)
  PhysicsMaterial material{};

  virtual Shape shape() const = 0;
  // The rigid body this collider belongs to: the nearest Rigidbody on its object or an ancestor.
  // Null for static colliders, and while the collider is not in a world.
  Rigidbody* attached_body() const { return body_; }
  // World bounds as the world last placed the collider: at the last step, or when it was added,
  // declared changed or (static) moved and then queried.
  Aabb bounds() const { return bounds_; }
  // Position in the world's registration order; fixes every iteration order.
  uint64_t physics_serial() const { return physics_serial_; }

  // Call after changing a shape field (size, radius, mesh) at run time: the world's copy and the
  // body's mass properties follow at once.
  void shape_changed();

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  // Static colliders watch their pose: a move marks them for the world to redo.
  void on_pose_changed() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  Rigidbody* body_ = nullptr;
  Aabb bounds_{};
  uint64_t physics_serial_ = 0;
  uint32_t slot_ = 0;  // index into the world's collider records
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  // full edge lengths in local space, before the object's scale (m)
  Shape shape() const override { return Shape::box; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // (m), scaled by the largest axis of the object's scale
  Shape shape() const override { return Shape::sphere; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // (m)
  float height = 2.0f;  // end to end, including both caps (m)
  int direction = 1;    // axis of the capsule: 0 = X, 1 = Y, 2 = Z
  Shape shape() const override { return Shape::capsule; }
};

// A static triangle mesh. The world keeps a world-space copy with a bounding-volume hierarchy,
// rebuilt when the mesh is replaced or (rarely, and logged) when its object moves.
class MeshCollider : public Collider {
 public:
  Shape shape() const override { return Shape::mesh; }
  void set_mesh(std::shared_ptr<const CollisionMesh> mesh);
  void set_mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }

 private:
  std::shared_ptr<const CollisionMesh> mesh_;
};

// ---------------------------------------------------------------------------------------------
// Rigid bodies

class Rigidbody : public Component {
 public:
  float mass = 1.0f;                    // (kg), at least 1e-4
  float drag = 0.0f;                    // linear damping (1/s)
  float angular_drag = 0.05f;           // angular damping (1/s)
  bool use_gravity = true;
  Vec3 velocity{};                      // of the centre of mass, world space (m/s)
  Vec3 angular_velocity{};              // world space (rad/s)
  float max_angular_velocity = 50.0f;   // clamp on |angular_velocity| (rad/s)
  // Swept tests against static geometry when the body moves fast; leave on for cars.
  bool continuous = true;

  // Kinematic: frozen in place, not integrated, still an immovable obstacle for other bodies and
  // still in trigger pairs. Setting it zeroes the velocities; clearing it releases the body with
  // whatever velocity was set meanwhile (zero unless set).
  bool is_kinematic() const { return kinematic_; }
  void set_kinematic(bool on);

  // Centre of mass in the body frame: the object's world position and rotation, without its
  // scale (m). From the colliders (uniform density) unless set.
  Vec3 center_of_mass() const;
  void set_center_of_mass(const Vec3& local);
  void reset_center_of_mass();
  Vec3 world_center_of_mass() const;
  // Principal moments of inertia about the centre of mass along the body's axes (kg·m²).
  // From the colliders' shapes and the mass unless set.
  Vec3 inertia_tensor() const;
  void set_inertia_tensor(const Vec3& diagonal);
  void reset_inertia_tensor();

  // Forces are gathered and applied at the next physics step (see ForceMode).
  void add_force(const Vec3& force, ForceMode mode = ForceMode::force);
  void add_relative_force(const Vec3& local_force, ForceMode mode = ForceMode::force);
  void add_torque(const Vec3& torque, ForceMode mode = ForceMode::force);  // (N·m) world axes
  void add_relative_torque(const Vec3& local_torque, ForceMode mode = ForceMode::force);
  void add_force_at_position(const Vec3& force, const Vec3& world_point, ForceMode mode = ForceMode::force);
  // Velocity of the body at a world point (m/s).
  Vec3 velocity_at_point(const Vec3& world_point) const;

  // The body's pose is its object's world pose. Setting it teleports (velocities untouched).
  Vec3 position() const { return object().position(); }
  Quat rotation() const { return object().rotation(); }
  void set_position(const Vec3& world) { object().set_position(world); }
  void set_rotation(const Quat& world) { object().set_rotation(world); }

  // The colliders that make up this body (registered, enabled), in registration order.
  const std::vector<Collider*>& colliders() const { return colliders_; }

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  void refresh_mass_properties() const;

  PhysicsWorld* world_ = nullptr;
  uint64_t physics_serial_ = 0;
  int solver_index_ = 0;
  bool kinematic_ = false;
  bool bad_state_logged_ = false;
  bool com_set_ = false;
  bool inertia_set_ = false;
  Vec3 com_user_{};
  Vec3 inertia_user_{1, 1, 1};
  // Derived from the colliders; refreshed lazily.
  mutable bool mass_dirty_ = true;
  mutable Vec3 com_auto_{};
  mutable Vec3 inertia_auto_{1, 1, 1};
  // Gathered until the next step.
  Vec3 force_{}, accel_{}, impulse_{}, dv_{};
  Vec3 torque_{}, ang_accel_{}, ang_impulse_{}, dw_{};
  std::vector<Collider*> colliders_;
};

// ---------------------------------------------------------------------------------------------
// Contacts and queries

struct ContactPoint {
  Vec3 point{};           // world (m)
  Vec3 normal{};          // unit, pointing from the other collider toward this one
  float separation = 0;   // negative when penetrating (m)
};

// What on_collision_enter receives, seen from the receiving side.
struct Collision {
  Collider* collider = nullptr;   // the other collider
  Object* object = nullptr;       // the other collider's object
  Rigidbody* body = nullptr;      // the other side's rigid body, null when static
  Collider* this_collider = nullptr;
  // Velocity of the other side relative to this one at the first contact, before the impact was
  // resolved (m/s). Its length is the impact speed.
  Vec3 relative_velocity{};
  Vec3 impulse{};                 // total impulse applied to this side in the step (N·s)
  std::vector<ContactPoint> contacts;
};

// Pointers in a hit stay valid until the end of the frame (destruction is deferred).
struct RaycastHit {
  Vec3 point{};            // world (m)
  Vec3 normal{};           // unit, facing the ray
  float distance = 0;      // from the origin along the ray (m)
  Collider* collider = nullptr;
  Object* object = nullptr;     // the collider's object
  Rigidbody* body = nullptr;    // null for static colliders
  int triangle_index = -1;      // for mesh colliders
};

// ---------------------------------------------------------------------------------------------
// The world

class PhysicsWorld : public PhysicsStepper {
 public:
  // With an engine, installs itself as the engine's physics and takes in the colliders and bodies
  // already live. Destroy the world before the engine.
  explicit PhysicsWorld(Engine* engine = nullptr);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Settings
  Vec3 gravity{0, -9.81f, 0};   // (m/s²)
  int substeps = 4;             // solver sub-steps per step
  int velocity_iterations = 1;  // per sub-step
  int relax_iterations = 1;     // per sub-step, without position bias
  float contact_hertz = 30.0f;  // stiffness of the push-out of penetrations (Hz)
  float contact_damping_ratio = 10.0f;
  float max_push_out_speed = 3.0f;      // cap on penetration recovery speed (m/s)
  float restitution_threshold = 1.0f;   // slower impacts do not bounce (m/s)
  float speculative_distance = 0.02f;   // contacts are found this far ahead (m)

  // Layer collision matrix; all pairs collide by default. Applies to contacts, triggers and
  // nothing else (ray casts use their own mask). Out-of-range layers are logged and ignored.
  void set_layer_collision(int layer_a, int layer_b, bool collide);
  bool layer_collision(int layer_a, int layer_b) const;

  // PhysicsStepper
  void step(float dt) override;
  void forget(Object& object) override;

  // Queries. Rays that start inside a convex shape do not hit it; triangles are two-sided.
  // `layer_mask` selects the colliders' object layers; triggers are hit unless hit_triggers is false.
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                    uint32_t layer_mask = kAllLayers, bool hit_triggers = true) const;
  // Every hit along the ray, nearest first (one per collider).
  std::vector<RaycastHit> raycast_all(const Vec3& origin, const Vec3& direction, float max_distance,
                                      uint32_t layer_mask = kAllLayers, bool hit_triggers = true) const;
  // A sphere swept along the ray; the hit point is on the surface that was touched.
  std::optional<RaycastHit> sphere_cast(const Vec3& origin, float radius, const Vec3& direction, float max_distance,
                                        uint32_t layer_mask = kAllLayers, bool hit_triggers = true) const;
  // Colliders overlapping a sphere, in registration order.
  std::vector<Collider*> overlap_sphere(const Vec3& center, float radius, uint32_t layer_mask = kAllLayers,
                                        bool hit_triggers = true) const;

  // Registration (called by the components).
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  // A collider's shape or mesh changed: bring the world's copy up to date now.
  void refresh(Collider& c);
  // A static collider's object or an ancestor moved: its copy is redone before the next query or
  // step (called through the collider's pose watch).
  void moved(Collider& c);

  // Diagnostics
  std::size_t collider_count() const;
  std::size_t body_count() const;
  std::size_t contact_count() const;  // contact points solved in the last step

  struct Impl;

 private:
  Engine* engine_ = nullptr;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
