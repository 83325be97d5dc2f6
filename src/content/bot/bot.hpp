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
//   Crawling, it keeps the wheel straight: at walking pace nothing slides, so the accelerator
//   with the wheel at lock would score a drift the picture does not show.
// - It plays the career level's mission as a player reading it does: banks a drift once the
//   mission bar says it is enough (and, on the way, before a drift holds more than it could bear
//   to lose to a wall), keeps linking for as long as the road allows when one drift is the
//   mission, and with the clock to spare slows down (a corner driven slower lasts longer, and
//   every mission is scored per step in a corner).
// - An edge mission: the edge is sought along the straights, where the wall is an edge too: the
//   bot rides up to the wall until a corner of the car touches its edge volume, then pulls back
//   onto the road with the edge in reach of the car's side. It banks an edge once it completes
//   the mission, and before the car runs over the road's edge in a corner (where the wall
//   cancels it, or the car's other side takes it over). It links no drifts there: the flicks
//   snake the car across the road, and the drift score counts for nothing.
// - The figures below were calibrated on the career runs. A run is chaotic (a hundredth of a
//   metre early in a run moves every later corner), so they are kept as found, not rounded.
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
class VehicleStandardInput;
class EdgeOnCarManager;

namespace content {

// The course of a gameplay scene, for whoever needs its line (the bot, tests).
class CourseInfo : public plat::Component {
 public:
  std::shared_ptr<const TrackDef> def;
  std::shared_ptr<const TrackPath> path;
};

class DrivingBot : public plat::Component {
 public:
  float lateral_grip = 8.5582f;  // m/s², what the bot asks of the tyres in a corner
  float top_speed = 30.14f;      // m/s on the straights
  float apex_margin = 1.7262f;  // m between the car's centre line and the road edge at the apex

  void start() override;
  void fixed_update() override;

  // What the bot decided last, for tests and logs.
  int steer() const { return steer_; }   // -1 left, 0, +1 right
  int pedal() const { return pedal_; }   // -1 brake, 0, +1 accelerator
  float course_position() const { return s_; }
  float pace() const { return pace_; }   // share of its usual speeds the bot drives at

 private:
  void press_steer(int dir);
  void tilt_steer(int dir);
  void strip_steer(int dir);
  void press_pedal(int dir);
  void press_handbrake(bool on);
  float target_speed(float s, float speed) const;
  void update_pace(float dt);
  bool worth_banking(const VehicleStandardInput& input) const;
  bool edge_worth_banking(const EdgeOnCarManager& edges, const plat::Vec3& pos, const plat::Vec3& velocity) const;
  static float running_edge(const EdgeOnCarManager& edges);  // the edge in progress's points
  bool straight_ahead(float distance) const;                  // no corner within `distance` m
  static constexpr float kCorner = 0.0069f;  // corners tighter than about 145 m are drifted (1/m)
  static constexpr float kNudge = 3.0f, kUrgent = 32.3727f, kRelease = 0.276f, kOvershoot = 14.5313f, kOverturn = 35.0f;  // (deg)
  static constexpr float kCrawlSpeed = 4.806f;     // m/s: slower than this the wheel stays straight
  static constexpr float kSlowest = 6.9289f;       // m/s: the least corner speed aimed for
  static constexpr float kSecureChunk = 5272.863f; // points: a drift holding this many is banked
  static constexpr float kBankMargin = 20.0f;      // points past a mission's goal before banking
  static constexpr float kEdgeBankLookAhead = 0.3f;  // s of sideways speed: about the letting go a bank takes
  static constexpr float kEdgeBankMargin = 0.5f;     // m inside the road edge where a running edge is banked
  static constexpr float kEdgeBankLeast = 5.0f;      // points: less is not worth a bank in a corner
  static constexpr float kWallStraight = 40.0f;  // m of straight ahead for a ride up to the wall
  static constexpr float kWallSpeed = 9.5f;      // m/s: an edge counts from 8.5 (EdgeOnCar::minSpeedForEdge)
  static constexpr float kWallLook = 14.0f;      // m: how far to the side the wall is looked for
  // m between the car's centre line and the wall's edge volume: the corner volumes stand about
  // 1.3 m out, so a quarter of a metre of a corner is in the (half-metre) volume, short of the wall.
  static constexpr float kWallReach = 1.05f;
  static constexpr float kWallHold = 1.5f;       // m inside the road edge once the wall's edge runs
  static constexpr float kWallCruise = 11.0f;    // m/s up to the wall, when the clock allows
  static constexpr float kPaceMin = 0.502f, kPaceRate = 0.05f;  // least pace, and its change (1/s)
  static constexpr float kTotalPaceMin = 0.35f;     // least pace when the mission is a points total
  static constexpr float kPaceMargin = 16.9104f;   // s kept on the clock for the finish

  std::shared_ptr<const TrackPath> path_;
  plat::ObjRef car_;
  plat::ObjRef race_manager_;  // found once: a tag search over the scene every frame was a tenth of a run
  float width_ = 14;
  float s_ = -1;
  int steer_ = 0, pedal_ = 0;
  int wanted_pedal_ = 0;  // what the bot asked of the pedals, before auto-accelerate took its part
  bool handbrake_ = false;
  bool career_ = false;  // a career level: its mission is the bot's aim
  float stuck_ = 0, backing_ = 0;
  float centred_ = 10;  // s the steering has been off full lock
  bool nudging_ = false; // small corrections by short taps
  int nudge_ = 0;        // steps left of the current tap cycle
  float drift_time_ = 0; // s the drift in progress has been open
  float flick_ = 0;      // s left of a linking flick
  static constexpr float kLinkSeconds = 8.1475f, kFlickSeconds = 0.3333f;
  bool strip_down_ = false;
  bool banking_ = false;  // off the accelerator with the wheel centred until the drift banks
  bool edge_banking_ = false;  // the same, until the edge drift banks
  int wall_side_ = 0;          // the wall the bot rides up to on this straight (+1 right), 0 none
  bool wall_approach_ = false, wall_hold_ = false;  // on the way to it; back on the road beside it
  float needed_speed_ = 0;     // m/s the rest of the run needs on average (the pace's clock)
  float pace_ = 1;        // share of the usual speeds
  float run_time_ = 0;    // s driven in this run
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
