/*
 * Drives the mission evaluator in a scene with little besides a clock and a lap counter, and
 * checks which goals it counts as met. Each test fills the table and the stored preferences first
 * and then calls build(), which copies the table into the evaluator and lets it start, so later
 * edits to the table have no effect until the next build(). Outcomes are read from _Task1 for the
 * mission, _Task2 for the bonus, and from the preferences, the log and the name of the scene
 * loaded.
 */
#include <gtest/gtest.h>

#include "support/level_rig.hpp"
#include "game/missions/race.hpp"

namespace {

using missions::DriftMaker;

// The evaluator alone, with the clock-and-laps object it copies the mission into.
struct Evaluator : ::testing::Test {
  plat::Engine engine;
  plat::PrefStore prefs;
  driftchecker* dc = nullptr;
  Timer_Script* clock = nullptr;
  RaceManager* laps = nullptr;
  std::vector<DriftMaker> table = std::vector<DriftMaker>(100);
  bool ship = false;
  // Written by the three scenes registered in SetUp; loading "Level" leaves it alone.
  std::string loaded;

  void SetUp() override {
    engine.provide<plat::PrefStore>(&prefs);
    prefs.set_int(progress::DriftCheck, 1);
    for (auto& r : table) {
      r.timermins = 1;
      r.Totallap = r.currentlap = 1;
    }
    // The log outlives a single test, so a message left by an earlier one could satisfy a
    // contains() check here.
    plat::Log::get().clear();
    for (const char* s : {"India", "Rome", "MainMenu"}) engine.register_scene(s, [this, s](plat::Engine&) { loaded = s; });
  }

  // Tests with a case loop call this once per row. Each call makes new components and overwrites
  // dc, clock and laps, so a pointer kept from before belongs to the previous scene.
  void build(int levels = 3) {
    engine.register_scene("Level", [this, levels](plat::Engine& e) {
      plat::Object& rmo = e.create("RaceManager");
      rmo.tag = "RaceManager";
      clock = &rmo.add<Timer_Script>();
      laps = &rmo.add<RaceManager>();
      plat::Object& eo = e.create("Evaluator");
      auto& tasks = eo.add<missions::TasksAll>();
      for (int i = 0; i < levels; ++i) {
        tasks.Task1_text.push_back("mission " + std::to_string(i));
        tasks.Task2_text.push_back("bonus " + std::to_string(i));
        // Neighbouring levels get different scenes, so the loaded name tells a replay from a step
        // to the next level.
        tasks.SceneName.push_back(i % 2 ? "Rome" : "India");
      }
      dc = &eo.add<driftchecker>();
      dc->dmaker = table;
      dc->This_Is_shipScene = ship;
      dc->RaceManger_ref = &rmo;
      dc->Loading_ = &e.create("Loading");
      dc->Loading_->set_active(false);
    });
    engine.load_scene_now("Level");
  }
  void frame() { engine.tick(engine.time().fixed_delta_time); }
};

// Drift goals are multiplied by five on the way into play, 400 to 2000 and 100 to 500, while the
// hit allowance stays 4. The clock is read before the first frame because that frame already
// borrows a minute.
TEST_F(Evaluator, NormalisesTheTableAndCopiesTheSelectedMission) {
  table[2].ContinousmaxDrift = 400;
  table[2].continoustempmaxDrift = 100;
  table[2].timermins = 2;
  table[2].timersec = 0;
  table[2].Totallap = 3;
  table[2].currentlap = 1;
  table[2].hitallowed = 4;
  prefs.set_int(progress::SelLevel, 2);
  build();
  EXPECT_FLOAT_EQ(dc->ContinousmaxDrift, 2000.0f);
  EXPECT_FLOAT_EQ(dc->continoustempmaxDrift, 500.0f);
  EXPECT_FLOAT_EQ(dc->hitallowed, 4.0f);
  EXPECT_FLOAT_EQ(clock->Minutes, 2.0f);
  EXPECT_FLOAT_EQ(clock->Sec_, 0.0f);
  EXPECT_EQ(laps->TotalNoOfLaps, 3);
  EXPECT_EQ(laps->CurrentLap, 1);
  EXPECT_TRUE(plat::Log::get().contains("Check_2"));
  frame();
  EXPECT_FLOAT_EQ(clock->Minutes, 1.0f) << "2:00 shows as 1:60 once the clock starts";
  EXPECT_FLOAT_EQ(clock->Sec_, 60.0f);
}

// The raise reaches records other than the selected level 0: 45 becomes 50 and 49 becomes 54,
// while 55 stays.
TEST_F(Evaluator, TheShipSceneAddsFiveSecondsBelowFifty) {
  table[0].timersec = 45;
  table[1].timersec = 55;
  table[2].timersec = 49;
  ship = true;
  build();
  EXPECT_EQ(dc->dmaker[0].timersec, 50);
  EXPECT_EQ(dc->dmaker[1].timersec, 55);
  EXPECT_EQ(dc->dmaker[2].timersec, 54);
}

TEST_F(Evaluator, DriftGoalsCumulativeAndSingle) {
  struct Case {
    bool single;
    std::vector<float> drifts;
    int completes_on;  // 1-based, 0: never
  };
  // The goal in play is 400 * 5 = 2000. Cumulative drifts add up, 800 + 700 = 1500 and then 2100,
  // so the third completes. Single drifts must reach it alone: 1500 + 1900 would pass as a sum but
  // must not here, and exactly 2000 is enough.
  const Case cases[] = {
      {false, {800, 700, 600}, 3},
      {true, {1500, 1900, 2000}, 3},
      {true, {1500, 1900}, 0},
      {false, {1999}, 0},
  };
  for (const Case& c : cases) {
    table[0] = DriftMaker{};
    table[0].timermins = 1;
    table[0].Totallap = table[0].currentlap = 1;
    table[0].continousDriftcheck = true;
    table[0].timer = c.single;
    table[0].ContinousmaxDrift = 400;
    // This is 5000 in play, above each drift fed below, so the ceiling on the feed cannot affect
    // the result.
    table[0].continoustempmaxDrift = 1000;
    build();
    int done_at = 0;
    for (std::size_t i = 0; i < c.drifts.size(); ++i) {
      dc->filltempdrift(c.drifts[i]);
      dc->SuccessTempDrift();
      if (dc->_Task1 && !done_at) done_at = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(done_at, c.completes_on) << (c.single ? "single" : "cumulative");
  }
}

TEST_F(Evaluator, TheDriftFeedFreezesAtItsCeilingAndTheEdgeFeedClamps) {
  table[0].continousDriftcheck = true;
  table[0].continousEdgeDriftcheck = true;
  table[0].ContinousmaxDrift = 2000;
  table[0].continoustempmaxDrift = 200;  // 1000 in play
  table[0].continousmaxEdgeDrift = 5000;
  table[0].continoustempmaxEdgeDrift = 1000;
  build();
  // With 900 stored, still under 1000, the drift feed takes 1100 whole; being past the ceiling it
  // then ignores 1300. The edge feed is cut to its limit instead, and that limit is used as
  // written, without the factor of five.
  for (float v : {900.0f, 1100.0f, 1300.0f}) {
    dc->filltempdrift(v);
    dc->filltempEdgedrift(v);
  }
  EXPECT_FLOAT_EQ(dc->continoustempDrift, 1100.0f);
  EXPECT_FLOAT_EQ(dc->continoustempEdgeDrift, 1000.0f);
}

TEST_F(Evaluator, TimedDriftCountsPhysicsStepsOfOneDrift) {
  table[0].RealTimeSecondsCheck = true;
  table[0].DriftSeconds = 3;
  build();
  auto drift_for = [&](int steps) {
    // The evaluator is called directly with no tick in between, so the step length has to be set
    // by hand.
    engine.time().delta_time = 1.0f / 60.0f;
    for (int i = 0; i < steps; ++i) dc->filltempdrift(10);
    dc->SuccessTempDrift();
  };
  drift_for(174);  // 2.9 s
  EXPECT_FALSE(dc->_Task1);
  EXPECT_FLOAT_EQ(dc->TempTime, 0.0f);
  // The 2.9 s of the first drift were dropped when it ended, so this one has to last by itself.
  // 181 steps are just over 3 s, which keeps rounding in the sum from deciding the result.
  drift_for(181);
  EXPECT_TRUE(dc->_Task1);
  EXPECT_FLOAT_EQ(dc->drifttimedone, 3.0f);
  EXPECT_TRUE(plat::Log::get().contains("in time drift"));
}

// The refusals are checked before the success because both rules report through the same _Task2
// flag. The hit rule fails here with a counter of 1 against an allowance of 0.
TEST_F(Evaluator, BonusRuleBoundaries) {
  table[0].ReachmaxspeedCheck = true;
  table[0].reachmaxspeed = 120;
  table[0].hitcount = 1;
  build();
  dc->checkreachspeed(120.0f);
  EXPECT_FALSE(dc->_Task2) << "exactly 120 is not faster than 120";
  dc->maxhitcheck();
  EXPECT_FALSE(dc->_Task2) << "the collision counter starts above the allowance";
  dc->checkreachspeed(120.2f);
  EXPECT_TRUE(dc->_Task2);
}

// A counter of 0 is within an allowance of 0, so the bonus is granted even though the record asks
// for no collision rule.
TEST_F(Evaluator, CleanDrivingIsJudgedInEveryCareerLevel) {
  build();  // no collision rule, counter 0, allowance 0
  dc->maxhitcountassign();
  EXPECT_FLOAT_EQ(dc->hitcount, 0.0f) << "collisions are counted only with the rule";
  dc->maxhitcheck();
  EXPECT_TRUE(dc->_Task2);
}

TEST_F(Evaluator, RemainingTimeInCareerAndTheQuickPlayBonus) {
  struct Case {
    int drift_check;
    float minutes, seconds, remain;
    bool bonus;
  };
  // Career rows compare the whole remaining time with the record, so 1:05 counts as 65 s and
  // passes 20. Quick play rows store 0 and still refuse 7 s, so their threshold of 8 s does not
  // come from the record.
  const Case cases[] = {
      {1, 0, 19, 20, false}, {1, 0, 20, 20, true}, {1, 1, 5, 20, true},
      {0, 0, 8, 0, true},    {0, 0, 7, 0, false},  {0, 1, 3, 0, true},
  };
  for (const Case& c : cases) {
    prefs.set_int(progress::DriftCheck, c.drift_check);
    table[0].remainseconds = true;
    table[0].remaintime = c.remain;
    build();
    clock->Minutes = c.minutes;
    clock->Sec_ = c.seconds;
    dc->RemainTimeCalculate();
    EXPECT_EQ(dc->_Task2, c.bonus) << c.drift_check << " " << c.minutes << ":" << c.seconds;
    if (c.drift_check == 0) {
      EXPECT_FLOAT_EQ(dc->Totalremaintime, c.minutes * 60 + c.seconds);
    }
  }
}

TEST_F(Evaluator, FinishingSpeedReadsTheClocksSpeedometer) {
  table[0].SpeedAtFinish = true;
  table[0].FineshSpeedCheck = 60;
  build();
  clock->dumspeed = 59.9f;
  dc->vehicleSpeedAtFinish();
  EXPECT_FALSE(dc->_Task2);
  // Reaching the finishing speed exactly is enough, unlike the top speed rule, which wants more
  // than its limit.
  clock->dumspeed = 60;
  dc->vehicleSpeedAtFinish();
  EXPECT_TRUE(dc->_Task2);
}

TEST_F(Evaluator, NextMissionRouting) {
  struct Case {
    int stored_counter;  // "NextMission" before the run starts
    int level;
    bool replay;         // quick play or a failed mission
    std::string scene;   // what the action loads
    int level_after;
  };
  const Case cases[] = {
      {0, 0, false, "Rome", 1},      // counter 1: next level
      {1, 0, false, "MainMenu", 0},  // counter 2: the menu
      {0, 1, true, "Rome", 1},       // replay the level
      {1, 1, true, "MainMenu", 1},
      {0, 2, false, "MainMenu", 2},  // the last career level: no level 3 to go to
  };
  for (const Case& c : cases) {
    prefs.set_int(progress::NextMission, c.stored_counter);
    prefs.set_int(progress::SelLevel, c.level);
    build();
    frame();  // first active: the counter moves on
    dc->NextMissionOk = c.replay;
    // Cleared after the first frame so that only a load requested by NextMission() can fill it.
    loaded.clear();
    dc->NextMission();
    frame();
    EXPECT_EQ(loaded, c.scene) << "counter " << c.stored_counter << " level " << c.level;
    EXPECT_EQ(prefs.get_int(progress::SelLevel), c.level_after);
  }
  EXPECT_TRUE(plat::Log::get().contains("the last career level"));
}

TEST_F(Evaluator, AStoredLevelOutsideTheCareerIsClampedAndLogged) {
  table[2].timermins = 7;
  prefs.set_int(progress::SelLevel, 57);
  // The limit is the number of career levels, not the table's length: 57 would be a valid index
  // into the 100 records, yet record 2 is the one used.
  build(3);
  EXPECT_EQ(dc->level_index(), 2);
  EXPECT_FLOAT_EQ(clock->Minutes, 7.0f);
  EXPECT_TRUE(plat::Log::get().contains("stored level index 57 lies outside 0..2"));
  prefs.set_int(progress::SelLevel, -4);
  // The preference is read again on each call, so the new value counts without a rebuild, and
  // Restart_() follows it to level 0.
  EXPECT_EQ(dc->level_index(), 0);
  dc->Restart_();
  frame();
  EXPECT_EQ(loaded, "India");
}

TEST_F(Evaluator, CareerStartShowsTheTextsAfterTwoSeconds) {
  prefs.set_int(progress::SelLevel, 1);
  build();
  plat::Object& mission = testing_rig::label(engine, "Mission");
  plat::Object& bonus = testing_rig::label(engine, "Bonus");
  bonus.set_active(false);
  dc->missiontext = &mission;
  dc->bonustext = &bonus;
  // At sixty ticks a second this is the two-second wait itself; the ten further ticks carry it
  // past the end. The stored run state is already set while the texts are still waiting.
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_FALSE(bonus.active_self());
  EXPECT_EQ(prefs.get_int(progress::GamePlay), 1);
  EXPECT_EQ(prefs.get_int(progress::NextMission), 1);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_TRUE(bonus.active_self());
  EXPECT_EQ(driving::text_of(&mission), "mission 1");
  EXPECT_EQ(driving::text_of(&bonus), "bonus 1");
}

}  // namespace
