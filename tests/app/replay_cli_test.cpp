// `--record` and `--replay` through the real binary: a run's file replays to the same payout in a
// fresh store, and a file that cannot be played exits 2 with the reason and writes nothing.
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

// The code stays -1 when popen fails, and run also sets -1 when the child ends by a signal, so
// neither can pass for a real exit status.
struct Result {
  int code = -1;
  std::string out, err;
};

// Goes through the shell: stdout comes back over the pipe, while stderr is sent to err_file and
// read after the child has ended. The arguments and paths are pasted in unquoted, so they must
// hold no spaces or shell characters.
Result run(const std::string& args, const fs::path& err_file) {
  Result r;
  const std::string cmd = std::string(SLIPANGLE_BINARY) + " " + args + " 2>" + err_file.string();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  const int status = pclose(p);
  // pclose returns a wait status, not the exit code: on Linux an exit of 2 arrives as 512, and
  // WEXITSTATUS takes the 2 back out.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream f(err_file);
  r.err.assign(std::istreambuf_iterator<char>(f), {});
  return r;
}

// Trailing newlines are skipped first, then the text after the newline before them is parsed. For
// "log\n{}\n" end is 5 and start is 3, so parsing begins at index 4. With no earlier newline it
// begins at 0.
nlohmann::json last_json_line(const std::string& out) {
  const auto end = out.find_last_not_of('\n');
  const auto start = out.rfind('\n', end);
  return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
}

struct ReplayCli : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // The process id and test name keep tests running side by side out of each other's folders;
    // remove_all then clears what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("slipangle-replay-cli-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  Result slipangle(const std::string& args) { return run(args, dir / "stderr.txt"); }
};

TEST_F(ReplayCli, ARecordedRunReplaysToTheSamePayoutInAFreshStore) {
  const fs::path rec = dir / "run.slpr";
  const Result original = slipangle("--headless --bot --scene Rome --set SelLevel=1 --seconds 150 --record " +
                                    rec.string() + " --prefs " + (dir / "a" / "prefs.json").string() + " --dump-prefs");
  ASSERT_EQ(original.code, 0) << original.err;
  ASSERT_TRUE(fs::exists(rec));
  EXPECT_LT(fs::file_size(rec), 8u * 1024u);
  EXPECT_TRUE(fs::exists(dir / "a" / "runs" / "best-quick-Rome.slpr")) << "the run is the location's first best";

  const Result replayed = slipangle("--headless --replay " + rec.string() + " --prefs " +
                                    (dir / "b" / "prefs.json").string() + " --dump-prefs");
  ASSERT_EQ(replayed.code, 0) << replayed.err;
  const auto a = last_json_line(original.out), b = last_json_line(replayed.out);
  // The loop below reads a missing key as 0 on both sides, so without this check two dumps lacking
  // the payout would compare as equal.
  ASSERT_TRUE(a.contains("TCoins"));
  EXPECT_GT(a["TCoins"].get<int>(), 0);
  for (const char* key : {"TCoins", "TotalGold", "HighestLevel"}) EXPECT_EQ(a.value(key, 0), b.value(key, 0)) << key;
}

TEST_F(ReplayCli, AnUnplayableRecordingExitsTwoWithTheReasonAndChangesNothing) {
  const fs::path store = dir / "prefs.json";
  {
    // The temporary stream closes at the end of its statement, so the time read next belongs to
    // the finished write.
    std::ofstream(store) << R"({"format":"slipangle-prefs","version":1,"values":{"TCoins":42}})";
  }
  const auto before = fs::last_write_time(store);
  struct Case {
    std::string content;
    const char* says;
  };
  // Each content must be refused for its own reason: no bytes, plain text, a five-byte beginning
  // of a recording, and 614,400 bytes of one letter.
  const std::vector<Case> cases = {
      {"", "empty"},
      {"hello, this is text", "not a Slipangle recording"},
      {std::string("SLPR\x01", 5), "truncated"},
      {std::string(600 * 1024, 'S'), "too large"},
  };
  for (const Case& c : cases) {
    const fs::path f = dir / "bad.slpr";
    {
      std::ofstream(f, std::ios::binary | std::ios::trunc) << c.content;
    }
    const Result r = slipangle("--headless --replay " + f.string() + " --prefs " + store.string());
    EXPECT_EQ(r.code, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  const Result missing = slipangle("--headless --replay " + (dir / "nope.slpr").string() + " --prefs " + store.string());
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("cannot be read"), std::string::npos) << missing.err;
  EXPECT_EQ(fs::last_write_time(store), before) << "the store is not touched";
  // The first test finds its best run in a runs folder beside the prefs file, so this is where a
  // refused recording would have left one.
  EXPECT_FALSE(fs::exists(dir / "runs"));
}

}  // namespace
