// A game killed while it saves (the phone reclaims the tab, the player swipes it away) must never
// come back with less than it had already saved.
//
// A child process saves in a loop, bumping a counter and a block of keys derived from it, and
// reports every counter value whose save() has returned through a pipe. The parent kills it with
// SIGKILL at varying moments, then loads the store: the counter must be at least the last value
// reported, and every derived key must come from the same save (no mix of two files).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "support/prefs_test_util.hpp"

namespace {

constexpr int kDerivedKeys = 200;  // makes each file a few kilobytes, so saves take real time

std::string derived(int k) { return "Car" + std::to_string(k) + "Neon" + std::to_string(k % 7); }

[[noreturn]] void saver(const std::string& path, int report_fd) {
  // Never outlive the test if it dies first.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  plat::Log::get().set_capacity(16);
  plat::PrefStore s;
  s.open(path);
  int32_t counter = s.get_int("Counter");
  for (int i = 0; i < 200000; ++i) {
    ++counter;
    s.set_int("Counter", counter);
    for (int k = 0; k < kDerivedKeys; ++k) s.set_int(derived(k), counter + k);
    s.set_float("Volume", static_cast<float>(counter % 100) / 100.0f);
    if (s.save() && write(report_fd, &counter, sizeof counter) != sizeof counter) break;
  }
  _exit(0);
}

TEST(PrefStoreKill, SigkillDuringSavesNeverLosesASavedValue) {
  prefs_test::TempDir dir;
  const std::string path = dir.file("prefs.json");
  int32_t last_reported = 0;
  int kills_mid_save = 0;  // rounds that left a half-made temporary file behind

  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      saver(path, fds[1]);
    }
    close(fds[1]);

    // Let it finish a varying number of saves, then kill it a varying time into the next one.
    const int saves_before_kill = 1 + round % 4;
    for (int n = 0; n < saves_before_kill; ++n) {
      int32_t v = 0;
      ASSERT_EQ(read(fds[0], &v, sizeof v), static_cast<ssize_t>(sizeof v));
      last_reported = std::max(last_reported, v);
    }
    const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds((round * 337) % 3000);
    while (std::chrono::steady_clock::now() < spin_until) {
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Saves it reported before dying count as saved too.
    int32_t v = 0;
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) last_reported = std::max(last_reported, v);
    close(fds[0]);
    if (!dir.list("prefs.json.tmp").empty()) ++kills_mid_save;

    plat::Log::get().clear();
    plat::PrefStore s;
    s.open(path);
    const int32_t counter = s.get_int("Counter");
    ASSERT_GE(counter, last_reported);
    for (int k = 0; k < kDerivedKeys; ++k) ASSERT_EQ(s.get_int(derived(k)), counter + k) << derived(k);
    EXPECT_FALSE(plat::Log::get().contains("unreadable"));
    EXPECT_TRUE(dir.list("prefs.json.corrupt-").empty());
  }
  RecordProperty("kills_mid_save", kills_mid_save);
}

}  // namespace
