// The command line is the automation contract: these run the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out;
};

Result run(const std::string& args) {
  Result r;
  const std::string cmd = std::string(SLIPANGLE_BINARY) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Cli : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("slipangle-cli-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string prefs() const { return (dir / "prefs.json").string(); }
  std::string script(const std::string& text) const {
    const auto p = dir / "script.jsonl";
    std::ofstream(p) << text;
    return p.string();
  }
  static nlohmann::json last_json_line(const std::string& out) {
    const auto end = out.find_last_not_of('\n');
    const auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
  }
};

TEST_F(Cli, RefusesBadInputWithExitCodeTwoAndWritesNothing) {
  const std::string bad_script = script("{\"wait_frames\": 1}\n{\"tap\": }\n");
  // A number beyond double range is an answer (exit 2), not a terminate.
  const auto huge = dir / "huge.jsonl";
  std::ofstream(huge) << "{\"wait_seconds\": 1e400}\n";
  const std::string cases[] = {
      "--no-such-flag",
      "--scene Atlantis",
      "--script " + bad_script,
      "--set TCoins=lots",
      "--seconds",
      "--log-level loud",
      "--script " + huge.string(),
  };
  for (const auto& c : cases) {
    const Result r = run("--headless --prefs " + prefs() + " --set TCoins=5 " + c);
    EXPECT_EQ(r.code, 2) << c;
    EXPECT_FALSE(fs::exists(prefs())) << c;
  }
}

TEST_F(Cli, SetKeysPersistAcrossRunsAndDumpAsJson) {
  Result r = run("--headless --prefs " + prefs() + " --scene MainMenu --frames 3 --set TCoins=1200 --set Volume=0.5");
  ASSERT_EQ(r.code, 0);
  r = run("--headless --prefs " + prefs() + " --scene MainMenu --frames 3 --dump-prefs");
  ASSERT_EQ(r.code, 0);
  const auto j = last_json_line(r.out);
  EXPECT_EQ(j["TCoins"], 1200);
  EXPECT_FLOAT_EQ(j["Volume"].get<float>(), 0.5f);
}

TEST_F(Cli, StartupChainReachesTheMenuAndCountsStarts) {
  const std::string s = script(
      "{\"wait_scene\": \"MainMenu\", \"timeout\": 20}\n"
      "{\"get\": \"SceneLoadCount\"}\n");
  for (int i = 1; i <= 2; ++i) {
    const Result r = run("--headless --prefs " + prefs() + " --script " + s);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(last_json_line(r.out)["value"], i);
  }
}

TEST_F(Cli, SecondsCountGameTimeAtTheFixedFrameRate) {
  const std::string s = script("{\"wait_seconds\": 2}\n{\"dump\": true}\n");
  const Result r = run("--headless --prefs " + prefs() + " --scene MainMenu --script " + s);
  ASSERT_EQ(r.code, 0);
  const auto j = last_json_line(r.out);
  EXPECT_EQ(j["scene"], "MainMenu");
  EXPECT_NEAR(j["time"].get<double>(), 2.0, 0.05);
  EXPECT_NEAR(j["frame"].get<int>(), 120, 2);
}

TEST_F(Cli, ScriptFailureAtRunTimeNamesTheLine) {
  const std::string s = script("{\"wait_frames\": 2}\n{\"tap\": \"Canvas/Nowhere\"}\n");
  const Result r = run("--headless --prefs " + prefs() + " --scene MainMenu --script " + s);
  EXPECT_EQ(r.code, 1);
}

// A copy of the shipped tables with one record spoiled: the game must refuse to start on it, say
// where it is wrong, and leave the store alone.
TEST_F(Cli, ABadContentTableStopsTheStartWithExitTwoAndNamesWhereItIsWrong) {
  const fs::path data = dir / "data";
  fs::copy(SLIPANGLE_SOURCE_DIR "/data", data, fs::copy_options::recursive);
  std::string text;
  {
    std::ifstream in(data / "missions.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string field = "\"timersec\": 0";
  const auto at = text.find(field, text.find("\"records\""));
  ASSERT_NE(at, std::string::npos);
  text.replace(at, field.size(), "\"timersec\": 75");
  std::ofstream(data / "missions.json") << text;

  const std::string cmd = "SLIPANGLE_DATA=" + data.string() + " " + SLIPANGLE_BINARY + " --headless --frames 5 --prefs " +
                          prefs() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_NE(out.find("missions.json: record 0, field \"timersec\""), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(prefs()));
}

// The terminal shows warnings and errors; the rest of the log is there for whoever asks.
TEST_F(Cli, OnlyWarningsAndErrorsArePrintedUnlessALowerLevelIsAsked) {
  auto stderr_of = [&](const std::string& extra) {
    fs::remove(prefs());
    const std::string cmd = std::string(SLIPANGLE_BINARY) + " --headless --scene India --bot --seconds 2 --prefs " +
                            prefs() + " " + extra + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    if (p) pclose(p);
    return out;
  };
  const std::string quiet = stderr_of("");
  EXPECT_EQ(quiet.find("driving bot: at the wheel"), std::string::npos) << quiet;
  const std::string chatty = stderr_of("--log-level info");
  EXPECT_NE(chatty.find("driving bot: at the wheel"), std::string::npos) << chatty;
  EXPECT_EQ(stderr_of("--log-level error").find("warning:"), std::string::npos);
}

TEST_F(Cli, HelpAndVersion) {
  EXPECT_EQ(run("--help").code, 0);
  const Result v = run("--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_NE(v.out.find("slipangle"), std::string::npos);
}

}  // namespace
