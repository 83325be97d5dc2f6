/*
 * Runs the start-up scenes on an engine with its own preference store and checks when the menu
 * appears, what gets stored and how the intro's loading jobs report progress. The fixture hands
 * the store to the engine and registers the scenes; a test then loads one by name, ticks frames
 * and reads the scene name, clock, store or loader. The last test gives a bare loader its own jobs
 * instead.
 */
#include <gtest/gtest.h>

#include "content/scenes/scenes.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/keys.hpp"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct StartupChain : ::testing::Test {
  plat::Engine engine;
  plat::PrefStore prefs;
  void SetUp() override {
    engine.provide<plat::PrefStore>(&prefs);
    content::register_all_scenes(engine);
  }
  // Runs frames until the scene is `name` or `seconds` of game time have gone.
  double run_until(const std::string& name, double seconds) {
    const double start = engine.time().time;
    while (engine.scene_name() != name && engine.time().time - start < seconds) engine.tick(kFrame);
    // Arrival and timeout return alike, so callers must check the scene name too.
    return engine.time().time - start;
  }
};

TEST_F(StartupChain, ReachesTheMenuSoonAfterLaunch) {
  engine.load_scene_now(content::kFirstScene);
  const double t = run_until("MainMenu", 30);
  EXPECT_EQ(engine.scene_name(), "MainMenu");
  // Half a second of splash, then the 6 s redirect.
  EXPECT_NEAR(t, 6.5, 0.1);
}

TEST_F(StartupChain, SplashWaitsInRealTimeEvenWhenTheClockIsPaused) {
  engine.load_scene_now(content::kFirstScene);
  engine.time().time_scale = 0;
  // Forty frames are 0.67 s, past the half-second splash but far short of the 6 s redirect. The
  // count is fixed because run_until measures its limit in game time, which is stopped here.
  for (int i = 0; i < 40; ++i) engine.tick(kFrame);
  EXPECT_EQ(engine.scene_name(), "First Scene");
}

TEST_F(StartupChain, CountsStartsAndClearsThePopupFlags) {
  prefs.set_int(progress::RatePopup, 4);
  for (int run = 1; run <= 3; ++run) {
    engine.load_scene_now("First Scene");
    engine.tick(kFrame);
    EXPECT_EQ(prefs.get_int(progress::SceneLoadCount), run);
  }
  EXPECT_EQ(prefs.get_int(progress::RatePopup), 0);
  EXPECT_TRUE(prefs.has_key(progress::SharkLevelPopup));
  // A count at the 32-bit maximum stays there instead of wrapping negative.
  prefs.set_int(progress::SceneLoadCount, INT32_MAX);
  engine.load_scene_now("First Scene");
  engine.tick(kFrame);
  EXPECT_EQ(prefs.get_int(progress::SceneLoadCount), INT32_MAX);
}

TEST_F(StartupChain, LogoSceneAlsoLeadsToTheMenu) {
  engine.load_scene_now("logoscen");
  const double t = run_until("MainMenu", 30);
  EXPECT_EQ(engine.scene_name(), "MainMenu");
  // Entering at this scene skips the half-second splash and leaves only the 6 s redirect.
  EXPECT_NEAR(t, 6.0, 0.1);
}

}  // namespace

#include <string>
#include <vector>

#include "game/flow/loading.hpp"

namespace {

TEST_F(StartupChain, IntroLoadsTheTablesAndShowsItsProgress) {
  engine.load_scene_now("First Scene");
  auto* loader = engine.find_component<IntroLoader>();
  ASSERT_NE(loader, nullptr);
  EXPECT_FALSE(loader->jobs.empty());
  for (int i = 0; i < 120 && !loader->finished(); ++i) engine.tick(kFrame);
  EXPECT_TRUE(loader->finished());
  EXPECT_EQ(loader->failures(), 0);
  EXPECT_FLOAT_EQ(loader->bar->value(), 1.0f);
  EXPECT_EQ(loader->status->text, "Ready");
}

// The bar moves with the work for the player to see, and is full long before the menu loads.
TEST_F(StartupChain, IntroProgressMovesThroughTheWaitAndEndsBeforeTheMenu) {
  engine.load_scene_now("First Scene");
  auto* loader = engine.find_component<IntroLoader>();
  ASSERT_NE(loader, nullptr);
  engine.tick(kFrame);
  const float first = loader->bar->value();
  EXPECT_GT(first, 0.0f) << "the first job runs at once";
  EXPECT_LT(first, 1.0f) << "not all in one frame";
  std::vector<std::string> labels;
  for (int i = 0; i < 60 * 4 && !loader->finished(); ++i) {
    engine.tick(kFrame);
    // Only a change of text is recorded, so a label that stays up for several frames counts once.
    if (labels.empty() || labels.back() != loader->status->text) labels.push_back(loader->status->text);
  }
  EXPECT_TRUE(loader->finished());
  EXPECT_EQ(engine.scene_name(), "First Scene") << "done well before the chain moves on";
  EXPECT_GE(labels.size(), 4u) << "the player reads what is being done";
}

TEST(IntroLoaderJobs, AFailingJobIsCountedAndTheRestStillRun) {
  plat::Engine engine;
  int ran = 0;
  auto& loader = engine.create("L").add<IntroLoader>();
  // The comma operator counts the run, then returns the result: a fails, b succeeds. Two runs with
  // one failure after five frames show that b still ran and a was not tried again.
  loader.jobs = {{"a", [&] { return ++ran, false; }}, {"b", [&] { return ++ran, true; }}};
  for (int i = 0; i < 5; ++i) engine.tick(1.0f / 60.0f);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(loader.failures(), 1);
  EXPECT_TRUE(loader.finished());
}

}  // namespace
