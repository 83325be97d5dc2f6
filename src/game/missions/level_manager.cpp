/*
 * Runs the car's countdown and its two endings as chains of delayed calls, each step scheduling
 * the next by name. A completed level goes through Level_Comp, Wait and Stop_Count, a failed one
 * through LevelFailFun and Next_. Both chains end at the shared flag results_paid_, so whichever
 * gets there first pays and the other is refused. The payout sums are free functions that use no
 * engine state; the last steps feed them the car's totals, the clock and the task flags. Doubling
 * reuses the silver those steps leave in Coins_SilverCoins, so it has to come after them.
 */
#include "game/missions/level_manager.hpp"

#include "game/driving/gauges.hpp"
#include "game/driving/links.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/race.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"
#include "game/rewards/ads.hpp"
#include "engine/prefs/prefs.hpp"

namespace missions {

// Example: drift 1234, edge 560, 12.5 seconds left and both prizes give 2000 + 1234 + 2500 + 560 =
// 6294 points and 200 + 123 + 250 + 56 + 200 + 250 = 1079 silver.
Payout completed_payout(int32_t drift_total, int32_t edge_total, float seconds_left, bool mission_done, bool bonus_earned) {
  Payout p;
  p.race = 200;
  p.drift = drift_total / 10;
  // Multiplied before the cast, so part of a second still counts: 12.5 gives 2500, where
  // truncating first would give 2400.
  p.time_points = static_cast<int32_t>(seconds_left * 200.0f);
  p.time = p.time_points / 10;
  p.edge = edge_total / 10;
  p.mission = mission_done ? 200 : 0;
  p.bonus = bonus_earned ? 250 : 0;
  // Held at the 32-bit ends: the totals come from scoring that never wraps, but they are large.
  p.points = progress::saturating_add(2000, static_cast<int64_t>(drift_total) + p.time_points + edge_total);
  // The cast on the second term makes the rest of the sum 64-bit as well, so it reaches
  // saturating_add unwrapped.
  p.silver = progress::saturating_add(p.race, static_cast<int64_t>(p.drift) + p.time + p.edge + p.mission + p.bonus);
  p.gold = 2;
  return p;
}

// Fields not set here keep their zero defaults. Each line drops its own fraction: drift 805 and
// edge 97 with only the bonus give 902 points and 80 + 9 + 250 = 339 silver, not 340.
Payout failed_payout(int32_t drift_total, int32_t edge_total, bool mission_done, bool bonus_earned) {
  Payout p;
  p.drift = drift_total / 10;
  p.edge = edge_total / 10;
  p.mission = mission_done ? 200 : 0;
  p.bonus = bonus_earned ? 250 : 0;
  p.points = progress::saturating_add(drift_total, edge_total);
  p.silver = progress::saturating_add(p.drift, static_cast<int64_t>(p.edge) + p.mission + p.bonus);
  return p;
}

}  // namespace missions

namespace {

std::string silver(int32_t v) { return "$" + std::to_string(v); }

// Adds to a balance, saturating; the new balance (0 without a store).
int32_t add_pref(plat::Engine& e, std::string_view key, int64_t delta) {
  auto* p = e.service<plat::PrefStore>();
  return p ? progress::add_to(*p, key, delta) : 0;
}

}  // namespace

// The delayed calls below pass these same strings to invoke, so a renamed operation has to change
// in both places.
Level_Manager::Level_Manager() {
  op("Readyyy", [this] { Readyyy(); });
  op("Goo", [this] { Goo(); });
  op("Closee", [this] { Closee(); });
  op("Level_Comp", [this] { Level_Comp(); });
  op("Wait", [this] { Wait(); });
  op("Stop_Count", [this] { Stop_Count(); });
  op("LevelFailFun", [this] { LevelFailFun(); });
  op("Next_", [this] { Next_(); });
  op("watchedvideo", [this] { watchedvideo(); });
  op("Watchedvideo2xscore", [this] { Watchedvideo2xscore(); });
  op("Loadlevel_", [this] { Loadlevel_(); });
  op("canplay_Aftervideo", [this] { canplay_Aftervideo(); });
}

// --- the start countdown ---------------------------------------------------------------------

void Level_Manager::start() { invoke("Readyyy", 1.0f); }

void Level_Manager::Readyyy() {
  driving::set_active(Ready_ui.get(), true);
  invoke("Goo", 1.0f);
  driving::play_sound(find("Beep"));
}

void Level_Manager::Goo() {
  driving::set_active(Ready_ui.get(), false);
  driving::set_active(Go_ui.get(), true);
  invoke("Closee", 1.0f);
  driving::play_sound(find("Beep"));
}

// Runs three seconds after start, one for each delay in the chain, and is the step that hands the
// controls to the player.
void Level_Manager::Closee() {
  driving::set_active(Ready_ui.get(), false);
  driving::set_active(Go_ui.get(), false);
  if (auto* in = object().get<VehicleStandardInput>()) in->set_enabled(true);
  driving::play_sound(find("Beep"));
}

// --- completion ------------------------------------------------------------------------------

void Level_Manager::Level_Comp() {
  // The next level unlocks only when a career run finishes the highest one reached: with 4 stored,
  // finishing 4 stores 5, while replaying 2 leaves 4. This is written 2.8 seconds before the
  // coins, which wait for Stop_Count.
  const int32_t highest = driving::pref_int(engine(), progress::HighestLevel);
  if (highest == driving::pref_int(engine(), progress::SelLevel) && driving::pref_int(engine(), progress::DriftCheck) == 1)
    add_pref(engine(), progress::HighestLevel, 1);
  // Only the component is switched on here; its panel is made active later, in Wait.
  if (levecmp)
    if (auto* fx = levecmp->get<Calculation_Effect>()) fx->set_enabled(true);
  invoke("Wait", 1.3f);
  driving::set_camera_controller_enabled(camera_ref.get(), false);
  driving::set_active(Canvas_.get(), false);
}

void Level_Manager::Wait() {
  // The finish line's interstitial comes between the finish banner and the results card: it
  // covers neither, and with the game held under it the breakdown and its count-up run once it
  // has closed.
  driving::call_on_named(engine(), "ads", "ShowInterstitial");
  driving::set_active(levecmp.get(), true);
  driving::set_active(LevelCmpltText.get(), true);
  driving::set_kinematic(&object(), true);
  // Leaves the counting effect 1.5 seconds on the visible panel before Stop_Count switches it off.
  invoke("Stop_Count", 1.5f);
}

// Vehicle, input and physics body change together. The kinematic flag runs opposite to the other
// two: a frozen car is kinematic, with its vehicle and input disabled.
void Level_Manager::freeze_car(bool frozen) {
  driving::set_vehicle_enabled(&object(), !frozen);
  if (auto* in = object().get<VehicleStandardInput>()) in->set_enabled(!frozen);
  driving::set_kinematic(&object(), frozen);
}

// Payout carries only the silver tenth of drift and edge, so the raw totals are read from the car
// again. Call it before those totals can change, or the lines will not add up to p.points.
void Level_Manager::show_lines(const missions::Payout& p, bool completed) {
  auto* in = object().get<VehicleStandardInput>();
  const int32_t D = in ? in->_totaldriftscore : 0;
  const int32_t E = in ? in->_totaledgedriftscore : 0;
  // This text repeats the fixed 2000 inside completed_payout; the two must change together.
  driving::set_text(RaceFineshedscore.get(), completed ? "2000" : "0");
  driving::set_text(RaceFineshedscore1.get(), silver(p.race));
  driving::set_text(driftscore.get(), std::to_string(D));
  driving::set_text(driftscore1.get(), silver(p.drift));
  driving::set_text(timescore.get(), std::to_string(p.time_points));
  driving::set_text(timescore1.get(), silver(p.time));
  driving::set_text(edgedriftscore.get(), std::to_string(E));
  driving::set_text(edgedriftscore1.get(), silver(p.edge));
  // Mission and bonus earn silver but no points, so their points column is blanked and the amounts
  // go to the labels ending in 1.
  driving::set_text(bonusprize.get(), " ");
  driving::set_text(missionprize.get(), " ");
  driving::set_text(totalscore_ui.get(), std::to_string(p.points));
  driving::set_text(missionprize1.get(), silver(p.mission));
  driving::set_text(bonusprize1.get(), silver(p.bonus));
  driving::set_text(_Goldcoins.get(), std::to_string(p.gold));
  driving::set_text(_silvercoins.get(), std::to_string(p.silver));
}

void Level_Manager::Stop_Count() {
  if (results_paid_) {
    plat::log_warn("Level_Manager: this run's results are already paid; not paid again");
    return;
  }
  // Set before anything is stored, so a repeated call cannot add the coins twice.
  results_paid_ = true;
  if (levecmp)
    if (auto* fx = levecmp->get<Calculation_Effect>()) fx->set_enabled(false);
  driving::set_sound_enabled(find_with_tag("Count"), false);

  auto* in = object().get<VehicleStandardInput>();
  auto* dc = driftchecker::dc.get();
  plat::Object* rmo = find_with_tag("RaceManager");
  auto* clock = rmo ? rmo->get<Timer_Script>() : nullptr;
  // The finish line judges the tasks after Level_Comp returns, so the flags are final only because
  // this step is delayed. A missing car input, clock or evaluator counts as zero or as a prize not
  // won.
  const missions::Payout p = missions::completed_payout(in ? in->_totaldriftscore : 0, in ? in->_totaledgedriftscore : 0,
                                                        clock ? clock->Sec_ : 0.0f, dc && dc->_Task1, dc && dc->_Task2);
  finalscore = p.points;
  // Kept for Watchedvideo2xscore, which adds this same amount once more.
  Coins_SilverCoins = static_cast<float>(p.silver);
  show_lines(p, true);
  run_paid = run_completed = true;
  paid = p;
  add_pref(engine(), progress::TotalGold, p.gold);
  plat::log_info(p.bonus ? "BonusCame" : "BonusNotCame");
  add_pref(engine(), progress::TCoins, p.silver);
}

// --- failure ---------------------------------------------------------------------------------

void Level_Manager::LevelFailFun() {
  // A continue video still on its way would now land on a failed level: it is not wanted any more.
  rewards::drop_video_request(engine(), "the level failed");
  driving::set_camera_controller_enabled(camera_ref.get(), false);
  driving::set_active(Canvas_.get(), false);
  if (plat::Object* rmo = find_with_tag("RaceManager"))
    if (auto* laps = rmo->get<RaceManager>()) driving::set_active(laps->LevelFailText.get(), true);
  invoke("Next_", 1.5f);
}

// Shares its guard with Stop_Count: a failure after a paid finish, or a second failure call,
// changes neither the balance nor the panel.
void Level_Manager::Next_() {
  if (results_paid_) {
    plat::log_warn("Level_Manager: this run's results are already paid; not paid again");
    return;
  }
  results_paid_ = true;
  driving::set_active(levecmp.get(), true);
  driving::set_active(Timeup_ui.get(), false);
  driving::set_active(Level_Fail_ui.get(), true);
  freeze_car(true);
  auto* in = object().get<VehicleStandardInput>();
  auto* dc = driftchecker::dc.get();
  const missions::Payout p = missions::failed_payout(in ? in->_totaldriftscore : 0, in ? in->_totaledgedriftscore : 0,
                                                     dc && dc->_Task1, dc && dc->_Task2);
  finalscore = p.points;
  Coins_SilverCoins = static_cast<float>(p.silver);
  show_lines(p, false);
  run_paid = true;
  run_completed = false;
  paid = p;
  add_pref(engine(), progress::TCoins, p.silver);
}

// --- rewarded video and the remaining controls ---------------------------------------------------

void Level_Manager::watchedvideo() {
  // One video callback serves two rewards: Score_2x selects double coins, otherwise the clock gets
  // its continue.
  if (Score_2x) {
    Watchedvideo2xscore();
    return;
  }
  if (plat::Object* rmo = find_with_tag("RaceManager"))
    if (auto* clock = rmo->get<Timer_Script>()) clock->Continue_afterwatchvideo();
}

void Level_Manager::Watchedvideo2xscore() {
  // Doubles what the results paid, once: before the results there is nothing to double.
  if (!results_paid_ || doubled_) {
    plat::log_warn(std::string("Level_Manager: double coins ") +
                   (doubled_ ? "already paid this run" : "before the results are paid") + "; nothing paid");
    return;
  }
  doubled_ = true;
  const int32_t balance = add_pref(engine(), progress::TCoins, static_cast<int64_t>(Coins_SilverCoins));
  // From here the label shows the whole balance, no longer the coins of this run.
  driving::set_text(_silvercoins.get(), std::to_string(balance));
}

void Level_Manager::Loadlevel_() { load_scene("MainMenu"); }

// Releases the car and hides the offer but leaves the clock alone; restarting that is done by
// Timer_Script::Continue_afterwatchvideo.
void Level_Manager::canplay_Aftervideo() {
  freeze_car(false);
  driving::set_active(Timeup_ui.get(), false);
}
