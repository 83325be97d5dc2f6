// A recorded bot run of every location plays back to the same run: the same totals, the same
// final car pose to the bit, and the same payout in a fresh store.
#include <gtest/gtest.h>

#include "support/game_rig.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/mission_table.hpp"
#include "game/replay/director.hpp"

namespace {

using testing_rig::GameRig;

struct RecordedRun {
  replay::Recording recording;
  std::vector<replay::GhostSample> ghost;
  int32_t coins = 0, gold = 0;
};

// The bot drives quick play at `location` until the results pay.
RecordedRun record(int location, int car) {
  GameRig rig;
  replay::Director director(rig.engine, rig.input, rig.prefs, "");
  rig.engine.provide<replay::Director>(&director);
  rig.quick(location, false, car);
  rig.prefs.set_int("TCoins", 500);
  EXPECT_TRUE(rig.load(missions::kLocations[location]));
  content::attach_bot(rig.engine);
  for (int i = 0; i < 60 * 240 && !director.last_run(); ++i) director.frame(1.0f / 60.0f);
  RecordedRun out;
  EXPECT_TRUE(director.last_run().has_value()) << "the bot reaches the results";
  if (!director.last_run()) return out;
  out.recording = director.last_run()->recording;
  out.ghost = director.last_run()->ghost;
  out.coins = rig.prefs.get_int("TCoins");
  out.gold = rig.prefs.get_int("TotalGold");
  return out;
}

class EveryLocation : public testing::TestWithParam<int> {};

TEST_P(EveryLocation, RecordedBotRunReplaysToTheSameTotalsPoseAndPayout) {
  const int location = GetParam();
  const RecordedRun run = record(location, location % 3);
  ASSERT_TRUE(run.recording.totals.has_value());
  const replay::Totals& want = *run.recording.totals;
  EXPECT_EQ(run.coins, 500 + want.silver);

  // Through the wire format, as a shared file would come.
  const std::vector<uint8_t> bytes = replay::encode(run.recording);
  replay::DecodeResult decoded = replay::decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;

  GameRig rig;  // a fresh store: only the payout lands in it
  replay::Director director(rig.engine, rig.input, rig.prefs, "");
  rig.engine.provide<replay::Director>(&director);
  director.lockstep = true;
  ASSERT_TRUE(director.start_replay(*decoded.recording, true));
  for (int i = 0; i < 60 * 240 && !director.replay_done(); ++i) director.frame(1.0f / 60.0f);
  ASSERT_TRUE(director.replay_done());
  EXPECT_EQ(director.divergence(), "");
  EXPECT_TRUE(director.replay_matched());
  auto* lm = rig.engine.find_with_tag("CAR")->get<Level_Manager>();
  EXPECT_EQ(lm->paid.points, want.points);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), want.silver) << "the payout lands as the original's did";
  EXPECT_EQ(rig.prefs.get_int("TotalGold"), run.gold);
  // The pose is compared inside the director; check it here once more, bit for bit.
  const plat::Vec3 p = rig.engine.find_with_tag("CAR")->position();
  EXPECT_EQ(p.x, want.pose.px);
  EXPECT_EQ(p.z, want.pose.pz);
  // The replay's ghost track is the live run's.
  ASSERT_TRUE(director.last_run().has_value());
  ASSERT_EQ(director.last_run()->ghost.size(), run.ghost.size());
  EXPECT_EQ(director.last_run()->ghost.back().x, run.ghost.back().x);
}

INSTANTIATE_TEST_SUITE_P(Replay, EveryLocation, testing::Range(0, 8), [](const auto& info) {
  return std::string(missions::kLocations[info.param]);
});

TEST(Replay, ATamperedControlStreamIsReportedAsADivergence) {
  RecordedRun run = record(0, 0);
  ASSERT_TRUE(run.recording.totals.has_value());
  // Hold the brake for a second in the middle of the run.
  auto& c = run.recording.controls;
  for (std::size_t i = c.size() / 2; i < c.size() / 2 + 60; ++i) c[i] = replay::kBrake;

  GameRig rig;
  replay::Director director(rig.engine, rig.input, rig.prefs, "");
  rig.engine.provide<replay::Director>(&director);
  director.lockstep = true;
  ASSERT_TRUE(director.start_replay(run.recording, true));
  for (int i = 0; i < 60 * 240 && !director.replay_done(); ++i) director.frame(1.0f / 60.0f);
  ASSERT_TRUE(director.replay_done());
  EXPECT_NE(director.divergence(), "");
  EXPECT_FALSE(director.replay_matched());
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 0) << "a diverged replay pays nothing";
}

TEST(Replay, AWatchedReplayLeavesThePlayersStoreAlone) {
  const RecordedRun run = record(1, 0);
  GameRig rig;
  replay::Director director(rig.engine, rig.input, rig.prefs, "");
  rig.engine.provide<replay::Director>(&director);
  rig.prefs.set_int("TCoins", 77);
  rig.prefs.set_int("SelLevel", 5);
  ASSERT_TRUE(director.start_replay(run.recording, false));
  for (int i = 0; i < 60 * 60 * 4 && !director.replay_done(); ++i) director.frame(1.0f / 60.0f);
  ASSERT_TRUE(director.replay_done());
  EXPECT_TRUE(director.replay_matched()) << director.divergence();
  EXPECT_EQ(rig.engine.service<plat::PrefStore>() == &rig.prefs, false) << "the replay runs on a sandbox";
  director.end_replay();
  director.frame(1.0f / 60.0f);
  EXPECT_EQ(rig.engine.service<plat::PrefStore>(), &rig.prefs);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 77);
  EXPECT_EQ(rig.prefs.get_int("SelLevel"), 5);
  EXPECT_EQ(rig.engine.scene_name(), "MainMenu");
}

}  // namespace

namespace {

// Pause, slow motion and 4x only change how many recorded frames a displayed frame runs; a scrub
// back starts the run again from its recording and still comes out the same.
TEST(Replay, PauseSpeedsAndScrubbingBackKeepTheRunAsRecorded) {
  const RecordedRun run = record(2, 1);
  ASSERT_TRUE(run.recording.totals.has_value());
  GameRig rig;
  replay::Director director(rig.engine, rig.input, rig.prefs, "");
  rig.engine.provide<replay::Director>(&director);
  ASSERT_TRUE(director.start_replay(run.recording, false));
  director.frame(1.0f / 60.0f);  // loads the scene, plays the first frame
  const float total = static_cast<float>(run.recording.frame_ticks.size());
  auto played = [&] { return director.progress() * total; };

  const float at = played();
  director.paused = true;
  for (int i = 0; i < 30; ++i) director.frame(1.0f / 60.0f);
  EXPECT_EQ(played(), at) << "paused: no recorded frame runs";
  director.paused = false;
  director.speed = 4.0f;
  for (int i = 0; i < 30; ++i) director.frame(1.0f / 60.0f);
  EXPECT_NEAR(played() - at, 120.0f, 1.0f) << "4x: four recorded frames a displayed frame";
  director.speed = 0.25f;
  const float slow = played();
  for (int i = 0; i < 40; ++i) director.frame(1.0f / 60.0f);
  EXPECT_NEAR(played() - slow, 10.0f, 1.0f);

  director.speed = 4.0f;
  director.seek(0.6f);
  for (int i = 0; i < 400 && played() < 0.6f * total - 1; ++i) director.frame(1.0f / 60.0f);
  EXPECT_NEAR(director.progress(), 0.6f, 0.01f);
  director.seek(0.2f);  // back: the scene loads again and runs forward to the point
  for (int i = 0; i < 400 && std::abs(director.progress() - 0.2f) > 0.005f; ++i) director.frame(1.0f / 60.0f);
  EXPECT_NEAR(director.progress(), 0.2f, 0.01f);
  director.seek(1.0f);
  for (int i = 0; i < 400 && !director.replay_done(); ++i) director.frame(1.0f / 60.0f);
  ASSERT_TRUE(director.replay_done());
  EXPECT_TRUE(director.replay_matched()) << director.divergence();
}

}  // namespace
