// The car simulation without the scene: four wheels with suspension, tyres, engine, gearbox,
// differential, brakes, steering and air, acting on a chassis it is told about.
//
// Design note
// - VehicleModel::step takes the chassis state (pose and velocities from the rigid body) and a
//   ground probe (a ray cast), and returns the force and torque the wheels and the air put on
//   the chassis for this step. The Vehicle component feeds it from the physics world; tests can
//   feed it from anything.
// - Every step: the gearbox and the launch clutch turn the throttle into drive torque; each wheel
//   casts a ray down its suspension, turns compression into load (spring, damper, anti-roll bar,
//   bump stop), reads the contact patch velocity and works out the tyre forces from the tyre model
//   (tyre.hpp); then the differential shares wheel speed across each driven axle.
// - Stability at any speed comes from three rules: the lateral slip builds up over the tyre's
//   relaxation length; a tyre force is never allowed to push its slip past zero within one step
//   (what would zero the slip is the cap, so at a standstill the tyres act as static friction and
//   a parked car stays put); and the brakes act after the tyre, so a locked wheel stays locked.
// - Units: metres, kilograms, seconds; angles in degrees unless a name says radians.
#pragma once

#include <array>

#include "engine/core/core.hpp"
#include "engine/vehicle/car_settings.hpp"
#include "engine/vehicle/powertrain.hpp"
#include "engine/vehicle/tyre.hpp"

namespace plat {

enum WheelIndex { kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3 };

// One wheel's state as of the last physics step: the extended tyre data.
struct WheelState {
  Vec3 anchor{};              // top of the suspension, car frame (m)
  bool steered = false, driven = false, handbrake = false;
  bool contact = false;       // the tyre touches something
  Vec3 contact_point{};       // world (m)
  Vec3 contact_normal{0, 1, 0};  // world, unit
  ObjRef ground;              // the object under the tyre
  float suspension_length = 0;  // anchor to wheel centre (m)
  float compression = 0;      // travel used, 0 at full droop (m)
  float load = 0;             // normal force on the tyre (N)
  float angular_velocity = 0; // spin, + rolling forward (rad/s)
  float angle = 0;            // spin angle, 0..2pi (rad)
  // Spin angle of the visible wheel: 157.29578 degrees per simulated radian, 2.75 times the real
  // spin, accumulated on its own so it never jumps when the simulated angle wraps (deg, 0..360).
  float visible_spin = 0;
  float steer_angle = 0;      // road-wheel angle, + to the right (deg)
  float caliper_angle = 0;    // smoothed steering angle the brake caliper shows (deg)
  float slip_ratio = 0;       // (wheel speed - ground speed) / ground speed (1)
  float slip_angle = 0;       // contact patch drift, + sliding to the wheel's right (deg)
  float forward_slip = 0;     // contact patch sliding speed along the wheel (m/s)
  float sideways_slip = 0;    // contact patch sliding speed across the wheel (m/s)
  float combined_slip = 0;    // normalised: below 1 gripping, above 1 sliding (1)
  float drive_torque = 0;     // (N·m)
  float brake_torque = 0;     // (N·m)
  Vec3 tyre_force{};          // in the ground plane, world (N)
  // How much the tyre is sliding, for marks, smoke and skid sound: 0 rolling .. 1 sliding hard.
  float skid = 0;

  // Simulation state
  float relaxed_slip_angle = 0;  // (rad)
};

// The rigid body the wheels push, as the step sees it. World space.
struct ChassisState {
  Vec3 position{};          // of the car frame origin (m)
  Quat rotation{};
  Vec3 velocity{};          // of the centre of mass (m/s)
  Vec3 angular_velocity{};  // (rad/s)
  Vec3 center_of_mass{};    // (m)
  Vec3 velocity_at(const Vec3& p) const { return velocity + cross(angular_velocity, p - center_of_mass); }
};

// What the wheels and the air put on the chassis in one step, about its centre of mass.
struct ChassisForces {
  Vec3 force{};   // (N)
  Vec3 torque{};  // (N·m)
  void add_at(const Vec3& f, const Vec3& point, const Vec3& com) {
    force += f;
    torque += cross(point - com, f);
  }
};

struct GroundHit {
  Vec3 point{};       // world (m)
  Vec3 normal{0, 1, 0};
  float distance = 0; // along the ray (m)
  Vec3 velocity{};    // of the ground at the point (m/s)
  ObjRef object;
};

class GroundProbe {
 public:
  virtual ~GroundProbe() = default;
  virtual bool cast(const Vec3& origin, const Vec3& direction, float max_distance, GroundHit& hit) const = 0;
};

class VehicleModel {
 public:
  // Tuning. Call apply_settings() after changing it.
  CarSettings settings{};
  void apply_settings();

  // Inputs, written by the game every physics step.
  float steering = 0;   // -1..1, + to the right
  float throttle = 0;   // -1..1, negative drives in reverse
  float brake = 0;      // 0..1
  float handbrake = 0;  // 0..1, locks the handbrake axle
  // Strength of the counter-steer help and the angle keeper (drift settings): 0 off, 1 normal,
  // up to 1.5 strong. A player setting, written by the game.
  float countersteer_help = 1.0f;

  ChassisForces step(const ChassisState& chassis, const GroundProbe& ground, float dt);
  // Wheels stopped, slips cleared, gearbox in neutral (after a reset or a teleport).
  void reset_state();

  // Outputs
  float speed() const { return forward_speed_; }  // signed forward speed (m/s)
  float engine_rpm() const { return engine_rpm_; }
  float idle_rpm() const { return settings.engine.idle_rpm; }
  float max_rpm() const { return settings.engine.max_rpm; }
  int gear() const { return gearbox_.gear(); }     // -1 reverse, 0 neutral, 1.. forward
  int forward_gears() const { return gearbox_.forward_gears(settings.gearbox); }
  bool clutch_locked() const { return clutch_locked_; }
  // Share of the drive torque the straight-line traction help lets through, 0..1.
  float traction_share() const { return traction_; }
  float steer_angle() const { return steer_angle_; }      // road-wheel angle of the axle (deg)
  float caliper_angle() const { return caliper_angle_; }  // smoothed angle (deg)
  // Angle between the car's heading and its direction of travel, + travelling to the right of the
  // nose (deg); 0 below 2 m/s.
  float body_slip_angle() const { return body_slip_; }
  // The drift helps are holding a drift (accelerator and half lock or more, at speed).
  bool drift_held() const { return drift_active_; }
  // Share of its own side grip the rear tyres have this step (drift settings), 1 when no help acts.
  float rear_grip() const { return rear_grip_; }
  // Road-wheel angle the counter-steer help added this step, + to the right (deg).
  float countersteer_angle() const { return help_angle_; }
  const WheelState& wheel(int i) const;
  const std::array<WheelState, 4>& wheels() const { return wheels_; }
  int wheels_in_contact() const;
  // Spin angle of a visible wheel: the simulated angle shown 2.75 times faster (deg).
  static float visible_spin_degrees(float wheel_angle_rad) { return wheel_angle_rad * 157.29578f; }

 protected:
  std::array<WheelState, 4> wheels_{};

 private:
  void update_drift(float dt, float ground_speed);
  void update_steering(float dt, float forward_speed, float lateral_speed, float yaw_rate);
  void simulate_drivetrain(float dt, float& drive_total, float& coupled_inertia);

  TyreModel front_tyre_{}, rear_tyre_{};
  Gearbox gearbox_{};
  float forward_speed_ = 0;
  float engine_rpm_ = 0;
  bool clutch_locked_ = false;
  float traction_ = 1;  // share of drive torque the traction help lets through (1)
  float steer_angle_ = 0;
  float caliper_angle_ = 0;
  float body_slip_ = 0;
  // Drift helps
  float help_fade_ = 0;          // how much the helps act at this speed (1)
  bool drift_active_ = false;
  float drift_side_ = 0;         // +1 steering right, -1 left
  float hold_grip_ = 1;          // angle keeper's integral state: rear side grip share (1)
  float prev_angle_ = 0;         // slip toward the drift's side, last step (deg)
  float angle_rate_ = 0;         // its filtered rate (deg/s)
  float prev_slip_ = 0;          // body slip, last step (deg)
  float slip_rate_ = 0;          // its filtered rate (deg/s)
  float kick_left_ = 0;          // clutch kick still to come (s)
  float drift_error_ = 0;        // slip past the target angle (deg)
  float drive_trim_ = 1;         // share of drive torque the angle keeper lets through (1)
  float rear_grip_ = 1;          // rear side grip share this step (1)
  float help_angle_ = 0;         // counter-steer help this step (deg)
};

}  // namespace plat
