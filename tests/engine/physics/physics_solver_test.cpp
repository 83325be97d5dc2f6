// The contact solver over its plain arrays. Contacts against the static world (solver body 0)
// take a shorter path that leaves out the world's side of the sums; solved against a twin of
// the world standing at another index (which takes the general path), every contact must come
// out the same to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/physics/solver.hpp"

namespace {

using plat::Quat;
using plat::Vec3;
using namespace plat::phys;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

struct Rng {
  uint32_t seed;
  float operator()() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  }
  float in(float lo, float hi) { return lo + (hi - lo) * (*this)(); }
  Vec3 vec(float r) { return {in(-r, r), in(-r, r), in(-r, r)}; }
};

SolverBody moving_body(Rng& rnd) {
  SolverBody b;
  b.dynamic = true;
  b.center_of_mass = rnd.vec(3);
  b.inverse_mass = rnd.in(0.0005f, 0.01f);
  b.inverse_inertia = Mat3::diagonal({rnd.in(0.0005f, 0.01f), rnd.in(0.0005f, 0.01f), rnd.in(0.0005f, 0.01f)});
  b.velocity = rnd.vec(20);
  b.angular_velocity = rnd.vec(3);
  b.force = Vec3{0, -9.81f, 0} * (1 / b.inverse_mass);
  b.torque = rnd.vec(200);
  b.linear_damping = 0.05f;
  b.angular_damping = 0.1f;
  b.max_angular_speed = 50;
  return b;
}

TEST(PhysicsSolver, ContactsOnTheWorldSolveAsAgainstAStillBodyElsewhere) {
  SolverSettings set;
  set.substeps = 4;
  set.h = 1.0f / 240.0f;
  set.inv_h = 240.0f;
  set.soft = make_softness(30, 10, set.h);
  set.static_soft = make_softness(60, 10, set.h);
  set.velocity_iterations = 1;
  set.relax_iterations = 1;
  set.max_push_out_speed = 3;
  set.restitution_threshold = 1;
  Rng rnd{5};
  for (int scene = 0; scene < 200; ++scene) {
    SCOPED_TRACE(scene);
    const SolverBody car = moving_body(rnd);
    std::vector<ContactConstraint> cons;
    const int n = 1 + static_cast<int>(rnd() * 5) % 5;
    for (int k = 0; k < n; ++k) {
      ContactConstraint c;
      c.body_a = 1;
      // Flat floors give exact zeros in the normal, where signs of zero would show first.
      c.normal = k % 2 ? Vec3{0, 1, 0} : Vec3{rnd.in(-1, 1), rnd.in(0.2f, 1), rnd.in(-1, 1)}.normalized();
      c.friction = rnd.in(0, 1.2f);
      c.restitution = k == 0 ? rnd.in(0, 0.5f) : 0.0f;
      c.point_count = 1 + static_cast<int>(rnd() * 4) % 4;
      for (int j = 0; j < c.point_count; ++j) {
        c.points[j].position = car.center_of_mass + rnd.vec(1.5f);
        c.points[j].separation = rnd.in(-0.05f, 0.05f);
      }
      c.key = {1, static_cast<uint64_t>(k + 2), 0, 0};
      cons.push_back(c);
    }
    // The same scene twice: the world at 0 (the short path), and at 0 unused with a still,
    // world-like body at 2 taking the contacts (the general path).
    std::vector<SolverBody> on_world{SolverBody{}, car};
    std::vector<SolverBody> on_twin{SolverBody{}, car, SolverBody{}};
    // Both are prepared against the world (the twin is a copy of it), so that the anchors on
    // the world's side are the zero vectors in both.
    std::vector<ContactConstraint> a = cons, b = cons;
    // Warm starts from a first solve, so that the warm-start impulses are not all zero.
    std::vector<WarmStart> wa, wb;
    for (int step = 0; step < 2; ++step) {
      for (auto& c : b) c.body_b = 0;
      prepare_contacts(on_world, a, wa);
      prepare_contacts(on_twin, b, wb);
      for (auto& c : b) c.body_b = 2;
      solve_contacts(on_world, a, set);
      solve_contacts(on_twin, b, set);
      keep_impulses(a, wa);
      keep_impulses(b, wb);
    }
    const SolverBody &x = on_world[1], &y = on_twin[1];
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(bits(x.velocity[i]), bits(y.velocity[i])) << "axis " << i;
      ASSERT_EQ(bits(x.angular_velocity[i]), bits(y.angular_velocity[i])) << "axis " << i;
      ASSERT_EQ(bits(x.position_change[i]), bits(y.position_change[i])) << "axis " << i;
      ASSERT_EQ(bits(on_world[0].angular_velocity[i]), bits(on_twin[2].angular_velocity[i])) << "axis " << i;
    }
    ASSERT_EQ(bits(x.rotation_change.w), bits(y.rotation_change.w));
    for (std::size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(bits(a[k].tangent1_impulse), bits(b[k].tangent1_impulse)) << "contact " << k;
      ASSERT_EQ(bits(a[k].twist_impulse), bits(b[k].twist_impulse)) << "contact " << k;
      for (int j = 0; j < a[k].point_count; ++j)
        ASSERT_EQ(bits(a[k].points[j].normal_impulse), bits(b[k].points[j].normal_impulse)) << "contact " << k;
    }
  }
}

}  // namespace
