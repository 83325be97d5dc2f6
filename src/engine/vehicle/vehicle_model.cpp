#include "engine/vehicle/vehicle_model.hpp"

#include <cmath>
#include <optional>

#include "engine/core/log.hpp"
#include "engine/math/elementary.hpp"

namespace plat {

namespace {

constexpr float kGravity = 9.81f;
// Ground speeds below these use the floor value in the slip definitions, so that slips stay
// finite at a standstill; the force caps keep the result stable there.
constexpr float kLongSlipFloor = 1.5f;  // (m/s)
constexpr float kLatSlipFloor = 1.0f;   // (m/s)
constexpr float kRelaxSpeedFloor = 2.0f;  // (m/s)
constexpr float kTwoPi = 2.0f * kPi;

float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Limits a force that opposes `slip_speed` to what would bring it to zero within this step, given
// the effective mass the force moves. A force that would feed the slip is dropped: the lagged
// slip state can trail the motion by a step or two.
float cap_force(float force, float slip_speed, float effective_mass, float dt, bool& capped) {
  capped = false;
  const float cap = std::fabs(slip_speed) * effective_mass / dt;
  if (force * slip_speed < 0) {
    // The tyre pushes against the slip: allowed up to the cap, which is what makes it stable.
    if (std::fabs(force) > cap) {
      capped = true;
      return -sign_of(slip_speed) * cap;
    }
    return force;
  }
  if (force != 0) capped = true;
  return 0;
}

}  // namespace

const WheelState& VehicleModel::wheel(int i) const {
  if (i < 0 || i > 3) {
    log_warn("vehicle wheel index " + std::to_string(i) + " is outside 0..3");
    i = std::clamp(i, 0, 3);
  }
  return wheels_[static_cast<std::size_t>(i)];
}

int VehicleModel::wheels_in_contact() const {
  int n = 0;
  for (const auto& w : wheels_) n += w.contact ? 1 : 0;
  return n;
}

void VehicleModel::apply_settings() {
  const CarSettings& s = settings;
  front_tyre_ = TyreModel::from(s.front.tyre);
  rear_tyre_ = TyreModel::from(s.rear.tyre);
  const float span = std::max(0.5f, s.front.z - s.rear.z);
  const float front_share = std::clamp((s.body.center_of_mass.z - s.rear.z) / span, 0.05f, 0.95f);
  const float load_front = s.body.mass * kGravity * front_share * 0.5f;
  const float load_rear = s.body.mass * kGravity * (1.0f - front_share) * 0.5f;

  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    const AxleSettings& a = front ? s.front : s.rear;
    const float load = front ? load_front : load_rear;
    // The anchor sits where the spring, carrying its share of the weight, holds the hull at the
    // ride height.
    const float static_compression = std::min(load / a.suspension.stiffness, a.suspension.travel * 0.9f);
    const float centre_y = a.wheel_radius - s.body.ride_height;
    WheelState& w = wheels_[static_cast<std::size_t>(i)];
    w.anchor = {(i % 2 == 0 ? -0.5f : 0.5f) * a.track, centre_y + a.suspension.travel - static_compression, a.z};
    w.steered = a.steered;
    w.handbrake = a.handbrake;
    const float share = front ? s.drivetrain.front_share : 1.0f - s.drivetrain.front_share;
    w.driven = share > 0.001f;
    w.suspension_length = a.suspension.travel - static_compression;
  }

}

void VehicleModel::reset_state() {
  for (auto& w : wheels_) {
    w.angular_velocity = 0;
    w.relaxed_slip_angle = 0;
    w.skid = 0;
  }
  gearbox_.reset();
  forward_speed_ = 0;
  engine_rpm_ = settings.engine.idle_rpm;
  clutch_locked_ = false;
  traction_ = 1;
  drift_active_ = false;
  hold_grip_ = rear_grip_ = 1;
  kick_left_ = angle_rate_ = help_angle_ = slip_rate_ = prev_slip_ = 0;
}

void VehicleModel::update_drift(float dt, float ground_speed) {
  const DriftSettings& d = settings.drift;
  const float input = std::clamp(steering, -1.0f, 1.0f);
  const float help = std::clamp(countersteer_help, 0.0f, 1.5f);
  help_fade_ = clamp01((ground_speed - d.min_speed) / std::max(0.1f, d.min_speed));
  slip_rate_ += ((body_slip_ - prev_slip_) / dt - slip_rate_) * clamp01(dt * 20.0f);
  prev_slip_ = body_slip_;
  const bool intent = std::fabs(input) >= 0.5f && throttle > 0.3f && gearbox_.gear() >= 0 && help_fade_ > 0;
  drive_trim_ = 1;
  if (!intent) {
    drift_active_ = false;
    kick_left_ = 0;
    // Straightening with the wheel centred: the rear grips a little harder, so the slide lets go
    // in one clean swing.
    const float heading_for = body_slip_ + d.hold_lead * slip_rate_;
    const bool straightening = std::fabs(input) < 0.5f && std::fabs(body_slip_) > 3.0f;
    // More while the body still swings further out, to stop the swing.
    const float grip = heading_for * body_slip_ > body_slip_ * body_slip_ ? 1.3f * d.recovery_grip : d.recovery_grip;
    const float wanted = straightening ? lerp(1.0f, grip, help_fade_ * clamp01(std::fabs(heading_for) / 10.0f)) : 1.0f;
    rear_grip_ = move_towards(rear_grip_, wanted, dt * 4.0f);
    return;
  }
  const float side = input > 0 ? 1.0f : -1.0f;
  const float angle = -side * body_slip_;  // + with the nose into the turn (deg)
  if (!drift_active_ || side != drift_side_) {
    // A new drift, or the swing into the other direction: the rear lets go again.
    hold_grip_ = d.entry_grip;
    kick_left_ = drift_active_ ? 0.5f * d.kick_time : d.kick_time;
    prev_angle_ = angle;
    angle_rate_ = 0;
    drift_active_ = true;
    drift_side_ = side;
  }
  const float target = lerp(d.target_angle, d.target_angle_fast, clamp01(ground_speed / std::max(1.0f, d.fast_speed)));
  angle_rate_ += ((angle - prev_angle_) / dt - angle_rate_) * clamp01(dt * 20.0f);
  prev_angle_ = angle;
  const float error = angle - target;
  // Where the slide is heading: the keeper acts early, or the body's swing carries it past.
  const float ahead = error + d.hold_lead * angle_rate_;
  drift_error_ = ahead;
  if (ahead > 0) drive_trim_ = std::clamp(1.0f - help * ahead / d.lift_span, 0.0f, 1.0f);
  // The keeper learns the grip that holds the angle only once the slide is there, so the
  // entry keeps its low grip and builds quickly.
  if (angle > 0.5f * target) hold_grip_ = std::clamp(hold_grip_ + help * d.hold_integral * error * dt, d.min_grip, d.max_grip);
  float grip = std::clamp(hold_grip_ + help * d.hold_gain * ahead, d.min_grip, d.max_grip);
  if (angle < 0) {
    // Still sliding the other way (the swing out of the last corner): the rear must grip to stop
    // that rotation before it can step out toward this side.
    grip = std::max(grip, d.recovery_grip);
    hold_grip_ = d.entry_grip;
  } else {
    kick_left_ = std::max(0.0f, kick_left_ - dt);
  }
  // With the help off the car is left to its tyres.
  rear_grip_ = lerp(1.0f, grip, help_fade_ * std::min(1.0f, help));
}

void VehicleModel::update_steering(float dt, float forward_speed, float lateral_speed, float yaw_rate) {
  const SteeringSettings& st = settings.steering;
  const DriftSettings& d = settings.drift;
  const float input = std::clamp(steering, -1.0f, 1.0f);
  float limit = lerp(st.max_angle, st.high_speed_angle, std::fabs(forward_speed) / std::max(1.0f, st.high_speed));
  // The narrowing is for grip driving: a drift needs its lock whatever the speed.
  if (drift_active_ || std::fabs(body_slip_) > 8.0f) limit = std::max(limit, lerp(limit, d.lock, help_fade_));
  const bool moving = std::fabs(forward_speed) + std::fabs(lateral_speed) > 2.0f;
  // Steering toward the direction of travel is a catch: allow the wheels to follow the slide.
  if (input * body_slip_ > 0 && moving)
    limit = std::max(limit, std::min(std::max(st.max_angle, st.countersteer_max_angle), std::fabs(body_slip_) + st.countersteer_margin));
  // Counter-steer help (drift settings). The front axle's own direction of travel, + right.
  const float front_arm = settings.front.z - settings.body.center_of_mass.z;
  const float front_travel = moving ? plat::atan2(lateral_speed + yaw_rate * front_arm, std::max(0.5f, std::fabs(forward_speed))) * kRad2Deg : 0.0f;
  const float share = std::clamp(d.countersteer * std::clamp(countersteer_help, 0.0f, 1.5f), 0.0f, 1.0f) * help_fade_;
  const float player = input * limit;
  float wanted = player;
  if (drift_active_ && moving) {
    const float into = drift_side_ * d.front_slip * std::clamp(1.0f - drift_error_ / d.front_slip_span, -1.0f, 1.0f);
    wanted = lerp(player, front_travel + into, share);
  } else if (moving && std::fabs(body_slip_) > 3.0f) {
    // Sliding with the drift let go: line the wheels up with the travel, less while the player
    // steers himself.
    const float heading_for = body_slip_ + d.hold_lead * slip_rate_;  // where the slip is going
    wanted = player + share * (front_travel + d.recovery_steer * heading_for) * (1.0f - std::fabs(input));
  }
  help_angle_ = wanted - player;
  const float most = std::max(st.max_angle, st.countersteer_max_angle);
  wanted = std::clamp(wanted, -most, most);
  steer_angle_ = move_towards(steer_angle_, wanted, st.rate * dt);
  // The calipers show a smoothed angle; the wheels turn with the real one.
  caliper_angle_ = lerp(caliper_angle_, steer_angle_, dt * 5.0f);

  const float wheelbase = std::max(0.5f, settings.front.z - settings.rear.z);
  // The turning radius is the same for every steered wheel: one tangent a step, not one a wheel.
  const float a = std::fabs(steer_angle_) * kDeg2Rad;
  const bool ackermann = a > 1e-3f && settings.steering.ackermann > 0;
  const float radius = ackermann ? wheelbase / plat::tan(a) : 0.0f;
  for (int i = 0; i < 4; ++i) {
    WheelState& w = wheels_[static_cast<std::size_t>(i)];
    if (!w.steered) {
      w.steer_angle = 0;
      w.caliper_angle = 0;
      continue;
    }
    float angle = steer_angle_;
    if (ackermann) {
      const float track = (i < 2 ? settings.front.track : settings.rear.track);
      const bool inner = (steer_angle_ > 0) == (w.anchor.x > 0);
      const float full = plat::atan(wheelbase / std::max(0.1f, radius + (inner ? -0.5f : 0.5f) * track)) * kRad2Deg;
      angle = sign_of(steer_angle_) * lerp(std::fabs(steer_angle_), full, settings.steering.ackermann);
    }
    w.steer_angle = angle;
    w.caliper_angle = caliper_angle_;
  }
}

void VehicleModel::simulate_drivetrain(float dt, float& drive_total, float& coupled_inertia) {
  const EngineSettings& es = settings.engine;
  const GearboxSettings& gs = settings.gearbox;
  const float fs = settings.drivetrain.front_share;
  const float wf = 0.5f * (wheels_[0].angular_velocity + wheels_[1].angular_velocity);
  const float wr = 0.5f * (wheels_[2].angular_velocity + wheels_[3].angular_velocity);
  const float mean = fs * wf + (1.0f - fs) * wr;

  const float radius = fs > 0.5f ? settings.front.wheel_radius : settings.rear.wheel_radius;
  // In a slide the road speed under-reads: hold the gear rather than drop into a lower one.
  const bool sliding = std::fabs(body_slip_) > 12.0f && forward_speed_ > 3.0f;
  gearbox_.update(gs, dt, {.throttle = throttle, .forward_speed = forward_speed_, .driven_wheel_speed = mean,
                           .road_wheel_speed = forward_speed_ / radius, .max_rpm = es.max_rpm, .sliding = sliding});
  const float ratio = gearbox_.total_ratio(gs);
  const int g = gearbox_.gear();
  const float thr = g > 0 ? std::clamp(throttle, 0.0f, 1.0f) : (g < 0 ? std::clamp(-throttle, 0.0f, 1.0f) : 0.0f);
  drive_total = 0;
  coupled_inertia = 0;
  if (engine_rpm_ < es.idle_rpm) engine_rpm_ = es.idle_rpm;

  // Pulling the handbrake opens the clutch, as a driver would, so it locks the wheels
  // instead of stalling against the engine.
  const bool declutched = handbrake > 0.5f;
  if (ratio == 0 || gearbox_.shifting() || declutched) {
    // Clutch open: the engine revs freely (in neutral) or falls to the new gear's speed.
    const float target = ratio == 0 || declutched ? es.idle_rpm + std::clamp(std::fabs(throttle), 0.0f, 1.0f) * (es.max_rpm - es.idle_rpm) * 0.85f
                                    : std::max(es.idle_rpm, wheel_to_rpm(mean, ratio));
    engine_rpm_ = move_towards(engine_rpm_, target, es.rev_rate * dt);
    clutch_locked_ = false;
    return;
  }
  const float driveline = wheel_to_rpm(mean, ratio);
  const float engage = es.idle_rpm + thr * (es.launch_rpm - es.idle_rpm);
  float torque = 0;
  if (driveline >= engage) {
    engine_rpm_ = driveline;
    torque = engine_torque(es, engine_rpm_, thr);
    coupled_inertia = es.inertia * ratio * ratio;
    clutch_locked_ = true;
  } else {
    // The launch clutch slips: the engine heads for the launch speed and passes its torque.
    engine_rpm_ = std::max(move_towards(engine_rpm_, engage, es.rev_rate * dt), driveline);
    const float clutch = clamp01((engine_rpm_ - es.idle_rpm) / std::max(1.0f, es.launch_rpm - es.idle_rpm));
    torque = thr * engine_full_torque(es, engine_rpm_) * clutch;
    clutch_locked_ = false;
  }
  engine_rpm_ = std::min(engine_rpm_, es.max_rpm * 1.05f);
  drive_total = torque * ratio * gs.efficiency;

  // Straight-line traction help (see AssistSettings), from the driven wheels' last slip.
  const AssistSettings& as = settings.assists;
  float wanted = 1;
  if (as.traction_slip > 0 && std::fabs(steering) < as.traction_steer && drive_total * sign_of(ratio) > 0) {
    float spin = 0;
    for (const auto& w : wheels_)
      if (w.driven && w.contact) spin = std::max(spin, w.slip_ratio * sign_of(ratio));
    if (spin > as.traction_slip) wanted = clamp01(1.0f - 2.5f * (spin - as.traction_slip));
  }
  traction_ += (wanted - traction_) * clamp01(dt * 15.0f);
  drive_total *= traction_ * drive_trim_;
  // Clutch kick: a short surge at the start of a drift spins the rear up even on little power.
  if (kick_left_ > 0 && g > 0 && drift_error_ < 0)
    drive_total *= 1.0f + settings.drift.kick_torque * std::min(1.0f, countersteer_help);
}

ChassisForces VehicleModel::step(const ChassisState& chassis, const GroundProbe& ground, float dt) {
  ChassisForces out;
  if (!(dt > 0)) return out;
  const Quat q = chassis.rotation;
  const Vec3 pos = chassis.position;
  const Vec3 com_w = chassis.center_of_mass;
  const Vec3 up = q * Vec3::up();
  const Vec3 fwd = q * Vec3::forward();
  const Vec3 right = q * Vec3::right();
  const Vec3 v = chassis.velocity;
  forward_speed_ = dot(v, fwd);
  const float lateral_speed = dot(v, right);
  {
    const Vec3 vh = v - up * dot(v, up);
    body_slip_ = vh.length() > 2.0f ? plat::atan2(lateral_speed, forward_speed_) * kRad2Deg : 0.0f;
  }
  const float mass = settings.body.mass;

  {
    const Vec3 vh = v - up * dot(v, up);
    update_drift(dt, vh.length());
  }
  update_steering(dt, forward_speed_, lateral_speed, dot(chassis.angular_velocity, up));
  float drive_total = 0, coupled_inertia = 0;
  simulate_drivetrain(dt, drive_total, coupled_inertia);

  const float fs = settings.drivetrain.front_share;
  const float brake_in = clamp01(brake);
  const float hand_in = clamp01(handbrake);
  const bool hold = std::fabs(throttle) < 0.01f && brake_in < 0.01f && std::fabs(forward_speed_) < settings.brakes.hold_speed;

  // Pass 1: suspension rays.
  std::array<std::optional<GroundHit>, 4> hits;
  for (int i = 0; i < 4; ++i) {
    WheelState& w = wheels_[static_cast<std::size_t>(i)];
    const AxleSettings& a = i < 2 ? settings.front : settings.rear;
    const Vec3 origin = pos + q * w.anchor;
    const float reach = a.suspension.travel + a.wheel_radius;
    std::optional<GroundHit> hit;
    GroundHit h;
    if (ground.cast(origin, -up, reach, h)) hit = h;
    hits[static_cast<std::size_t>(i)] = hit;
    if (hit) {
      w.contact = true;
      w.suspension_length = hit->distance - a.wheel_radius;
      w.compression = a.suspension.travel - w.suspension_length;
      w.contact_point = hit->point;
      w.contact_normal = hit->normal;
      w.ground = hit->object;
    } else {
      w.contact = false;
      w.suspension_length = a.suspension.travel;
      w.compression = 0;
      w.ground = ObjRef();
    }
  }

  // Pass 2: loads, tyre forces, wheel spin.
  for (int i = 0; i < 4; ++i) {
    WheelState& w = wheels_[static_cast<std::size_t>(i)];
    const bool front = i < 2;
    const AxleSettings& a = front ? settings.front : settings.rear;
    const TyreModel& tyre = front ? front_tyre_ : rear_tyre_;
    const float radius = a.wheel_radius;

    const float axle_share = front ? fs : 1.0f - fs;
    w.drive_torque = w.driven ? drive_total * axle_share * 0.5f : 0.0f;
    const float inertia = a.wheel_inertia + (w.driven ? coupled_inertia * axle_share * 0.5f : 0.0f);
    float brake_torque = brake_in * settings.brakes.max_torque * (front ? settings.brakes.front_bias : 1.0f - settings.brakes.front_bias) * 0.5f;
    if (w.handbrake) brake_torque += hand_in * settings.brakes.handbrake_torque;
    if (hold) brake_torque = std::max(brake_torque, settings.brakes.max_torque * 0.25f);
    w.brake_torque = brake_torque;

    float omega = w.angular_velocity + dt * w.drive_torque / inertia;
    const auto& hit = hits[static_cast<std::size_t>(i)];
    if (!hit) {
      // In the air: the brake and a little bearing drag slow the wheel.
      omega = move_towards(omega, 0, (brake_torque + 5.0f) * dt / inertia);
      w.angular_velocity = omega;
      w.load = 0;
      w.slip_ratio = w.slip_angle = w.forward_slip = w.sideways_slip = w.combined_slip = w.skid = 0;
      w.relaxed_slip_angle = 0;
      w.tyre_force = {};
      continue;
    }

    const Vec3 n = hit->normal;
    const Vec3 origin = pos + q * w.anchor;
    const Vec3 ground_v = hit->velocity;

    // Suspension: spring, damper, anti-roll bar, bump stop.
    const SuspensionSettings& su = a.suspension;
    const WheelState& mate = wheels_[static_cast<std::size_t>(i ^ 1)];
    const float roll = (w.contact || mate.contact) ? su.anti_roll * (w.compression - mate.compression) : 0.0f;
    const float closing = dot(chassis.velocity_at(origin) - ground_v, -up);
    float spring = su.stiffness * w.compression + roll;
    if (w.compression > su.travel) spring += 10.0f * su.stiffness * (w.compression - su.travel);
    const float damper = (closing > 0 ? su.bump_damping : su.rebound_damping) * closing;
    const float load = std::clamp(spring + damper, 0.0f, mass * kGravity * 4.0f) * std::max(0.0f, dot(n, up));
    w.load = load;

    // Contact frame: the wheel's heading laid on the ground.
    float steer_sin = 0, steer_cos = 1;
    plat::sincos(w.steer_angle * kDeg2Rad, steer_sin, steer_cos);
    const Vec3 heading = q * Vec3{steer_sin, 0, steer_cos};
    Vec3 fwd_c = (heading - n * dot(heading, n)).normalized();
    if (fwd_c.length_sq() < 0.5f) fwd_c = fwd;
    const Vec3 side_c = cross(n, fwd_c);
    const Vec3 vc = chassis.velocity_at(hit->point) - ground_v;
    const float vx = dot(vc, fwd_c);
    const float vy = dot(vc, side_c);

    // Slips. The lateral one builds up over the relaxation length.
    const float alpha = plat::atan2(vy, std::max(std::fabs(vx), kLatSlipFloor));
    const float relax = clamp01(std::max(std::fabs(vx), kRelaxSpeedFloor) * dt / std::max(0.01f, a.tyre.relaxation_length));
    w.relaxed_slip_angle += (alpha - w.relaxed_slip_angle) * relax;
    const float slip_speed = omega * radius - vx;
    float kappa = slip_speed / std::max(std::fabs(vx), kLongSlipFloor);

    const float m_lat = std::clamp(load / kGravity, 0.0f, mass * 0.5f);
    const float m_long = m_lat > 0 ? 1.0f / (radius * radius / inertia + 1.0f / m_lat) : 0.0f;

    float alpha_used = w.relaxed_slip_angle;
    const float grip = front ? 1.0f : rear_grip_;
    TyreModel::Force f = tyre.force(load, kappa, alpha_used, grip);
    bool capped_x = false, capped_y = false;
    float fx = cap_force(f.longitudinal, -slip_speed, m_long, dt, capped_x);
    float fy = cap_force(f.lateral, vy, m_lat, dt, capped_y);
    if (capped_x || capped_y) {
      // The tyre could stop the slip outright, so it is gripping: find the smaller slip that
      // explains the capped force and take both forces from there, for a fair share of the grip.
      if (capped_x) {
        const float k = tyre.longitudinal_stiffness(load);
        if (k > 0) kappa = std::clamp(fx / k, -std::fabs(kappa), std::fabs(kappa));
      }
      if (capped_y) {
        const float c = tyre.cornering_stiffness(load) * grip;
        if (c > 0) alpha_used = std::clamp(-fy / c, -std::fabs(alpha_used), std::fabs(alpha_used));
      }
      f = tyre.force(load, kappa, alpha_used, grip);
      fx = cap_force(f.longitudinal, -slip_speed, m_long, dt, capped_x);
      fy = cap_force(f.lateral, vy, m_lat, dt, capped_y);
    }
    bool dummy = false;
    const float rolling = cap_force(-sign_of(vx) * tyre.rolling_resistance * load, vx, m_lat, dt, dummy);

    omega -= dt * radius * fx / inertia;
    omega = move_towards(omega, 0, brake_torque * dt / inertia);
    w.angular_velocity = omega;

    const Vec3 tyre_force = fwd_c * (fx + rolling) + side_c * fy;
    out.add_at(n * load + tyre_force, hit->point, com_w);

    w.tyre_force = tyre_force;
    w.slip_ratio = kappa;
    w.slip_angle = w.relaxed_slip_angle * kRad2Deg;
    w.forward_slip = omega * radius - vx;
    w.sideways_slip = vy;
    w.combined_slip = f.combined_slip;
    const float sliding = std::sqrt(w.forward_slip * w.forward_slip + vy * vy);
    w.skid = load > 0 ? clamp01((sliding - 2.0f) / 5.0f) : 0.0f;
  }

  // Differential: share speed across each driven axle as far as its locking torque allows.
  const DrivetrainSettings& dr = settings.drivetrain;
  if (dr.differential != DifferentialType::open) {
    for (int axle = 0; axle < 2; ++axle) {
      WheelState& l = wheels_[static_cast<std::size_t>(axle * 2)];
      WheelState& r = wheels_[static_cast<std::size_t>(axle * 2 + 1)];
      if (!l.driven) continue;
      const AxleSettings& a = axle == 0 ? settings.front : settings.rear;
      const float share = axle == 0 ? fs : 1.0f - fs;
      const float inertia = a.wheel_inertia + coupled_inertia * share * 0.5f;
      const float needed = (l.angular_velocity - r.angular_velocity) / (dt * 2.0f / inertia);
      float capacity = 1e9f;
      if (dr.differential == DifferentialType::limited_slip)
        capacity = dr.lsd_preload + dr.lsd_lock * std::fabs(drive_total * share);
      const float t = std::clamp(needed, -capacity, capacity);
      l.angular_velocity -= t * dt / inertia;
      r.angular_velocity += t * dt / inertia;
    }
  }

  for (auto& w : wheels_) {
    const float turn = w.angular_velocity * dt;
    w.angle = std::fmod(w.angle + turn, kTwoPi);
    if (w.angle < 0) w.angle += kTwoPi;
    w.visible_spin = std::fmod(w.visible_spin + visible_spin_degrees(turn), 360.0f);
    if (w.visible_spin < 0) w.visible_spin += 360.0f;
  }

  // Air: drag at the centre of mass, downforce over the axles.
  const AeroSettings& ae = settings.aero;
  const float speed = v.length();
  if (speed > 0.01f) {
    out.force += v * (-0.5f * ae.air_density * ae.drag_area * speed);
    const float down = 0.5f * ae.air_density * ae.downforce_area * forward_speed_ * forward_speed_;
    const Vec3 com = settings.body.center_of_mass;
    out.add_at(-up * (down * ae.downforce_front_share), pos + q * Vec3{0, com.y, settings.front.z}, com_w);
    out.add_at(-up * (down * (1.0f - ae.downforce_front_share)), pos + q * Vec3{0, com.y, settings.rear.z}, com_w);
  }
  return out;
}


}  // namespace plat
