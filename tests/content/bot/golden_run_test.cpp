// The simulation gives the same bits in every build: debug, release, the sanitizers and the
// browser's WebAssembly (tests/web/golden_main.cpp runs the same two runs under Node.js).
#include <gtest/gtest.h>

#include <cstdio>

#include "support/golden_runs.hpp"

namespace {

TEST(GoldenRun, AVehicleThroughADriftFoldsToTheStoredNumber) {
  const uint64_t got = golden::vehicle_scenario();
  std::printf("[golden] vehicle scenario 0x%016llx\n", static_cast<unsigned long long>(got));
  EXPECT_EQ(got, golden::kVehicleScenario);
  EXPECT_EQ(golden::vehicle_scenario(), got) << "two runs in one process differ";
}

TEST(GoldenRun, ABotLevelFoldsToTheStoredNumber) {
  const uint64_t got = golden::bot_level();
  std::printf("[golden] bot level 0x%016llx\n", static_cast<unsigned long long>(got));
  EXPECT_NE(got, 0u) << "the level did not load";
  EXPECT_EQ(got, golden::kBotLevel);
  // Built for a window, with every vertex of its scenery, the level plays the same.
  EXPECT_EQ(golden::bot_level(true), golden::kBotLevel) << "with the scenery drawn";
}

}  // namespace
