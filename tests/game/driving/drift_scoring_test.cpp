/*
 * Runs the drift scoring one step at a time through a LevelRig, which has to be built before its
 * controls are set, and reads back the score, the multiplier and the panel texts. A step with
 * enough steering and the accelerator down adds 5 raw points, and a change of side raises the
 * multiplier by 0.1. Ending the drift banks raw score times multiplier as a whole number and puts
 * the multiplier back to 1, while a collision throws the drift away. The last test covers the
 * control state, which ramps toward the held buttons.
 */
#include <gtest/gtest.h>

#include "support/level_rig.hpp"

namespace {

using testing_rig::LevelRig;

// Fifty steps at 5 points make 250 a side and 500 in all. Each side raises the multiplier once,
// from 1.0 to 1.2, so 600 is banked.
TEST(DriftScoring, ASecondEachWayAtFiftyStepsASecondBanksSixHundred) {
  LevelRig rig(50.0f);
  rig.build();
  rig.hold(1, 1);
  rig.step();
  EXPECT_FLOAT_EQ(rig.input->multi, 1.1f) << "the very first drift step raises the multiplier";
  EXPECT_EQ(rig.text(rig.multi), "x 1.1");
  rig.step(49);
  EXPECT_EQ(rig.text(rig.running), "250");
  rig.hold(-1, 1);
  rig.step();
  EXPECT_FLOAT_EQ(rig.input->multi, 1.2f) << "the 51st step changes side";
  EXPECT_EQ(rig.text(rig.multi), "x 1.2");
  rig.step(49);
  EXPECT_EQ(rig.text(rig.running), "500");
  EXPECT_FLOAT_EQ(rig.dc->Totaltempdrift, 600.0f) << "filltempdrift last receives 500 x 1.2";
  EXPECT_TRUE(rig.drift_panel->active_self());

  // With steering and pedals both released, the very next step banks the drift.
  rig.hold(0, 0);
  rig.step();
  EXPECT_EQ(rig.text(rig.banked), "600");
  EXPECT_TRUE(rig.banked->active_self());
  EXPECT_EQ(rig.input->_totaldriftscore, 600);
  EXPECT_TRUE(plat::Log::get().contains("at success600"));
  EXPECT_FLOAT_EQ(rig.dc->Totaldrift, 600.0f);
  EXPECT_FALSE(rig.input->added);
  EXPECT_FLOAT_EQ(rig.input->multi, 1.0f);
  EXPECT_EQ(rig.text(rig.running), " ");
  EXPECT_EQ(rig.text(rig.multi), "x 1");
  EXPECT_FALSE(rig.drift_panel->active_self());
  EXPECT_FALSE(rig.multi_panel->active_self());
  rig.step();
  EXPECT_EQ(rig.text(rig.mc->TotalScore.get()), "600") << "totals show at the next step";
}

TEST(DriftScoring, BankingRoundsTheSinglePrecisionProductHalvesToEven) {
  struct Case {
    float raw;
    float multi;
    int banked;
  };
  // The multipliers are float sums on purpose. 55 times 1.1f rounds to exactly 60.5 in single
  // precision and so goes to the even 60; in double precision the product stays just above 60.5
  // and would give 61.
  const Case cases[] = {
      {45, 1.0f + 0.1f, 50},  // 49.5 -> 50
      {55, 1.0f + 0.1f, 60},  // 60.5 -> 60
      {500, 1.0f + 0.1f + 0.1f, 600},
      {5, 1.0f, 5},
  };
  for (const Case& c : cases) {
    LevelRig rig(50.0f);
    rig.build();
    rig.set_exact(0, 0);
    // Marks a drift as running, so that one step with centred controls banks the values planted
    // below.
    rig.input->added = true;
    rig.input->Dummy_Store = c.raw;
    rig.input->maindriftScore_ = c.raw;
    rig.input->multi = c.multi;
    rig.step();
    EXPECT_EQ(rig.input->_totaldriftscore, c.banked) << c.raw << " x " << c.multi;
  }
}

TEST(DriftScoring, SteeringBoundsAreInclusiveAndPartialLockHoldsTheDrift) {
  struct Case {
    float steer;
    bool scores;
  };
  const Case cases[] = {{0.5f, true}, {-0.5f, true}, {1.0f, true}, {0.4f, false}, {-0.4f, false}};
  for (const Case& c : cases) {
    LevelRig rig(50.0f);
    rig.build();
    rig.set_exact(c.steer, 1);
    // Starts the wait at a value other than zero, so that a step which resets it or adds to it can
    // be told from one that leaves it alone.
    rig.input->wait_time = 0.3f;
    rig.step();
    EXPECT_EQ(rig.input->added, c.scores) << c.steer;
    EXPECT_FLOAT_EQ(rig.input->maindriftScore_, c.scores ? 5.0f : 0.0f) << c.steer;
    if (!c.scores) {
      EXPECT_FLOAT_EQ(rig.input->wait_time, 0.3f) << "partial lock neither banks nor counts as straight";
    }
  }
  // A drift in progress survives partial steering untouched.
  LevelRig rig(50.0f);
  rig.build();
  rig.set_exact(1, 1);
  rig.step(10);
  rig.set_exact(0.4f, 1);
  // Two seconds, well beyond the 0.7 s after which straight driving would have banked the drift.
  rig.step(100);
  EXPECT_TRUE(rig.input->added);
  EXPECT_FLOAT_EQ(rig.input->maindriftScore_, 50.0f);
  EXPECT_EQ(rig.input->_totaldriftscore, 0);
}

TEST(DriftScoring, ScoresWithoutAnyCarMotionButNotTheWrongWay) {
  LevelRig rig(50.0f);
  rig.build();
  rig.set_exact(1, 1);
  // The controls are those of a full drift, so only the direction flag can keep the score from
  // starting.
  rig.edges->rightway = false;
  rig.step(20);
  EXPECT_FALSE(rig.input->added);
  rig.edges->rightway = true;
  rig.step(20);
  EXPECT_FLOAT_EQ(rig.input->maindriftScore_, 100.0f) << "the controls alone define a drift";
}

TEST(DriftScoring, BrakingWithCentredSteeringBanksAtOnce) {
  LevelRig rig(50.0f);
  rig.build();
  rig.set_exact(1, 1);
  rig.step(10);
  // Unlike accelerating straight ahead, braking does not wait 0.7 s: the first step already banks.
  rig.set_exact(0, -0.5f);
  rig.step();
  EXPECT_FALSE(rig.input->added);
  EXPECT_EQ(rig.input->_totaldriftscore, 55);  // 50 x 1.1
}

TEST(DriftScoring, StraightAcceleratingBanksAfterSevenTenthsAndADriftStepRestartsTheWait) {
  LevelRig rig(50.0f);
  rig.build();
  rig.set_exact(-1, 1);
  rig.step(10);
  rig.set_exact(0, 1);
  rig.step(20);  // 0.4 s straight
  rig.set_exact(-1, 1);
  rig.step();  // a drift step: the wait starts again
  EXPECT_FLOAT_EQ(rig.input->wait_time, 0.0f);
  rig.set_exact(0, 1);
  int steps = 0;
  // The limit of 100 ends the loop if the drift is never banked; the upper bound below then fails.
  while (rig.input->added && steps < 100) {
    rig.step();
    ++steps;
  }
  // 0.7 s at 0.02 s a step is 35 steps; the margin of two allows for rounding in the summed time.
  EXPECT_GE(steps, 35);
  EXPECT_LE(steps, 37);
  EXPECT_EQ(rig.input->_totaldriftscore, 60);  // 55 raw x 1.1 = 60.5, halves to even
  EXPECT_TRUE(plat::Log::get().contains("at success60.5")) << "the straight end logs the product";
}

// Banking resets the multiplier but not the memory of the side that last raised it. So left gives
// 1.1, banking 1.0, left again stays at 1.0, and only the change to the right gives 1.1.
TEST(DriftScoring, SideFlagsOutliveADrift) {
  LevelRig rig(50.0f);
  rig.build();
  rig.set_exact(-1, 1);
  rig.step(4);
  EXPECT_FLOAT_EQ(rig.input->multi, 1.1f);
  rig.set_exact(0, 0);
  rig.step();
  EXPECT_FLOAT_EQ(rig.input->multi, 1.0f);
  rig.set_exact(-1, 1);
  rig.step(4);
  EXPECT_FLOAT_EQ(rig.input->multi, 1.0f) << "a new drift on the side of the last raise starts at 1.0";
  rig.set_exact(1, 1);
  rig.step();
  EXPECT_FLOAT_EQ(rig.input->multi, 1.1f);
}

struct Collisions : ::testing::Test {
  LevelRig rig{50.0f, 1};
  VehicleAudio1* audio = nullptr;
  void SetUp() override {
    missions::DriftMaker r;
    r.maxhitallowed = true;
    r.Totallap = r.currentlap = 1;
    r.timermins = 2;
    rig.build(r);
    audio = &rig.car->add<VehicleAudio1>();
    // Without this clip an impact is ignored altogether, as the last collision test shows, so the
    // fixture has to set it.
    audio->hardImpactAudioClip = plat::AudioClip::named("impact", 0.3f);
  }
  // Calls the audio handler directly, since that is where a collision enters the scoring. It takes
  // no simulation step by itself.
  void hit() { audio->DoImpactAudio(driving::Impact{{0, 0, -6}, {}, true}); }
};

TEST_F(Collisions, ACollisionLosesTheDriftAndCountsOnceInTwoSeconds) {
  rig.set_exact(1, 1);
  rig.step(20);
  hit();
  EXPECT_TRUE(rig.input->Car_Hitted);
  EXPECT_FALSE(rig.input->added);
  EXPECT_EQ(rig.input->_totaldriftscore, 0) << "nothing is banked on a loss";
  // Twenty steps at 5 points times 1.1: the loss is shown with the multiplier applied.
  EXPECT_EQ(rig.text(rig.lost), "110");
  EXPECT_FLOAT_EQ(rig.dc->hitcount, 1.0f);
  rig.step(50);  // 1 s
  hit();
  EXPECT_FLOAT_EQ(rig.dc->hitcount, 1.0f) << "a second collision within 2 s does not count";
  EXPECT_FALSE(rig.input->added) << "and no drift scores while hit";
  // Starts at 50 to include the second already spent since the first hit.
  int steps = 50;
  while (rig.input->Car_Hitted) {
    rig.step();
    ++steps;
  }
  // The second impact advanced the hit timer by one step too.
  EXPECT_NEAR((steps + 1) * 0.02, 2.04, 0.021) << "the hit state ends at the first step finding 2.0 s or more";
  rig.step(3);
  hit();
  EXPECT_FLOAT_EQ(rig.dc->hitcount, 2.0f);
}

TEST_F(Collisions, GoingTheWrongWayOrWithoutAnImpactClipNothingCounts) {
  rig.set_exact(1, 1);
  rig.step(10);
  // Only the collision is tested the wrong way round: the drift built up before it must survive.
  rig.edges->rightway = false;
  hit();
  EXPECT_FALSE(rig.input->Car_Hitted);
  EXPECT_TRUE(rig.input->added);
  rig.edges->rightway = true;
  audio->hardImpactAudioClip = nullptr;
  hit();
  EXPECT_FALSE(rig.input->Car_Hitted);
  EXPECT_FLOAT_EQ(rig.dc->hitcount, 0.0f);
}

TEST(ControlState, RampsTowardTheHeldButtons) {
  LevelRig rig(60.0f);
  rig.build();
  // In this class AccelRat follows the steering target and SteerRat the pedal target, so AccelDown
  // steers and SteerDown works the pedals.
  myscript& m = *rig.ms;
  m.AccelDown();
  m.SteerDown();
  rig.step(2);
  EXPECT_NEAR(m.AccelRat, 0.4f, 1e-6f);
  rig.step(20);
  EXPECT_NEAR(m.AccelRat, 1.2f, 1e-5f) << "overshoots 1 by one step";
  // At 0.08 a step, twelve steps reach 0.96 and the thirteenth 1.04, where the ramp stops.
  EXPECT_NEAR(m.SteerRat, 1.04f, 1e-5f);
  m.release();
  m.releaseSteer();
  rig.step(14);
  // Exactly zero is required: a remainder left by the ramp would act as a slight input with
  // nothing held.
  EXPECT_EQ(m.AccelRat, 0.0f);
  EXPECT_EQ(m.SteerRat, 0.0f);
  EXPECT_EQ(m.AnimAccel, 0.0f);
  m.SteerUp();
  rig.step(20);
  EXPECT_NEAR(m.SteerRat, -1.04f, 1e-5f);
  m.Hand_Break_On();
  m.HandBreakdown();
  rig.step(3);
  EXPECT_EQ(m.HandBrake_Down, 1.0f);
  EXPECT_NEAR(m.HandBreakRatio, 1.05f, 1e-5f);
  m.HandBreakUp();
  rig.step(3);
  EXPECT_EQ(m.HandBreakRatio, 0.0f);
}

}  // namespace
