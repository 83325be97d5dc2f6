/*
 * Provides a physics world that simulates nothing, together with the collider and rigidbody
 * methods that go with it. The world registers itself with its engine, but stepping moves nothing
 * and queries find nothing. Rigidbody keeps the values it is given, and its velocity and
 * centre-of-mass calculations work from them; forces and torques have no effect.
 */
#include "platform/physics/physics.hpp"

namespace plat {

// Complete before the constructor and destructor below, since creating and deleting impl_ both
// need the full type.
struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld(Engine* engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  if (engine_) engine_->set_physics(this);
}
PhysicsWorld::~PhysicsWorld() {
  // Unregisters only if the engine still points here, so destroying an old world after a newer one
  // has registered leaves the newer one in place.
  if (engine_ && engine_->physics() == this) engine_->set_physics(nullptr);
}
void PhysicsWorld::set_layer_collision(int, int, bool) {}
bool PhysicsWorld::layer_collision(int, int) const { return true; }
void PhysicsWorld::step(float) {}
void PhysicsWorld::forget(Object&) {}
std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3&, const Vec3&, float, uint32_t, bool) const { return {}; }
std::vector<RaycastHit> PhysicsWorld::raycast_all(const Vec3&, const Vec3&, float, uint32_t, bool) const { return {}; }
std::optional<RaycastHit> PhysicsWorld::sphere_cast(const Vec3&, float, const Vec3&, float, uint32_t, bool) const {
  return {};
}
std::vector<Collider*> PhysicsWorld::overlap_sphere(const Vec3&, float, uint32_t, bool) const { return {}; }
void PhysicsWorld::add(Collider&) {}
void PhysicsWorld::remove(Collider&) {}
void PhysicsWorld::add(Rigidbody&) {}
void PhysicsWorld::remove(Rigidbody&) {}
std::size_t PhysicsWorld::collider_count() const { return 0; }
std::size_t PhysicsWorld::body_count() const { return 0; }
std::size_t PhysicsWorld::contact_count() const { return 0; }

// Components (stubs until the world lands)
void Collider::on_enable() {}
void Collider::on_disable() {}
void Collider::on_destroy() {}
void Collider::shape_changed() {}
void MeshCollider::set_mesh(std::shared_ptr<const CollisionMesh> mesh) { mesh_ = std::move(mesh); }
// Takes the arrays by value and moves them into a new shared mesh, so a caller that passes
// temporaries copies no vertex data.
void MeshCollider::set_mesh(std::vector<Vec3> v, std::vector<uint32_t> i) {
  auto m = std::make_shared<CollisionMesh>();
  m->vertices = std::move(v);
  m->indices = std::move(i);
  set_mesh(std::move(m));
}
void Rigidbody::set_kinematic(bool on) { kinematic_ = on; }
Vec3 Rigidbody::center_of_mass() const { return com_user_; }
void Rigidbody::set_center_of_mass(const Vec3& l) { com_user_ = l; com_set_ = true; }
void Rigidbody::reset_center_of_mass() { com_set_ = false; }
// The stored centre is in the object's local space; transform_point brings it to world space.
Vec3 Rigidbody::world_center_of_mass() const { return object().transform_point(center_of_mass()); }
Vec3 Rigidbody::inertia_tensor() const { return inertia_user_; }
void Rigidbody::set_inertia_tensor(const Vec3& d) { inertia_user_ = d; inertia_set_ = true; }
void Rigidbody::reset_inertia_tensor() { inertia_set_ = false; }
void Rigidbody::add_force(const Vec3&, ForceMode) {}
void Rigidbody::add_relative_force(const Vec3&, ForceMode) {}
void Rigidbody::add_torque(const Vec3&, ForceMode) {}
void Rigidbody::add_relative_torque(const Vec3&, ForceMode) {}
void Rigidbody::add_force_at_position(const Vec3&, const Vec3&, ForceMode) {}
// Adds the spin's share to the linear velocity, with the point in world space. A body at rest but
// turning at (0, 2, 0) moves at (0, 0, -6) at a point 3 units along +x from its centre.
Vec3 Rigidbody::velocity_at_point(const Vec3& p) const {
  return velocity + cross(angular_velocity, p - world_center_of_mass());
}
void Rigidbody::on_enable() {}
void Rigidbody::on_disable() {}
void Rigidbody::on_destroy() {}
void Rigidbody::refresh_mass_properties() const {}

}  // namespace plat
