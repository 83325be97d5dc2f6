// The vehicle component on a rigid body in the physics world: the scenarios the game relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/driving/reset_car_script.hpp"
#include "engine/physics/physics.hpp"
#include "engine/vehicle/vehicle.hpp"

using namespace plat;

namespace {

// The loops in this file that count 60 steps to a second, such as time_to_reset and the mesh track
// test, rely on this value.
constexpr float kStep = 1.0f / 60.0f;

// A world with a floor and one car, driven by setting the vehicle's inputs.
struct CarWorld {
  // Declared before the world, which takes its address, so it is constructed first and destroyed
  // last.
  Engine engine;
  PhysicsWorld world{&engine};
  // This and the next two pointers stay null until add_car runs, so a test must add its car before
  // it touches them.
  Object* car = nullptr;
  Vehicle* vehicle = nullptr;
  Rigidbody* body = nullptr;

  // The tag decides whether the roof sensor acts: on a floor tagged "ground" an overturned car is
  // put upright again, on one tagged "barrier" it stays on its roof.
  explicit CarWorld(const char* ground_tag = "ground") {
    Object& floor = engine.create("Floor");
    floor.tag = ground_tag;
    floor.set_position({0, -1, 0});  // a thick box, top at 0
    floor.add<BoxCollider>().size = {400, 2, 400};
  }
  Vehicle& add_car(const Vec3& at, float yaw = 0, const CarSettings& s = CarSettings{}) {
    // The callback installs the reset script on the new vehicle, which gives the car its roof
    // sensor. The mesh track test builds its car without one.
    car = &build_car_object(engine, s, "Car", at, yaw, nullptr, [](Vehicle& v) { ResetCarScript::install(v); });
    vehicle = car->get<Vehicle>();
    body = car->get<Rigidbody>();
    return *vehicle;
  }
  void simulate(float seconds) {
    // Rounds instead of truncating, because the float quotient can land just under a whole number
    // and lose a step. 0.7 s gives 42 steps.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) engine.tick(kStep);
  }
  // Asks done() before each step, so a condition that already holds costs no step. Running out of
  // time is not reported: the caller has to check the outcome itself.
  template <class F>
  void simulate_until(float max_seconds, F&& done) {
    for (int i = 0; i < static_cast<int>(max_seconds / kStep) && !done(); ++i) engine.tick(kStep);
  }
  // Counts the roof sensors by the name their objects carry, "MyObject", among the direct children
  // of the car.
  int sensors() const {
    int n = 0;
    for (Object* c : car->children()) n += c->name == "MyObject" ? 1 : 0;
    return n;
  }
};

TEST(VehicleInWorld, DroppedOnTheFloorItSettlesAndThenMovesLessThanAMillimetre) {
  CarWorld w;
  w.add_car({0, 0.6f, 0});
  w.simulate(3);
  EXPECT_EQ(w.vehicle->wheels_in_contact(), 4);
  // The reference pose is taken only after three seconds, so the drop from 0.6 m and the bounce on
  // the springs do not count as drift.
  const Vec3 p0 = w.car->position();
  const Quat q0 = w.car->rotation();
  w.simulate(10);
  EXPECT_LT((w.car->position() - p0).length(), 0.001f);
  EXPECT_LT(angle_between(q0, w.car->rotation()), 0.05f);
  EXPECT_NEAR(w.car->position().y, CarSettings{}.body.ride_height, 0.02f);
}

TEST(VehicleInWorld, DrivesOffAndReachesHundred) {
  CarWorld w;
  w.add_car({0, 0.2f, -150});
  w.simulate(1);
  w.vehicle->throttle = 1;
  const double t0 = w.engine.time().time;
  // The factor 3.6 turns m/s into km/h, so the target is about 27.8 m/s. A car that never gets
  // there uses up the 20 s and then fails the 12 s bound below.
  w.simulate_until(20, [&] { return w.vehicle->speed() * 3.6f >= 100; });
  const double t = w.engine.time().time - t0;
  EXPECT_GE(t, 4.0);
  EXPECT_LE(t, 12.0);
  EXPECT_NEAR(w.car->position().x, 0, 0.5f) << "straight on";
  EXPECT_GE(w.vehicle->gear(), 2);
}

TEST(VehicleInWorld, AtEightyMetresASecondIntoAWallItStaysOnItsSideAndReportsAHardImpact) {
  CarWorld w;
  Object& wall = w.engine.create("Wall");
  // The wall is 0.5 m thick and centred at z = 30.25, which puts its near face at z = 30, the
  // plane the checks below use.
  wall.set_position({0, 1.5f, 30.25f});
  wall.add<BoxCollider>().size = {40, 3, 0.5f};
  w.add_car({0, 0.2f, 0});
  std::vector<Impact> impacts;
  w.vehicle->subscribe_impact([&](const Impact& i) { impacts.push_back(i); });
  w.simulate(1);
  // At 80 m/s the car covers 1.33 m in one step, more than twice the wall's thickness, so testing
  // only the position after each step could miss the wall altogether.
  w.body->velocity = {0, 0, 80};
  for (int i = 0; i < 120; ++i) {
    w.engine.tick(kStep);
    // The nose of the hull never gets past the wall's near face.
    EXPECT_LT(w.car->position().z + CarSettings{}.body.hull_size.z * 0.5f, 30.0f + 0.1f) << "step " << i;
  }
  const Impact* hit = nullptr;
  // Takes the first impact with the wall itself, since the list may also hold contacts with other
  // objects. The pointer refers into the vector, so nothing may be added to it while hit is in
  // use.
  for (const Impact& i : impacts)
    if (i.other.get() == &wall && !hit) hit = &i;
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->hard);
  EXPECT_GT(hit->speed(), 40.0f);
  EXPECT_NEAR(hit->point.z, 30.0f, 0.3f);
}

TEST(VehicleInWorld, GentleContactsAreSoftAndTheSwitchTurnsReportsOff) {
  CarWorld w;
  Object& block = w.engine.create("Block");
  block.set_position({0, 0.5f, 4.0f});
  block.add<BoxCollider>().size = {3, 1, 1};
  w.add_car({0, 0.2f, 0});
  int soft = 0, hard = 0;
  // Subscribed before the car settles, so the landing counts too: the zero for hard impacts covers
  // the small drop as well as the block.
  w.vehicle->subscribe_impact([&](const Impact& i) { (i.hard ? hard : soft) += 1; });
  w.simulate(1);
  w.vehicle->throttle = 0.4f;
  w.simulate(2);  // rolls into the block at walking pace
  EXPECT_GE(soft, 1);
  EXPECT_EQ(hard, 0);

  // The same scene and the same inputs with process_contacts off. The subscriber is still
  // attached, so a count of zero is down to the switch and not to a missing listener.
  CarWorld quiet;
  Object& b2 = quiet.engine.create("Block");
  b2.set_position({0, 0.5f, 4.0f});
  b2.add<BoxCollider>().size = {3, 1, 1};
  quiet.add_car({0, 0.2f, 0});
  quiet.vehicle->process_contacts = false;
  int any = 0;
  quiet.vehicle->subscribe_impact([&](const Impact&) { ++any; });
  quiet.simulate(1);
  quiet.vehicle->throttle = 0.4f;
  quiet.simulate(2);
  EXPECT_EQ(any, 0);
}

// On its roof: rotated 180 degrees about its long axis, resting on the roof.
void place_upside_down(CarWorld& w, float yaw) {
  w.add_car({5, CarSettings{}.body.hull_size.y + 0.05f, 3}, 0);
  // Replaces the whole rotation add_car gave. The right-hand factor acts first: the car rolls over
  // about its own long axis and is then turned to its heading, so yaw remains the heading a reset
  // has to keep.
  w.car->set_rotation(Quat::euler(0, yaw, 0) * Quat::euler(0, 0, 180));
}

TEST(VehicleInWorld, OnItsRoofOnTheGroundItIsResetAfterALittleOverTwoSeconds) {
  CarWorld w;
  place_upside_down(w, 30);
  w.simulate(0.5f);  // comes to rest on its roof
  ASSERT_LT((w.car->rotation() * Vec3::up()).y, -0.9f);
  ASSERT_EQ(w.sensors(), 1);

  Vec3 before{};
  double reset_at = -1;
  const double t0 = w.engine.time().time;
  for (int i = 0; i < 4 * 60 && reset_at < 0; ++i) {
    // Read ahead of the tick, so when the loop ends it holds the last position on the roof, the
    // one the 1.6 m lift is measured from.
    before = w.car->position();
    w.engine.tick(kStep);
    if ((w.car->rotation() * Vec3::up()).y > 0.99f) reset_at = w.engine.time().time - t0;
  }
  ASSERT_GT(reset_at, 0) << "never reset";
  // The sensor touched the ground from the first step, so the count passed 2 s a step later.
  EXPECT_GT(reset_at + 0.5, 2.0);
  // The clock started after the first half second on the roof, so 0.5 is added back to get the
  // whole time the sensor was down.
  EXPECT_LT(reset_at + 0.5, 2.2);
  EXPECT_NEAR(w.car->position().y - before.y, 1.6f, 0.02f);
  EXPECT_NEAR(w.car->position().x, before.x, 0.02f);
  EXPECT_NEAR(w.car->euler().y, 30, 0.5f) << "heading kept";
  // Angles are compared through delta_angle because a tilt just below zero may read as nearly 360,
  // which a plain comparison with 0 would reject.
  EXPECT_NEAR(delta_angle(0, w.car->euler().x), 0, 0.5f);
  EXPECT_NEAR(delta_angle(0, w.car->euler().z), 0, 0.5f);
  EXPECT_LT(w.body->velocity.length(), 0.5f) << "at rest (one step of gravity at most)";
  EXPECT_TRUE(Log::get().contains("Car Reset"));
  // It falls back onto its wheels and stays upright.
  w.simulate(3);
  EXPECT_GT((w.car->rotation() * Vec3::up()).y, 0.99f);
  EXPECT_EQ(w.vehicle->wheels_in_contact(), 4);
}

TEST(VehicleInWorld, OnItsRoofOnAnotherSurfaceOnlyTheKeyResetHelps) {
  CarWorld w("barrier");
  place_upside_down(w, -45);
  // Three times as long as the sensor needs on ground, so a reset that was merely late would show
  // up here.
  w.simulate(6);
  EXPECT_LT((w.car->rotation() * Vec3::up()).y, -0.9f) << "the sensor does not reset it";
  const Vec3 p = w.car->position();
  // Called by name, the reset acts at once without a step in between. No gravity gets into the
  // height, hence the tolerance of 1e-4 where the sensor's test needs 0.02.
  w.vehicle->call("ResetVehicle");
  EXPECT_GT((w.car->rotation() * Vec3::up()).y, 0.99f);
  EXPECT_NEAR(w.car->position().y, p.y + 1.6f, 1e-4f);
  // The yaw of -45 degrees set above reads back as 315, the same heading.
  EXPECT_NEAR(w.car->euler().y, 315, 0.5f);
}

// Steps until the car is upright again; the time it took (s), or -1.
double time_to_reset(CarWorld& w, float max_seconds) {
  const double t0 = w.engine.time().time;
  for (int i = 0; i < static_cast<int>(max_seconds * 60); ++i) {
    w.engine.tick(kStep);
    // An up vector with y above 0.99 is within about 8 degrees of vertical, so a car that is only
    // rocking on its roof cannot pass for a reset one.
    if ((w.car->rotation() * Vec3::up()).y > 0.99f) return w.engine.time().time - t0;
  }
  return -1;
}

TEST(VehicleInWorld, TheGroundLeavingTheSensorRestartsTheCount) {
  CarWorld w;
  place_upside_down(w, 0);
  w.simulate(1.5f);
  // Tossed up: the sensor leaves the ground, then the car lands on its roof again.
  w.car->set_position(w.car->position() + Vec3{0, 2.5f, 0});
  // The sensor is a 1 m box centred 2 m from the car's origin, so it reaches 2.5 m below an
  // overturned car, and the 2.5 m toss lifts all of it off the floor. With the velocity cleared,
  // the fall starts from rest.
  w.body->velocity = {};
  const double t = time_to_reset(w, 5);
  ASSERT_GT(t, 0);
  EXPECT_GT(t, 2.3) << "a fresh 2 s after landing, not the 0.5 s left before the toss";
}

TEST(VehicleInWorld, TwoGroundCollidersUnderTheSensorCountTwiceAsFast) {
  CarWorld w;
  Object& slab = w.engine.create("Slab");
  slab.tag = "ground";
  slab.set_position({5, -0.5f, 3});  // inside the floor, under where the sensor will rest
  // Centred on the spot where place_upside_down sets the car, with its top at y = 0, flush with
  // the floor. The sensor overlaps both colliders, each adds to the count, and the 2 s are reached
  // in about one.
  slab.add<BoxCollider>().size = {6, 1, 6};
  place_upside_down(w, 0);
  const double t = time_to_reset(w, 4);
  ASSERT_GT(t, 0);
  EXPECT_LT(t, 1.2);
  EXPECT_GT(t, 0.9);
}

TEST(VehicleInWorld, EveryEnablingMakesAnotherRoofSensor) {
  CarWorld w;
  w.add_car({0, 0.2f, 0});
  w.simulate(0.5f);
  EXPECT_EQ(w.sensors(), 1);
  Object* sensor = w.car->find_child("MyObject");
  ASSERT_NE(sensor, nullptr);
  EXPECT_NEAR(sensor->position().y - w.car->position().y, 2.0f, 1e-4f);
  const auto* box = sensor->get<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->is_trigger);
  EXPECT_EQ(box->size, Vec3(1, 1, 1));
  EXPECT_NE(sensor->get<ResetCarScript>(), nullptr);
  w.vehicle->set_enabled(false);
  // Each change from disabled to enabled adds a sensor and disabling removes none: one from the
  // start and two from here on make three.
  w.vehicle->set_enabled(true);
  w.vehicle->set_enabled(false);
  w.vehicle->set_enabled(true);
  EXPECT_EQ(w.sensors(), 3);
  // Upright on level ground the sensors touch nothing.
  Log::get().clear();
  w.simulate(1);
  // The log is reached through a global accessor and may hold messages from earlier resets, which
  // is why it was emptied before this second of driving.
  EXPECT_FALSE(Log::get().contains("Car Reset"));
}

TEST(VehicleInWorld, KinematicFreezeHoldsTheCarAndReleasesIt) {
  CarWorld w;
  w.add_car({0, 0.2f, 0});
  w.simulate(1);
  w.body->set_kinematic(true);
  w.vehicle->throttle = 1;
  const Vec3 p = w.car->position();
  w.simulate(1);
  // Exact equality is meant: a kinematic car must not creep at all, even with the throttle fully
  // open.
  EXPECT_EQ(w.car->position(), p);
  EXPECT_EQ(w.vehicle->wheel(kRearLeft).angular_velocity, 0.0f);
  w.body->set_kinematic(false);
  w.simulate(1);
  // The throttle is still at 1 from the freeze, so the car has to pull away without any new input.
  EXPECT_GT(w.vehicle->speed(), 2.0f);
}

TEST(VehicleInWorld, VisibleWheelsSpinFasterThanTheSimulatedOnesAndCalipersSteerSmoothed) {
  CarWorld w;
  w.add_car({0, 0.2f, 0});
  Object& wheel = w.engine.create("WheelFL", w.car);
  Object& caliper = w.engine.create("CaliperFL", w.car);
  w.vehicle->wheel_visuals[kFrontLeft] = &wheel;
  w.vehicle->caliper_visuals[kFrontLeft] = &caliper;
  w.simulate(1);
  w.vehicle->throttle = 0.5f;
  w.vehicle->steering = 0.5f;
  w.simulate(0.7f);
  const WheelState& s = w.vehicle->wheel(kFrontLeft);
  const Quat expect_wheel = Quat::euler(s.visible_spin, s.steer_angle, 0);
  EXPECT_LT(angle_between(wheel.local_rotation(), expect_wheel), 0.01f);
  EXPECT_NEAR(wheel.local_position().y, s.anchor.y - s.suspension_length, 1e-5f);
  EXPECT_GT(s.steer_angle, s.caliper_angle) << "the calipers trail the wheel";
  // The visible wheel turns 157.29578 degrees for every simulated radian, smoothly across the
  // simulated angle's wrap at a full turn.
  float sim = 0, vis = 0, biggest_jump = 0;
  float last_sim = s.angle, last_vis = s.visible_spin;
  for (int i = 0; i < 120; ++i) {
    w.engine.tick(kStep);
    const WheelState& n = w.vehicle->wheel(kFrontLeft);
    float ds = n.angle - last_sim, dv = n.visible_spin - last_vis;
    // Undoes the wrap for a wheel rolling forward: going from 6.2 to 0.1 rad reads as -6.1 and
    // becomes about 0.18. This holds only while the wheel turns less than half a turn in a step;
    // the next line does the same in degrees.
    if (ds < -kPi) ds += 2 * kPi;
    if (dv < -180) dv += 360;
    sim += ds;
    vis += dv;
    biggest_jump = std::max(biggest_jump, std::fabs(dv));
    last_sim = n.angle;
    last_vis = n.visible_spin;
  }
  // Without full turns the wrap would never be crossed, and the ratio below would say nothing
  // about it.
  ASSERT_GT(sim, 4 * kPi) << "turned at least twice";
  EXPECT_NEAR(vis / sim, 157.29578f, 0.05f);
  EXPECT_LT(biggest_jump, 90.0f);
  EXPECT_LT(angle_between(caliper.local_rotation(), Quat::euler(0, s.caliper_angle, 0)), 0.01f);
}

TEST(VehicleInWorld, DrivesOnATriangleMeshTrack) {
  Engine engine;
  PhysicsWorld world(&engine);
  auto mesh = std::make_shared<CollisionMesh>();
  // A 400 m strip, gently banked, made of many small triangles.
  const int cols = 10, rows = 200;
  // Both bounds are inclusive, so there are 11 vertices across and 201 along. The strip is 20 m
  // wide, rises from -0.25 m to 0.25 m across, and runs from z = -20 to 380.
  for (int z = 0; z <= rows; ++z)
    for (int x = 0; x <= cols; ++x) mesh->vertices.push_back({(x - cols / 2) * 2.0f, (x - cols / 2) * 0.05f, z * 2.0f - 20});
  for (int z = 0; z < rows; ++z)
    for (int x = 0; x < cols; ++x) {
      // The corners of one cell: b is the next column, c the next row. For z = 1, x = 2 they are
      // 13, 14, 24 and 25. Both triangles are wound the same way, with their normals pointing up.
      const uint32_t a = static_cast<uint32_t>(z * (cols + 1) + x), b = a + 1, c = a + cols + 1, d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  Object& track = engine.create("Track");
  track.tag = "ground";
  track.add<MeshCollider>().set_mesh(mesh);
  Object& car = build_car_object(engine, CarSettings{}, "Car", {0, 0.5f, 0});
  Vehicle& v = *car.get<Vehicle>();
  for (int i = 0; i < 60; ++i) engine.tick(kStep);
  EXPECT_EQ(v.wheels_in_contact(), 4);
  EXPECT_EQ(v.wheel(kRearLeft).ground.get(), &track);
  v.throttle = 1;
  for (int i = 0; i < 5 * 60; ++i) engine.tick(kStep);
  EXPECT_GT(v.speed(), 15.0f);
  EXPECT_GT(car.position().z, 30.0f);
  // The low edge of the banked strip is at -0.25 m, so a car below -0.3 m has left the mesh.
  EXPECT_GT(car.position().y, -0.3f) << "on the mesh, not through it";
}

// Sixty seconds of driving with changing inputs, twice: the same end state, bit for bit.
TEST(VehicleInWorld, SixtySecondsTwiceGiveTheSameStateBitForBit) {
  // Compared byte by byte, so its members must leave no padding between them: unset padding bytes
  // could make equal states differ.
  struct End {
    Vec3 pos, vel, ang;
    Quat rot;
    float rpm;
    float wheel[4];
  };
  auto run = [] {
    CarWorld w;
    Object& wall = w.engine.create("Wall");
    wall.set_position({0, 1, 120});
    wall.add<BoxCollider>().size = {300, 2, 1};
    w.add_car({0, 0.3f, 0});
    for (int i = 0; i < 60 * 60; ++i) {
      // The inputs change every 100 steps and repeat after 700. Step 250, for example, is phase 2:
      // full throttle with the steering at -0.6.
      const int phase = (i / 100) % 7;
      w.vehicle->throttle = phase == 5 ? -0.6f : (phase == 4 ? 0.0f : 1.0f);
      w.vehicle->brake = phase == 4 ? 1.0f : 0.0f;
      w.vehicle->steering = phase == 1 ? 1.0f : (phase == 2 ? -0.6f : (phase == 3 ? 0.5f : 0.0f));
      w.vehicle->handbrake = phase == 1 && i % 100 < 15 ? 1.0f : 0.0f;
      w.engine.tick(kStep);
    }
    // Copies the state out, since the world and the car are gone when the lambda returns.
    End e{w.car->position(), w.body->velocity, w.body->angular_velocity, w.car->rotation(), w.vehicle->engine_rpm(), {}};
    for (int i = 0; i < 4; ++i) e.wheel[i] = w.vehicle->wheel(i).angular_velocity;
    return e;
  };
  const End a = run();
  const End b = run();
  // Stricter than comparing floats, which would let 0 equal -0.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // Two cars that never moved would match as well, so the run must also have gone somewhere.
  EXPECT_GT(a.pos.length(), 10.0f);
}

}  // namespace
