// The driving settings the car reads from the store, the telemetry the input component reports,
// and the buzz a phone gives when a drift is banked or lost.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/haptics.hpp"
#include "game/driving/drive_settings.hpp"
#include "game/driving/telemetry.hpp"
#include "game/progress/keys.hpp"
#include "support/level_rig.hpp"

namespace {

using testing_rig::LevelRig;

// Keeps each duration in call order instead of buzzing, so a test can tell a banked drift from a
// lost one and notice an extra buzz.
struct Buzzes : plat::Haptics {
  std::vector<int> ms;
  void vibrate(int milliseconds) override { ms.push_back(milliseconds); }
};

TEST(DriveSettings, CounterSteerHelpFromTheStoreWithAnUnknownValueReadAsNormal) {
  LevelRig rig;
  const struct {
    int stored;
    float strength;
  } cases[] = {{0, 1.0f}, {1, 1.4f}, {2, 0.0f}, {7, 1.0f}, {-1, 1.0f}};
  for (const auto& c : cases) {
    // One rig serves all five cases, so each write must be picked up by the next read. Only 1 and
    // 2 change the strength; 7 and -1 get the same 1.0 as a stored 0.
    rig.prefs.set_int(progress::CounterSteerHelp, c.stored);
    EXPECT_FLOAT_EQ(driving::countersteer_strength(driving::countersteer_help(rig.engine)), c.strength) << c.stored;
  }
  EXPECT_TRUE(plat::Log::get().contains("CounterSteerHelp 7"));
}

TEST(DriveSettings, ABankedAndALostDriftBuzzUnlessSwitchedOff) {
  LevelRig rig;
  Buzzes buzz;
  rig.engine.provide<plat::Haptics>(&buzz);
  rig.build();
  rig.hold(1, 1);
  rig.step(10);
  rig.hold(0, 0);
  rig.step();  // banked
  ASSERT_EQ(buzz.ms, std::vector<int>{driving::kBankBuzzMs});
  // Opposite lock starts a second drift, which gives the failure call below something to lose.
  rig.hold(-1, 1);
  rig.step(10);
  rig.input->Display_FailedScore();  // lost
  ASSERT_EQ(buzz.ms, (std::vector<int>{driving::kBankBuzzMs, driving::kLossBuzzMs}));
  rig.input->Display_FailedScore();  // nothing in progress: nothing to feel
  EXPECT_EQ(buzz.ms.size(), 2u);

  // Set after the stage is built and followed by the same controls as the first drift, so the
  // count staying at 2 is down to this switch.
  rig.prefs.set_int(progress::VibrationOff, 1);
  rig.hold(1, 1);
  rig.step(10);
  rig.hold(0, 0);
  rig.step();
  EXPECT_EQ(buzz.ms.size(), 2u) << "switched off";
  // buzz is declared after rig and so destroyed before it; taking the pointer back keeps the
  // engine from holding a dead object.
  rig.engine.provide<plat::Haptics>(nullptr);
}

TEST(DriveTelemetry, EveryStepReportsTheControlsReadAndWhetherTheScoreRan) {
  LevelRig rig;
  driving::TelemetryLog log;
  rig.engine.provide<driving::DriveTelemetry>(&log);
  rig.build();
  rig.set_exact(1, 1);
  rig.step(3);
  // Samples 0 to 2 come from full lock, 3 and 4 from this partial lock, and 5 from the last step,
  // where steering of -0.5 scores again.
  rig.set_exact(0.4f, 1);  // partial lock: the drift stays open but does not score
  rig.step(2);
  rig.set_exact(-0.5f, 0.6f);
  rig.step();
  rig.engine.provide<driving::DriveTelemetry>(nullptr);
  ASSERT_EQ(log.samples.size(), 6u);
  EXPECT_TRUE(log.samples[0].scoring);
  EXPECT_FLOAT_EQ(log.samples[0].steer, 1);
  EXPECT_FALSE(log.samples[3].scoring);
  EXPECT_FLOAT_EQ(log.samples[3].steer, 0.4f);
  EXPECT_TRUE(log.samples[5].scoring);
  EXPECT_FLOAT_EQ(log.samples[5].pedal, 0.6f);
  EXPECT_EQ(log.samples[5].step, log.samples[0].step + 5) << "numbered by physics step";
  EXPECT_FLOAT_EQ(log.samples[5].speed, 0) << "no vehicle on this stage";

  const std::string header = driving::telemetry_header();
  const std::string row = driving::telemetry_row(log.samples[5]);
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), std::count(row.begin(), row.end(), ','));
  EXPECT_NE(row.find(",-0.500,0.600,0.000,1,"), std::string::npos) << row;
}

}  // namespace
