// A game killed while it saves (the phone reclaims the tab, the player swipes it away) must never
// come back with less than it had already saved.
//
// A child process saves in a loop, bumping a counter and a block of keys derived from it, and
// reports every counter value whose save() has returned through a pipe. The parent kills it with
// SIGKILL at varying moments, then loads the store: the counter must be at least the last value
// reported, and every derived key must come from the same save (no mix of two files).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "support/kill_rig.hpp"
#include "support/prefs_test_util.hpp"

namespace {

constexpr int kDerivedKeys = 200;  // makes each file a few kilobytes, so saves take real time

std::string derived(int k) { return "Car" + std::to_string(k) + "Neon" + std::to_string(k % 7); }

template <class Report>
void saver(const std::string& path, Report&& report) {
  plat::PrefStore s;
  s.open(path);
  int32_t counter = s.get_int("Counter");
  for (int i = 0; i < 200000; ++i) {
    ++counter;
    s.set_int("Counter", counter);
    for (int k = 0; k < kDerivedKeys; ++k) s.set_int(derived(k), counter + k);
    s.set_float("Volume", static_cast<float>(counter % 100) / 100.0f);
    if (s.save() && !report(counter)) break;
  }
}

TEST(PrefStoreKill, SigkillDuringSavesNeverLosesASavedValue) {
  prefs_test::TempDir dir;
  const std::string path = dir.file("prefs.json");
  int32_t last_reported = 0;
  int kills_mid_save = 0;  // rounds that left a half-made temporary file behind

  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Let it finish a varying number of saves, then kill it a varying time into the next one.
    const kill_rig::Killed killed =
        kill_rig::kill_mid_write(1 + round % 4, round, [&](auto report) { saver(path, report); });
    ASSERT_TRUE(killed.by_signal);
    last_reported = std::max(last_reported, killed.last_reported);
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
