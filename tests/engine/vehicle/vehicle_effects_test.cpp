// Tyre marks, tyre smoke and the chase camera, as scene components.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particles.hpp"
#include "engine/vehicle/chase_camera.hpp"
#include "engine/vehicle/tyre_effects.hpp"
#include "engine/vehicle/vehicle.hpp"

using namespace plat;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A wheel touching flat, level ground, with only the contact and skid filled in; the remaining
// fields keep their defaults.
WheelState sliding_wheel(const Vec3& at, float skid) {
  WheelState w;
  w.contact = true;
  w.contact_point = at;
  w.contact_normal = {0, 1, 0};
  w.skid = skid;
  return w;
}

// `marks` is filled in by the scene callback, so it is valid only once `load_scene_now` has run.
// The extra tick gives the new component one frame before a test uses it.
struct MarksFixture : ::testing::Test {
  Engine e;
  TyreMarks* marks = nullptr;
  void SetUp() override {
    e.register_scene("S", [this](Engine& en) { marks = &en.create("Skid").add<TyreMarks>(); });
    e.load_scene_now("S");
    e.tick(kFrame);
  }
  // Drags one wheel along +z, `skid` per metre given by a function of z.
  template <class F>
  void drive(TyreMarkTrail& trail, float from, float to, F skid_at) {
    // Looks up the active marks again for each sample, so switching the component off or on
    // between calls takes effect at once. No engine tick happens here: all points of one call are
    // laid at the same engine time and age together.
    for (float z = from; z <= to; z += 0.1f) trail.update(TyreMarks::active(e), sliding_wheel({0, 0, z}, skid_at(z)), {0, 0, 1}, 0.22f);
  }
};

TEST_F(MarksFixture, SlidingWheelLaysConnectedStripsThatEndWhenItGrips) {
  TyreMarkTrail trail;
  drive(trail, 0, 3, [](float z) { return z < 1.5f ? 0.8f : 0.0f; });  // slides, then grips
  drive(trail, 3.05f, 5, [](float) { return 0.5f; });                 // slides again
  std::vector<const TyreMarkPoint*> pts;
  // Slots with serial 0 hold no point. Storage order need not be laying order, so the points are
  // sorted by serial before the strips are walked.
  for (const auto& p : marks->points())
    if (p.serial) pts.push_back(&p);
  std::sort(pts.begin(), pts.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
  ASSERT_GE(pts.size(), 10u);
  int strips = 0;
  for (const TyreMarkPoint* p : pts) {
    // A point without a predecessor begins a new strip; the grip phase between the two slides must
    // produce exactly one such break.
    if (!marks->previous_of(*p)) {
      ++strips;
      continue;
    }
    const float gap = distance(marks->previous_of(*p)->position, p->position);
    EXPECT_GE(gap, marks->min_spacing - 1e-4f);
    // A point is laid at the first sample that is far enough from the last one. Samples are 0.1
    // apart, so the gap can exceed the minimum by up to 0.1; the other 0.01 absorbs rounding.
    EXPECT_LT(gap, marks->min_spacing + 0.11f);
  }
  EXPECT_EQ(strips, 2);
  EXPECT_FLOAT_EQ(pts.front()->strength, 0.8f);
  EXPECT_NEAR(pts.front()->position.y, marks->ground_offset, 1e-6f);
  // Travel along +z on ground facing +y puts the sideways direction on the x axis.
  EXPECT_FLOAT_EQ(pts.front()->side.x, 1.0f);
  EXPECT_FLOAT_EQ(pts.front()->width, 0.22f);
}

TEST_F(MarksFixture, MarksFadeAndTheRingReusesTheOldest) {
  marks->fade_time = 10;
  marks->capacity = 64;
  TyreMarkTrail trail;
  drive(trail, 0, 6, [](float) { return 1.0f; });
  const int laid = marks->live_points();
  ASSERT_GT(laid, 10);
  for (int i = 0; i < 300; ++i) e.tick(kFrame);  // 5 s
  // 5 s of a 10 s fade leaves half the alpha. The next 330 frames bring the age to 10.5 s, past
  // the end of the fade.
  EXPECT_NEAR(marks->alpha(*marks->find(1)), 0.5f, 0.02f);
  for (int i = 0; i < 330; ++i) e.tick(kFrame);
  EXPECT_EQ(marks->live_points(), 0);

  drive(trail, 10, 40, [](float) { return 1.0f; });  // far more than 64 points
  EXPECT_EQ(marks->live_points(), 64);
  int strip_starts = 0;
  // Empty slots need no skipping here, because the ring is full. Each overwritten point cuts the
  // link of its successor, so only the oldest survivor may lack a predecessor.
  for (const auto& p : marks->points()) strip_starts += marks->previous_of(p) ? 0 : 1;
  EXPECT_EQ(strip_starts, 1) << "the oldest kept point has lost its predecessor";
}

TEST_F(MarksFixture, SwitchedOffMarksStopNewOnesAndKeepTheOld) {
  TyreMarkTrail trail;
  drive(trail, 0, 2, [](float) { return 1.0f; });
  const int before = marks->live_points();
  marks->set_enabled(false);
  // The trail receives this null in the following drive and must accept it without laying
  // anything.
  EXPECT_EQ(TyreMarks::active(e), nullptr);
  drive(trail, 2.1f, 4, [](float) { return 1.0f; });
  EXPECT_EQ(marks->live_points(), before);
  marks->set_enabled(true);
  drive(trail, 4.1f, 5, [](float) { return 1.0f; });
  EXPECT_GT(marks->live_points(), before);
}

// A car whose wheels the test sets by hand.
class StagedVehicle : public Vehicle {
 public:
  // Writes the inherited wheel state directly, bypassing the driving simulation.
  void set_wheel(int i, const WheelState& w) { wheels_[static_cast<std::size_t>(i)] = w; }
};

TEST(TyreSmoke, SlidingWheelsPuffSmokeThatLingersWhenSwitchedOff) {
  Engine e;
  TyreSmoke* smoke = nullptr;
  StagedVehicle* car = nullptr;
  e.register_scene("S", [&](Engine& en) {
    Object& c = en.create("car");
    car = &c.add<StagedVehicle>();
    smoke = &en.create("Smoke", &c).add<TyreSmoke>();
  });
  e.load_scene_now("S");
  e.tick(kFrame);
  ParticleEmitter* em = smoke->emitter();
  ASSERT_NE(em, nullptr);
  EXPECT_FALSE(em->emission) << "smoke comes from the wheels only";
  ASSERT_NE(em->material, nullptr);
  EXPECT_EQ(em->material->blend(), Blend::alpha) << "smoke veils the road; it is not light";

  // The wheels sit on opposite sides of x = 0, so the sign of a particle's x tells which wheel it
  // came from.
  car->set_wheel(kRearLeft, sliding_wheel({-0.8f, 0, -1.3f}, 1.0f));
  car->set_wheel(kRearRight, sliding_wheel({0.8f, 0, -1.3f}, 0.05f));  // barely slipping: no smoke
  for (int i = 0; i < 60; ++i) e.tick(kFrame);
  const int puffs = em->particle_count();
  // After 60 frames, one second, the count matches the hourly-style total of `rate` times 1 s only
  // if no puff has expired yet.
  EXPECT_NEAR(puffs, smoke->rate, smoke->rate * 0.1f);
  for (const Particle& p : em->particles()) EXPECT_LT(p.position.x, 0) << "only the left wheel smokes";

  smoke->set_enabled(false);
  for (int i = 0; i < 30; ++i) e.tick(kFrame);
  EXPECT_GT(em->particle_count(), 0) << "the cloud lingers";
  EXPECT_LE(em->particle_count(), puffs);
  // With the 30 frames above this makes 5.5 s without new smoke, enough for the last puff to
  // expire.
  for (int i = 0; i < 300; ++i) e.tick(kFrame);
  EXPECT_EQ(em->particle_count(), 0);
}

// ---------------------------------------------------------------------------------------------

struct Host : ChaseCameraHost {
  bool check = true;
  float steer = 0;
  Rigidbody* body = nullptr;
  bool checkcar() const override { return check; }
  float steering() const override { return steer; }
  Rigidbody* car_body() const override { return body; }
};

// `world` is built from the address of `e`, so `e` must stay declared before it. The host is
// provided before the scene loads, and the kinematic body without gravity leaves the car's
// movement to `drive`.
struct CameraFixture : ::testing::Test {
  Engine e;
  PhysicsWorld world{&e};
  Host host;
  Object* car = nullptr;
  Object* lens = nullptr;
  ChaseCamera* cam = nullptr;
  void SetUp() override {
    e.provide<ChaseCameraHost>(&host);
    e.register_scene("S", [this](Engine& en) {
      car = &en.create("car");
      car->tag = "CAR";
      auto& rb = car->add<Rigidbody>();
      rb.use_gravity = false;
      rb.set_kinematic(true);
      host.body = &rb;
      Object& rig = en.create("rig");
      cam = &rig.add<ChaseCamera>();
      cam->target = car;
      lens = &en.create("lens", &rig);
      lens->add<Camera>().field_of_view = 56;
    });
    e.load_scene_now("S");
    e.tick(kFrame);
  }
  // The car moves along +z at `speed` for `seconds`; the body reports that speed too.
  void drive(float speed, float seconds) {
    // Moving the car by position gives the body no velocity, so it is set by hand to agree with
    // the movement. The frame count below is truncated and can fall one short of `seconds` * 60.
    host.body->velocity = {0, 0, speed};
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      car->set_position(car->position() + Vec3{0, 0, speed * kFrame});
      e.tick(kFrame);
    }
  }
};

TEST_F(CameraFixture, FollowsFromBehindAndWidensWithSpeed) {
  drive(20, 4);
  // Camera relative to car: the car faces +z, so behind it means negative z.
  const Vec3 rel = cam->object().position() - car->position();
  EXPECT_NEAR(rel.y, cam->height, 0.05f);
  EXPECT_LT(rel.z, -cam->distance * 0.8f);
  EXPECT_GT(rel.z, -cam->distance * 1.6f);
  EXPECT_GT(dot(cam->object().forward(), Vec3{0, 0, 1}), 0.9f) << "looks at the car";
  EXPECT_NEAR(cam->target_speed(), 20, 0.1f);
  const float fov = lens->get<Camera>()->field_of_view;
  // The lens starts at 56 degrees; at 20 m/s it must come close to 75 without passing it, and at
  // rest fall back near 56.
  EXPECT_GT(fov, 73.0f);
  EXPECT_LE(fov, 75.0f);
  drive(0, 4);
  EXPECT_LT(lens->get<Camera>()->field_of_view, 58.0f);
  // Turning the car round: the camera swings round behind it.
  car->set_rotation(Quat::euler(0, 180, 0));
  drive(0, 4);
  // The nose now points along -z, so behind the car is positive z.
  EXPECT_GT((cam->object().position() - car->position()).z, cam->distance * 0.8f);
}

TEST_F(CameraFixture, RollsTowardTheSteeringOnlyWhenAllowedAndMoving) {
  host.steer = 1;
  drive(5, 3);  // 25 > 10: fast enough
  // Full steering settles at a roll of 4 degrees and a drop of 0.25, and the lens's local
  // transform must show both values.
  EXPECT_NEAR(cam->m_value, 4, 0.05f);
  EXPECT_NEAR(cam->currentpos, -0.25f, 0.01f);
  EXPECT_NEAR(lens->local_euler().z, 4, 0.05f);
  EXPECT_NEAR(lens->local_position().y, -0.25f, 0.01f);

  host.steer = -1;
  drive(5, 3);
  EXPECT_NEAR(cam->m_value, -4, 0.05f);

  host.steer = 0;
  drive(5, 6);
  EXPECT_NEAR(cam->m_value, 0, 0.05f);
  EXPECT_NEAR(cam->currentpos, 0, 0.01f);

  // Too slow (9 < 10): roll and drop stay as they are.
  host.steer = 1;
  drive(3, 2);
  // The roll was back at 0 before this drive, so any reaction to the full steering would show as a
  // move toward 4.
  EXPECT_NEAR(cam->m_value, 0, 0.05f);

  // Following the car itself (checkcar false): never rolls.
  host.check = false;
  // 10 squared is well above the limit of 10, so speed would allow a roll and only `check`
  // prevents it.
  drive(10, 2);
  EXPECT_NEAR(cam->m_value, 0, 0.05f);
  // Compares as an angle difference, so a tiny negative roll reported as nearly 360 still counts
  // as 0.
  EXPECT_NEAR(delta_angle(0, lens->local_euler().z), 0, 0.05f);
}

TEST_F(CameraFixture, InASlideTheCameraSwingsPartlyTowardTheTravel) {
  // The car points 30 degrees right of where it travels (+z): a drift to the right.
  auto yaw_behind = [&] {
    // 0 means the camera is straight behind the travel along +z; 30 would be straight behind the
    // nose of the turned car.
    const Vec3 rel = car->position() - cam->object().position();
    return std::atan2(rel.x, rel.z) * kRad2Deg;  // the camera's line to the car
  };
  car->set_rotation(Quat::euler(0, 30, 0));
  cam->snap();
  drive(15, 4);
  // Measured from the nose, so travel to its left is negative: 0 - 30 = -30.
  EXPECT_NEAR(cam->travel_angle(), -30, 1.0f);
  const float swung = yaw_behind();
  EXPECT_GT(swung, 5.0f) << "still partly behind the nose";
  EXPECT_LT(swung, 25.0f) << "swung toward the travel, the car's flank in view";
  // Gripping (nose along the travel): straight behind.
  car->set_rotation(Quat::euler(0, 0, 0));
  drive(15, 4);
  EXPECT_NEAR(yaw_behind(), 0, 1.0f);
  // Rolling backwards is no slide: the camera stays behind the nose.
  drive(-5, 4);
  EXPECT_NEAR(yaw_behind(), 0, 1.0f);
  EXPECT_GT(lens->get<Camera>()->field_of_view, 70.0f) << "the field of view still widens with speed";
}

TEST_F(CameraFixture, FirstDriftStepRollsByTwiceTheFrameTime) {
  host.steer = 1;
  host.body->velocity = {0, 0, 5};
  // One step of `drive` written out, so that exactly one frame of easing is measured.
  car->set_position(car->position() + Vec3{0, 0, 5 * kFrame});
  e.tick(kFrame);
  // From 0, one frame covers 2/60 of the way to each target: 4 * 2/60 is about 0.133 degrees of
  // roll, and -0.25 * 2/60 about -0.0083 of drop.
  EXPECT_NEAR(cam->m_value, 4 * 2 * kFrame, 1e-4f);
  EXPECT_NEAR(cam->currentpos, -0.25f * 2 * kFrame, 1e-5f);
}

}  // namespace
