// The car simulation driven the way a player drives it, on the bare rig (no physics world).
#include <gtest/gtest.h>

#include <cstring>

#include "content/data/car_catalogue.hpp"
#include "support/vehicle_rig.hpp"

using namespace plat;
using namespace plat::testing;

namespace {

const content::CarCatalogue& catalogue() {
  static const content::CarCatalogue c = [] {
    auto r = content::load_car_catalogue();
    EXPECT_TRUE(r.ok()) << r.error;
    return r.catalogue;
  }();
  return c;
}

// Presses the steering buttons so that the ramped steering value follows `target`, the way a
// thumb holds a partial lock by tapping.
void steer_toward(ButtonDriver& d, float target) {
  d.steer_left = d.steer > target + 0.1f;
  d.steer_right = d.steer < target - 0.1f;
}

// A drift to the right: full lock and throttle at 70 km/h, a handbrake stab, then counter-steer
// (front wheels along the direction of travel, plus a correction toward the wanted angle) and
// throttle to hold it. Returns the longest run of body slip over 20 degrees (s).
struct DriftRun {
  float longest_over_20 = 0;
  float max_angle = 0;
};
// The player does all the catching here: the counter-steer help is off.
DriftRun drive_drift(VehicleRig& r, float hold_seconds, bool countersteer = true) {
  r.car.countersteer_help = 0;
  r.driver.accelerate = true;
  r.run_until(30, [&] { return r.kmh() >= 70; });
  r.driver.steer_right = true;
  r.run(0.25f);
  r.driver.handbrake = true;
  r.run(0.25f);
  r.driver.handbrake = false;
  DriftRun out;
  float run = 0, prev = -r.car.body_slip_angle();
  const float wanted = 30;
  for (int i = 0; i < static_cast<int>(hold_seconds / r.dt); ++i) {
    const float b = -r.car.body_slip_angle();  // + with the nose inside the turn
    const float rate = (b - prev) / r.dt;
    prev = b;
    if (countersteer) {
      const float wheels = -b - 0.5f * (b - wanted) - 0.1f * rate;  // road-wheel angle wanted (deg)
      const float lock = wheels < 0 ? std::min(50.0f, b + 8.0f) : 26.0f;
      steer_toward(r.driver, std::clamp(wheels / lock, -1.0f, 1.0f));
      r.driver.accelerate = b < wanted + 12;
    }
    r.step();
    run = b > 20 ? run + r.dt : 0;
    out.longest_over_20 = std::max(out.longest_over_20, run);
    out.max_angle = std::max(out.max_angle, b);
  }
  return out;
}

TEST(VehicleModel, DroppedCarSettlesAndThenStaysPut) {
  VehicleRig r(CarSettings{}, {0, 0.5f, 0});
  r.run(3);
  const Vec3 p0 = r.position();
  const Quat q0 = r.rot;
  r.run(10);
  EXPECT_LT((r.position() - p0).length(), 0.001f);
  EXPECT_LT(angle_between(q0, r.rot), 0.05f);
  EXPECT_NEAR(r.position().y, CarSettings{}.body.ride_height, 0.01f) << "rests at its ride height";
  EXPECT_EQ(r.car.wheels_in_contact(), 4);
  EXPECT_EQ(r.car.gear(), 0);
}

TEST(VehicleModel, EveryCarReachesHundredInFourToTwelveSecondsAndTopsOutInItsRange) {
  for (const CarSettings& s : catalogue().cars) {
    SCOPED_TRACE(s.name);
    VehicleRig r(s);
    r.driver.accelerate = true;
    r.run_until(20, [&] { return r.kmh() >= 100; });
    EXPECT_GE(r.time, 4.0);
    EXPECT_LE(r.time, 12.0);
    float top = 0;
    for (int i = 0; i < 80 * 60; ++i) {
      r.step();
      top = std::max(top, r.kmh());
    }
    EXPECT_GE(top, s.top_speed_min_kmh);
    EXPECT_LE(top, s.top_speed_max_kmh);
    EXPECT_LE(r.car.engine_rpm(), s.engine.max_rpm * 1.05f);
  }
}

TEST(VehicleModel, BrakingFromHundredStopsStraightWithinAPlausibleDistance) {
  for (const CarSettings& s : catalogue().archetypes) {
    SCOPED_TRACE(s.name);
    VehicleRig r(s);
    r.driver.accelerate = true;
    r.run_until(20, [&] { return r.kmh() >= 100; });
    const Vec3 p0 = r.position();
    const float yaw0 = r.yaw();
    r.driver.accelerate = false;
    r.driver.brake_pedal = true;  // the pedal value ramps from +1 to -1 first, as in the game
    r.run_until(15, [&] { return r.car.speed() < 0.05f; });
    const float distance = (r.position() - p0).length();
    EXPECT_GT(distance, 30.0f);
    EXPECT_LT(distance, 60.0f);
    EXPECT_LT(std::fabs(r.position().x - p0.x), 0.5f);
    EXPECT_LT(std::fabs(delta_angle(yaw0, r.yaw())), 3.0f);
  }
}

TEST(VehicleModel, CountersteerAndThrottleHoldASlideAndEndIt) {
  for (const CarSettings& s : catalogue().archetypes) {
    SCOPED_TRACE(s.name);
    VehicleRig r(s);
    const DriftRun d = drive_drift(r, 5.0f);
    EXPECT_GT(d.longest_over_20, 1.5f);
    EXPECT_LT(d.max_angle, 60.0f) << "held, not spinning";
    // End it: steer with the slide and come off the throttle, then centre the wheel.
    r.driver.accelerate = false;
    for (int i = 0; i < 180; ++i) {
      steer_toward(r.driver, std::clamp(r.car.body_slip_angle() / 30.0f, -1.0f, 1.0f));
      r.step();
    }
    r.driver.steer_left = r.driver.steer_right = false;
    r.run(1.5f);
    EXPECT_LT(std::fabs(r.car.body_slip_angle()), 5.0f);
    EXPECT_LT(std::fabs(r.angular_velocity.y), 0.2f);
    EXPECT_GT(r.car.speed(), 5.0f) << "still driving forward";
  }
}

TEST(VehicleModel, HeldLockAndThrottleBreakTheRearLooseHoldTheAngleAndLetGoWhenCentred) {
  // What a thumb does on a phone: accelerator held, full lock held through the corner, then the
  // steering let go. The helps (normal and strong) do the catching.
  struct Case {
    float kmh;
    float help;
  };
  for (const CarSettings& s : catalogue().archetypes)
    for (const Case c : {Case{40, 1}, Case{70, 1}, Case{100, 1}, Case{70, 1.4f}}) {
      SCOPED_TRACE(s.name + " at " + std::to_string(static_cast<int>(c.kmh)) + " km/h, help " + std::to_string(c.help));
      VehicleRig r(s);
      r.car.countersteer_help = c.help;
      r.driver.accelerate = true;
      r.run_until(30, [&] { return r.kmh() >= c.kmh; });
      r.driver.steer_right = true;
      float entry = -1, most = 0;
      int held = 0, steps = 0;
      for (int i = 0; i < 4 * 60; ++i) {
        r.step();
        const float b = -r.car.body_slip_angle();  // + with the nose into the turn
        if (entry < 0 && b >= 15) entry = static_cast<float>(r.time);
        most = std::max(most, std::fabs(b));
        if (i >= 60) {
          ++steps;
          held += b >= 20 && b <= 50 ? 1 : 0;
        }
      }
      const double t0 = r.time - 4.0;
      EXPECT_GT(entry, 0.0f);
      EXPECT_LT(entry - t0, 0.7) << "the rear steps out quickly";
      EXPECT_GE(held, steps * 85 / 100) << "the angle holds between 20 and 50 degrees";
      EXPECT_LT(most, 60.0f) << "no spin";
      EXPECT_GT(r.car.speed(), 3.0f) << "still rolling on";
      // Let go: straight within 1.5 s, without swinging out the other way.
      r.driver.steer_right = false;
      float straight = -1, swing = 0;
      for (int i = 0; i < 90; ++i) {
        r.step();
        const float b = -r.car.body_slip_angle();
        if (straight < 0 && std::fabs(b) < 5) straight = static_cast<float>(i + 1) / 60.0f;
        swing = std::max(swing, -b);
      }
      EXPECT_GT(straight, 0.0f) << "under 5 degrees within 1.5 s";
      EXPECT_LT(swing, 8.0f) << "no tank-slapper";
    }
}

TEST(VehicleModel, WithoutCountersteerTheSameSlideSpins) {
  VehicleRig r(CarSettings{});
  const DriftRun d = drive_drift(r, 5.0f, false);  // lock and throttle held into the turn
  EXPECT_GT(d.max_angle, 90.0f);
}

TEST(VehicleModel, PowerAtHalfLockStartsASlide) {
  for (const CarSettings& s : catalogue().archetypes) {
    SCOPED_TRACE(s.name);
    VehicleRig r(s);
    r.driver.accelerate = true;
    r.run_until(20, [&] { return r.kmh() >= 45; });
    r.driver.accelerate = false;
    r.run(0.5f);
    r.use_driver = false;
    r.car.steering = 0.5f;
    r.car.throttle = 1;
    float most = 0;
    for (int i = 0; i < 120; ++i) {
      r.step();
      most = std::max(most, -r.car.body_slip_angle());
    }
    EXPECT_GT(most, 20.0f);
  }
}

TEST(VehicleModel, AFlatOutLaunchOnACamberPullsStraightButNotWithoutTheHelp) {
  auto launch = [](bool help) {
    CarSettings s;
    if (!help) s.assists.traction_slip = 0;
    VehicleRig r(s);
    if (!help) r.car.countersteer_help = 0;
    r.gravity = {0.3f, -9.8f, 0};  // a road falling away to the right, about 1.75 degrees
    r.use_driver = false;
    r.car.throttle = 1;
    r.run(3);
    return std::fabs(delta_angle(0, r.yaw()));
  };
  EXPECT_LT(launch(true), 3.0f);
  EXPECT_GT(launch(false), 20.0f) << "the spinning rear would slide down the camber";
}

TEST(VehicleModel, ReverseHandbrakeAndSteeringLimits) {
  CarSettings s;
  {
    VehicleRig r(s);
    r.driver.brake_pedal = true;  // from rest the brake pedal drives backwards
    r.run(3);
    EXPECT_EQ(r.car.gear(), -1);
    EXPECT_LT(r.car.speed(), -2.0f);
  }
  {
    VehicleRig r(s);
    r.driver.accelerate = true;
    r.run_until(20, [&] { return r.kmh() >= 60; });
    r.driver.accelerate = false;
    r.driver.handbrake = true;
    r.run(0.2f);
    EXPECT_EQ(r.car.wheel(kRearLeft).angular_velocity, 0.0f);
    EXPECT_EQ(r.car.wheel(kRearRight).angular_velocity, 0.0f);
    EXPECT_GT(r.car.wheel(kFrontLeft).angular_velocity, 30.0f);
    EXPECT_GT(r.car.wheel(kRearLeft).skid, 0.5f) << "a locked wheel at speed leaves marks";
  }
  {
    // Full lock at a standstill and at speed: the lock narrows.
    VehicleModel m;
    m.settings = s;
    m.apply_settings();
    m.reset_state();
    FlatGround ground;
    ChassisState c;
    c.position = {0, s.body.ride_height, 0};
    c.center_of_mass = c.position + s.body.center_of_mass;
    m.steering = 1;
    for (int i = 0; i < 60; ++i) m.step(c, ground, 1.0f / 60);
    EXPECT_NEAR(m.steer_angle(), s.steering.max_angle, 0.01f);
    EXPECT_GT(m.wheel(kFrontRight).steer_angle, m.wheel(kFrontLeft).steer_angle) << "inner wheel steers more";
    EXPECT_LT(m.caliper_angle(), m.steer_angle()) << "the calipers lag behind";
    c.velocity = {0, 0, 45};
    for (int i = 0; i < 60; ++i) m.step(c, ground, 1.0f / 60);
    EXPECT_NEAR(m.steer_angle(), s.steering.high_speed_angle, 0.01f);
  }
}

TEST(VehicleModel, CaliperAngleFollowsByFiveTimesTheStep) {
  VehicleModel m;
  m.apply_settings();
  FlatGround ground;
  ChassisState c;
  c.center_of_mass = m.settings.body.center_of_mass;
  m.steering = 1;
  const float dt = 1.0f / 60;
  m.step(c, ground, dt);
  const float first = m.steer_angle();
  EXPECT_NEAR(m.caliper_angle(), first * dt * 5, 1e-4f);
  EXPECT_FLOAT_EQ(m.wheel(kFrontLeft).caliper_angle, m.caliper_angle());
  EXPECT_FLOAT_EQ(m.wheel(kRearLeft).caliper_angle, 0.0f) << "only steered wheels";
  EXPECT_FLOAT_EQ(VehicleModel::visible_spin_degrees(1.0f), 157.29578f);
}

TEST(VehicleModel, SameInputsGiveTheSameStateBitForBit) {
  float odometer = 0;
  auto run = [&odometer] {
    VehicleRig r(CarSettings{});
    odometer = 0;
    for (int i = 0; i < 60 * 60; ++i) {
      const int phase = (i / 90) % 6;
      r.driver.accelerate = phase != 3;
      r.driver.steer_right = phase == 1 || phase == 2;
      r.driver.steer_left = phase == 4;
      r.driver.handbrake = phase == 1 && i % 90 < 10;
      r.driver.brake_pedal = phase == 3;
      r.step();
      odometer += r.velocity.length() * r.dt;
    }
    return r;
  };
  const VehicleRig a = run();
  const VehicleRig b = run();
  EXPECT_EQ(std::memcmp(&a.com, &b.com, sizeof a.com), 0);
  EXPECT_EQ(std::memcmp(&a.rot, &b.rot, sizeof a.rot), 0);
  EXPECT_EQ(std::memcmp(&a.velocity, &b.velocity, sizeof a.velocity), 0);
  EXPECT_EQ(std::memcmp(&a.angular_velocity, &b.angular_velocity, sizeof a.angular_velocity), 0);
  EXPECT_EQ(a.car.engine_rpm(), b.car.engine_rpm());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.car.wheel(i).angular_velocity, b.car.wheel(i).angular_velocity);
  EXPECT_GT(odometer, 150.0f) << "it did drive somewhere";
}

}  // namespace
