#include "engine/vehicle/powertrain.hpp"

#include <cmath>

namespace plat {

float engine_full_torque(const EngineSettings& s, float rpm) {
  const auto& c = s.torque_curve;
  if (c.empty()) return 0;
  float t = c.back().y;
  if (rpm <= c.front().x) {
    t = c.front().y;
  } else {
    for (std::size_t i = 1; i < c.size(); ++i) {
      if (rpm <= c[i].x) {
        const float span = c[i].x - c[i - 1].x;
        const float f = span > 0 ? (rpm - c[i - 1].x) / span : 1.0f;
        t = c[i - 1].y + (c[i].y - c[i - 1].y) * f;
        break;
      }
    }
  }
  return t * s.torque_scale;
}

float engine_torque(const EngineSettings& s, float rpm, float throttle) {
  throttle = clamp01(throttle);
  if (rpm >= s.max_rpm) throttle = 0;  // rev limiter
  const float friction = s.friction_torque * std::clamp(rpm / std::max(1.0f, s.max_rpm), 0.0f, 1.2f);
  return throttle * engine_full_torque(s, rpm) - (1.0f - throttle) * friction;
}

float Gearbox::total_ratio(const GearboxSettings& s) const {
  if (gear_ < 0) return -s.reverse_ratio * s.final_drive;
  if (gear_ == 0 || s.ratios.empty()) return 0;
  const int g = std::min(gear_, forward_gears(s));
  return s.ratios[static_cast<std::size_t>(g - 1)] * s.final_drive;
}

void Gearbox::shift_to(const GearboxSettings& s, int g) {
  if (g == gear_) return;
  // Engaging a gear from neutral is immediate; only a change between gears cuts the drive.
  shift_left_ = gear_ != 0 && g != 0 ? s.shift_time : 0.0f;
  gear_ = g;
  since_shift_ = 0;
}

void Gearbox::update(const GearboxSettings& s, float dt, const Input& in) {
  const float throttle = in.throttle, forward_speed = in.forward_speed;
  const bool hold_gear = in.sliding;
  shift_left_ = std::max(0.0f, shift_left_ - dt);
  since_shift_ += dt;
  const int top = forward_gears(s);
  if (top == 0) {
    gear_ = 0;
    return;
  }
  if (throttle < -0.01f) {
    if (gear_ >= 0 && forward_speed < 1.0f) shift_to(s, -1);
    return;
  }
  if (throttle > 0.01f) {
    if (gear_ <= 0 && forward_speed > -1.0f) shift_to(s, 1);
  } else if (std::fabs(forward_speed) < 0.3f && gear_ != 0) {
    // Standing with the pedals off: neutral, so the clutch and the gear are ready either way.
    gear_ = 0;
    shift_left_ = 0;
    return;
  }
  if (gear_ < 1 || since_shift_ < s.min_gear_time) return;

  auto ratio = [&](int g) { return s.ratios[static_cast<std::size_t>(g - 1)] * s.final_drive; };
  const float rpm = wheel_to_rpm(std::fabs(in.driven_wheel_speed), ratio(gear_));
  const float road_rpm = wheel_to_rpm(std::max(0.0f, in.road_wheel_speed), ratio(gear_));
  if (rpm > s.shift_up_rpm && gear_ < top) {
    // While sliding only the road speed may ask for a taller gear: a power slide holds its gear.
    const float next_road_rpm = road_rpm * ratio(gear_ + 1) / ratio(gear_);
    // On the limiter the slide would die for want of power, so then it may shift up on wheel speed.
    const float next_rpm = rpm * ratio(gear_ + 1) / ratio(gear_);
    const bool limiter = rpm >= s.shift_up_rpm + 0.6f * (in.max_rpm - s.shift_up_rpm);
    const bool up = hold_gear ? road_rpm > s.shift_up_rpm || (limiter && next_rpm > s.shift_down_rpm * 1.2f)
                              : next_road_rpm > s.shift_down_rpm * 1.1f;
    if (up) shift_to(s, gear_ + 1);
  } else if (gear_ > 1 && road_rpm < s.shift_down_rpm && !hold_gear) {
    const float lower = road_rpm * ratio(gear_ - 1) / ratio(gear_);
    if (lower < s.shift_up_rpm * 0.9f) shift_to(s, gear_ - 1);
  }
}

}  // namespace plat
