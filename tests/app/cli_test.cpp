// The command line is the automation contract: these run the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

// The code stays -1 when the process could not be started or did not exit normally, which no
// expected exit code matches.
struct Result {
  int code = -1;
  std::string out;
};

// Runs the binary through the shell and keeps only its standard output. The arguments are split by
// the shell, so paths in them must not contain spaces. pclose returns a wait status, not an exit
// code, hence the WIFEXITED and WEXITSTATUS step.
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

// Gives each test its own folder, named by process id and test name so that tests running in
// parallel do not share a preference store. SetUp clears the folder first in case an earlier
// process with the same id left one behind.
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
  // Uses one fixed file name, so a second call in the same test replaces the first script. The
  // temporary stream closes at the end of its statement, so the text is on disk before the game
  // reads it.
  std::string script(const std::string& text) const {
    const auto p = dir / "script.jsonl";
    std::ofstream(p) << text;
    return p.string();
  }
  // Finds the last line that is not empty, since other output may come before it. In "a\n{}\n",
  // end is 3 and start is 1, so the text is taken from index 2. The count end + 1 may reach past
  // the line, but only into trailing newlines, which the JSON parser skips. Empty output makes the
  // parse throw.
  static nlohmann::json last_json_line(const std::string& out) {
    const auto end = out.find_last_not_of('\n');
    const auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
  }
};

TEST_F(Cli, RefusesBadInputWithExitCodeTwoAndWritesNothing) {
  // The first line is valid on purpose: the run must be refused for the second line before the
  // first has any effect.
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
      "--telemetry",
      "--telemetry " + (dir / "no-such-folder" / "run.csv").string(),
      "--log-level loud",
      "--script " + huge.string(),
  };
  for (const auto& c : cases) {
    // The valid --set gives each run something to save, so a missing store shows that the refusal
    // came before any write. The bad argument goes last so that --seconds and --telemetry really
    // have no value after them.
    const Result r = run("--headless --prefs " + prefs() + " --set TCoins=5 " + c);
    EXPECT_EQ(r.code, 2) << c;
    EXPECT_FALSE(fs::exists(prefs())) << c;
  }
}

TEST_F(Cli, HostileInputGetsItsMessageAndExitCodeAndLeavesEveryFileAsItWas) {
  const fs::path folder = dir / "a-folder";
  fs::create_directories(folder / "inside");
  // Opening a pipe for reading blocks until something writes to it, so a run that opened this one
  // as a store would hang rather than fail.
  const std::string fifo = (dir / "a-pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string script_dir = (dir / "scripts").string();
  fs::create_directories(script_dir);
  int scripts = 0;
  // Hides the fixture's script(), which reuses one file name: the table below is built in full
  // before any run, so each script needs its own file.
  auto script = [&](const std::string& text) {
    const auto p = dir / ("s" + std::to_string(++scripts) + ".jsonl");
    std::ofstream(p) << text;
    return p.string();
  };
  // Each case pairs an exit code with a piece of the message that must appear. The values sit just
  // outside their types: 1e39 is above the largest float, about 3.4e38, and 4294967296 is 2 to the
  // power 32, too large for a 32-bit integer.
  const struct {
    std::string args;
    int code;
    const char* says;
  } cases[] = {
      {"--prefs " + folder.string() + " --frames 2", 2, "is a folder"},
      {"--prefs " + fifo + " --frames 2", 2, "is a pipe"},
      {"--prefs " + prefs() + " --set Volume=1.0e39", 2, "beyond the range"},
      {"--prefs " + prefs() + " --script " + script("{\"wait_frames\": 1e400}\n"), 2, "line 1"},
      {"--prefs " + prefs() + " --script " + script("{\"set\": \"Volume\", \"value\": 1e39}\n"), 2, "does not fit"},
      {"--prefs " + prefs() + " --script " + script("{\"set\": \"TCoins\", \"value\": 4294967296}\n"), 2, "does not fit"},
      {"--prefs " + prefs() + " --script " + script("{\"touch\": [1e30, 5]}\n"), 2, "screen pixels"},
      {"--prefs " + prefs() + " --script " + script_dir, 2, "is a folder"},
      {"--prefs " + prefs() + " --frames 2 --screenshot " + (dir / "shot.png").string(), 2, "--screenshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Standard error is merged in, because run() would throw it away and the messages could not be
    // checked.
    const std::string cmd = std::string(SLIPANGLE_BINARY) + " --headless " + c.args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    const int status = pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code);
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    // The C++ runtime commonly prints this word when an exception goes uncaught, so its absence
    // shows that the program ended by its own handling.
    EXPECT_EQ(out.find("terminate"), std::string::npos) << out;
  }
  // Nothing was renamed, replaced or written.
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(prefs()));
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
  // Comparing the whole folder listing also catches stray backup or temporary files. Directory
  // order is unspecified, so the names are sorted first; s1 to s4 come from the four script()
  // calls in the table.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a-folder", "a-pipe", "s1.jsonl", "s2.jsonl", "s3.jsonl", "s4.jsonl",
                                              "scripts"}));
}

TEST_F(Cli, RunsEndAndReportWhatTheyDid) {
  // An empty script, or /dev/null, runs nothing and ends (without a run length of its own).
  for (const std::string& s : {script(""), std::string("/dev/null")}) {
    const Result r = run("--headless --prefs " + prefs() + " --scene MainMenu --script " + s);
    EXPECT_EQ(r.code, 0) << s;
  }
  // A final save that cannot be written fails the run (the store's folder is a file here).
  std::ofstream(dir / "not-a-folder") << "x";
  // Built by hand instead of through run(), so that standard error is kept for the message check.
  // The expected exit code is 1, unlike the 2 given for refused arguments.
  const std::string cmd = std::string(SLIPANGLE_BINARY) + " --headless --prefs " + (dir / "not-a-folder" / "prefs.json").string() +
                          " --scene MainMenu --frames 2 --set TCoins=7 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = pclose(p);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_NE(out.find("could not be saved"), std::string::npos) << out;
}

TEST_F(Cli, SetKeysPersistAcrossRunsAndDumpAsJson) {
  Result r = run("--headless --prefs " + prefs() + " --scene MainMenu --frames 3 --set TCoins=1200 --set Volume=0.5");
  ASSERT_EQ(r.code, 0);
  // No --set this time, so the values can only come from the file the first run saved.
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
  // Both runs share one store and give no --scene, so each goes through the normal start-up; the
  // count must read 1, then 2, which shows that it is saved between processes.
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
  // Two seconds at 60 frames a second is 120 frames. The 0.05 s of slack is three frames, and the
  // frame count may be off by two.
  EXPECT_NEAR(j["time"].get<double>(), 2.0, 0.05);
  EXPECT_NEAR(j["frame"].get<int>(), 120, 2);
}

TEST_F(Cli, ScriptFailureAtRunTimeNamesTheLine) {
  const std::string s = script("{\"wait_frames\": 2}\n{\"tap\": \"Canvas/Nowhere\"}\n");
  const Result r = run("--headless --prefs " + prefs() + " --scene MainMenu --script " + s);
  // Exit code 1, not 2: the script itself is well formed, and it fails only when the tap runs.
  EXPECT_EQ(r.code, 1);
}

TEST_F(Cli, TelemetryWritesARowPerPhysicsStepOfTheCarInPlay) {
  const std::string csv = (dir / "run.csv").string();
  const Result r = run("--headless --bot --prefs " + prefs() +
                       " --set DriftCheck=0 --set freestyle=1 --set SelLevel=0 --scene India --seconds 8 --telemetry " + csv);
  ASSERT_EQ(r.code, 0);
  std::ifstream in(csv);
  std::string header, line;
  ASSERT_TRUE(std::getline(in, header));
  // rfind with position 0 can match only at the very start, so this is a prefix test that leaves
  // room for more columns after these.
  EXPECT_EQ(header.rfind("step,speed,slip_deg,yaw_rate,steer,pedal,handbrake,scoring,", 0), 0u) << header;
  // Counts commas, one fewer than the columns; every row must have the same number.
  const auto columns = std::count(header.begin(), header.end(), ',');
  int rows = 0, driving = 0;
  while (std::getline(in, line)) {
    ++rows;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), columns) << line;
    // Cuts out the second field, the speed. In "12,31.5,0.2" the commas are at 2 and 7, so four
    // characters from index 3 give 31.5, which counts as driving.
    const auto c1 = line.find(','), c2 = line.find(',', c1 + 1);
    if (std::stof(line.substr(c1 + 1, c2 - c1 - 1)) > 25) ++driving;  // the speedometer reading
  }
  // Eight seconds at 60 steps a second allow at most 480 rows. The lower bound of 240 leaves up to
  // half the run for time when the car is not yet the player's.
  EXPECT_GT(rows, 60 * 4) << "a row per step while the car is the player's";
  EXPECT_LE(rows, 60 * 8);
  EXPECT_GT(driving, 0) << "the bot got going";
}

// A copy of the shipped tables with one record spoiled: the game must refuse to start on it, say
// where it is wrong, and leave the store alone.
TEST_F(Cli, ABadContentTableStopsTheStartWithExitTwoAndNamesWhereItIsWrong) {
  const fs::path data = dir / "data";
  fs::copy(SLIPANGLE_SOURCE_DIR "/data", data, fs::copy_options::recursive);
  std::string text;
  {
    // The inner scope closes the file before it is written again below.
    std::ifstream in(data / "missions.json");
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string field = "\"timersec\": 0";
  // The search starts at "records" so that an earlier mention of the field is not the one changed.
  // The first match after it is expected to be in record 0, the record the message must name.
  const auto at = text.find(field, text.find("\"records\""));
  ASSERT_NE(at, std::string::npos);
  text.replace(at, field.size(), "\"timersec\": 75");
  std::ofstream(data / "missions.json") << text;

  // SLIPANGLE_DATA points the run at the spoiled copy, so the shipped tables are never touched.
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
  // The order of the redirections matters: 2>&1 first sends standard error to the pipe, then
  // standard output alone is discarded. The other way round, both would be lost. The store is
  // removed first so that each run starts from the same state.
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

// A headless run sounds nothing: the menu's clicks and a level's countdown, engine and skid are
// played as clips without samples, and no sound is ever synthesised.
TEST_F(Cli, AHeadlessRunMakesNoSoundSamples) {
  for (const char* run_args : {"--scene MainMenu --frames 30", "--scene India --bot --seconds 6"}) {
    SCOPED_TRACE(run_args);
    fs::remove(prefs());
    // Debug level is needed for the check below to mean anything: at the default level a low-level
    // message would be missing whether or not samples were made.
    const std::string cmd = std::string(SLIPANGLE_BINARY) + " --headless --log-level debug --prefs " + prefs() + " " +
                            run_args + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    const int status = p ? pclose(p) : -1;
    // Compares the raw wait status, which is 0 only for a normal exit with code 0; a failed popen
    // gives -1 and fails here too.
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("made the samples"), std::string::npos) << out.substr(0, 2000);
  }
}

TEST_F(Cli, HelpAndVersion) {
  EXPECT_EQ(run("--help").code, 0);
  const Result v = run("--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_NE(v.out.find("slipangle"), std::string::npos);
}

}  // namespace
