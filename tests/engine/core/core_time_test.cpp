/*
 * Drives an engine with chosen frame lengths and checks its clocks: delayed calls by name,
 * routines made of steps, fixed physics steps and the effect of the time scale. The fixture loads
 * a scene holding one component that registers named operations and counts calls and physics
 * steps; tests schedule work on it, tick a number of frames and read the counters. The fixture has
 * already ticked once when a test body starts, so physics steps are compared with a count taken
 * beforehand.
 */
#include <gtest/gtest.h>

#include "engine/core/core.hpp"

using plat::Component;
using plat::Engine;
using plat::Routine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Timed : public Component {
 public:
  Timed() {
    op("Ping", [this] { ++pings; });
    op("Self", [this] {
      ++selfs;
      invoke("Self", 0.5f);  // a call scheduling itself again
    });
  }
  int pings = 0;
  int selfs = 0;
  int fixed = 0;
  void fixed_update() override { ++fixed; }
};

struct Fixture : ::testing::Test {
  Engine e;
  Timed* t = nullptr;
  void SetUp() override {
    e.register_scene("S", [this](Engine& en) { t = &en.create("t").add<Timed>(); });
    e.load_scene_now("S");
    e.tick(kFrame);
  }
  void run(float seconds) {
    // Rounding keeps the quotient from losing a frame to float error: 0.95 s must be 57 frames,
    // not 56.
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) e.tick(kFrame);
  }
};

using CoreTime = Fixture;

TEST_F(CoreTime, ScheduledCallRunsOnceAfterItsDelay) {
  t->invoke("Ping", 1.0f);
  run(0.95f);
  EXPECT_EQ(t->pings, 0);
  // 57 frames have passed; 6 more reach 1.05 s, just past the delay.
  run(0.1f);
  EXPECT_EQ(t->pings, 1);
  run(2.0f);
  EXPECT_EQ(t->pings, 1);
}

TEST_F(CoreTime, CancelAllStopsEveryPendingCallOfTheComponent) {
  t->invoke("Ping", 0.5f);
  t->invoke("Self", 0.5f);
  EXPECT_TRUE(t->is_invoking("Ping"));
  t->cancel_invoke();
  run(1.0f);
  EXPECT_EQ(t->pings + t->selfs, 0);
  EXPECT_FALSE(t->is_invoking("Ping"));
}

TEST_F(CoreTime, UnknownOperationIsLoggedAndIgnored) {
  plat::Log::get().clear();
  t->invoke("Nope", 0.0f);
  run(0.1f);
  EXPECT_TRUE(plat::Log::get().contains("Nope"));
}

TEST_F(CoreTime, TimeScaleZeroFreezesGameTimeButNotRealTimeOrFrames) {
  int game_done = 0, real_done = 0, frames_seen = 0;
  struct Counter : Component {
    int* n;
    void update() override { ++*n; }
  };
  e.find("t")->add<Counter>().n = &frames_seen;
  t->invoke("Ping", 0.5f);
  t->start_routine(Routine().wait(0.5f).then([&] { ++game_done; }));
  t->start_routine(Routine().wait_real(0.5f).then([&] { ++real_done; }));
  e.time().time_scale = 0;
  const int fixed_before = t->fixed;
  run(2.0f);
  EXPECT_EQ(t->pings, 0);
  EXPECT_EQ(game_done, 0);
  EXPECT_EQ(real_done, 1);
  EXPECT_EQ(t->fixed, fixed_before);  // no physics steps while paused
  EXPECT_GT(frames_seen, 100);        // frame work goes on
  e.time().time_scale = 1;
  // The 0.5 s waits have lost nothing to the pause, so 0.6 s of running time completes them.
  run(0.6f);
  EXPECT_EQ(t->pings, 1);
  EXPECT_EQ(game_done, 1);
}

TEST_F(CoreTime, PhysicsStepsFollowTheFixedStepSetting) {
  const int before = t->fixed;
  run(1.0f);
  EXPECT_EQ(t->fixed - before, 60);
  e.time().fixed_delta_time = 1.0f / 50.0f;
  const int mid = t->fixed;
  run(1.0f);
  // 60 frames of 1/60 s make 1 s, which holds 50 steps of 1/50 s, so some frames take no step.
  EXPECT_EQ(t->fixed - mid, 50);
}

TEST_F(CoreTime, ALongFrameAdvancesTheClockOnlyAsFarAsThePhysicsSteps) {
  // A slow phone's frames: whatever their length and the time scale, the game clock moves by the
  // physics steps taken (plus at most the part of a step still waiting), so a call scheduled on
  // the clock never fires ahead of the simulation it belongs to.
  struct Case {
    float frame, scale;
  };
  const Case cases[] = {{0.5f, 1}, {0.25f, 1}, {0.1f, 1}, {kFrame, 1}, {0.5f, 2}, {0.3f, 0.5f}, {2.0f, 1}, {0.04f, 3}};
  const double step = e.time().fixed_delta_time;
  for (const Case& c : cases) {
    Engine engine;
    Timed* timed = nullptr;
    engine.register_scene("S", [&](Engine& en) { timed = &en.create("t").add<Timed>(); });
    engine.load_scene_now("S");
    engine.time().time_scale = c.scale;
    timed->invoke("Ping", 1.0f);
    int frames = 0;
    for (; frames < 200 && timed->pings == 0; ++frames) {
      engine.tick(c.frame);
      const double clock = engine.time().time;
      const double physics = static_cast<double>(engine.time().fixed_step_count) * step;
      // The clock must lie between the simulated time and less than one step beyond it; the small
      // margin absorbs rounding.
      ASSERT_GE(clock + 1e-6, physics) << c.frame << " s frames at " << c.scale << "x, frame " << frames;
      ASSERT_LT(clock, physics + step + 1e-6) << c.frame << " s frames at " << c.scale << "x, frame " << frames;
      EXPECT_LE(engine.time().delta_time, engine.max_steps_per_frame * step + 1e-6);
    }
    EXPECT_EQ(timed->pings, 1);
    // The clock was at least 1 s when the call fired and leads the physics by less than one step,
    // so more than 1 - step has been simulated.
    EXPECT_GE(static_cast<double>(engine.time().fixed_step_count) * step, 1.0 - step) << "fired with the physics at 1 s";
  }
}

TEST_F(CoreTime, RoutinesStopWithTheirObject) {
  int ran = 0;
  t->start_routine(Routine().wait(0.5f).then([&] { ++ran; }));
  e.find("t")->set_active(false);
  // Looked up by path because find does not see inactive objects.
  e.find_path("t")->set_active(true);
  run(1.0f);
  EXPECT_EQ(ran, 0);  // deactivation ended it for good
  t->start_routine(Routine().wait(0.5f).then([&] { ++ran; }));
  e.find("t")->destroy();
  run(1.0f);
  EXPECT_EQ(ran, 0);
}

TEST_F(CoreTime, RoutineStepsRunInOrderAcrossFrames) {
  std::vector<int> seen;
  t->start_routine(Routine()
                       .then([&] { seen.push_back(1); })
                       .next_frame()
                       .then([&] { seen.push_back(2); })
                       .wait(0.25f)
                       .then([&] { seen.push_back(3); }));
  e.tick(kFrame);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  e.tick(kFrame);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  // The wait began in the second tick; 0.25 s is 15 frames and 18 are run.
  run(0.3f);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(CoreTime, ScheduledCallOutlivingItsComponentDoesNothing) {
  t->invoke("Ping", 0.2f);
  // Only the component goes; its object stays, and the run below passes the 0.2 s at which the
  // call was due.
  e.destroy(*t);
  run(0.5f);  // must not touch freed memory (the sanitizer build checks this)
  SUCCEED();
}

TEST_F(CoreTime, TimeSinceSceneLoadRestartsOnLoad) {
  run(1.0f);
  // 61 frames since the load: one in SetUp and 60 in run.
  EXPECT_NEAR(e.time().time_since_scene_load(), 1.0f + kFrame, 1e-3);
  e.load_scene("S");
  e.tick(kFrame);
  // The swap comes at the end of the tick, so no time has passed since the load.
  EXPECT_NEAR(e.time().time_since_scene_load(), 0.0f, 1e-6);
}

}  // namespace
