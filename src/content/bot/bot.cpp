#include "content/bot/bot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/elementary.hpp"
#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/level_manager.hpp"
#include "engine/physics/physics.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace content {

void DrivingBot::start() {
  if (auto* info = engine().find_component<CourseInfo>()) {
    path_ = info->path;
    if (info->def) width_ = info->def->width;
  }
  if (!path_) plat::log_warn("driving bot: this scene has no course to follow");
}

void DrivingBot::press_steer(int dir) {
  myscript* ms = myscript::myscript_ref.get();
  if (!ms || dir == steer_) return;
  steer_ = dir;
  ms->call(dir > 0 ? "AccelDown" : dir < 0 ? "AccelUp" : "release");
}

void DrivingBot::press_pedal(int dir) {
  myscript* ms = myscript::myscript_ref.get();
  if (!ms || dir == pedal_) return;
  pedal_ = dir;
  ms->call(dir > 0 ? "SteerDown" : dir < 0 ? "SteerUp" : "releaseSteer");
}

void DrivingBot::press_handbrake(bool on) {
  myscript* ms = myscript::myscript_ref.get();
  if (!ms || on == handbrake_) return;
  handbrake_ = on;
  ms->call(on ? "Hand_Break_On" : "Hand_Break_Off");
  ms->call(on ? "HandBreakdown" : "HandBreakUp");
}

float DrivingBot::target_speed(float s, float speed) const {
  // The slowest corner within braking distance sets the pace.
  const float horizon = 12.0f + speed * speed / (2.0f * 6.0f);
  float v = top_speed;
  for (float d = 0; d < horizon; d += kSampleSpacing) {
    const float k = std::fabs(path_->curvature(s + d));
    if (k < 1e-4f) continue;
    const float corner = std::sqrt(lateral_grip / k);
    // Allowed speed now so that braking at about 6 m/s² reaches the corner speed in time.
    const float now = std::sqrt(corner * corner + 2.0f * 6.0f * std::max(0.0f, d - 4.0f));
    v = std::min(v, now);
  }
  return std::max(v, 7.0f);
}

void DrivingBot::fixed_update() {
  if (!car_) car_ = engine().find_with_tag("CAR");
  plat::Object* car = car_.get();
  if (!path_ || !car) return;
  auto* input = car->get<VehicleStandardInput>();
  auto* results = car->get<Level_Manager>();
  const bool display = !results || !results->Canvas_ || results->Canvas_->active_in_hierarchy();
  if (!input || !input->is_live() || !display) {
    // Before "Go", with the driving display away (pause, time-up, the finish) and after the
    // finish the controls are not the driver's.
    press_steer(0);
    press_pedal(0);
    press_handbrake(false);
    return;
  }
  const float dt = engine().time().delta_time;
  const plat::Vec3 pos = car->position();
  const float speed = driving::vehicle_speed(car);
  s_ = path_->nearest(pos, s_);

  // Backing off after getting stuck.
  if (backing_ > 0) {
    backing_ -= dt;
    press_pedal(-1);
    press_steer(path_->offset(pos, s_) > 0 ? 1 : -1);
    press_handbrake(false);
    if (backing_ <= 0) stuck_ = 0;
    return;
  }
  if (pedal_ > 0 && std::fabs(speed) < 1.0f)
    stuck_ += dt;
  else
    stuck_ = std::max(0.0f, stuck_ - dt);
  if (stuck_ > 2.5f) {
    backing_ = 1.6f;
    return;
  }

  // Aim point: ahead on the course, toward the inside of a corner.
  const float look = std::clamp(7.0f + 0.55f * std::fabs(speed), 9.0f, 24.0f);
  const float sa = s_ + look;
  const float k = path_->curvature(sa);
  float lateral = 0;
  const float inside = width_ * 0.5f - apex_margin;
  if (std::fabs(k) > 0.008f) lateral = std::clamp(k / 0.03f, -1.0f, 1.0f) * inside;  // + right
  const plat::Vec3 aim = path_->position(sa) + path_->right(sa) * lateral;
  plat::Vec3 to = aim - pos;
  to.y = 0;
  plat::Vec3 fwd = car->forward();
  fwd.y = 0;
  const float angle = plat::atan2(cross(fwd, to).y, dot(fwd, to)) * plat::kRad2Deg;  // + target to the right

  // Where the nose will point a moment from now: steering against the yaw already under way
  // keeps a sliding car from spinning.
  auto* vehicle = car->get<plat::Vehicle>();
  auto* body = driving::body_of(car);
  const float yaw_rate = body ? body->angular_velocity.y * plat::kRad2Deg : 0.0f;  // + turning right
  const float slip = vehicle ? vehicle->body_slip_angle() : 0.0f;  // + travelling right of the nose
  const float error = angle - 0.3f * yaw_rate;

  // Going the wrong way round (after a spin): turn hard toward the course direction.
  const float along = dot(fwd.normalized(), path_->tangent(s_));
  const float dead_band = std::fabs(k) > 0.008f ? 2.0f : 4.0f;
  int steer = steer_;
  if (along < -0.2f)
    steer = cross(fwd, path_->tangent(s_)).y > 0 ? 1 : -1;
  else if (std::fabs(slip) > 28.0f)
    steer = slip > 0 ? 1 : -1;  // catch the slide
  else if (error > dead_band)
    steer = 1;
  else if (error < -dead_band)
    steer = -1;
  else if (std::fabs(error) < dead_band * 0.5f)
    steer = 0;
  press_steer(steer);

  const float v_target = target_speed(s_, std::fabs(speed));
  if (speed > v_target + 1.5f)
    press_pedal(-1);
  else if (std::fabs(slip) > 40.0f && speed > 4.0f)
    press_pedal(0);  // too sideways: let the rear find grip
  else
    press_pedal(1);
  press_handbrake(false);
}

bool attach_bot(plat::Engine& engine) {
  if (!engine.find_component<CourseInfo>()) return false;
  if (engine.find_component<DrivingBot>()) return true;
  engine.create("Bot").add<DrivingBot>();
  plat::log_info("driving bot: at the wheel in " + engine.scene_name());
  return true;
}

void drive_with_bot(plat::Engine& engine) {
  attach_bot(engine);
  engine.on_scene_loaded([&engine](const std::string&) { attach_bot(engine); });
}

}  // namespace content
