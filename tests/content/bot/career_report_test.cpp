// The bot through the whole career, one level after another, printed as a table with totals: the
// record to compare when a change might move the game's results. Slow (every level in full), so
// it only runs when asked for:
//   slipangle_tests --gtest_also_run_disabled_tests --gtest_filter='CareerReport.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "content/data/game_data.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "support/game_rig.hpp"

namespace {

TEST(CareerReport, DISABLED_TheBotThroughEveryCareerLevel) {
  const auto& table = content::shipped_game_data().missions;
  int finished = 0, missions_met = 0, bonuses_met = 0;
  long long drift = 0, edge = 0, coins = 0;
  double left = 0;
  for (std::size_t level = 0; level < table.career_levels(); ++level) {
    testing_rig::GameRig rig;
    rig.career(static_cast<int>(level));
    rig.prefs.set_int("HighestLevel", static_cast<int>(level));
    ASSERT_TRUE(rig.load(table.scene_name[level]));
    ASSERT_TRUE(content::attach_bot(rig.engine));
    const auto& rec = table.records[level];
    const float limit = static_cast<float>(rec.timermins * 60 + rec.timersec) + 8.0f;
    plat::Object* line = rig.engine.find_path("FinishLine");
    rig.until([&] { return line && line->get<Level_Cmpt>()->Once; }, limit);
    auto* clock = rig.engine.find_with_tag("RaceManager")->get<Timer_Script>();
    auto* dc = driftchecker::dc.get();
    auto* in = rig.engine.find_with_tag("CAR")->get<VehicleStandardInput>();
    const bool done = line && line->get<Level_Cmpt>()->Once && !clock->TimerOn;
    const float seconds_left = clock->Minutes * 60 + clock->Sec_;
    const bool mission = dc->_Task1, bonus = dc->_Task2;
    const int level_drift = in->_totaldriftscore, level_edge = in->_totaledgedriftscore;
    // What the results pay: the coins once the count-up has run, and every key the level left in
    // the store (folded to one number, so any change to what is saved shows).
    rig.seconds(12.0f);
    const std::size_t store = std::hash<std::string>{}(rig.prefs.to_json_line());
    std::printf("[career] %2zu %-10s %-12s %4.0f s left  mission %-6s bonus %-6s drift %7d  edge %7d  coins %6d  store %016zx\n",
                level, table.scene_name[level].c_str(), done ? "finished" : "NOT FINISHED", seconds_left,
                mission ? "met" : "missed", bonus ? "met" : "missed", level_drift, level_edge,
                rig.prefs.get_int("TCoins"), store);
    finished += done;
    missions_met += mission;
    bonuses_met += bonus;
    drift += level_drift;
    edge += level_edge;
    coins += rig.prefs.get_int("TCoins");
    left += seconds_left;
    EXPECT_TRUE(done) << "level " << level;
  }
  std::printf("[career] totals: %d finished, %d missions met, %d bonuses met, drift %lld, edge %lld, %.0f s left, coins %lld\n",
              finished, missions_met, bonuses_met, drift, edge, left, coins);
}

}  // namespace
