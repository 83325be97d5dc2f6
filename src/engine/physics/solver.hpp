// Internal to the physics module: the contact solver, as functions over plain arrays.
//
// The world fills an array of solver bodies (index 0 is the immovable world) and an array of
// contact constraints, one a manifold; these functions know nothing of objects, components or
// colliders. A step runs
//   prepare_contacts  anchors, effective masses, warm start from the last step's impulses
//   solve_contacts    sub-steps: integrate velocities, warm start, solve with a soft push-out,
//                     integrate positions, relax without it; then restitution
//   keep_impulses     what the next step warm-starts from, sorted by contact key
// Within the step the separation of every contact point is tracked from the bodies' motion, so
// contacts are found once a step however many sub-steps there are.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/geometry.hpp"

namespace plat::phys {

// Names one contact from step to step: the two colliders' serials, the pool (triangles of a mesh)
// and the manifold within the pair.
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

struct SolverBody {
  Rigidbody* rigidbody = nullptr;  // null for the world, index 0
  uint64_t serial = 0;
  bool dynamic = false;            // moved by the solver (not kinematic, not the world)
  bool continuous = false;         // contacts are made ahead by its speed
  Vec3 center_of_mass{};           // world, at the start of the step, then at its end (m)
  Quat rotation{};                 // world, at the start of the step, then at its end
  Vec3 center_of_mass_local{};     // in the body frame (m)
  float inverse_mass = 0;          // (1/kg)
  Mat3 inverse_inertia{};          // world axes (1/(kg·m²))
  Vec3 velocity{};                 // of the centre of mass (m/s)
  Vec3 angular_velocity{};         // (rad/s)
  Vec3 position_change{};          // of the centre of mass, so far in the step (m)
  Quat rotation_change{};          // so far in the step
  Mat3 rotation_change_matrix{};   // rotation_change as a matrix
  Vec3 force{};                    // constant over the step, gravity included (N)
  Vec3 torque{};                   // constant over the step (N·m)
  float linear_damping = 0;        // (1/s)
  float angular_damping = 0;       // (1/s)
  float max_angular_speed = 0;     // (rad/s)
  float reach = 0;                 // farthest collider extent from the centre of mass (m)
};

struct SolverPoint {
  Vec3 anchor_a{}, anchor_b{};     // from each body's centre of mass; zero on the world (m)
  float base_separation = 0;       // separation less the anchors' offset along the normal (m)
  float separation = 0;            // when the contact was found; negative when penetrating (m)
  float normal_mass = 0;           // effective mass along the normal (kg)
  float normal_impulse = 0;        // accumulated over the step (N·s)
  float max_normal_impulse = 0;    // largest single push of the step (N·s)
  float approach_speed = 0;        // normal speed of B relative to A before solving (m/s)
  Vec3 position{};                 // world (m)
};

struct ContactConstraint {
  int body_a = 0, body_b = 0;      // solver bodies (0 = the world)
  Vec3 normal{};                   // unit, from A toward B
  Vec3 tangent1{}, tangent2{};     // unit, across the normal
  float friction = 0;              // Coulomb coefficient (1)
  float restitution = 0;           // (1)
  bool static_pair = false;        // one side cannot move: a stiffer push-out
  int point_count = 0;
  SolverPoint points[4];
  // Friction acts at the centre of the patch: two tangents and a twist about the normal.
  Vec3 centre_anchor_a{}, centre_anchor_b{};  // from each centre of mass to the patch centre (m)
  float tangent1_mass = 0, tangent2_mass = 0;  // effective masses at the centre (kg)
  float centre_normal_mass = 0;                // (kg)
  float twist_mass = 0;                        // (kg·m²)
  float tangent1_impulse = 0, tangent2_impulse = 0;  // accumulated (N·s)
  float twist_impulse = 0;                           // accumulated (N·m·s)
  float twist_radius = 0;          // mean distance of the points from the centre (m)
  ContactKey key{};
  int pair = -1;                   // the world's contact pair this belongs to
  Vec3 relative_velocity{};        // of B relative to A at the first point, before solving (m/s)
};

// Last step's impulses of one contact, to warm-start from.
struct WarmStart {
  ContactKey key;
  int point_count;
  Vec3 positions[4];               // world (m)
  float normal_impulses[4];        // (N·s)
  Vec3 friction_impulse;           // world (N·s)
  float twist_impulse;             // (N·m·s)
};

// Soft constraint coefficients for a spring of `hertz` and damping ratio `zeta` over a sub-step.
struct Softness {
  float bias_rate = 0;             // (1/s)
  float mass_scale = 1;            // (1)
  float impulse_scale = 0;         // (1)
};
Softness make_softness(float hertz, float zeta, float h);

struct SolverSettings {
  int substeps = 1;
  float h = 0;                     // sub-step length (s)
  float inv_h = 0;                 // (1/s)
  Softness soft, static_soft;      // between bodies, and against something immovable
  int velocity_iterations = 1;     // per sub-step
  int relax_iterations = 1;        // per sub-step
  float max_push_out_speed = 0;    // (m/s)
  float restitution_threshold = 0; // (m/s)
};

// Anchors, effective masses and warm start; returns the number of contact points.
std::size_t prepare_contacts(std::span<const SolverBody> bodies, std::span<ContactConstraint> constraints,
                             std::span<const WarmStart> previous);
void solve_contacts(std::span<SolverBody> bodies, std::span<ContactConstraint> constraints,
                    const SolverSettings& settings);
void keep_impulses(std::span<const ContactConstraint> constraints, std::vector<WarmStart>& out);

}  // namespace plat::phys
