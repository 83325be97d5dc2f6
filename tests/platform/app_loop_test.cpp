#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/app/loop.hpp"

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
