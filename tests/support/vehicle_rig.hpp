// A bare test rig for the car simulation: the model on a rigid chassis over flat ground, with no
// physics world. Lets the driving tests read like the scenario and run in microseconds.
//
//   VehicleRig rig(settings);
//   rig.driver.accelerate = true;
//   rig.run(5.0f);
//   EXPECT_GT(rig.kmh(), 80);
#pragma once

#include <cmath>

#include "engine/vehicle/vehicle_model.hpp"

namespace plat::testing {

// The on-screen buttons as the game's control state ramps them (0.2 a step for steering,
// 0.08 for the pedals, 0.2 back when released), so tests drive the car the way a thumb does.
struct ButtonDriver {
  bool steer_right = false, steer_left = false;
  bool accelerate = false, brake_pedal = false;
  bool handbrake = false;
  float steer = 0, pedal = 0;

  void step() {
    if (steer_right && !steer_left) {
      if (steer <= 1) steer += 0.2f;
    } else if (steer_left && !steer_right) {
      if (steer >= -1) steer -= 0.2f;
    } else {
      steer = std::fabs(steer) <= 0.2f ? 0.0f : steer - (steer > 0 ? 0.2f : -0.2f);
    }
    if (accelerate && !brake_pedal) {
      if (pedal <= 1) pedal += 0.08f;
    } else if (brake_pedal && !accelerate) {
      if (pedal > -1) pedal -= 0.08f;
    } else if (pedal > 0) {
      pedal = std::max(0.0f, pedal - 0.2f);
    } else {
      pedal = std::min(0.0f, pedal + 0.2f);
    }
  }

  // The game's mapping of pedal value to throttle and brake (forward/reverse continuous mode).
  void feed(VehicleModel& car) const {
    const float s = std::clamp(steer, -1.0f, 1.0f);
    const float f = std::clamp(pedal, 0.0f, 1.0f);
    const float r = std::clamp(-pedal, 0.0f, 1.0f);
    float t = 0, b = 0;
    const float v = car.speed();
    if (v > 0.1f) {
      t = f;
      b = r;
    } else if (r > 0.1f) {
      t = -r;
    } else if (f > 0.1f) {
      if (v < -0.1f) b = f;
      else t = f;
    }
    car.steering = s;
    car.throttle = t;
    car.brake = b;
    car.handbrake = handbrake ? 1.0f : 0.0f;
  }
};

class FlatGround final : public GroundProbe {
 public:
  float height = 0;  // (m)
  bool cast(const Vec3& origin, const Vec3& direction, float max_distance, GroundHit& hit) const override {
    if (direction.y > -1e-4f) return false;
    const float d = (origin.y - height) / -direction.y;
    if (d < 0 || d > max_distance) return false;
    hit.point = origin + direction * d;
    hit.normal = {0, 1, 0};
    hit.distance = d;
    return true;
  }
};

class VehicleRig {
 public:
  explicit VehicleRig(const CarSettings& s, const Vec3& start = {0, 0, 0}, float yaw_deg = 0) {
    car.settings = s;
    car.apply_settings();
    car.reset_state();
    rot = Quat::euler(0, yaw_deg, 0);
    const Vec3 e = s.body.hull_size;
    const float k = s.body.mass / 12.0f * s.body.inertia_scale;
    inertia = {k * (e.y * e.y + e.z * e.z), k * (e.x * e.x + e.z * e.z), k * (e.x * e.x + e.y * e.y)};
    com_local = s.body.center_of_mass;
    // Start resting at the ride height so the tests begin with the car settled.
    com = start + Vec3{0, s.body.ride_height, 0} + rot * com_local;
  }

  VehicleModel car;
  ButtonDriver driver;
  FlatGround ground;
  bool use_driver = true;
  float dt = 1.0f / 60.0f;
  Vec3 gravity{0, -9.81f, 0};

  Quat rot{};
  Vec3 com{};
  Vec3 velocity{};
  Vec3 angular_velocity{};
  Vec3 inertia{1, 1, 1};
  Vec3 com_local{};
  double time = 0;

  Vec3 position() const { return com - rot * com_local; }
  Vec3 forward() const { return rot * Vec3::forward(); }
  float kmh() const { return car.speed() * 3.6f; }
  float yaw() const { return std::atan2(forward().x, forward().z) * kRad2Deg; }

  void step() {
    if (use_driver) {
      driver.step();
      driver.feed(car);
    }
    ChassisState c;
    c.position = position();
    c.rotation = rot;
    c.velocity = velocity;
    c.angular_velocity = angular_velocity;
    c.center_of_mass = com;
    const ChassisForces f = car.step(c, ground, dt);
    velocity += (f.force / car.settings.body.mass + gravity) * dt;
    const Quat inv = rot.inverse();
    Vec3 wb = inv * angular_velocity;
    const Vec3 tb = inv * f.torque;
    const Vec3 iw{inertia.x * wb.x, inertia.y * wb.y, inertia.z * wb.z};
    const Vec3 gyro = cross(wb, iw);
    wb += Vec3{(tb.x - gyro.x) / inertia.x, (tb.y - gyro.y) / inertia.y, (tb.z - gyro.z) / inertia.z} * dt;
    angular_velocity = rot * wb;
    com += velocity * dt;
    const Vec3 w = angular_velocity * (0.5f * dt);
    const Quat dq{w.x, w.y, w.z, 0};
    const Quat d = dq * rot;
    rot = Quat{rot.x + d.x, rot.y + d.y, rot.z + d.z, rot.w + d.w}.normalized();
    time += dt;
  }

  void run(float seconds) {
    const int n = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < n; ++i) step();
  }
  template <class F>
  void run_until(float max_seconds, F&& done) {
    const int n = static_cast<int>(std::lround(max_seconds / dt));
    for (int i = 0; i < n && !done(); ++i) step();
  }
};

}  // namespace plat::testing
