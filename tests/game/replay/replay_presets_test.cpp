// Runs driven by tilt or by the steering strip replay as they were driven: their analogue
// steering is part of the recording, so the replay comes out to the same totals and pose.
#include <gtest/gtest.h>

#include "support/game_rig.hpp"
#include "game/missions/mission_table.hpp"
#include "game/replay/director.hpp"

namespace {

using testing_rig::GameRig;

TEST(ReplayPresets, TiltAndStripRunsReplayToTheSameRun) {
  for (int preset : {1, 2}) {
    SCOPED_TRACE(preset);
    replay::Recording rec;
    {
      GameRig rig;
      replay::Director director(rig.engine, rig.input, rig.prefs, "");
      rig.engine.provide<replay::Director>(&director);
      rig.quick(0, false, 0);
      rig.prefs.set_int("ControlPreset", preset);
      ASSERT_TRUE(rig.load(missions::kLocations[0]));
      content::attach_bot(rig.engine);
      for (int i = 0; i < 60 * 240 && !director.last_run(); ++i) director.frame(1.0f / 60.0f);
      ASSERT_TRUE(director.last_run().has_value());
      rec = director.last_run()->recording;
      EXPECT_FALSE(rec.steer_targets.empty()) << "the analogue steering is recorded";
    }
    replay::DecodeResult decoded = replay::decode(replay::encode(rec));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.recording->steer_targets, rec.steer_targets);
    EXPECT_EQ(decoded.recording->pedal_targets, rec.pedal_targets);

    GameRig rig;
    replay::Director director(rig.engine, rig.input, rig.prefs, "");
    rig.engine.provide<replay::Director>(&director);
    director.lockstep = true;
    ASSERT_TRUE(director.start_replay(*decoded.recording, true));
    // The viewer's own phone tilts as it likes: the replay steers as recorded.
    for (int i = 0; i < 60 * 240 && !director.replay_done(); ++i) {
      rig.input.inject_tilt(static_cast<float>((i * 7) % 60 - 30));
      director.frame(1.0f / 60.0f);
    }
    ASSERT_TRUE(director.replay_done());
    EXPECT_EQ(director.divergence(), "");
    EXPECT_TRUE(director.replay_matched());
  }
}

}  // namespace
