// End-to-end runs of a level, headless, through the same touches a player makes: scene load,
// Ready and Go, driving (the bot presses the controls' handlers), the finish or the clock running
// out, the results and the payout, and the results' buttons.
#include <gtest/gtest.h>

#include "support/game_rig.hpp"
#include "content/data/game_data.hpp"
#include "game/driving/edge.hpp"
#include "game/driving/links.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "engine/ui/automation.hpp"

namespace {

using testing_rig::GameRig;

Timer_Script& clock_of(GameRig& rig) { return *rig.engine.find_with_tag("RaceManager")->get<Timer_Script>(); }
VehicleStandardInput& input_of(GameRig& rig) { return *rig.engine.find_with_tag("CAR")->get<VehicleStandardInput>(); }
Level_Cmpt& finish_of(GameRig& rig) { return *rig.engine.find_path("FinishLine")->get<Level_Cmpt>(); }
std::string label(GameRig& rig, const std::string& path) { return plat::ui::label_text(rig.engine, path).value_or("?"); }

TEST(LevelRun, CareerRunFromLoadToPayout) {
  GameRig rig;
  rig.career(0);
  rig.prefs.set_int("TCoins", 1000);
  rig.prefs.set_int("TotalGold", 3);
  ASSERT_TRUE(rig.load("India"));
  content::attach_bot(rig.engine);
  EXPECT_EQ(rig.prefs.get_int("GamePlay"), 0) << "set when the evaluator is first active";
  rig.frames(1);
  EXPECT_EQ(rig.prefs.get_int("GamePlay"), 1);

  // Ready at 1 s, Go at 2 s, the car handed over at 3 s.
  EXPECT_FALSE(input_of(rig).enabled());
  rig.seconds(1.05f);
  EXPECT_TRUE(rig.shown("HUD/Driving/Ready"));
  rig.seconds(1.0f);
  EXPECT_FALSE(rig.shown("HUD/Driving/Ready"));
  EXPECT_TRUE(rig.shown("HUD/Driving/Go"));
  rig.seconds(1.0f);
  EXPECT_TRUE(input_of(rig).enabled());
  EXPECT_FALSE(rig.shown("HUD/Driving/Go"));
  rig.seconds(0.5f);
  EXPECT_EQ(label(rig, "HUD/Driving/Mission/MissionText"), content::shipped_game_data().missions.mission_text[0]);

  // Drive to the line.
  ASSERT_TRUE(rig.until([&] { return finish_of(rig).Once; }, 120)) << "the bot finishes the lap";
  EXPECT_TRUE(rig.shown("HUD/RaceComplete"));
  EXPECT_FALSE(clock_of(rig).enabled()) << "the clock keeps its values from the line";
  EXPECT_EQ(rig.prefs.get_int("HighestLevel"), 1) << "the furthest level, finished, unlocks the next";
  const float seconds_left = clock_of(rig).Sec_;
  auto* dc = driftchecker::dc.get();
  ASSERT_NE(dc, nullptr);

  rig.seconds(1.4f);
  EXPECT_TRUE(rig.shown("HUD/Results"));
  EXPECT_TRUE(rig.shown("HUD/Results/Completed"));
  EXPECT_FALSE(rig.shown("HUD/Driving"));
  rig.seconds(1.6f);
  // The run's own totals, as the results read them (a drift open at the line banks when the
  // controls go away with the driving display).
  const int32_t drift = input_of(rig)._totaldriftscore;
  const missions::Payout p = missions::completed_payout(drift, input_of(rig)._totaledgedriftscore, seconds_left,
                                                        dc->_Task1, dc->_Task2);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 1000 + p.silver);
  EXPECT_EQ(rig.prefs.get_int("TotalGold"), 3 + 2);
  EXPECT_EQ(label(rig, "HUD/Results/Silver"), std::to_string(p.silver));
  EXPECT_EQ(label(rig, "HUD/Results/Total"), std::to_string(p.points));
  EXPECT_EQ(label(rig, "HUD/Results/Coins1"), "$" + std::to_string(drift / 10));
  EXPECT_EQ(label(rig, "HUD/Results/Coins0"), "$200");
  EXPECT_TRUE(dc->_Task1) << "the bot meets level 0's mission";

  // Next mission: the counter stands at 1 after this first run, so the next level loads.
  ASSERT_TRUE(rig.tap("HUD/Results/Next"));
  rig.frames(1);
  EXPECT_EQ(rig.engine.scene_name(), content::shipped_game_data().missions.scene_name[1]);
  EXPECT_EQ(rig.prefs.get_int("SelLevel"), 1);
  EXPECT_EQ(rig.prefs.get_int("NextMission"), 2);
}

TEST(LevelRun, TimeUpContinueWithGoldThenFailure) {
  GameRig rig;
  rig.career(2);
  rig.prefs.set_int("TotalGold", 5);
  rig.prefs.set_int("TCoins", 10);
  ASSERT_TRUE(rig.load("India"));
  rig.seconds(3.2f);
  // The bot is not driving: let the clock run down from a few seconds.
  clock_of(rig).Minutes = 0;
  clock_of(rig).Sec_ = 3;
  rig.seconds(3.1f);
  ASSERT_TRUE(rig.shown("HUD/TimeUp")) << "the first time-up offers a continue";
  EXPECT_FALSE(rig.shown("HUD/Driving"));
  EXPECT_FALSE(input_of(rig).enabled());
  EXPECT_EQ(rig.prefs.get_int("TimeUp"), 1);

  ASSERT_TRUE(rig.tap("HUD/TimeUp/ContinueGold"));
  EXPECT_EQ(rig.prefs.get_int("TotalGold"), 3);
  EXPECT_FALSE(rig.shown("HUD/TimeUp"));
  EXPECT_TRUE(rig.shown("HUD/Driving"));
  EXPECT_TRUE(input_of(rig).enabled());
  EXPECT_FLOAT_EQ(clock_of(rig).Sec_, 10.0f - 0.0f);

  // Some drifting before the clock runs out again (the controls as a player holds them).
  ASSERT_TRUE(rig.press("HUD/Driving/Accelerator"));
  rig.seconds(2.5f);  // past 8 m/s: the way check reads the course
  ASSERT_TRUE(rig.press("HUD/Driving/SteerRight"));
  rig.seconds(1.0f);
  ASSERT_TRUE(rig.release("HUD/Driving/SteerRight"));
  ASSERT_TRUE(rig.release("HUD/Driving/Accelerator"));
  rig.seconds(0.5f);
  const int32_t drift = input_of(rig)._totaldriftscore;
  EXPECT_GT(drift, 0) << "the drift was banked on release";

  rig.seconds(6.5f);
  EXPECT_TRUE(clock_of(rig).TimerOn);
  EXPECT_FALSE(rig.shown("HUD/TimeUp")) << "a second time-up fails at once";
  EXPECT_TRUE(rig.shown("HUD/LevelFailed"));
  rig.seconds(1.6f);
  EXPECT_TRUE(rig.shown("HUD/Results/Failed"));
  auto* dc = driftchecker::dc.get();
  const missions::Payout p = missions::failed_payout(drift, input_of(rig)._totaledgedriftscore, dc->_Task1, dc->_Task2);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 10 + p.silver);
  EXPECT_EQ(rig.prefs.get_int("TotalGold"), 3) << "no gold for a failed level";
  EXPECT_EQ(label(rig, "HUD/Results/Gold"), "0");
  EXPECT_EQ(rig.prefs.get_int("HighestLevel"), 0);

  // The failure marks the run for replay: next mission plays the same level again.
  rig.frames(2);
  ASSERT_TRUE(rig.tap("HUD/Results/Next"));
  EXPECT_EQ(rig.engine.scene_name(), "India");
  EXPECT_EQ(rig.prefs.get_int("SelLevel"), 2);
}

TEST(LevelRun, QuickPlayKeepsItsOwnTotalsAndUnlocksNothing) {
  GameRig rig;
  rig.quick(0, false);
  rig.prefs.set_int("HighestLevel", 0);
  ASSERT_TRUE(rig.load("India"));
  content::attach_bot(rig.engine);
  rig.frames(2);
  EXPECT_FALSE(rig.shown("HUD/Driving/Mission")) << "no mission display in quick play";
  EXPECT_TRUE(rig.shown("HUD/Driving/Laps"));
  EXPECT_FALSE(rig.shown("HUD/Driving/FreeDrive"));
  ASSERT_TRUE(rig.until([&] { return finish_of(rig).Once; }, 125));
  auto* dc = driftchecker::dc.get();
  EXPECT_FALSE(dc->_Task1);
  EXPECT_TRUE(dc->_Task2) << "the quick-play time bonus";
  EXPECT_TRUE(plat::Log::get().contains("I got bonus"));
  EXPECT_TRUE(plat::Log::get().contains("Totaldrift"));
  EXPECT_EQ(rig.prefs.get_int("HighestLevel"), 0);
  const float left = clock_of(rig).Sec_;
  rig.seconds(3.0f);
  const missions::Payout p = missions::completed_payout(input_of(rig)._totaldriftscore, input_of(rig)._totaledgedriftscore,
                                                        left, false, true);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), p.silver);
  // Restart replays the location being played.
  ASSERT_TRUE(rig.tap("HUD/Results/Restart"));
  EXPECT_EQ(rig.engine.scene_name(), "India");
}

TEST(LevelRun, FreestyleHasAStopwatchAndNoCourse) {
  GameRig rig;
  rig.quick(0, true);
  ASSERT_TRUE(rig.load("India"));
  content::attach_bot(rig.engine);
  rig.seconds(23.0f);
  EXPECT_FALSE(clock_of(rig).enabled()) << "no countdown in free driving";
  EXPECT_TRUE(rig.shown("HUD/Driving/FreeDrive"));
  EXPECT_FALSE(rig.shown("HUD/Driving/Laps"));
  EXPECT_FALSE(rig.shown("Checkpoint1")) << "the checkpoints leave the course";
  EXPECT_EQ(label(rig, "HUD/Driving/Clock/Seconds"), "23");
  EXPECT_TRUE(rig.engine.find_with_tag("CAR")->get<EdgeOnCarManager>()->rightway);
  EXPECT_FALSE(rig.shown("HUD/Driving/WrongWay"));
  EXPECT_GT(input_of(rig)._totaldriftscore + static_cast<int>(input_of(rig).added), 0) << "drifting scores";
}

TEST(LevelRun, PauseHoldsTheCountdownAndResumeGoesOn) {
  GameRig rig;
  rig.career(0);
  ASSERT_TRUE(rig.load("India"));
  rig.seconds(0.5f);
  ASSERT_TRUE(rig.tap("HUD/Driving/Pause"));
  EXPECT_EQ(rig.engine.time().time_scale, 0.0f);
  EXPECT_TRUE(rig.shown("HUD/PausePanel"));
  EXPECT_FALSE(rig.shown("HUD/Driving"));
  rig.seconds(5.0f);
  EXPECT_FALSE(input_of(rig).enabled()) << "the countdown stands still while paused";
  const float sec = clock_of(rig).Sec_;
  ASSERT_TRUE(rig.tap("HUD/PausePanel/Resume"));
  EXPECT_EQ(rig.engine.time().time_scale, 1.0f);
  EXPECT_FLOAT_EQ(clock_of(rig).Sec_, sec);
  rig.seconds(2.3f);
  EXPECT_FALSE(input_of(rig).enabled());
  rig.seconds(0.4f);
  EXPECT_TRUE(input_of(rig).enabled()) << "released 3 s of game time after the start";
  // Home from the pause panel: the menu loads (and its clocks set the time scale again).
  ASSERT_TRUE(rig.tap("HUD/Driving/Pause"));
  ASSERT_TRUE(rig.tap("HUD/PausePanel/Home"));
  EXPECT_EQ(rig.engine.scene_name(), "MainMenu");
}

TEST(LevelRun, EveryLocationLoadsAndIsDriveable) {
  for (const char* scene : missions::kLocations) {
    GameRig rig;
    rig.quick(0, true);
    ASSERT_TRUE(rig.load(scene)) << scene;
    ASSERT_NE(rig.engine.find_with_tag("CAR"), nullptr) << scene;
    content::attach_bot(rig.engine);
    rig.seconds(12.0f);
    plat::Object* car = rig.engine.find_with_tag("CAR");
    EXPECT_GT(driving::vehicle_speed(car), 5.0f) << scene;
    EXPECT_GT(car->position().y, -0.5f) << scene << ": the car stands on the ground";
  }
}

}  // namespace
