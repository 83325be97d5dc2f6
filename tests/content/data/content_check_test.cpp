// The content check: the bot drives every career level of the complete location and must finish
// each inside its time limit. What it meets of each mission and bonus is printed, for the record.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/game_rig.hpp"
#include "content/data/game_data.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"

namespace {

// Plain values copied out of one drive, because the rig and its level objects are gone once
// drive_level returns.
struct LevelRun {
  bool finished = false;
  float seconds_left = 0;
  bool mission = false, bonus = false;
  int drift = 0, edge = 0;
  float lap_seconds = 0;
};

// Builds a fresh rig for the level, lets the bot drive until the finish line is passed or time
// runs out, then reads the clock, the mission checker and the car's input for the result.
LevelRun drive_level(int level) {
  testing_rig::GameRig rig;
  rig.career(level);
  rig.prefs.set_int("HighestLevel", level);
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which this function cannot
  // do.
  EXPECT_TRUE(rig.load(content::shipped_game_data().missions.scene_name[level]));
  EXPECT_TRUE(content::attach_bot(rig.engine));
  const auto& rec = content::shipped_game_data().missions.records[level];
  // A record of 1 minute 30 gives 93 here and 98 in the wait below, so a run that overshoots its
  // time still ends.
  const float limit = static_cast<float>(rec.timermins * 60 + rec.timersec) + 3.0f;
  auto* finish = rig.engine.find_component<Level_Cmpt>();
  plat::Object* line = rig.engine.find_path("FinishLine");
  LevelRun r;
  // A level without a finish line waits out the whole limit and then counts as not finished.
  rig.until([&] { return line && line->get<Level_Cmpt>()->Once; }, limit + 5);
  (void)finish;
  auto* clock = rig.engine.find_with_tag("RaceManager")->get<Timer_Script>();
  auto* dc = driftchecker::dc.get();
  auto* in = rig.engine.find_with_tag("CAR")->get<VehicleStandardInput>();
  // Passing the line is not enough: the race clock must have stopped as well.
  r.finished = line && line->get<Level_Cmpt>()->Once && !clock->TimerOn;
  r.seconds_left = clock->Minutes * 60 + clock->Sec_;
  r.mission = dc->_Task1;
  r.bonus = dc->_Task2;
  r.drift = in->_totaldriftscore;
  r.edge = in->_totaledgedriftscore;
  std::printf("[content]   evaluator edge %.1f of %.1f, drift %.1f of %.1f, hits %.0f of %.0f\n", dc->continousEdgeDrift,
              dc->continousmaxEdgeDrift, dc->continousDrift, dc->ContinousmaxDrift, dc->hitcount, dc->hitallowed);
  return r;
}

TEST(ContentCheck, TheBotFinishesEveryIndiaCareerLevelInTime) {
  const auto& table = content::shipped_game_data().missions;
  int checked = 0;
  for (std::size_t level = 0; level < table.career_levels(); ++level) {
    // Mission and bonus results are only printed; finishing is the sole thing asserted for a
    // level.
    if (table.scene_name[level] != "India") continue;
    const LevelRun r = drive_level(static_cast<int>(level));
    std::printf("[content] level %zu: %s, %.0f s left; mission %s (%s); bonus %s (%s); drift %d, edge %d\n", level,
                r.finished ? "finished" : "NOT FINISHED", r.seconds_left, r.mission ? "met" : "missed",
                table.mission_text[level].c_str(), r.bonus ? "met" : "missed", table.bonus_text[level].c_str(), r.drift,
                r.edge);
    EXPECT_TRUE(r.finished) << "level " << level;
    ++checked;
  }
  // Without this, a table with no level under that scene name would pass with nothing driven.
  EXPECT_GE(checked, 5);
}

}  // namespace
