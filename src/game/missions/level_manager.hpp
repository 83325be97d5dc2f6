// The run's bookends on the car in play: the Ready, Go countdown, the finish and failure results
// with their score and coin breakdown, the payout into the store, and rewarded-video payouts.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.hpp"

namespace missions {

// What a run pays at its results. One rule, used by the results and by anything that checks them.
struct Payout {
  int32_t points = 0;
  int32_t silver = 0;  // whole coins added to "TCoins"
  int32_t gold = 0;    // added to "TotalGold"
  // The silver column: race finish, drift, time, edge, mission, bonus.
  int32_t race = 0, drift = 0, time = 0, edge = 0, mission = 0, bonus = 0;
  int32_t time_points = 0;  // seconds left x 200, fraction dropped
};
// A completed level: 2000 points and $200 for the finish, the drift and edge totals and the seconds
// left (minutes ignored) x 200 as points and a tenth of each as silver, $200 for the mission and
// $250 for the bonus, and 2 gold.
Payout completed_payout(int32_t drift_total, int32_t edge_total, float seconds_left, bool mission_done, bool bonus_earned);
// A failed level: the drift and edge lines and any prize already won; no finish, time or gold.
Payout failed_payout(int32_t drift_total, int32_t edge_total, bool mission_done, bool bonus_earned);

}  // namespace missions

class Level_Manager : public plat::Component {
 public:
  Level_Manager();

  plat::ObjRef Canvas_;     // the driving display
  plat::ObjRef levecmp;     // the results panel (with the counting effect)
  plat::ObjRef camera_ref;  // the follow camera
  plat::ObjRef Ready_ui, Go_ui;
  plat::ObjRef Level_Fail_ui, LevelCmpltText;
  plat::ObjRef RaceFineshedscore, driftscore, timescore, edgedriftscore, missionprize, bonusprize;
  plat::ObjRef RaceFineshedscore1, driftscore1, timescore1, edgedriftscore1, missionprize1, bonusprize1;
  plat::ObjRef totalscore_ui;
  plat::ObjRef _Goldcoins, _silvercoins;
  plat::ObjRef Timeup_ui;
  std::vector<std::string> Fire_Sounds;  // turbo dump clips (the car's sound component picks one)
  float Coins_SilverCoins = 0;
  int32_t finalscore = 0;
  bool Score_2x = false;
  // The payout of this run once the results have paid it (a run recorder reads it).
  bool run_paid = false;
  bool run_completed = false;
  missions::Payout paid;

  void Readyyy();
  void Goo();
  void Closee();
  void Level_Comp();
  void Wait();
  void Stop_Count();
  void LevelFailFun();
  void Next_();
  void watchedvideo();
  void Watchedvideo2xscore();
  void Loadlevel_();
  void canplay_Aftervideo();

  void start() override;

 private:
  void freeze_car(bool frozen);
  void show_lines(const missions::Payout& p, bool completed);
};
