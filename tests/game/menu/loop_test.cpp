// The whole loop through the automation interface, on the real binary: the start-up chain, the
// menu with its first daily reward, a gift video, a car and a neon bought, then a career level
// (results, next mission, home) or a quick-play run with a location bought; the store is read
// at every step. The scripts are in tests/game/menu/scripts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Reads = std::vector<std::pair<std::string, int>>;

struct ScriptRun {
  int code = -1;
  Reads gets;
  std::vector<std::string> reads;  // texts of "read" lines, in order
};

ScriptRun run_script(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("slipangle-loop-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string script = std::string(SLIPANGLE_SOURCE_DIR) + "/tests/game/menu/scripts/" + name;
  const std::string cmd = std::string(SLIPANGLE_BINARY) + " --headless --bot --prefs " + (dir / "prefs.json").string() +
                          " --script " + script + " 2>&1";
  ScriptRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 8192> buf{};
  std::string out;
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t end = out.find('\n', pos);
    const std::string line = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? out.size() : end + 1;
    if (line.empty() || line[0] != '{') continue;
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (j.contains("get")) r.gets.emplace_back(j["get"].get<std::string>(), j["value"].get<int>());
    if (j.contains("path")) r.reads.push_back(j.value("text", std::string()));
  }
  fs::remove_all(dir);
  if (r.code != 0) ADD_FAILURE() << name << " exited with " << r.code << ":\n" << out;
  return r;
}

int value_of(const Reads& gets, const std::string& key, int nth = 0) {
  for (const auto& [k, v] : gets)
    if (k == key && nth-- == 0) return v;
  ADD_FAILURE() << "no read number " << nth << " of " << key;
  return -999999;
}

TEST(GarageLoop, CareerFromTheStartUpChainThroughALevelAndBackToTheMenu) {
  const ScriptRun r = run_script("career_loop.jsonl");
  ASSERT_EQ(r.code, 0);
  const Reads& g = r.gets;
  // The first daily tile, claimed.
  EXPECT_EQ(value_of(g, "TCoins", 0), 500);
  EXPECT_EQ(value_of(g, "Claim_Day1"), 1);
  EXPECT_EQ(value_of(g, "Car0"), 1);
  EXPECT_EQ(value_of(g, "Car0lightStored"), 1);
  EXPECT_EQ(value_of(g, "Quick0"), 1);
  // The gift video on the overlay, watched to the end: +500.
  EXPECT_EQ(value_of(g, "TCoins", 1), 1000);
  // Car 1 for 5000 out of 20000, then neon 4 for its price, applied and announced.
  EXPECT_EQ(value_of(g, "Car1"), 1);
  EXPECT_EQ(value_of(g, "TCoins", 2), 15000);
  EXPECT_EQ(value_of(g, "Car1Neon4"), 7);
  EXPECT_EQ(value_of(g, "Car1NeonStored"), 4);
  EXPECT_EQ(value_of(g, "TCoins", 3), 13500);
  // The career run: car 1 into level 0, the run counter advanced, the level finished and paid.
  EXPECT_EQ(value_of(g, "DriftCheck"), 1);
  EXPECT_EQ(value_of(g, "SelLevel", 0), 0);
  EXPECT_EQ(value_of(g, "SelCar"), 1);
  EXPECT_EQ(value_of(g, "GamePlay", 0), 1);
  EXPECT_EQ(value_of(g, "NextMission", 0), 1);
  EXPECT_EQ(value_of(g, "HighestLevel"), 1);
  EXPECT_GT(value_of(g, "TCoins", 4), 13500 + 400);
  EXPECT_EQ(value_of(g, "TotalGold"), 2);
  // Next mission, then home: the menu is back with its flags reset.
  EXPECT_EQ(value_of(g, "SelLevel", 1), 1);
  EXPECT_EQ(value_of(g, "GamePlay", 1), 0);
  EXPECT_EQ(value_of(g, "NextMission", 1), 0);
  ASSERT_GE(r.reads.size(), 4u);
  EXPECT_EQ(r.reads[0], "DAILY REWARD");
  EXPECT_EQ(r.reads[1], "Reward in 5");
  EXPECT_EQ(r.reads[2], "Reward earned");
}

TEST(GarageLoop, QuickPlayWithALocationBoughtForEightThousand) {
  const ScriptRun r = run_script("quickplay_loop.jsonl");
  ASSERT_EQ(r.code, 0);
  const Reads& g = r.gets;
  EXPECT_EQ(value_of(g, "TCoins", 0), 500);
  EXPECT_EQ(value_of(g, "TCoins", 1), 1000);
  EXPECT_EQ(value_of(g, "Car1"), 1);
  EXPECT_EQ(value_of(g, "Car1NeonStored"), 2);  // the cycling neon
  EXPECT_EQ(value_of(g, "TCoins", 2), 9000);
  EXPECT_EQ(value_of(g, "DriftCheck"), 0);
  EXPECT_EQ(value_of(g, "Quick1", 0), 1);
  EXPECT_EQ(value_of(g, "TCoins", 3), 1000);
  // Timed India: location 0, car 1, not free driving.
  EXPECT_EQ(value_of(g, "SelLevel"), 0);
  EXPECT_EQ(value_of(g, "SelCar"), 1);
  EXPECT_EQ(value_of(g, "freestyle"), 0);
  EXPECT_EQ(value_of(g, "GamePlay", 0), 1);
  EXPECT_EQ(value_of(g, "HighestLevel"), 0);  // quick play unlocks no career level
  EXPECT_GT(value_of(g, "TCoins", 4), 1000);
  EXPECT_EQ(value_of(g, "GamePlay", 1), 0);
  EXPECT_EQ(value_of(g, "Quick1", 1), 1);
}

}  // namespace
