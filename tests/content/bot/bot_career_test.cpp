// The bot drives the whole career: every level of every location finished inside its time limit,
// drifting without ever spinning in a held drift. What it meets of each mission and how sideways
// it is while the drift score runs (the thumb's feel figures) are printed, for the record.
#include <gtest/gtest.h>

#include <cstdio>

#include "content/data/game_data.hpp"
#include "game/driving/telemetry.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "support/drift_feel.hpp"
#include "support/game_rig.hpp"

namespace {

struct CareerRun {
  bool finished = false;
  bool mission = false;
  float seconds_left = 0;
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
  rig.until([&] { return line && line->get<Level_Cmpt>()->Once; }, limit + 5);
  auto* clock = rig.engine.find_with_tag("RaceManager")->get<Timer_Script>();
  CareerRun r;
  r.finished = line && line->get<Level_Cmpt>()->Once && !clock->TimerOn;
  r.seconds_left = static_cast<float>(clock->Minutes * 60) + clock->Sec_;
  r.mission = driftchecker::dc && driftchecker::dc->_Task1;
  r.feel = testing_rig::measure_drift_feel(log.samples, rig.engine.time().fixed_delta_time);
  return r;
}

class BotCareerIn : public ::testing::TestWithParam<const char*> {};

TEST_P(BotCareerIn, EveryLevelFinishedInTimeWithoutASpin) {
  const std::string scene = GetParam();
  const auto& table = content::shipped_game_data().missions;
  testing_rig::DriftFeel all;
  int levels = 0;
  for (std::size_t level = 0; level < table.career_levels(); ++level) {
    if (table.scene_name[level] != scene) continue;
    SCOPED_TRACE("level " + std::to_string(level));
    const CareerRun r = drive_career_level(static_cast<int>(level));
    std::printf("[bot] level %2zu %-7s %s, %3.0f s left, mission %s; %s\n", level, scene.c_str(),
                r.finished ? "finished" : "NOT FINISHED", r.seconds_left, r.mission ? "met" : "MISSED", r.feel.row().c_str());
    EXPECT_TRUE(r.finished);
    EXPECT_LT(r.feel.max_held_slip, testing_rig::DriftFeel::kSpinDeg);
    all.add(r.feel);
    ++levels;
  }
  std::printf("[bot] %-7s all levels: %s\n", scene.c_str(), all.row().c_str());
  EXPECT_EQ(levels, 5);
  EXPECT_GT(all.scoring_steps, 0) << "the bot drifts";
  EXPECT_EQ(all.slow_recoveries, 0) << "worst " << all.worst_recovery << " s";
}

INSTANTIATE_TEST_SUITE_P(Career, BotCareerIn, ::testing::ValuesIn(missions::kLocations),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
