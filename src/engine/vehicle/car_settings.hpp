// Car tuning: plain settings structs, apart from the simulation state that uses them.
//
// Every field has a default and a unit, so a test can build a car with designated initialisers and
// data/cars.json only names what differs. The car frame is the body object's local space: +x right,
// +y up, +z forward, origin at the centre of the underside of the hull.
#pragma once

#include <string>
#include <vector>

#include "engine/math/math.hpp"

namespace plat {

// One direction's force curve, shaped like the magic formula
//   f(x) = sin(C atan(B x - E (B x - atan(B x))))
// but tuned by what a driver feels: where the peak is, how high, and what is left when sliding.
struct TyreCurveSettings {
  float peak_slip = 0.1f;   // slip at the peak: slip ratio (1) longitudinally, degrees laterally
  float peak_mu = 1.1f;     // friction coefficient at the peak, at the reference load (1)
  float sliding_mu = 0.9f;  // friction coefficient far past the peak (1), at most peak_mu
  float curvature = 0.0f;   // magic-formula E (1), below 1: more makes the fall after the peak sharper
};

struct TyreSettings {
  TyreCurveSettings longitudinal{0.10f, 1.15f, 0.95f, 0.0f};
  TyreCurveSettings lateral{8.0f, 1.10f, 0.90f, 0.0f};
  float reference_load = 3500.0f;    // load at which the friction coefficients hold (N)
  float load_sensitivity = 0.12f;    // friction lost per reference load of extra load (1)
  float relaxation_length = 0.35f;   // rolling distance for the lateral slip to build up (m)
  float rolling_resistance = 0.012f; // rolling resistance force per load (1)
};

struct SuspensionSettings {
  float travel = 0.22f;         // spring length at full droop, anchor to wheel centre (m)
  float stiffness = 36000.0f;   // spring rate per wheel (N/m)
  float bump_damping = 2800.0f; // damper rate while compressing (N·s/m)
  float rebound_damping = 3600.0f; // damper rate while extending (N·s/m)
  float anti_roll = 9000.0f;    // anti-roll bar rate between the two wheels of the axle (N/m)
};

// Two wheels at the same z, mirrored in x.
struct AxleSettings {
  float z = 1.3f;               // wheel centres along the car (m), + forward
  float track = 1.55f;          // distance between the two wheel centres (m)
  float wheel_radius = 0.33f;   // (m)
  float wheel_width = 0.225f;   // tyre tread width (m); marks and smoke use it
  float wheel_inertia = 1.1f;   // one wheel with its brake disc, about the axle (kg·m²)
  bool steered = false;
  bool handbrake = false;       // the handbrake locks this axle
  SuspensionSettings suspension{};
  TyreSettings tyre{};
};

struct EngineSettings {
  float idle_rpm = 900.0f;      // (rpm)
  float max_rpm = 7200.0f;      // rev limiter (rpm)
  float launch_rpm = 3000.0f;   // engine speed at which the launch clutch is fully closed (rpm)
  // Full-throttle torque at the flywheel: (rpm, N·m) points in rising rpm, linear between them.
  std::vector<Vec2> torque_curve{{900, 180}, {2500, 250}, {4500, 290}, {6000, 275}, {7200, 230}};
  float torque_scale = 1.0f;    // multiplies the whole curve (1); per-car power steps
  float friction_torque = 45.0f; // engine braking at max_rpm with the throttle shut, linear in rpm (N·m)
  float inertia = 0.22f;        // engine and flywheel (kg·m²)
  float rev_rate = 9000.0f;     // free-revving speed change while the clutch slips (rpm/s)
};

struct GearboxSettings {
  std::vector<float> ratios{3.3f, 2.15f, 1.55f, 1.2f, 0.97f, 0.8f};  // forward gears (1)
  float reverse_ratio = 3.2f;   // (1), a positive number
  float final_drive = 3.9f;     // (1)
  float efficiency = 0.9f;      // share of engine torque reaching the wheels (1)
  float shift_up_rpm = 6800.0f; // (rpm)
  float shift_down_rpm = 3200.0f; // (rpm); shift down when the lower gear would stay below shift_up_rpm
  float shift_time = 0.15f;     // torque interruption of a gear change (s)
  float min_gear_time = 0.6f;   // least time between two gear changes, the hysteresis in time (s)
};

enum class DifferentialType { open, limited_slip, locked };

struct DrivetrainSettings {
  float front_share = 0.0f;     // share of drive torque to the front axle (1): 0 rear drive, 1 front drive
  DifferentialType differential = DifferentialType::limited_slip;
  float lsd_preload = 150.0f;   // locking torque with no drive torque (N·m)
  float lsd_lock = 0.6f;        // extra locking torque per N·m of drive torque through it (1)
};

// Help a thumb on on/off buttons gets. Straight-line traction: while the steering is near the
// centre, drive torque is eased off when the driven wheels spin beyond traction_slip, so a
// flat-out launch pulls straight on any camber and centring the steering in a slide lets the rear
// find its grip again; with the steering at traction_steer or more the wheels may spin freely
// and power starts drifts.
struct AssistSettings {
  float traction_slip = 0.25f;     // slip ratio allowed going straight (1); 0 turns the help off
  float traction_steer = 0.35f;    // steering input from which the help stands back (1)
};

// How the car drifts: the helps inside the tyre and steering model that turn accelerator plus
// half lock or more at speed into a slide that builds quickly, settles near a target angle and
// lets go cleanly when the steering is centred. None of them turns the body itself.
struct DriftSettings {
  float min_speed = 2.0f;          // the helps fade in from here to twice it (m/s)
  float target_angle = 30.0f;      // body slip a held drift settles at, slow (deg)
  float target_angle_fast = 36.0f; // ... at fast_speed and above (deg)
  float fast_speed = 35.0f;        // (m/s)
  // Rear side grip while a drift is held, as a share of the tyre's own (1): it starts at
  // entry_grip so the rear steps out, then an angle keeper trims it (proportional and integral
  // terms on the slip angle against the target, looking hold_lead ahead) within min_grip..max_grip.
  float entry_grip = 0.6f;
  float min_grip = 0.1f;
  float max_grip = 1.5f;
  float hold_gain = 0.05f;         // grip per degree of slip past the target (1/deg)
  float hold_integral = 0.03f;     // grip per degree-second past the target (1/(deg·s))
  float hold_lead = 0.3f;          // the keeper acts on the slip this far ahead, at its present rate (s)
  float recovery_grip = 1.15f;     // rear side grip while a slide straightens with the steering centred (1)
  // Clutch kick: extra drive torque, as a share of the engine's, for kick_time after a drift
  // starts, so a car short of power still spins its rear wheels up (1, s).
  float kick_torque = 0.0f;
  float kick_time = 0.4f;
  // Counter-steer help, while a drift is held: the front wheels point front_slip degrees into the
  // turn from where the front axle travels, less as the slide passes its target and against the
  // turn front_slip_span degrees past it; `countersteer` is how much of the road-wheel angle the
  // help sets rather than the player (at the normal help setting; the setting scales it). With the
  // steering centred in a slide the help lines the front wheels up with the travel instead.
  float countersteer = 0.85f;   // (1)
  float front_slip = 10.0f;     // (deg)
  float front_slip_span = 12.0f; // (deg)
  // The angle keeper also eases the drive torque off as the slide passes its target: to nothing
  // lift_span degrees past it (deg).
  float lift_span = 40.0f;
  // With the steering centred in a slide, the help turns the front wheels this much further than
  // the travel, per degree of slip, so the nose swings back in one go (1).
  float recovery_steer = 0.4f;
  float lock = 24.0f;              // least steering lock while drifting or sliding, whatever the speed (deg)
};

struct BrakeSettings {
  float max_torque = 4000.0f;   // all four wheels together at full pedal (N·m)
  float front_bias = 0.65f;     // share of max_torque on the front axle (1)
  float handbrake_torque = 2500.0f; // per wheel of a handbrake axle (N·m)
  float hold_speed = 0.4f;      // below this speed with no pedals the car is held still (m/s)
};

struct SteeringSettings {
  float max_angle = 38.0f;      // full lock at rest (deg)
  float high_speed_angle = 14.0f; // full lock from high_speed up (deg)
  float high_speed = 40.0f;     // speed at which the lock has narrowed to high_speed_angle (m/s)
  // Steering against a slide may turn the wheels this far past the body slip angle, up to
  // countersteer_max_angle, so a driver can always catch the car whatever the speed (deg).
  float countersteer_margin = 3.0f;
  float countersteer_max_angle = 50.0f;  // (deg)
  float ackermann = 0.3f;       // 0 parallel steer, 1 full Ackermann geometry (1)
  float rate = 300.0f;          // fastest change of the road-wheel angle (deg/s)
};

struct AeroSettings {
  float drag_area = 0.75f;      // drag coefficient × frontal area (m²)
  float downforce_area = 0.25f; // lift coefficient × plan area, positive pushes down (m²)
  float downforce_front_share = 0.45f; // (1)
  float air_density = 1.225f;   // (kg/m³)
};

struct BodySettings {
  float mass = 1250.0f;             // (kg)
  Vec3 hull_size{1.78f, 1.2f, 4.3f}; // collision box, full edges (m); sits on the origin
  Vec3 center_of_mass{0, 0.32f, 0.05f}; // in the car frame (m)
  float ride_height = 0.14f;        // ground to hull underside at rest (m)
  float inertia_scale = 1.0f;       // multiplies the box inertia (1); more is lazier to rotate
  float angular_drag = 0.05f;       // (1/s)
};

struct CarSettings {
  std::string name = "car";
  std::string archetype;
  BodySettings body{};
  AxleSettings front{.z = 1.32f, .steered = true};
  AxleSettings rear{.z = -1.28f, .handbrake = true};
  EngineSettings engine{};
  GearboxSettings gearbox{};
  DrivetrainSettings drivetrain{};
  AssistSettings assists{};
  DriftSettings drift{};
  BrakeSettings brakes{};
  SteeringSettings steering{};
  AeroSettings aero{};
  // What this tuning is meant to reach flat out on level ground; tests hold the car to it (km/h).
  float top_speed_min_kmh = 150.0f;
  float top_speed_max_kmh = 240.0f;
};

}  // namespace plat
