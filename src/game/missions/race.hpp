// The level clock, the freestyle stopwatch, laps, the checkpoint chain, the finish line and the
// time-up continue offer.
//
// Design note
// - The clocks count physics steps: 60 steps make one displayed second, whatever the step length.
// - The course is a chain of trigger volumes of which one is active at a time; each hands over to
//   the next when the car (an object whose topmost parent is tagged "CAR") enters it. The finish
//   line counts laps and, on the last one, ends the run.
// - The clock's expiry offers one continue per run ("TimeUp" remembers it); the offer's bar runs
//   out in 250 frames and then fails the level.
#pragma once

#include <string>

#include "game/menu/car_look.hpp"  // Store_car_assets: the car in play, for the speedometer
#include "engine/core/core.hpp"


class Timer_Script : public plat::Component {
 public:
  Timer_Script();

  float Minutes = 0;   // whole minutes left
  float Sec_ = 0;      // seconds left within the minute, 0..60
  float Milli_ = 0;    // sub-second counter, 0..59, one per physics step
  float dumspeed = 0;  // speedometer reading: the car's speed x 5
  plat::ObjRef Minutes_UI, seconds_U, Millisec_U, Speed_ui;
  bool TimerOn = false;  // true once the clock has expired (it stands still then)

  // Both continue only while the time-up offer is open; at any other moment they do nothing.
  void Continue_afterwatchvideo();
  void Continue_withGoldCoins();
  bool offer_open() const;

  void start() override;
  void fixed_update() override;

 protected:
  void show_all();
  void show_speed();
  float car_speed() const;

 private:
  void expire();
};

// Counts up in freestyle quick play instead of the countdown.
class Timer_Script1 : public Timer_Script {
 public:
  void start() override;
  void fixed_update() override;
};

class RaceManager : public plat::Component {
 public:
  RaceManager();
  int TotalNoOfLaps = 0;
  int CurrentLap = 0;
  plat::ObjRef Totallaps;      // label "lap/laps"
  plat::ObjRef LevelFailText;  // shown when the level fails

  static inline plat::StaticRef<RaceManager> rm;

  bool lapcheck() const { return CurrentLap == TotalNoOfLaps; }

  void awake() override;
  void update() override;
};

class CheckpointScript : public plat::Component {
 public:
  plat::ObjRef nextnode;
  void start() override;
  void on_trigger_enter(plat::Collider& other) override;
};

class Level_Cmpt : public plat::Component {
 public:
  plat::ObjRef NextNode;    // first checkpoint of the next lap
  plat::ObjRef FinishRace;  // finish-line decoration with an animation
  plat::ObjRef Racecmpui;   // race-complete display
  bool Once = false;

  void on_enable() override;
  void on_trigger_enter(plat::Collider& other) override;
};

class Ui_Timeup : public plat::Component {
 public:
  plat::ObjRef _FillAmount;       // the offer's countdown bar
  plat::ObjRef continue_noText;   // revealed late in the countdown
  void on_enable() override;
  void update() override;
};

class CheckForFreestyle : public plat::Component {
 public:
  void start() override;
};

class Check_Wrongroute : public plat::Component {
 public:
  plat::ObjRef _ui;
};

// Marks the run for replay: quick play, or a failed mission.
class Check_DriftCheck : public plat::Component {
 public:
  plat::ObjRef missionfailed_;
  void update() override;
};

// True when the topmost parent of the object is the car in play.
bool is_car(const plat::Object& o);
// True in freestyle quick play ("DriftCheck" 0 and "freestyle" 1).
bool freestyle_run(plat::Engine& e);
