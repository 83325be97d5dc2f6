#include "content/bot/bot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/math/elementary.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/driving/control_settings.hpp"
#include "game/driving/edge.hpp"
#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/race.hpp"
#include "game/progress/keys.hpp"
#include "engine/ads/ad_overlay.hpp"
#include "engine/physics/physics.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace content {

void DrivingBot::start() {
  if (auto* info = engine().find_component<CourseInfo>()) {
    path_ = info->path;
    if (info->def) width_ = info->def->width;
  }
  if (!path_) plat::log_warn("driving bot: this scene has no course to follow");
  // Career or quick play is chosen before the level loads.
  career_ = driving::pref_int(engine(), progress::DriftCheck) == 1;
}

namespace {

driving::ControlSettings settings_of(const plat::Engine& e) {
  const auto* prefs = e.service<plat::PrefStore>();
  return prefs ? driving::ControlSettings::current(*prefs) : driving::ControlSettings{};
}

}  // namespace

void DrivingBot::tilt_steer(int dir) {
  auto* in = engine().service<plat::Input>();
  if (!in) return;
  // The sensor reports all the time; full lock is a little past the sensitivity's full angle.
  const driving::ControlSettings s = settings_of(engine());
  const float full = driving::kTiltDeadZone + driving::kTiltFullLock[static_cast<std::size_t>(s.tilt_sensitivity)] + 2;
  // A small correction is a small lean, as a player tilting makes it: the sensor's smoothing
  // would carry a short full-lock tap past half lock and start a drift on the straight.
  const float lean = nudging_ ? driving::kTiltDeadZone + 0.4f * (full - driving::kTiltDeadZone) : full;
  in->inject_tilt(s.tilt_neutral + static_cast<float>(dir) * lean);
  steer_ = dir;
}

void DrivingBot::strip_steer(int dir) {
  auto* in = engine().service<plat::Input>();
  plat::Object* strip = engine().find_path("HUD/Driving/SteerStrip");
  auto* rect = strip ? strip->get<plat::ui::Rect>() : nullptr;
  if (!in || !rect || !strip->active_in_hierarchy()) return;
  const plat::ui::Bounds b = rect->screen_bounds();
  // One thumb stays on the strip: the middle is straight, the ends full lock.
  const float x = b.x + b.w * (0.5f + 0.47f * static_cast<float>(dir)), y = b.y + b.h * 0.5f;
  constexpr int kThumb = 4242;
  if (!strip_down_) {
    in->inject_touch(kThumb, plat::TouchPhase::began, x, y);
    strip_down_ = true;
  } else if (dir != steer_) {
    in->inject_touch(kThumb, plat::TouchPhase::moved, x, y);
  }
  steer_ = dir;
}

void DrivingBot::press_steer(int dir) {
  switch (settings_of(engine()).preset) {
    case driving::Preset::tilt: tilt_steer(dir); return;
    case driving::Preset::slider: strip_steer(dir); return;
    case driving::Preset::buttons: break;
  }
  myscript* ms = myscript::myscript_ref.get();
  if (!ms || dir == steer_) return;
  steer_ = dir;
  ms->call(dir > 0 ? "AccelDown" : dir < 0 ? "AccelUp" : "release");
}

void DrivingBot::press_pedal(int dir) {
  myscript* ms = myscript::myscript_ref.get();
  wanted_pedal_ = dir;
  // With auto-accelerate the game holds the accelerator; the bot only brakes.
  if (dir > 0 && settings_of(engine()).auto_accel) dir = 0;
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

void DrivingBot::update_pace(float dt) {
  // Every mission gains from time in a corner (points and drift time come per step, and an edge
  // is scored while it is near), and a corner driven slower lasts longer: with the clock to
  // spare the bot slows down until the mission is met, as a player reading the clock does,
  // keeping a margin for the finish.
  const driftchecker* dc = career_ ? driftchecker::dc.get() : nullptr;
  plat::Object* rmo = race_manager_.get();
  if (!rmo) {
    rmo = engine().find_with_tag("RaceManager");
    race_manager_ = rmo;
  }
  auto* clock = rmo ? rmo->get<Timer_Script>() : nullptr;
  auto* laps = rmo ? rmo->get<RaceManager>() : nullptr;
  if (!dc || dc->_Task1 || !clock || !laps || !path_) {
    pace_ = std::min(1.0f, pace_ + dt * kPaceRate);
    return;
  }
  run_time_ += dt;
  const float lap = path_->length();
  const float left_on_lap = s_ > 0 ? lap - s_ : lap;
  const float to_go = static_cast<float>(std::max(0, laps->TotalNoOfLaps - laps->CurrentLap)) * lap + left_on_lap;
  const float time_left = clock->Minutes * 60.0f + clock->Sec_;
  const float done = static_cast<float>(std::max(0, laps->CurrentLap - 1)) * lap + (lap - left_on_lap);
  const float needed = to_go / std::max(1.0f, time_left - kPaceMargin);
  needed_speed_ = needed;
  if (run_time_ < 8.0f || done < 50.0f) return;
  const float average = done / run_time_;  // m/s so far, at the paces driven so far
  // Slower while the average would finish well inside the time; faster when it would not.
  // A points total is gathered over the whole run, so it may be driven slower still than the
  // other missions (their corner-by-corner aims suffer at crawling corner speeds).
  const bool total = dc->continousDriftcheck && !dc->timer && !dc->continousEdgeDriftcheck;
  const float least = total ? kTotalPaceMin : kPaceMin;
  if (needed < average * 0.85f) pace_ = std::max(least, pace_ - dt * kPaceRate);
  else if (needed > average) pace_ = std::min(1.0f, pace_ + dt * kPaceRate * 2.0f);
}

float DrivingBot::target_speed(float s, float speed) const {
  // The slowest corner within braking distance sets the pace.
  const float horizon = 12.0f + speed * speed / (2.0f * 6.0f);
  float v = top_speed * pace_;
  for (float d = 0; d < horizon; d += kSampleSpacing) {
    const float k = std::fabs(path_->curvature(s + d));
    if (k < 1e-4f) continue;
    const float corner = pace_ * std::sqrt(lateral_grip / k);
    // Allowed speed now so that braking at about 6 m/s² reaches the corner speed in time.
    const float now = std::sqrt(corner * corner + 2.0f * 6.0f * std::max(0.0f, d - 4.0f));
    v = std::min(v, now);
  }
  return std::max(v, kSlowest);
}

bool DrivingBot::worth_banking(const VehicleStandardInput& input) const {
  const driftchecker* dc = career_ ? driftchecker::dc.get() : nullptr;
  // The running drift's points as the display shows them (multiplier included).
  const float running = input.Dummy_Store * input.multi;
  if (!dc || dc->_Task1) return running >= kSecureChunk;
  if (dc->continousDriftcheck && dc->timer) return running >= dc->ContinousmaxDrift + kBankMargin;
  if (dc->continousDriftcheck) return dc->continousDrift + running >= dc->ContinousmaxDrift + kBankMargin || running >= kSecureChunk;
  if (dc->RealTimeSecondsCheck) return dc->TempTime >= dc->DriftSeconds + 0.1f;
  return running >= kSecureChunk;
}

float DrivingBot::running_edge(const EdgeOnCarManager& edges) {
  return edges.LeftRight_Edge ? edges.Ldummy_valscore : edges.Rightleft_edge ? edges.Rdummy_valscore : 0.0f;
}

bool DrivingBot::edge_worth_banking(const EdgeOnCarManager& edges, const plat::Vec3& pos,
                                    const plat::Vec3& velocity) const {
  const driftchecker* dc = career_ ? driftchecker::dc.get() : nullptr;
  if (!dc || dc->_Task1 || !dc->continousEdgeDriftcheck || !path_) return false;
  const float running = running_edge(edges);
  if (running <= 0) return false;
  // Enough to complete the mission: banked now, before anything can cancel it.
  if (dc->continousEdgeDrift + running >= dc->continousmaxEdgeDrift) return true;
  // Heading over the road's edge: past it stand the wall, whose touch cancels the edge in
  // progress, and the kerb under the car's other side, whose edge would take the drift over
  // (and bank only its own points when it ends).
  const float ahead = path_->offset(pos, s_) + dot(velocity, path_->right(s_)) * kEdgeBankLookAhead;
  return running >= kEdgeBankLeast && std::fabs(ahead) > width_ * 0.5f - kEdgeBankMargin;
}

bool DrivingBot::straight_ahead(float distance) const {
  for (float d = 0; d < distance; d += kSampleSpacing)
    if (std::fabs(path_->curvature(s_ + d)) > kCorner * 0.5f) return false;
  return true;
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
  // Wanting to go and not moving (the game may be holding the accelerator for the bot).
  if (wanted_pedal_ > 0 && std::fabs(speed) < 1.0f)
    stuck_ += dt;
  else
    stuck_ = std::max(0.0f, stuck_ - dt);
  if (stuck_ > 2.5f) {
    backing_ = 1.6f;
    return;
  }

  // Where the car is going: its velocity, or its nose when slow.
  plat::Vec3 fwd = car->forward();
  fwd.y = 0;
  plat::Vec3 dir = fwd;
  auto* body = driving::body_of(car);
  if (body && std::fabs(speed) > 3.0f) dir = body->velocity;
  dir.y = 0;
  const float look = std::clamp(8.0f + 0.5f * std::fabs(speed), 12.0f, 28.0f);
  const float sa = s_ + look;
  // Toward the inside of a corner, so a corner of the car brushes the kerb (edge drifts).
  const float ka = path_->curvature(sa);
  float lateral = 0;
  const float inside = width_ * 0.5f - apex_margin;
  if (std::fabs(ka) > 0.008f) lateral = std::clamp(ka / 0.03f, -1.0f, 1.0f) * inside * 0.6f;  // + right
  // An edge mission takes the same line: the corners of a sliding car brush the kerbs on it
  // often enough, and a line along the inside kerb carried the car over the kerb into the wall.
  const driftchecker* mission = career_ ? driftchecker::dc.get() : nullptr;
  const bool edge_mission = mission && mission->continousEdgeDriftcheck && !mission->_Task1;
  const EdgeOnCarManager* edges = car->get<EdgeOnCarManager>();
  const bool edge_running = edges && (edges->LeftRight_Edge || edges->Rightleft_edge);
  // An edge mission along a straight: the wall beside it is an edge too. The bot rides up to it
  // until a corner of the car touches its edge volume (short of the wall), then, with the edge
  // running, pulls back onto the road, where the edge stays in reach of the car's side for as
  // long as the wall runs on. Braking for the next corner banks it.
  wall_approach_ = wall_hold_ = false;
  if (edge_mission && edges && straight_ahead(kWallStraight)) {
    const float off = path_->offset(pos, s_);
    if (edge_running && wall_side_ != 0 && (edges->Rightleft_edge ? 1 : -1) == wall_side_) {
      lateral = static_cast<float>(wall_side_) * (width_ * 0.5f - kWallHold);
      wall_hold_ = true;
    } else if (wall_side_ != 0 || std::fabs(speed) > kWallSpeed) {
      if (wall_side_ == 0) wall_side_ = off >= 0 ? 1 : -1;  // the nearer wall
      driving::RayHit hit;
      const plat::Vec3 side = path_->right(s_) * static_cast<float>(wall_side_);
      if (driving::raycast(engine(), pos + plat::Vec3{0, 0.5f, 0}, side, kWallLook, edges->layerMask, hit)) {
        plat::Vec3 gap = hit.point - pos;
        gap.y = 0;
        lateral = off + static_cast<float>(wall_side_) * (gap.length() - kWallReach);
        wall_approach_ = true;
      }
    }
  } else {
    wall_side_ = 0;
  }
  plat::Vec3 to = path_->position(sa) + path_->right(sa) * lateral - pos;
  to.y = 0;
  const float aim = plat::atan2(cross(dir, to).y, dot(dir, to)) * plat::kRad2Deg;  // + aim to the right

  // Through a corner the steering is held at full lock on the corner's side, with the accelerator
  // down, and the car's own helps hold the drift; it is let go once the car heads down the road.
  // On a straight a press now and then keeps the car on the road (and a drift open).
  const float lead = std::clamp(0.4f * std::fabs(speed), 4.0f, 14.0f);
  float k = 0;
  for (float d = 0; d <= 12.0f; d += 2.0f) k += path_->curvature(s_ + lead + d) / 7.0f;
  const float along = dot(fwd.normalized(), path_->tangent(s_));
  drift_time_ = input->added ? drift_time_ + dt : 0.0f;
  // Banking what the drift in progress holds, as a player watching the mission bar does: off the
  // accelerator with the wheel centred banks it at once.
  if (!input->added) banking_ = false;
  if (input->added && !banking_ && worth_banking(*input)) banking_ = true;
  // An edge is banked the same way (the drift in progress with it); beside a wall the bot is
  // over the road's edge on purpose, and the wall's own edge is what it is after.
  if (!edge_running) edge_banking_ = false;
  if (edge_running && !edge_banking_ && body && !wall_approach_ && !wall_hold_ &&
      edge_worth_banking(*edges, pos, body->velocity))
    edge_banking_ = true;
  if (banking_ || edge_banking_) {
    press_steer(0);
    press_pedal(0);
    press_handbrake(false);
    return;
  }
  update_pace(dt);
  float v_target = target_speed(s_, std::fabs(speed));
  // Up to the wall at a speed that is easily steered, as long as the clock allows.
  if (wall_approach_) v_target = std::min(v_target, std::max(kWallCruise, needed_speed_ * 1.1f));
  int steer = steer_;
  if (along < -0.2f) {
    // Going the wrong way round (after a spin): turn hard toward the course direction.
    steer = cross(fwd, path_->tangent(s_)).y > 0 ? 1 : -1;
  } else if (steer_ == 0 || nudging_) {
    // The wheel stays off full lock long enough to bank the drift (0.7 s of straight steering
    // on the accelerator) unless the road demands otherwise; small corrections are short taps
    // that never reach half lock, so they steer on grip and start no drift.
    centred_ += dt;
    const bool banked = centred_ > 0.8f;
    nudging_ = false;
    flick_ = 0;
    // One long drift is the mission: linking goes on for as long as the road allows. On an
    // edge mission the drift score counts for nothing, and the flicks only snake the car from
    // one side of the road to the other.
    const bool one_drift = mission && !mission->_Task1 &&
                           ((mission->continousDriftcheck && mission->timer) || mission->RealTimeSecondsCheck);
    if (std::fabs(k) > kCorner && aim * k > 0 && (banked || std::fabs(aim) > kUrgent)) {
      steer = k > 0 ? 1 : -1;
    } else if (input->added && !edge_mission && (one_drift || drift_time_ < kLinkSeconds) && centred_ > 0.45f) {
      // Linking: a flick toward the road before the drift would bank keeps it going.
      steer = aim > 0 ? 1 : -1;
      flick_ = kFlickSeconds;
    } else if (std::fabs(aim) > kUrgent) {
      steer = aim > 0 ? 1 : -1;
    } else if (std::fabs(aim) > kNudge) {
      nudging_ = true;
      if (nudge_ <= 0) nudge_ = 6;
      steer = nudge_ > 4 ? (aim > 0 ? 1 : -1) : 0;  // two steps pressed, four let go
      --nudge_;
    } else {
      steer = 0;
      nudge_ = 0;
    }
    if (steer != 0 && !nudging_) centred_ = 0;
  } else {
    const bool corner_left = std::fabs(k) < kCorner * 0.5f || k * static_cast<float>(steer_) < 0;
    const float towards = aim * static_cast<float>(steer_);
    // The path turned further than the road does (a slow car circling): let go.
    const plat::Vec3 t = path_->tangent(s_);
    const float turned = plat::atan2(cross(t, dir).y, dot(t, dir)) * plat::kRad2Deg * static_cast<float>(steer_);
    if ((corner_left && towards < kRelease) || towards < -kOvershoot || turned > kOverturn) steer = 0;
    if (flick_ > 0) {
      flick_ -= dt;
      if (flick_ <= 0) steer = 0;
    }
    centred_ = 0;
  }
  // Crawling (against a wall, after a spin, rolling back) the wheel stays straight: a car at
  // walking pace cannot slide, and the accelerator with the wheel at lock would count as a drift.
  if (speed < kCrawlSpeed && along >= -0.2f) steer = 0;
  press_steer(steer);

  if (speed > v_target + 1.5f && steer == 0)
    press_pedal(-1);  // brakes only with the wheel straight, before the corner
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

void BotAdCloser::update() {
  // An ad covers the level and the game stands still under it: the bot closes it, as a player
  // does, once it has played to the end (a rewarded video has paid by then).
  plat::LocalAdRuntime* ads = ads_.get();
  if (!ads) {
    // Only the ad service makes one, at its own root: a look there, not through every object.
    if (plat::Object* o = engine().find_path(plat::LocalAdRuntime::kObjectName)) ads = o->get<plat::LocalAdRuntime>();
    ads_ = ads;
  }
  const auto* shown = ads ? &ads->ads().showing() : nullptr;
  if (!shown || !shown->has_value() || !(*shown)->finished() || !engine().find_component<DrivingBot>()) {
    finished_for_ = 0;
    return;
  }
  finished_for_ += engine().time().unscaled_delta_time;
  if (finished_for_ < kReadSeconds) return;
  finished_for_ = 0;
  plat::log_info("driving bot: closes the finished ad");
  ads->Close();
}

void drive_with_bot(plat::Engine& engine) {
  attach_bot(engine);
  engine.on_scene_loaded([&engine](const std::string&) { attach_bot(engine); });
  if (!engine.find_path("BotAdCloser")) {
    plat::Object& closer = engine.create("BotAdCloser");
    closer.set_persistent(true);
    closer.runs_while_suspended = true;  // its work is exactly what happens while an ad covers the game
    closer.add<BotAdCloser>();
  }
}

}  // namespace content
