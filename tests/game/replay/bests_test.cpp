// Personal bests: kept by points per career level and quick-play location, in their own files,
// and never lost to a process killed while it writes a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/prefs/atomic_file.hpp"
#include "game/replay/director.hpp"
#include "support/kill_rig.hpp"
#include "support/prefs_test_util.hpp"

namespace {

// Builds a finished run whose controls, totals and ghost are all derived from `points`, so a run
// read back can be checked against its own total. The defaults give career level 3, the slot the
// tests look up with `find_career(3)`.
replay::BestRun run_with(int32_t points, const char* scene = "Rome", bool career = true, int level = 3) {
  replay::BestRun b;
  b.recording.start.scene = scene;
  b.recording.start.career = career;
  b.recording.start.level = level;
  // Sizeable, so a write takes real time and kills land inside it.
  b.recording.controls.assign(20000, 0);
  for (std::size_t i = 0; i < b.recording.controls.size(); ++i) b.recording.controls[i] = static_cast<uint8_t>((i * 7 + points) % 13);
  b.recording.frame_ticks.assign(20000, 16);
  b.recording.totals = replay::Totals{};
  b.recording.totals->points = points;
  b.recording.totals->steps = 20000;
  // The ghost's x repeats the points, which lets the kill test match ghost against totals. A float
  // holds whole numbers this small exactly, so the comparison can be exact.
  b.ghost.assign(3000, {static_cast<float>(points), 0, 0, 0});
  return b;
}

TEST(Bests, KeepsTheBestByPointsPerLevelInItsOwnFile) {
  prefs_test::TempDir dir;
  replay::Bests bests(dir.path());
  EXPECT_EQ(bests.find_career(3), nullptr);
  EXPECT_TRUE(bests.offer(run_with(5000)));
  EXPECT_FALSE(bests.offer(run_with(4000))) << "a lower total is not a best";
  EXPECT_FALSE(bests.offer(run_with(5000))) << "nor is an equal one";
  EXPECT_TRUE(bests.offer(run_with(6000)));
  EXPECT_TRUE(bests.offer(run_with(100, "Rome", false))) << "quick play keeps its own best";
  auto freestyle = run_with(99999, "Rome", false);
  freestyle.recording.start.freestyle = true;
  EXPECT_FALSE(bests.offer(freestyle)) << "free driving has no results to beat";
  // 99999 points would beat the 6000 already kept, so the refusal comes from the missing totals.
  auto unfinished = run_with(99999);
  unfinished.recording.totals.reset();
  EXPECT_FALSE(bests.offer(unfinished));

  replay::Bests again(dir.path());  // a later start reads the files
  ASSERT_NE(again.find_career(3), nullptr);
  EXPECT_EQ(again.find_career(3)->recording.totals->points, 6000);
  EXPECT_EQ(again.find_career(3)->ghost.size(), 3000u);
  replay::Start quick;
  quick.scene = "Rome";
  ASSERT_NE(again.find(quick), nullptr);
  EXPECT_EQ(again.find(quick)->recording.totals->points, 100);
  // The career file has a backup because 6000 replaced 5000; quick play was accepted once and has
  // none.
  EXPECT_EQ(dir.list("best-").size(), 3u) << "career-3, its backup, quick-Rome";
}

TEST(Bests, ADamagedFileFallsBackToItsBackupAndOtherwiseReadsAsNoBest) {
  prefs_test::TempDir dir;
  {
    replay::Bests bests(dir.path());
    ASSERT_TRUE(bests.offer(run_with(5000)));
    // The second accepted offer is what moves 5000 into the backup; with a single offer there
    // would be nothing to fall back to.
    ASSERT_TRUE(bests.offer(run_with(7000)));
  }
  const std::string path = dir.file("best-career-3.slpr");
  {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "garbage";
  }
  plat::Log::get().clear();
  replay::Bests bests(dir.path());
  ASSERT_NE(bests.find_career(3), nullptr);
  EXPECT_EQ(bests.find_career(3)->recording.totals->points, 5000) << "the backup: the previous best";
  {
    std::ofstream(path + ".bak", std::ios::binary | std::ios::trunc) << "garbage";
  }
  replay::Bests none(dir.path());
  EXPECT_EQ(none.find_career(3), nullptr);
  EXPECT_TRUE(plat::Log::get().contains("cannot be read"));
}

// A child keeps writing better bests and reports each one written; the parent kills it at
// varying moments: the best read back is never below the last one reported.
TEST(Bests, SigkillDuringWritesNeverLosesTheBestAlreadyKept) {
  prefs_test::TempDir dir;
  int32_t last_reported = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const kill_rig::Killed killed = kill_rig::kill_mid_write(1 + round % 3, round, [&](auto report) {
      replay::Bests bests(dir.path());
      // Each round resumes from the best on disk: with 40 kept, the first offer is 41. Starting
      // from zero would have offers refused until the count passed the kept best.
      int32_t points = bests.find_career(3) ? bests.find_career(3)->recording.totals->points : 0;
      for (int i = 0; i < 100000; ++i) {
        ++points;
        // A total is reported after `offer` has returned true, so the parent hears of a best once
        // its write is done.
        if (bests.offer(run_with(points)) && !report(points)) break;
      }
    });
    // A child killed before its first report must not lower the floor set by earlier rounds, since
    // they share one directory.
    last_reported = std::max(last_reported, killed.last_reported);
    replay::Bests bests(dir.path());
    const replay::BestRun* b = bests.find_career(3);
    ASSERT_NE(b, nullptr);
    // More than the last report is fine: the kill can land between the write and its report,
    // leaving 42 on disk when 41 was reported.
    ASSERT_GE(b->recording.totals->points, last_reported);
    EXPECT_EQ(b->ghost.front().x, static_cast<float>(b->recording.totals->points)) << "one file, not a mix";
  }
}

}  // namespace
