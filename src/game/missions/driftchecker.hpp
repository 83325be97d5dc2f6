// The mission evaluator: judges a run against the selected mission and keeps the two task flags.
//
// Design note
// - At creation it scales its copy of the mission table, picks the record at "SelLevel" and copies
//   it into itself, the level timer and the lap counter. From then on it is passive: the car's
//   scoring, the edge tracker, the clock and the finish line call its operations.
// - `_Task1` (mission) and `_Task2` (bonus) start false and are only ever set.
// - Career rules apply when "DriftCheck" is 1; quick play keeps totals that only reach the log,
//   plus the quick-play time bonus.
// - Level indices from the store are checked against the tables before use (clamped and logged),
//   and the next-mission action after the last career level returns to the menu.
#pragma once

#include <vector>

#include "game/missions/mission_table.hpp"
#include "engine/core/core.hpp"

class driftchecker : public plat::Component {
 public:
  driftchecker();

  // The mission table of this scene (at least 100 records), normalised at creation.
  std::vector<missions::DriftMaker> dmaker;

  // Mission copy
  float continousmaxEdgeDrift = 0, ContinousmaxDrift = 0, continoustempmaxDrift = 0, continoustempmaxEdgeDrift = 0;
  float FineshSpeedCheck = 0, DriftSeconds = 0, remaintime = 0, hitallowed = 0;
  int32_t currentlap = 0, Totallap = 0, timermins = 0, timersec = 0, reachmaxspeed = 0;
  bool continousDriftcheck = false, minfinishspeedcheck = false, continousEdgeDriftcheck = false, timer = false;
  bool RealTimeSecondsCheck = false, remainseconds = false, SpeedAtFinish = false, maxhitallowed = false;
  bool continousedgetimer = false, ReachmaxspeedCheck = false;

  // Running values
  float continousDrift = 0, continoustempDrift = 0, continousEdgeDrift = 0, continoustempEdgeDrift = 0;
  float TempTime = 0, drifttimedone = 0, hitcount = 0;
  float Totaldrift = 0, Totaltempdrift = 0, TotalEdgedrift = 0, TotalEdgetempdrift = 0, Totalremaintime = 0;
  bool _Task1 = false, _Task2 = false;
  bool NextMissionOk = false;

  // Scene references
  std::vector<plat::ObjRef> freestyleenable, freestyledisable;
  plat::ObjRef continousDriftUI;  // its third child carries the completion animation
  plat::ObjRef Tempfilledbar, Driftfillbar;
  plat::ObjRef missiontext, bonustext;
  plat::ObjRef Loading_;
  plat::ObjRef RaceManger_ref;
  bool This_Is_shipScene = false;

  static inline plat::StaticRef<driftchecker> dc;

  // Feeds and judgements
  void filltempdrift(float value);
  void CancelTempDrift();
  void SuccessTempDrift();
  void filltempEdgedrift(float value);
  void CancelTempEdgeDrift();
  void SuccessTempEdgeDrift();
  void checkreachspeed(float currentspeed);
  void maxhitcountassign();
  void RemainTimeCalculate();
  void vehicleSpeedAtFinish();
  void maxhitcheck();
  void LevelCompleteScores();
  // Copies the selected record (again, from the table's current contents).
  void SelectedLevelAssign();
  void DisplayRaceText();
  // End-of-run actions
  void Home();
  void Restart_();
  void NextMission();
  void DoubleCoins_levelScore();
  void Continue_with_watchavideo();
  void GoUp() {}

  void awake() override;
  void start() override;
  void update() override;

  // The level index of this run, checked against the record table.
  int level_index() const;

 private:
  bool career() const;
  bool freestyle() const;
  void completion_animation();
  void set_bars(float current, float mission);
  // The scene name of a career level, or empty (logged) when the index has no level.
  std::string scene_for(int level) const;
  void log_progress(std::string line);
  std::string last_progress_line_;
};
