// The bot drives the whole career: every level of every location finished inside its time limit
// with its mission met, drifting through the corners (sideways while the drift score runs, the
// thumb's feel figures) without ever spinning in a held drift. The figures are printed for the
// record: what each mission asked and what the bot did, and the payout the results card showed.
// Each location is its own test, so ctest runs them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "content/data/game_data.hpp"
#include "game/driving/telemetry.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "support/drift_feel.hpp"
#include "support/game_rig.hpp"

namespace {

struct CareerRun {
  bool finished = false;
  bool mission = false;
  bool bonus = false;
  float seconds_left = 0;
  int drift = 0, edge = 0;   // banked totals
  float best_drift = 0;      // the most one drift held before it banked or was lost (points)
  float longest_drift = 0;   // the most drift time one drift gathered (s)
  int hits = 0;              // scoring blocked by a hit
  int silver = 0;            // what the results card paid
  testing_rig::DriftFeel feel;
};

CareerRun drive_career_level(int level) {
  testing_rig::GameRig rig;
  rig.career(level);
  rig.prefs.set_int("HighestLevel", level);
  driving::TelemetryLog log;
  rig.engine.provide<driving::DriveTelemetry>(&log);
  const auto& table = content::shipped_game_data().missions;
  EXPECT_TRUE(rig.load(table.scene_name[static_cast<std::size_t>(level)]));
  EXPECT_TRUE(content::attach_bot(rig.engine));
  const auto& rec = table.records[static_cast<std::size_t>(level)];
  const float limit = static_cast<float>(rec.timermins * 60 + rec.timersec) + 3.0f;
  plat::Object* line = rig.engine.find_path("FinishLine");
  plat::Object* car = rig.engine.find_with_tag("CAR");
  auto* in = car ? car->get<VehicleStandardInput>() : nullptr;
  auto* results = car ? car->get<Level_Manager>() : nullptr;
  CareerRun r;
  bool hit = false;
  // Until the results card has paid: a drift still open at the line banks on the way there.
  rig.until([&] {
    if (auto* dc = driftchecker::dc.get()) {
      r.best_drift = std::max(r.best_drift, dc->continoustempDrift);
      r.longest_drift = std::max(r.longest_drift, dc->TempTime);
    }
    if (in && in->Car_Hitted && !hit) ++r.hits;
    hit = in && in->Car_Hitted;
    return results && results->run_paid;
  }, limit + 8);
  auto* clock = rig.engine.find_with_tag("RaceManager")->get<Timer_Script>();
  r.finished = line && line->get<Level_Cmpt>()->Once && results && results->run_completed;
  r.seconds_left = static_cast<float>(clock->Minutes * 60) + clock->Sec_;
  r.mission = driftchecker::dc && driftchecker::dc->_Task1;
  r.bonus = driftchecker::dc && driftchecker::dc->_Task2;
  if (in) {
    r.drift = in->_totaldriftscore;
    r.edge = in->_totaledgedriftscore;
  }
  if (results) r.silver = results->paid.silver;
  r.feel = testing_rig::measure_drift_feel(log.samples, rig.engine.time().fixed_delta_time);
  return r;
}

class BotCareerIn : public ::testing::TestWithParam<const char*> {};

TEST_P(BotCareerIn, EveryLevelFinishedInTimeWithItsMissionMetDriftingSideways) {
  const std::string scene = GetParam();
  const auto& table = content::shipped_game_data().missions;
  testing_rig::DriftFeel all;
  int levels = 0, missions_met = 0, bonuses = 0, silver = 0;
  for (std::size_t level = 0; level < table.career_levels(); ++level) {
    if (table.scene_name[level] != scene) continue;
    SCOPED_TRACE("level " + std::to_string(level));
    const CareerRun r = drive_career_level(static_cast<int>(level));
    std::printf("[bot] level %2zu %-7s %s, %3.0f s left, mission %s, bonus %s; drift %6d (best %5.0f, %4.1f s), edge %4d, "
                "hits %d, $%d; %s\n",
                level, scene.c_str(), r.finished ? "finished" : "NOT FINISHED", r.seconds_left,
                r.mission ? "met" : "MISSED", r.bonus ? "met" : "missed", r.drift, r.best_drift, r.longest_drift, r.edge,
                r.hits, r.silver, r.feel.row().c_str());
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.mission) << table.mission_text[level];
    EXPECT_LT(r.feel.max_held_slip, testing_rig::DriftFeel::kSpinDeg);
    all.add(r.feel);
    ++levels;
    missions_met += r.mission;
    bonuses += r.bonus;
    silver += r.silver;
  }
  std::printf("[bot] %-7s all levels: %d of %d missions, %d bonuses, $%d; %s\n", scene.c_str(), missions_met, levels,
              bonuses, silver, all.row().c_str());
  EXPECT_EQ(levels, 5);
  EXPECT_GE(all.sliding_share(), 0.70f) << "sideways while the drift score runs";
  EXPECT_EQ(all.slow_recoveries, 0) << "worst " << all.worst_recovery << " s";
}

INSTANTIATE_TEST_SUITE_P(Career, BotCareerIn, ::testing::ValuesIn(missions::kLocations),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
