/*
 * Judges one run of a level against its mission record. On awake the record picked by SelLevel is
 * copied into working fields, and start sets up the display for career, quick play or free
 * driving. Drift and edge amounts then arrive as pending values: a fill call sets them, a success
 * call banks or judges them, and a cancel call drops them. In career the results are _Task1 and
 * _Task2, while outside it the drift and edge calls build running totals. The closing methods load
 * the next scene, and the mode is read from the preferences on each call.
 */
#include "game/missions/driftchecker.hpp"

#include "game/driving/links.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/race.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"

using driving::pref_int;

driftchecker::driftchecker() {
  // start schedules this operation by its name, so the two strings must stay the same.
  op("DisplayRaceText", [this] { DisplayRaceText(); });
  op("Home", [this] { Home(); });
  op("Restart_", [this] { Restart_(); });
  op("NextMission", [this] { NextMission(); });
  op("DoubleCoins_levelScore", [this] { DoubleCoins_levelScore(); });
  op("Continue_with_watchavideo", [this] { Continue_with_watchavideo(); });
  op("GoUp", [this] { GoUp(); });
}

// Any stored value other than 1 counts as not career.
bool driftchecker::career() const { return pref_int(engine(), progress::DriftCheck) == 1; }
bool driftchecker::freestyle() const { return pref_int(engine(), progress::freestyle) == 1; }

// The stored level is checked against the shorter of the two tables in career: with 40 records and
// 30 scenes the size passed on is 30. Quick play is bound by the mission table alone.
int driftchecker::level_index() const {
  const int32_t stored = pref_int(engine(), progress::SelLevel);
  std::size_t size = dmaker.size();
  // In career the index also picks the level's texts and scene: keep it inside the career.
  if (career()) {
    // An empty scene list is ignored here, as it would bring the size down to 0 and leave no valid
    // index.
    if (auto* tasks = object().get<missions::TasksAll>(); tasks && !tasks->SceneName.empty())
      size = std::min(size, tasks->SceneName.size());
  }
  return missions::checked_index(stored, size, "level");
}

// Adjusts the mission table in place and then selects from it. The order matters because
// SelectedLevelAssign copies the values. Repeating the scaling on the same table would multiply
// the targets again, by 25 in all.
void driftchecker::awake() {
  dc = this;
  // The smaller count keeps both loops inside a table that is shorter than kNormalisedRecords.
  const int n = std::min<int>(missions::kNormalisedRecords, static_cast<int>(dmaker.size()));
  for (int i = 0; i < n; ++i) {
    // A target of 200 in the table becomes 1000 for the run; the edge targets are not scaled.
    dmaker[i].ContinousmaxDrift *= 5;
    dmaker[i].continoustempmaxDrift *= 5;
  }
  if (This_Is_shipScene)
    for (int i = 0; i < n; ++i)
      if (dmaker[i].timersec < 50) dmaker[i].timersec += 5;
  // Runs last so that the copied fields carry the scaled targets and the longer ship time.
  SelectedLevelAssign();
}

// Copies the record field by field, so counters such as hitcount can change during the run without
// altering the table. Time and laps are also handed to the race object, where a missing
// Timer_Script or RaceManager is simply skipped.
void driftchecker::SelectedLevelAssign() {
  if (dmaker.empty()) {
    plat::log_error("driftchecker: the mission table is empty; no level can be selected");
    return;
  }
  const int i = level_index();
  const missions::DriftMaker& r = dmaker[i];
  continousmaxEdgeDrift = r.continousmaxEdgeDrift;
  ContinousmaxDrift = r.ContinousmaxDrift;
  continoustempmaxDrift = r.continoustempmaxDrift;
  continoustempmaxEdgeDrift = r.continoustempmaxEdgeDrift;
  continousDriftcheck = r.continousDriftcheck;
  minfinishspeedcheck = r.minfinishspeedcheck;
  continousEdgeDriftcheck = r.continousEdgeDriftcheck;
  timer = r.timer;
  RealTimeSecondsCheck = r.RealTimeSecondsCheck;
  remainseconds = r.remainseconds;
  FineshSpeedCheck = r.FineshSpeedCheck;
  DriftSeconds = r.DriftSeconds;
  SpeedAtFinish = r.SpeedAtFinish;
  remaintime = r.remaintime;
  maxhitallowed = r.maxhitallowed;
  hitcount = r.hitcount;
  currentlap = r.currentlap;
  Totallap = r.Totallap;
  timermins = r.timermins;
  timersec = r.timersec;
  continousedgetimer = r.continousedgetimer;
  // Held as a float here; maxhitcheck compares the hit counter with it.
  hitallowed = static_cast<float>(r.hitallowed);
  ReachmaxspeedCheck = r.ReachmaxspeedCheck;
  reachmaxspeed = r.reachmaxspeed;
  if (plat::Object* rmo = RaceManger_ref.get()) {
    if (auto* t = rmo->get<Timer_Script>()) {
      t->Minutes = static_cast<float>(timermins);
      t->Sec_ = static_cast<float>(timersec);
    }
    if (auto* laps = rmo->get<RaceManager>()) {
      laps->TotalNoOfLaps = Totallap;
      laps->CurrentLap = currentlap;
    }
  }
  plat::log_info("Check_" + std::to_string(i));
}

void driftchecker::start() {
  if (common::has_prefs(engine())) progress::start_gameplay_run(common::prefs(engine()));
  // Career never shows the free-driving objects. The mission texts follow 2.1 seconds later
  // through DisplayRaceText, and the return keeps the quick-play setup below from hiding the drift
  // display again.
  if (career()) {
    for (auto& o : freestyleenable) driving::set_active(o.get(), false);
    for (auto& o : freestyledisable) driving::set_active(o.get(), true);
    driving::set_active(continousDriftUI.get(), true);
    invoke("DisplayRaceText", 2.1f);
    return;
  }
  // Outside career the two lists are opposites: exactly one of them is switched on, depending on
  // the freestyle preference.
  const bool free = freestyle();
  for (auto& o : freestyleenable) driving::set_active(o.get(), free);
  for (auto& o : freestyledisable) driving::set_active(o.get(), !free);
  driving::set_active(continousDriftUI.get(), false);
  driving::set_active(missiontext.get(), false);
  driving::set_active(bonustext.get(), false);
}

void driftchecker::DisplayRaceText() {
  auto* tasks = object().get<missions::TasksAll>();
  if (!tasks) return;
  const int i = level_index();
  // Each text list is checked on its own, since either may be shorter than the scene list that
  // bounds the level index. A missing entry leaves the label's text as it was.
  if (i < static_cast<int>(tasks->Task1_text.size())) driving::set_text(missiontext.get(), tasks->Task1_text[i]);
  if (i < static_cast<int>(tasks->Task2_text.size())) driving::set_text(bonustext.get(), tasks->Task2_text[i]);
  driving::set_active(bonustext.get(), true);
}

// Both arguments are fractions of a target, where 1 stands for a full bar. Callers do the division
// themselves because the two bars can have different targets.
void driftchecker::set_bars(float current, float mission) {
  driving::set_fill(Tempfilledbar.get(), current);
  driving::set_fill(Driftfillbar.get(), mission);
}

void driftchecker::completion_animation() {
  plat::Object* ui = continousDriftUI.get();
  // The animation sits on the third child, so there must be more than two children before it is
  // reached.
  if (ui && ui->children().size() > 2) driving::set_animation_enabled(ui->children()[2], true);
}

// The display's diagnostic line, written when the progress it reports moves (not 60 times a second).
void driftchecker::log_progress(std::string line) {
  if (line == last_progress_line_) return;
  plat::log_info(line);
  last_progress_line_ = std::move(line);
}

void driftchecker::update() {
  // Once _Task1 is set the bars are no longer redrawn here, so the final state drawn by the
  // success methods stays on screen.
  if (_Task1 || !career()) return;
  if (continousDriftcheck) {
    // The first bar includes the pending drift and the second only what is banked. With 300
    // banked, 200 pending, a continoustempmaxDrift of 1000 and a ContinousmaxDrift of 600, both
    // bars stand at 0.5.
    set_bars((continousDrift + continoustempDrift) / continoustempmaxDrift, continousDrift / ContinousmaxDrift);
  } else if (continousEdgeDriftcheck) {
    set_bars((continousEdgeDrift + continoustempEdgeDrift) / continoustempmaxEdgeDrift,
             continousEdgeDrift / continousmaxEdgeDrift);
    log_progress("edge " + plat::float_to_text(continousEdgeDrift + continoustempEdgeDrift) + " of " +
                 plat::float_to_text(continousmaxEdgeDrift));
  } else if (RealTimeSecondsCheck && TempTime < DriftSeconds) {
    set_bars(TempTime / DriftSeconds, drifttimedone / DriftSeconds);
    log_progress("drift time " + plat::float_to_text(TempTime) + " of " + plat::float_to_text(DriftSeconds));
  }
}

// --- drift feed -----------------------------------------------------------------------------

void driftchecker::filltempdrift(float value) {
  if (career()) {
    // Time grows by one frame's delta per call, so the measured drift time is right only if this
    // is called once per frame while drifting.
    if (RealTimeSecondsCheck) TempTime += engine().time().delta_time;
    // The value replaces the pending amount and is not added to it. The limit is tested against
    // the old amount: with a limit of 1000 and 990 pending, 1040 is still taken, and later values
    // are then ignored.
    if (continousDriftcheck && continoustempDrift < continoustempmaxDrift) continoustempDrift = value;
  } else {
    Totaltempdrift = value;
  }
}

void driftchecker::CancelTempDrift() {
  // The drift timer restarts in every mode, whereas the pending amount is dropped only in the mode
  // that uses it, and in career only until _Task1 is done.
  TempTime = 0;
  if (!career())
    Totaltempdrift = 0;
  else if (continousDriftcheck && !_Task1)
    continoustempDrift = 0;
}

void driftchecker::SuccessTempDrift() {
  const bool c = career();
  // drifttimedone doubles as the done mark: it is set to DriftSeconds on success, so the task
  // completes and its animation starts only once.
  if (c && RealTimeSecondsCheck && drifttimedone != DriftSeconds) {
    if (TempTime >= DriftSeconds) {
      _Task1 = true;
      drifttimedone = DriftSeconds;
      set_bars(TempTime / DriftSeconds, 1.0f);
      plat::log_info(" animation script write");
      completion_animation();
      plat::log_info("in time drift");
    } else {
      // Time does not carry over between drifts. With DriftSeconds at 5, two drifts of 3 seconds
      // each fail.
      TempTime = 0;
    }
  }
  if (!c) {
    Totaldrift += Totaltempdrift;
    Totaltempdrift = 0;
  } else if (continousDriftcheck) {
    // With the timer flag a failed drift is thrown away, so one drift has to reach the target by
    // itself. Starting from 0 with a target of 1000, drifts of 600 and 700 both fail here, while
    // the other branch adds them to 1300 and completes.
    if (timer) {
      if (continousDrift + continoustempDrift >= ContinousmaxDrift) {
        continousDrift = continoustempDrift;
        continoustempDrift = 0;
        _Task1 = true;
        plat::log_info(" Drift task 1 completed");
        plat::log_info(" animation script write");
        completion_animation();
      } else {
        plat::log_info(plat::float_to_text(continousDrift) + "continousDrift" + plat::float_to_text(ContinousmaxDrift));
        plat::log_info(" continousDrift is not greayter than ContinousmaxDrift ");
        continoustempDrift = 0;
      }
    } else {
      // Banked before the comparison, so the drift that has just ended counts towards the target.
      continousDrift += continoustempDrift;
      continoustempDrift = 0;
      plat::log_info(plat::float_to_text(continousDrift) + "continousDrift" + plat::float_to_text(ContinousmaxDrift));
      if (continousDrift >= ContinousmaxDrift) {
        _Task1 = true;
        // Drawn here because update stops drawing as soon as _Task1 is set.
        set_bars(continousDrift / continoustempmaxDrift, continousDrift / ContinousmaxDrift);
        plat::log_info(" Drift task completed");
        plat::log_info(" animation script write");
        completion_animation();
      }
    }
  }
}

// --- edge feed ------------------------------------------------------------------------------

void driftchecker::filltempEdgedrift(float value) {
  if (!career()) {
    TotalEdgetempdrift = value;
  } else if (continousEdgeDriftcheck) {
    // A pending value may pass the limit once, and the next call brings it back. With a limit of
    // 1000, 990 pending and 1040 passed in, 1040 is stored; the call after that sets it to 1000,
    // where it stays until a cancel or success clears it.
    continoustempEdgeDrift = continoustempEdgeDrift < continoustempmaxEdgeDrift ? value : continoustempmaxEdgeDrift;
  }
}

void driftchecker::CancelTempEdgeDrift() {
  if (!career())
    TotalEdgetempdrift = 0;
  else if (continousEdgeDriftcheck)
    continoustempEdgeDrift = 0;
}

void driftchecker::SuccessTempEdgeDrift() {
  if (!career()) {
    // Outside career there is no target, so the edge amount is just added to the total.
    TotalEdgedrift += TotalEdgetempdrift;
    TotalEdgetempdrift = 0;
    return;
  }
  if (!continousEdgeDriftcheck) return;
  if (continousedgetimer) {
    continoustempEdgeDrift = 0;
    if (continousEdgeDrift >= continousmaxEdgeDrift) {
      _Task2 = true;
      plat::log_info(" Edge task 2 completed");
    }
    return;
  }
  // Adds across several edge drifts: with a target of 500 and 450 banked, a drift of 80 gives 530
  // and completes the task.
  continousEdgeDrift += continoustempEdgeDrift;
  continoustempEdgeDrift = 0;
  if (continousEdgeDrift >= continousmaxEdgeDrift) {
    _Task1 = true;
    const float ratio = continousEdgeDrift / continousmaxEdgeDrift;
    // The last drawing of the bars for this task, since update leaves them alone once _Task1 is
    // set.
    set_bars(continousEdgeDrift / continoustempmaxEdgeDrift, ratio);
    plat::log_info(" Edge task 1 completed");
    plat::log_info(" animation script write");
    completion_animation();
    plat::log_info(plat::float_to_text(continousEdgeDrift) + "mx" + plat::float_to_text(continousmaxEdgeDrift) +
                   "fillamount" + plat::float_to_text(ratio));
  }
}

// --- bonus rules ----------------------------------------------------------------------------

void driftchecker::checkreachspeed(float currentspeed) {
  // The speed must exceed the limit; matching it exactly does not count. The flag stays set if the
  // car slows down again, and the message is logged only the first time.
  if (career() && ReachmaxspeedCheck && currentspeed > static_cast<float>(reachmaxspeed)) {
    if (!_Task2) plat::log_info("Taskcompleted");
    _Task2 = true;
  }
}

void driftchecker::maxhitcountassign() {
  // Hits are counted only in career and only when the record has this rule.
  if (career() && maxhitallowed) hitcount += 1;
}

void driftchecker::RemainTimeCalculate() {
  auto* t = RaceManger_ref ? RaceManger_ref->get<Timer_Script>() : nullptr;
  if (!t) return;
  if (career()) {
    // A record without this rule leaves _Task2 as it is.
    if (!remainseconds) return;
    // Any full minute left is enough, otherwise the seconds decide. With remaintime at 20, 1:05
    // left passes and 0:19 fails.
    if (t->Minutes > 0 || t->Sec_ >= remaintime) {
      _Task2 = true;
      plat::log_info("Task 2 Completed");
    } else {
      plat::log_info("Task 2 Failed");
    }
    return;
  }
  // The time left in seconds: 1 minute and 5 seconds give 65.
  Totalremaintime = t->Minutes > 0 ? t->Minutes * 60 + t->Sec_ : t->Sec_;
  // Outside career no record is consulted; the bonus needs at least 8 seconds left.
  if (t->Minutes > 0 || t->Sec_ >= 8) {
    _Task2 = true;
    plat::log_info("I got bonus");
  } else {
    plat::log_info("I didn't get bonus");
  }
}

void driftchecker::vehicleSpeedAtFinish() {
  if (!career() || !SpeedAtFinish) return;
  plat::Object* rmo = find_with_tag("RaceManager");
  auto* t = rmo ? rmo->get<Timer_Script>() : nullptr;
  // Reaching the required speed exactly is enough. Without a race object or timer the check ends
  // as failed and _Task2 is not touched.
  if (t && t->dumspeed >= FineshSpeedCheck) {
    _Task2 = true;
    plat::log_info("Task Completed");
  } else {
    plat::log_info("Task Failed");
  }
}

void driftchecker::maxhitcheck() {
  if (!career()) return;
  // The limit itself is allowed: with hitallowed at 3, three hits pass and a fourth fails.
  if (hitcount <= hitallowed) {
    _Task2 = true;
    plat::log_info("Task completed");
  } else {
    plat::log_info("Task Failed");
  }
}

// Only writes the three totals to the log; no score is changed here.
void driftchecker::LevelCompleteScores() {
  plat::log_info("Totaldrift" + plat::float_to_text(Totaldrift));
  plat::log_info("TotalEdgedrift" + plat::float_to_text(TotalEdgedrift));
  plat::log_info("Totalremaintime" + plat::float_to_text(Totalremaintime));
}

// --- leaving the level ----------------------------------------------------------------------

std::string driftchecker::scene_for(int level) const {
  // An empty string stands for no scene, whether the table is missing or the level is out of
  // range. Restart_ and NextMission both turn it into a return to the main menu.
  auto* tasks = object().get<missions::TasksAll>();
  if (!tasks || level < 0 || level >= static_cast<int>(tasks->SceneName.size())) {
    plat::log_error("driftchecker: no scene for level " + std::to_string(level));
    return {};
  }
  return tasks->SceneName[level];
}

void driftchecker::Home() {
  driving::set_active(Loading_.get(), true);
  load_scene("MainMenu");
}

void driftchecker::Restart_() {
  driving::set_active(Loading_.get(), true);
  // Quick play stores a location number, not a career level: replay the location being played.
  std::string scene = career() ? scene_for(level_index()) : engine().scene_name();
  load_scene(scene.empty() ? "MainMenu" : scene);
}

void driftchecker::NextMission() {
  const int32_t n = pref_int(engine(), progress::NextMission);
  // With NextMissionOk set, the current level is replayed and SelLevel does not move. A stored
  // NextMission of 2 leads to the main menu on either path.
  if (NextMissionOk) {
    if (n != 2) {
      Restart_();
    } else {
      driving::set_active(Loading_.get(), true);
      load_scene("MainMenu");
    }
    return;
  }
  driving::set_active(Loading_.get(), true);
  if (n == 2) {
    load_scene("MainMenu");
    return;
  }
  // The step is taken after the index check, so the result may lie one past the end. With 30
  // scenes, level 29 gives 30, and scene_for answers with an empty string.
  const int next = level_index() + 1;
  const std::string scene = scene_for(next);
  if (scene.empty()) {
    // After the last career level there is no next one: the career is done, back to the garage.
    plat::log_info("driftchecker: level " + std::to_string(next - 1) + " is the last career level; back to the menu");
    load_scene("MainMenu");
    return;
  }
  // Stored only once a scene is known to exist, and before the load, because the next level's
  // awake reads it to pick its record.
  driving::set_pref_int(engine(), progress::SelLevel, next);
  load_scene(scene);
}

// Makes the same ad request as Continue_with_watchavideo; the two differ in the value they leave
// in Score_2x on the car's Level_Manager. Without a tagged car the ad is still requested.
void driftchecker::DoubleCoins_levelScore() {
  if (plat::Object* car = find_with_tag("CAR"))
    if (auto* lm = car->get<Level_Manager>()) lm->Score_2x = true;
  driving::call_on_named(engine(), "ads", "ShowRewardBasedVideo");
}

void driftchecker::Continue_with_watchavideo() {
  driving::call_on_named(engine(), "ads", "ShowRewardBasedVideo");
  if (plat::Object* car = find_with_tag("CAR"))
    if (auto* lm = car->get<Level_Manager>()) lm->Score_2x = false;
}
