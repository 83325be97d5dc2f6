// The scene side of the physics: colliders and rigid bodies join the world when enabled.
#include "engine/physics/physics.hpp"

namespace plat {

namespace {
// The cast gives null when the engine's physics is not a PhysicsWorld; enabling a component then
// registers nothing and its world_ checks skip the rest.
PhysicsWorld* world_of(const Component& c) { return dynamic_cast<PhysicsWorld*>(c.engine().physics()); }
}  // namespace

// --- colliders -------------------------------------------------------------------------------

void Collider::on_enable() {
  if (PhysicsWorld* w = world_of(*this)) w->add(*this);
}

void Collider::on_disable() {
  if (world_) world_->remove(*this);
}

void Collider::on_destroy() {
  if (world_) world_->remove(*this);
}

// The two updates differ in timing. The body's mass properties are only flagged and get recomputed
// at the next read that needs them, while the world is told at once.
void Collider::shape_changed() {
  if (body_) body_->mass_dirty_ = true;
  if (world_) world_->refresh(*this);
}

void MeshCollider::set_mesh(std::shared_ptr<const CollisionMesh> mesh) {
  mesh_ = std::move(mesh);
  shape_changed();
}

void MeshCollider::set_mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  auto m = std::make_shared<CollisionMesh>();
  m->vertices = std::move(vertices);
  m->indices = std::move(indices);
  // Ends in the other overload, so shape_changed() runs once, after the mesh is filled.
  set_mesh(std::move(m));
}

// --- rigid bodies ----------------------------------------------------------------------------

void Rigidbody::on_enable() {
  if (PhysicsWorld* w = world_of(*this)) w->add(*this);
}

void Rigidbody::on_disable() {
  if (world_) world_->remove(*this);
}

void Rigidbody::on_destroy() {
  if (world_) world_->remove(*this);
}

void Rigidbody::set_kinematic(bool on) {
  // Without this return, a repeated set_kinematic(true) would wipe velocities set since the first
  // call.
  if (on == kinematic_) return;
  kinematic_ = on;
  if (on) {
    velocity = {};
    angular_velocity = {};
  }
}

// A user value wins and leaves the dirty flag alone; otherwise stale mass properties are refreshed
// first. The result is in the body's local space.
Vec3 Rigidbody::center_of_mass() const {
  if (com_set_) return com_user_;
  if (mass_dirty_) refresh_mass_properties();
  return com_auto_;
}

void Rigidbody::set_center_of_mass(const Vec3& local) {
  com_user_ = local;
  com_set_ = true;
}

void Rigidbody::reset_center_of_mass() { com_set_ = false; }

Vec3 Rigidbody::world_center_of_mass() const { return position() + rotation() * center_of_mass(); }

Vec3 Rigidbody::inertia_tensor() const {
  if (inertia_set_) return inertia_user_;
  if (mass_dirty_) refresh_mass_properties();
  // The automatic tensor is kept per unit mass and scaled here, so a change of mass needs no
  // refresh. The floor of 1e-4 keeps a zero mass from giving a zero tensor. A user tensor is
  // returned unscaled.
  return inertia_auto_ * std::max(mass, 1e-4f);
}

void Rigidbody::set_inertia_tensor(const Vec3& d) {
  inertia_user_ = d;
  inertia_set_ = true;
}

void Rigidbody::reset_inertia_tensor() { inertia_set_ = false; }

// Each mode has its own sum, so calls add up and different units never mix.
void Rigidbody::add_force(const Vec3& f, ForceMode mode) {
  switch (mode) {
    case ForceMode::force: force_ += f; break;
    case ForceMode::acceleration: accel_ += f; break;
    case ForceMode::impulse: impulse_ += f; break;
    case ForceMode::velocity_change: dv_ += f; break;
  }
}

void Rigidbody::add_relative_force(const Vec3& f, ForceMode mode) { add_force(rotation() * f, mode); }

void Rigidbody::add_torque(const Vec3& t, ForceMode mode) {
  switch (mode) {
    case ForceMode::force: torque_ += t; break;
    case ForceMode::acceleration: ang_accel_ += t; break;
    case ForceMode::impulse: ang_impulse_ += t; break;
    case ForceMode::velocity_change: dw_ += t; break;
  }
}

void Rigidbody::add_relative_torque(const Vec3& t, ForceMode mode) { add_torque(rotation() * t, mode); }

void Rigidbody::add_force_at_position(const Vec3& f, const Vec3& p, ForceMode mode) {
  add_force(f, mode);
  // The lever arm starts at the centre of mass, so a force through it adds no torque. With the
  // centre at the origin, a force (0, 10, 0) at (2, 0, 0) adds (0, 0, 20).
  add_torque(cross(p - world_center_of_mass(), f), mode);
}

Vec3 Rigidbody::velocity_at_point(const Vec3& p) const {
  return velocity + cross(angular_velocity, p - world_center_of_mass());
}

}  // namespace plat
