/*
 * Runs one fixed scene twice, each time in a new context, and demands that the float state of its
 * bodies ends equal to the bit. A component drives the car inside the fixed step, with throttle
 * and steering worked out from the step count and not from a clock. Each run flattens the bodies
 * into one float list, car first, and the test reads that list back by position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/physics/physics.hpp"
#include "support/physics_context.hpp"

using plat::Component;
using plat::Object;
using plat::Rigidbody;
using plat::Vec3;
using plat::testing::PhysicsContext;

namespace {

// A crude car: four ray-cast springs, a driving force and a steering torque that follow a fixed
// programme of inputs. It exercises ray casts, forces at points and hull contacts.
class RayCar : public Component {
 public:
  void fixed_update() override {
    auto* rb = object().get<Rigidbody>();
    auto* world = dynamic_cast<plat::PhysicsWorld*>(engine().physics());
    const float t = static_cast<float>(engine().time().fixed_step_count) / 60.0f;
    for (float x : {-0.8f, 0.8f})
      for (float z : {-1.4f, 1.4f}) {
        const Vec3 mount = object().transform_point({x, -0.3f, z});
        // The mask takes layer 0 only; the car sits on layer 8, so its own hull does not stop
        // these rays.
        const auto hit = world->raycast(mount, -object().up(), 0.8f, 1u << 0);
        if (!hit) continue;
        // A hit at 0.5 gives a compression of 0.3 and a push of 12000; each unit of upward speed
        // at the mount takes off 3000.
        const float compression = 0.8f - hit->distance;
        const float speed = dot(rb->velocity_at_point(mount), object().up());
        rb->add_force_at_position(object().up() * (compression * 40000.0f - speed * 3000.0f), mount);
      }
    const float throttle = std::sin(t * 0.7f) > -0.3f ? 1.0f : -0.5f;
    rb->add_relative_force({0, 0, throttle * 6000.0f});
    rb->add_relative_torque({0, std::sin(t * 1.3f) * 2500.0f, 0});
  }
};

struct Snapshot {
  std::vector<float> values;
  void add(const Vec3& v) { values.insert(values.end(), {v.x, v.y, v.z}); }
  void add(const plat::Quat& q) { values.insert(values.end(), {q.x, q.y, q.z, q.w}); }
};

Snapshot run(float seconds) {
  PhysicsContext ctx;
  // Rolling ground, walls around it.
  auto ground = PhysicsContext::grid(30, 4.0f);
  for (auto& v : ground->vertices) v.y = 0.6f * std::sin(v.x * 0.15f) * std::cos(v.z * 0.11f);
  ctx.engine.create("Ground").add<plat::MeshCollider>().set_mesh(ground);
  for (int i = 0; i < 4; ++i) {
    const float a = i * plat::kPi * 0.5f;
    Object& w = ctx.create_static_box({std::sin(a) * 55, 1, std::cos(a) * 55}, {110, 4, 1});
    // The turn lays each wall's long side across the way out: wall 1, at x = 55, runs along z.
    w.set_rotation(plat::Quat::euler(0, i * 90.0f, 0));
  }
  auto& car = ctx.create_box({0, 1.5f, 0}, {1.8f, 1.0f, 4.2f}, 1200, "Car");
  car.object().layer = 8;
  car.object().add<RayCar>();
  std::vector<Rigidbody*> bodies{&car};
  for (int i = 0; i < 2; ++i) {
    bodies.push_back(&ctx.create_box({-20.0f + i * 17.0f, 3, 12}, {0.8f, 0.8f, 0.8f}, 30));
    bodies.push_back(&ctx.create_sphere({-18.0f + i * 17.0f, 3, -14}, 0.4f, 10));
  }
  ctx.simulate(seconds);
  Snapshot s;
  for (auto* b : bodies) {
    s.add(b->position());
    s.add(b->rotation());
    s.add(b->velocity);
    s.add(b->angular_velocity);
  }
  return s;
}

TEST(PhysicsDeterminism, TwoSixtySecondRunsWithTheSameInputsEndBitForBitEqual) {
  const Snapshot a = run(60.0f);
  const Snapshot b = run(60.0f);
  ASSERT_EQ(a.values.size(), b.values.size());
  EXPECT_EQ(std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)), 0);
  // And the run did something: the car went somewhere, nothing flew off or fell through.
  EXPECT_GT(std::hypot(a.values[0], a.values[2]), 5.0f);
  // A body fills 13 floats (3 + 4 + 3 + 3), so i lands on its position x. The ground stays within
  // 0.6 of zero and the walls stand at 55, hence the limits.
  for (std::size_t i = 0; i < a.values.size(); i += 13) {
    EXPECT_GT(a.values[i + 1], -1.5f) << "body " << i / 13 << " fell through the ground";
    EXPECT_LT(std::fabs(a.values[i]), 56.0f);
    EXPECT_LT(std::fabs(a.values[i + 2]), 56.0f);
  }
}

}  // namespace
