// Bodies and mass: rigid bodies in and out of the solver's array, the colliders that follow them,
// and mass properties from the colliders' shapes.
#include <algorithm>
#include <cmath>

#include "engine/physics/world_internal.hpp"

namespace plat {

using namespace phys;

namespace {

// World direction of the rotated frame's axis i, that is, column i of its rotation matrix.
Vec3 quat_axis(const Quat& q, int i) { return q * (i == 0 ? Vec3{1, 0, 0} : i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}); }

float max_abs(const Vec3& v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

}  // namespace

// --- collider shapes ------------------------------------------------------------------------------

void PhysicsWorld::Impl::local_dims(const Collider& c, const Vec3& scale, ColliderRecord& r) {
  // What dims holds depends on the shape: half extents for a box, the radius in x for a sphere,
  // and for a capsule the radius in x and half the core segment's length in y. make_geom reads
  // them by the same rule. Absolute values let mirrored scales work.
  switch (c.shape()) {
    case Shape::box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      r.dims = {std::fabs(b.size.x * scale.x) * 0.5f, std::fabs(b.size.y * scale.y) * 0.5f,
                std::fabs(b.size.z * scale.z) * 0.5f};
      break;
    }
    case Shape::sphere: {
      const auto& s = static_cast<const SphereCollider&>(c);
      // A sphere stays a sphere under uneven scale, so the largest axis decides its radius.
      r.dims = {std::fabs(s.radius) * max_abs(scale), 0, 0};
      break;
    }
    case Shape::capsule: {
      const auto& s = static_cast<const CapsuleCollider&>(c);
      const int k = std::clamp(s.direction, 0, 2);
      // The two axes across the capsule scale its radius, and its own axis scales the height. With
      // radius 0.5, height 2, direction 1 and scale (1, 2, 3), the radius is 1.5, the height 4 and
      // the half segment 2 - 1.5 = 0.5. A capsule shorter than its two caps becomes a sphere.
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

void PhysicsWorld::Impl::make_geom(const Collider& c, const ColliderRecord& r, const Vec3& pos, const Quat& rot,
                                   Geom& g) {
  g.kind = c.shape();
  g.c = pos;
  switch (g.kind) {
    case Shape::box:
      for (int i = 0; i < 3; ++i) g.ax[i] = quat_axis(rot, i);
      g.h = r.dims;
      g.r = 0;
      // With both ends at the centre, the segment has no length.
      g.p0 = g.p1 = pos;
      break;
    case Shape::sphere:
      g.r = r.dims.x;
      g.p0 = g.p1 = pos;
      break;
    case Shape::capsule: {
      g.r = r.dims.x;
      const Vec3 a = quat_axis(rot, r.axis) * r.dims.y;
      // The ends are the centres of the caps, so the surface lies a further g.r beyond them.
      g.p0 = pos - a;
      g.p1 = pos + a;
      break;
    }
    case Shape::mesh: break;
  }
}

void PhysicsWorld::Impl::check_layer(ColliderRecord& r) {
  const int layer = r.collider->object().layer;
  // The warning is given once per record, since this runs again each time the colliders are
  // placed.
  if (layer < 0 || layer >= kLayerCount) {
    if (!r.layer_warned) {
      log_warn("physics: layer " + std::to_string(layer) + " of '" + r.collider->object().name +
               "' is outside 0..31; using " + std::to_string(std::clamp(layer, 0, kLayerCount - 1)));
      r.layer_warned = true;
    }
  }
  // The clamped layer and the trigger flag are copied afresh, so changes made by game code are
  // picked up at the next placing.
  r.layer = static_cast<uint32_t>(std::clamp(layer, 0, kLayerCount - 1));
  r.trigger = r.collider->is_trigger;
}

// --- bodies into the solver -----------------------------------------------------------------------

// Each body's pose, mass and the forces and impulses gathered since the last step, into the
// solver's array (index 0 is the static world).
void PhysicsWorld::Impl::load_bodies(const Vec3& gravity) {
  // Body i of body_list sits at index i + 1, the same numbering that place_body_colliders writes
  // to solver_index_. Each entry is reset below because resize keeps old contents.
  bodies.resize(body_list.size() + 1);
  bodies[0] = SolverBody{};
  for (std::size_t i = 0; i < body_list.size(); ++i) {
    Rigidbody& rb = *body_list[i];
    SolverBody& b = bodies[i + 1];
    b = SolverBody{};
    b.rigidbody = &rb;
    b.serial = rb.physics_serial_;
    b.dynamic = !rb.kinematic_;
    b.continuous = rb.continuous;
    b.linear_damping = rb.drag;
    b.angular_damping = rb.angular_drag;
    b.max_angular_speed = rb.max_angular_velocity;
    // Must come before the centre of mass and inertia are read, so that they match the current
    // colliders.
    if (rb.mass_dirty_) rb.refresh_mass_properties();
    const Vec3 pos = rb.object().position();
    b.rotation = rb.object().rotation();
    b.center_of_mass_local = rb.center_of_mass();
    // The solver works about the centre of mass, not the object's origin; store_bodies converts
    // back.
    b.center_of_mass = pos + b.rotation * b.center_of_mass_local;
    if (!finite(b.center_of_mass) || !finite(b.rotation)) {
      // A broken pose (from game code or content) must not spread through the world: the body
      // is held still until something sets a sane pose.
      if (!rb.bad_state_logged_) log_error("physics: '" + rb.object().name + "' has a non-finite pose; it is held still");
      rb.bad_state_logged_ = true;
      b.dynamic = false;
      b.center_of_mass = {};
      b.rotation = {};
    } else if (!finite(rb.velocity) || !finite(rb.angular_velocity)) {
      if (!rb.bad_state_logged_) log_error("physics: '" + rb.object().name + "' had a non-finite velocity; it was stopped");
      rb.bad_state_logged_ = true;
      // Only the velocity is dropped here. The pose is still good, so the body carries on in the
      // simulation.
      rb.velocity = rb.angular_velocity = {};
    }
    // Zero inverse mass and inertia mean no push can move the body. The gathered forces are thrown
    // away, or they would pile up and burst out once the body became dynamic.
    if (!b.dynamic) {
      b.inverse_mass = 0;
      b.inverse_inertia = Mat3::diagonal({0, 0, 0});
      rb.force_ = rb.accel_ = rb.impulse_ = rb.dv_ = {};
      rb.torque_ = rb.ang_accel_ = rb.ang_impulse_ = rb.dw_ = {};
      continue;
    }
    const float mass = std::max(rb.mass, 1e-4f);
    b.inverse_mass = 1.0f / mass;
    const Vec3 inertia = rb.inertia_tensor();
    // An axis with almost no inertia gets an inverse of zero, so torque cannot spin the body about
    // it, where a division would give a huge or infinite value.
    const Vec3 inv_diag{inertia.x > 1e-9f ? 1.0f / inertia.x : 0.0f, inertia.y > 1e-9f ? 1.0f / inertia.y : 0.0f,
                        inertia.z > 1e-9f ? 1.0f / inertia.z : 0.0f};
    const Mat3 R = Mat3::from_quat(b.rotation);
    // The tensor is diagonal only in the body frame; R on both sides turns it into world axes for
    // the current rotation.
    b.inverse_inertia = R * Mat3::diagonal(inv_diag) * R.transposed();
    const Mat3 i_world = R * Mat3::diagonal(inertia) * R.transposed();
    // Impulses and direct velocity changes take effect at once, while forces are handed on in
    // b.force. With mass 2, an impulse of 6 and a dv_ of 1 add 3 + 1 = 4 to the velocity.
    b.velocity = rb.velocity + rb.impulse_ * b.inverse_mass + rb.dv_;
    b.angular_velocity = rb.angular_velocity + b.inverse_inertia * rb.ang_impulse_ + rb.dw_;
    // Accelerations and gravity are multiplied by the mass so that they act the same on light and
    // heavy bodies.
    b.force = rb.force_ + rb.accel_ * mass + (rb.use_gravity ? gravity * mass : Vec3{});
    b.torque = rb.torque_ + i_world * rb.ang_accel_;
    // Cleared once taken, so each push counts for a single load.
    rb.force_ = rb.accel_ = rb.impulse_ = rb.dv_ = {};
    rb.torque_ = rb.ang_accel_ = rb.ang_impulse_ = rb.dw_ = {};
  }
}

// Body colliders: their place in the body frame from the objects, then in the world; and each
// body's reach, how far its colliders extend from its centre of mass.
void PhysicsWorld::Impl::place_body_colliders() {
  // Needs the bodies already filled by load_bodies, since each record looks up its solver body by
  // index and reach grows from the freshly reset value.
  ensure_lists();
  for (std::size_t i = 0; i < body_list.size(); ++i) body_list[i]->solver_index_ = static_cast<int>(i + 1);
  for (uint32_t s : dynamic_records) {
    ColliderRecord& r = records[s];
    check_layer(r);
    r.body = r.collider->body_->solver_index_;
    SolverBody& b = bodies[static_cast<std::size_t>(r.body)];
    update_body_collider(r, b);
    // The farthest point is bounded by the distance to the collider's centre plus its own extent:
    // radius and half segment for rounded shapes, half the diagonal for a box. This may overshoot
    // but never falls short.
    const float reach = (r.geom.c - b.center_of_mass).length() +
                        (r.geom.rounded() ? r.geom.r + (r.geom.p1 - r.geom.c).length() : r.geom.h.length());
    b.reach = std::max(b.reach, reach);
  }
}

void PhysicsWorld::Impl::update_body_collider(ColliderRecord& r, const SolverBody& b) {
  Object& o = r.collider->object();
  const Vec3 scale = o.lossy_scale();
  const Vec3 wpos = o.transform_point(r.collider->center);
  const Quat wrot = o.rotation();
  const Quat inv = b.rotation.inverse();
  // Steps back from the centre of mass to the body's origin, the point that the collider offsets
  // are measured from.
  const Vec3 body_pos = b.center_of_mass - b.rotation * b.center_of_mass_local;
  // The offset and rotation kept in the body frame let store_bodies place the collider again from
  // the solver's pose alone.
  r.offset_in_body = inv * (wpos - body_pos);
  r.rotation_in_body = (inv * wrot).normalized();
  local_dims(*r.collider, scale, r);
  place_body_collider(r, body_pos, b.rotation);
}

void PhysicsWorld::Impl::place_body_collider(ColliderRecord& r, const Vec3& body_pos, const Quat& body_rot) {
  if (r.collider->shape() == Shape::mesh) {
    // Meshes get no geometry on a body, just bounds shrunk to a point at its origin.
    r.bounds = {body_pos, body_pos};
    return;
  }
  make_geom(*r.collider, r, body_pos + body_rot * r.offset_in_body, body_rot * r.rotation_in_body, r.geom);
  r.bounds = geom_bounds(r.geom);
}

// --- bodies out of the solver ---------------------------------------------------------------------

// Poses and velocities back to the objects and bodies; body colliders placed at the new poses.
void PhysicsWorld::Impl::store_bodies() {
  // Starts at 1 because entry 0 is the static world and has no rigidbody.
  for (std::size_t i = 1; i < bodies.size(); ++i) {
    SolverBody& b = bodies[i];
    Rigidbody& rb = *b.rigidbody;
    if (!b.dynamic) continue;
    // The solver leaves its movement as a change from the loaded pose. The rotation change
    // multiplies on the left, so it is a turn about world axes, and normalising stops rounding
    // from building up over the steps.
    const Vec3 com = b.center_of_mass + b.position_change;
    const Quat q = (b.rotation_change * b.rotation).normalized();
    rb.object().set_rotation(q);
    // The origin follows from the new rotation: with the centre of mass at height 2, a local
    // offset of 0.5 up and no turn, the object goes to 1.5.
    rb.object().set_position(com - q * b.center_of_mass_local);
    rb.velocity = b.velocity;
    rb.angular_velocity = b.angular_velocity;
    // Written back so the collider loop below, which reads the solver body, uses the final pose.
    b.center_of_mass = com;
    b.rotation = q;
  }
  for (uint32_t s : dynamic_records) {
    ColliderRecord& r = records[s];
    const SolverBody& b = bodies[static_cast<std::size_t>(r.body)];
    place_body_collider(r, b.center_of_mass - b.rotation * b.center_of_mass_local, b.rotation);
    r.collider->bounds_ = r.bounds;
  }
}

// --- mass properties ------------------------------------------------------------------------------

// Uniform density over the solid colliders; inertia from each shape, moved to the common centre
// of mass (parallel axes) and kept as its diagonal in the body frame.
void Rigidbody::refresh_mass_properties() const {
  mass_dirty_ = false;
  const Vec3 P = object().position();
  const Quat Qi = object().rotation().inverse();
  struct Part {
    Vec3 c;       // centre in the body frame (m)
    Quat q;       // axes in the body frame
    Vec3 i_unit;  // per unit mass, about the part's own centre and axes (m²)
    float vol;    // (m³)
  };
  Part parts[16];
  int n = 0;
  float total = 0;
  Vec3 com{};
  for (Collider* c : colliders_) {
    // Triggers and meshes carry no mass, and only the first 16 parts with volume are counted.
    if (c->is_trigger || c->shape() == Collider::Shape::mesh || n == 16) continue;
    Object& o = c->object();
    const Vec3 s = o.lossy_scale();
    // Places the part relative to the body's origin and axes, so the result does not depend on
    // where the body stands in the world.
    Part p{Qi * (o.transform_point(c->center) - P), (Qi * o.rotation()).normalized(), {}, 0};
    switch (c->shape()) {
      case Collider::Shape::box: {
        const auto& b = static_cast<const BoxCollider&>(*c);
        const float x = std::fabs(b.size.x * s.x), y = std::fabs(b.size.y * s.y), z = std::fabs(b.size.z * s.z);
        p.vol = x * y * z;
        // For sides 1, 2 and 3 this gives (13, 10, 5) / 12.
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
        // The height is at least two radii, so the cylinder between the caps never has negative
        // length. With H = 2 and r = 0.5 the volume is 0.785 for the cylinder plus 0.524 for the
        // caps.
        const float H = std::max(std::fabs(cap.height * s[k]), 2.0f * r);
        p.vol = kPi * r * r * (H - 2.0f * r) + 4.0f / 3.0f * kPi * r * r * r;
        // As a solid cylinder of the full height: close enough for a body's feel.
        const float perp = (3.0f * r * r + H * H) / 12.0f;
        p.i_unit = {perp, perp, perp};
        // The capsule's own axis has the smaller cylinder term; k is the same axis that local_dims
        // picks.
        p.i_unit[k] = 0.5f * r * r;
        break;
      }
      case Collider::Shape::mesh: break;
    }
    // A flat or zero-sized part has no volume to weigh by and is left out.
    if (p.vol <= 0) continue;
    parts[n++] = p;
    total += p.vol;
    com += p.c * p.vol;
  }
  // With no solid volume, the centre of mass stays at the origin and the inertia is (1 + 1) / 12
  // per axis.
  if (total <= 0) {
    com_auto_ = {};
    inertia_auto_ = Vec3{1, 1, 1} / 6.0f;  // a unit cube
    return;
  }
  // The volume-weighted mean; it must be final before the loop below measures distances from it.
  com = com / total;
  com_auto_ = com;
  Vec3 diag{};
  for (int i = 0; i < n; ++i) {
    const Part& p = parts[i];
    // Weights are shares of the total volume, so the inertia comes out per unit of mass; the
    // body's mass plays no part here.
    const float w = p.vol / total;
    const Mat3 R = Mat3::from_quat(p.q);
    const Mat3 I = R * Mat3::diagonal(p.i_unit) * R.transposed();
    const Vec3 d = p.c - com;
    const float d2 = d.length_sq();
    // d2 - d.x * d.x is the squared distance from the x axis through the common centre. Two equal
    // spheres of radius 1 at x = -2 and x = 2 give 0.4 about x, but 0.4 + 4 = 4.4 about y and z.
    diag.x += w * (I.r0.x + d2 - d.x * d.x);
    diag.y += w * (I.r1.y + d2 - d.y * d.y);
    diag.z += w * (I.r2.z + d2 - d.z * d.z);
  }
  inertia_auto_ = diag;
}

}  // namespace plat
