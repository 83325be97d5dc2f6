// A driving bot for headless runs, QA and the content check: it presses the on-screen controls'
// handlers (myscript's, the buttons a player presses) and nothing else.
//
// Design note
// - Corners are drifted the way a thumb drifts them: the steering held at full lock on the
//   corner's side with the accelerator down from just before the corner until the car heads down
//   the road again; the car's drift helps hold the angle. The aim point (a speed-dependent
//   distance ahead, toward the inside of corners so a corner of the car brushes the kerb for edge
//   drifts) decides when to let go, and on straights a press now and then keeps the car on the road.
// - Steering is the player's: left, right or nothing; the control state's ramp does the rest.
// - Speed: the corner ahead sets a target speed (what the tyres can hold at that radius); above
//   it the bot brakes, below it accelerates.
// - Stuck against something for a while, it backs off with the wheel turned and tries again.
// - It drives through the player's chosen controls ("ControlPreset"): the steering buttons'
//   handlers, the tilt sensor (a roll to either side of the calibrated neutral) or a finger on
//   the steering strip; with auto-accelerate on it leaves the accelerator to the game.
#pragma once

#include <memory>

#include "content/data/track.hpp"
#include "engine/core/core.hpp"

namespace plat {
class LocalAdRuntime;
}

namespace content {

// The course of a gameplay scene, for whoever needs its line (the bot, tests).
class CourseInfo : public plat::Component {
 public:
  std::shared_ptr<const TrackDef> def;
  std::shared_ptr<const TrackPath> path;
};

class DrivingBot : public plat::Component {
 public:
  float lateral_grip = 9.0f;  // m/s², what the bot asks of the tyres in a corner
  float top_speed = 30.0f;    // m/s on the straights
  float apex_margin = 2.0f;   // m between the car's centre line and the road edge at the apex

  void start() override;
  void fixed_update() override;

  // What the bot decided last, for tests and logs.
  int steer() const { return steer_; }   // -1 left, 0, +1 right
  int pedal() const { return pedal_; }   // -1 brake, 0, +1 accelerator
  float course_position() const { return s_; }

 private:
  void press_steer(int dir);
  void tilt_steer(int dir);
  void strip_steer(int dir);
  void press_pedal(int dir);
  void press_handbrake(bool on);
  float target_speed(float s, float speed) const;
  static constexpr float kCorner = 0.006f;  // corners tighter than about 170 m are drifted (1/m)
  static constexpr float kNudge = 3.0f, kUrgent = 45.0f, kRelease = 3.0f, kOvershoot = 12.0f, kOverturn = 35.0f;  // (deg)

  std::shared_ptr<const TrackPath> path_;
  plat::ObjRef car_;
  float width_ = 14;
  float s_ = -1;
  int steer_ = 0, pedal_ = 0;
  bool handbrake_ = false;
  float stuck_ = 0, backing_ = 0;
  float centred_ = 10;  // s the steering has been off full lock
  bool nudging_ = false; // small corrections by short taps
  int nudge_ = 0;        // steps left of the current tap cycle
  float drift_time_ = 0; // s the drift in progress has been open
  float flick_ = 0;      // s left of a linking flick
  static constexpr float kLinkSeconds = 12.0f, kFlickSeconds = 0.3f;
  bool strip_down_ = false;
};

// While the bot drives, an ad that covers the level and has played to the end is closed after a
// moment, as a player would; otherwise a headless bot run would stand still under it for ever.
class BotAdCloser : public plat::Component {
 public:
  static constexpr float kReadSeconds = 0.5f;  // real seconds a finished ad stays before the tap
  void update() override;

 private:
  float finished_for_ = 0;
  plat::Ref<plat::LocalAdRuntime> ads_;  // found once: it lives as long as the game
};

// Adds the bot to the current scene when it is a gameplay scene. True when added.
bool attach_bot(plat::Engine& engine);
// The bot drives the current gameplay scene and every one loaded after it.
void drive_with_bot(plat::Engine& engine);

}  // namespace content
