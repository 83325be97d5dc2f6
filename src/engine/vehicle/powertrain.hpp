// Engine torque, the automatic gearbox and the launch clutch, as plain functions and state.
//
// Design note
// - The engine is a full-throttle torque curve (linear between the tuning's points) blended with
//   engine braking by the throttle; above the rev limiter the throttle is cut.
// - The gearbox is an automatic: neutral at rest with the pedals off, first gear on throttle,
//   reverse on a negative throttle near standstill. It shifts up at shift_up_rpm and down below
//   shift_down_rpm, never twice within min_gear_time, and cuts the drive for shift_time.
// - The launch clutch closes with the engine speed between idle and launch_rpm, like a torque
//   converter: standing still at idle it passes nothing (no creep), on throttle it lets the
//   engine rev to launch speed and passes its torque until the wheels catch up. Once the gearbox
//   side turns at least as fast, engine and wheels are locked together.
#pragma once

#include "engine/vehicle/car_settings.hpp"

namespace plat {

// Full-throttle torque at the flywheel (N·m) at an engine speed (rpm); flat beyond the curve ends.
float engine_full_torque(const EngineSettings& s, float rpm);
// Net flywheel torque (N·m) at a throttle 0..1: drive minus engine braking; no drive above max_rpm.
float engine_torque(const EngineSettings& s, float rpm, float throttle);

// Engine speed (rpm) for a wheel speed (rad/s) through a total ratio (gear × final drive).
inline float wheel_to_rpm(float wheel_rad_s, float total_ratio) {
  return wheel_rad_s * total_ratio * (60.0f / (2.0f * kPi));
}

class Gearbox {
 public:
  int gear() const { return gear_; }                // -1 reverse, 0 neutral, 1.. forward
  bool shifting() const { return shift_left_ > 0; } // the drive is cut for a gear change
  // Gear ratio × final drive, negative in reverse, 0 in neutral (1).
  float total_ratio(const GearboxSettings& s) const;
  int forward_gears(const GearboxSettings& s) const { return static_cast<int>(s.ratios.size()); }

  struct Input {
    float throttle = 0;            // -1..1, negative asks for reverse
    float forward_speed = 0;       // of the car (m/s)
    float driven_wheel_speed = 0;  // mean angular speed of the driven wheels (rad/s)
    float road_wheel_speed = 0;    // what they would turn at without slip (rad/s)
    float max_rpm = 7000;          // the engine's limiter (rpm)
    bool sliding = false;          // the car is drifting
  };
  // Once per physics step. Wheelspin alone never shifts up (the next gear must suit the road
  // speed) and shifts down follow the road speed, so a spinning launch does not hunt. While
  // sliding there is no shift down, and a shift up only for the road speed or on the limiter:
  // a power slide holds its gear.
  void update(const GearboxSettings& s, float dt, const Input& in);
  void reset() { *this = Gearbox{}; }

 private:
  void shift_to(const GearboxSettings& s, int g);
  int gear_ = 0;
  float shift_left_ = 0;     // (s)
  float since_shift_ = 100;  // (s)
};

}  // namespace plat
