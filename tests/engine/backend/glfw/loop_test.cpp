#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "engine/backend/glfw/loop.hpp"
#include "support/prefs_test_util.hpp"

namespace {

TEST(MainLoop, RunsUntilTheFrameSaysStopAndReportsElapsedTime) {
  std::vector<float> dts;
  plat::run_main_loop([&](float dt) {
    dts.push_back(dt);
    if (dts.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return dts.size() < 4;
  });
  ASSERT_EQ(dts.size(), 4u);
  EXPECT_EQ(dts[0], 0.0f);       // nothing before the loop counts as game time
  EXPECT_GE(dts[2], 0.004f);     // the sleep in frame 2 shows up in frame 3's time
  for (float dt : dts) EXPECT_GE(dt, 0.0f);
}

TEST(MainLoop, EmptyFrameFunctionReturnsAtOnce) {
  plat::run_main_loop({});
  SUCCEED();
}

}  // namespace

// A windowed run has no script and no length: it must go on until the player closes it.
// (It once ended after its first frame because "the script is done" held for no script.)
TEST(MainLoop, UnboundedRunWithoutScriptKeepsGoing) {
  prefs_test::TempDir dir;
  plat::AppOptions options;
  options.prefs_path = dir.file("prefs.json");
  plat::App app(options);
  ASSERT_EQ(app.start(), 0);
  int frames = 0;
  plat::run_main_loop([&](float) { return app.frame(1.0f / 60.0f) && ++frames < 120; });
  EXPECT_EQ(frames, 120);
  EXPECT_EQ(app.finish(), 0);
}
