/*
 * Checks the payout arithmetic by itself and then a small race: the clock, the laps, the time-up
 * offer and the results paid into the store. The evaluator copies the record's time and laps into
 * the clock and the lap counter while the scene loads, so tests set preferences before build() and
 * override clock values after it. Checkpoint and finish line switch each other on in turn, and the
 * tests enter them by calling their trigger callbacks directly.
 */
#include <gtest/gtest.h>

#include "support/level_rig.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/race.hpp"
#include "engine/physics/physics.hpp"

namespace {

// Tenths are cut, not rounded: 12345 gives 1234 and 678 gives 67. With 500 for time, 200 for the
// mission and 200 for the race that makes 2201 silver. A second left is worth 200 points or 20
// silver, so 4 s give 800 and 80. A failed run gets no race part, and 999 leaves 99.
TEST(Payout, CompletedLevelExample) {
  const missions::Payout p = missions::completed_payout(12345, 678, 25.0f, true, false);
  EXPECT_EQ(p.points, 20023);
  EXPECT_EQ(p.silver, 2201);
  EXPECT_EQ(p.gold, 2);
  EXPECT_EQ(p.drift, 1234);
  EXPECT_EQ(p.time, 500);
  EXPECT_EQ(p.edge, 67);
  EXPECT_EQ(p.mission, 200);
  EXPECT_EQ(p.bonus, 0);
  const missions::Payout q = missions::completed_payout(0, 0, 4.0f, false, true);
  EXPECT_EQ(q.time_points, 800);
  EXPECT_EQ(q.time, 80);
  EXPECT_EQ(q.silver, 200 + 80 + 250);
  const missions::Payout f = missions::failed_payout(999, 0, false, false);
  EXPECT_EQ(f.silver, 99);
  EXPECT_EQ(f.gold, 0);
  EXPECT_EQ(f.race, 0);
}

// A clock, laps, a finish line with two checkpoints, and the car with its results manager.
struct Race : ::testing::Test {
  plat::Engine engine;
  plat::PrefStore prefs;
  Timer_Script* clock = nullptr;
  RaceManager* laps = nullptr;
  Level_Manager* lm = nullptr;
  driftchecker* dc = nullptr;
  Level_Cmpt* finish = nullptr;
  CheckpointScript* cp = nullptr;
  plat::Object *car = nullptr, *offer = nullptr, *canvas = nullptr, *silver = nullptr, *fill = nullptr;
  std::vector<missions::DriftMaker> table = std::vector<missions::DriftMaker>(100);

  void SetUp() override {
    engine.provide<plat::PrefStore>(&prefs);
    prefs.set_int(progress::DriftCheck, 1);
    for (auto& r : table) {
      r.timermins = 0;
      r.timersec = 30;
      r.Totallap = 3;
      r.currentlap = 1;
    }
    plat::Log::get().clear();
  }

  // Builds the scene anew on each call and replaces the pointers above, so they must be fetched
  // again after a second build().
  void build() {
    engine.register_scene("Level", [this](plat::Engine& e) {
      plat::Object& rmo = e.create("RaceManager");
      rmo.tag = "RaceManager";
      clock = &rmo.add<Timer_Script>();
      clock->Speed_ui = &testing_rig::label(e, "Speed");
      laps = &rmo.add<RaceManager>();
      laps->Totallaps = &testing_rig::label(e, "Laps");
      laps->LevelFailText = &e.create("Failed");
      laps->LevelFailText->set_active(false);
      car = &e.create("Car0");
      car->tag = "CAR";
      rmo.add<Store_car_assets>().PresentCar = car;
      car->add<VehicleStandardInput>();
      lm = &car->add<Level_Manager>();
      canvas = &e.create("Canvas");
      lm->Canvas_ = canvas;
      offer = &e.create("Offer");
      auto& up = offer->add<Ui_Timeup>();
      fill = &e.create("Fill", offer);
      fill->add<plat::ui::Image>();
      up._FillAmount = fill;
      up.continue_noText = &e.create("NoThanks", offer);
      up.continue_noText->set_active(false);
      offer->set_active(false);
      lm->Timeup_ui = offer;
      lm->levecmp = &e.create("Results");
      lm->levecmp->set_active(false);
      silver = &testing_rig::label(e, "Silver", lm->levecmp.get());
      lm->_silvercoins = silver;
      plat::Object& eo = e.create("Evaluator");
      dc = &eo.add<driftchecker>();
      dc->dmaker = table;
      dc->RaceManger_ref = &rmo;
      plat::Object& fo = e.create("Finish");
      finish = &fo.add<Level_Cmpt>();
      plat::Object& co = e.create("Checkpoint");
      cp = &co.add<CheckpointScript>();
      // The two nodes point at each other and the finish starts switched off, so a lap cannot be
      // closed before the checkpoint has been passed.
      cp->nextnode = &fo;
      finish->NextNode = &co;
      finish->FinishRace = &e.create("Flag");
      fo.set_active(false);
    });
    engine.load_scene_now("Level");
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.tick(engine.time().fixed_delta_time);
  }
};

// Trigger callbacks come from the physics world; here the car's own object enters.
struct FakeCollider : plat::BoxCollider {};

TEST_F(Race, ThirtySecondsExpireAfterThirtyTimesSixtyStepsAndOfferAContinue) {
  build();
  // One displayed second lasts sixty steps, so a step before the end the clock still reads 1.
  // TimerOn is false while time runs and turns true when it has run out.
  steps(30 * 60 - 1);
  EXPECT_FALSE(clock->TimerOn);
  EXPECT_FLOAT_EQ(clock->Sec_, 1.0f);
  steps(1);
  EXPECT_TRUE(clock->TimerOn);
  EXPECT_FALSE(clock->enabled());
  EXPECT_TRUE(offer->active_self());
  EXPECT_FALSE(canvas->active_self());
  EXPECT_EQ(prefs.get_int(progress::TimeUp), 1);

  prefs.set_int(progress::TotalGold, 1);
  clock->Continue_withGoldCoins();
  EXPECT_EQ(prefs.get_int(progress::TotalGold), 1) << "a balance of 1 stays, and the run continues";
  EXPECT_TRUE(clock->enabled());
  EXPECT_FALSE(offer->active_self());
  EXPECT_FLOAT_EQ(clock->Sec_, 10.0f);
  // Continuing put 10 s on the clock, so this many steps use it up. The offer is made only once in
  // a run, which is why the failure text appears straight away.
  steps(10 * 60);
  EXPECT_TRUE(clock->TimerOn) << "ten more displayed seconds";
  EXPECT_FALSE(offer->active_self()) << "a second expiry fails at once";
  EXPECT_TRUE(laps->LevelFailText->active_self());
  steps(95);  // 1.5 s later: the failed breakdown
  EXPECT_TRUE(lm->levecmp->active_self());
  EXPECT_EQ(driving::text_of(silver), "0");
}

TEST_F(Race, TheOfferLeftAloneFailsAfterTwoHundredFiftyFrames) {
  build();
  steps(30 * 60);
  ASSERT_TRUE(offer->active_self());
  int frames = 0;
  bool no_text_seen_at = false;
  // The limit of 400 ends the loop if the offer never closes.
  while (offer->active_self() && frames < 400) {
    steps(1);
    ++frames;
    // Emptying evenly over 250 frames takes 0.004 a frame, so frame 100 lands on 0.6 itself and
    // frame 101 leaves 0.596, clear of rounding.
    if (frames == 101) no_text_seen_at = offer->find_child("NoThanks")->active_self();
  }
  EXPECT_NEAR(frames, 250, 1);
  EXPECT_TRUE(no_text_seen_at) << "the bar is below 0.6 after 101 frames";
  EXPECT_TRUE(laps->LevelFailText->active_self());
}

// The label shows the lap being driven, so crossing the line gives 2/3, then 3/3, and the last
// crossing leaves 3/3 because there is no fourth lap.
TEST_F(Race, LapsCountAtTheFinishLineAndTheLastOneCompletes) {
  build();
  steps(1);
  EXPECT_EQ(driving::text_of(laps->Totallaps.get()), "1/3");
  plat::Object& body = *car;
  // The collider sits on the object tagged "CAR", which is what makes the triggers accept it.
  auto& col = body.add<FakeCollider>();
  for (int lap = 1; lap <= 3; ++lap) {
    ASSERT_TRUE(cp->object().active_self());
    cp->on_trigger_enter(col);
    EXPECT_FALSE(cp->object().active_self());
    ASSERT_TRUE(finish->object().active_self());
    EXPECT_EQ(finish->FinishRace->active_self(), lap == 3) << "the flag shows on the last lap only";
    finish->on_trigger_enter(col);
    // The label is refreshed by a tick, not by the trigger itself.
    steps(1);
    EXPECT_EQ(driving::text_of(laps->Totallaps.get()), std::to_string(std::min(lap + 1, 3)) + "/3");
  }
  EXPECT_TRUE(finish->Once);
  EXPECT_FALSE(clock->enabled()) << "the clock keeps its values from the line";
  EXPECT_TRUE(plat::Log::get().contains("Lev cmp"));
}

TEST_F(Race, SomethingThatIsNotTheCarPassesWithoutEffect) {
  build();
  plat::Object& stray = engine.create("Crate");
  auto& col = stray.add<FakeCollider>();
  cp->on_trigger_enter(col);
  EXPECT_TRUE(cp->object().active_self());
}

TEST_F(Race, SpeedLabelDropsTheFraction) {
  build();
  struct Case {
    float reading;
    const char* shown;
  };
  // A reading of 2.0 shows 0 while 2.9 shows 2, so very low speeds appear as standing still; above
  // that the number is cut, not rounded.
  for (const Case& c : {Case{2.0f, "0"}, Case{2.9f, "2"}, Case{150.7f, "150"}}) {
    clock->TimerOn = true;  // keep the reading as set: no car speed to read
    clock->dumspeed = c.reading;
    steps(1);
    EXPECT_EQ(driving::text_of(clock->Speed_ui.get()), c.shown) << c.reading;
  }
}

TEST_F(Race, ClockSecondsShowTwoDigits) {
  build();
  clock->seconds_U = &testing_rig::label(engine, "Seconds");
  clock->Sec_ = 5;
  steps(60);
  EXPECT_FLOAT_EQ(clock->Sec_, 4.0f);
  EXPECT_EQ(driving::text_of(clock->seconds_U.get()), "04") << "two minutes four seconds reads 2 : 04";
  clock->Sec_ = 12;
  steps(60);
  EXPECT_EQ(driving::text_of(clock->seconds_U.get()), "11");
}

TEST_F(Race, FinishingTheFurthestCareerLevelUnlocksTheNextOnce) {
  struct Case {
    int drift_check, highest, level, after;
  };
  // The stored highest level moves only when a career run finishes that very level: 4 at 4 gives
  // 5, replaying 2 leaves it at 4, and quick play never raises it.
  for (const Case& c : {Case{1, 4, 4, 5}, Case{1, 4, 2, 4}, Case{0, 4, 4, 4}}) {
    prefs.set_int(progress::DriftCheck, c.drift_check);
    prefs.set_int(progress::HighestLevel, c.highest);
    prefs.set_int(progress::SelLevel, c.level);
    build();
    lm->Level_Comp();
    EXPECT_EQ(prefs.get_int(progress::HighestLevel), c.after);
  }
}

// Uses the same figures as the payout example, so the components must arrive at the same 2201
// silver, 2 gold and 20023 points.
TEST_F(Race, CompletedResultsPayIntoTheStoreAndDoubleCoinsPaysAgain) {
  prefs.set_int(progress::TCoins, 100);
  build();
  auto* in = car->get<VehicleStandardInput>();
  in->_totaldriftscore = 12345;
  in->_totaledgedriftscore = 678;
  clock->Minutes = 0;
  clock->Sec_ = 25;
  dc->_Task1 = true;
  // Stopped by hand so that the 25 s do not run down while the results play.
  clock->set_enabled(false);
  lm->Level_Comp();
  steps(60 * 3);
  EXPECT_EQ(prefs.get_int(progress::TCoins), 100 + 2201);
  EXPECT_EQ(prefs.get_int(progress::TotalGold), 2);
  EXPECT_EQ(lm->finalscore, 20023);
  EXPECT_EQ(driving::text_of(silver), "2201");
  EXPECT_TRUE(plat::Log::get().contains("BonusNotCame"));
  // This flag makes the finished video pay the run's silver a second time: 100 + 2201 + 2201 =
  // 4502. The label then changes from the run's earnings to that balance.
  lm->Score_2x = true;
  lm->watchedvideo();
  EXPECT_EQ(prefs.get_int(progress::TCoins), 100 + 2 * 2201);
  EXPECT_EQ(driving::text_of(silver), std::to_string(100 + 2 * 2201)) << "the whole balance is shown";
}

}  // namespace
