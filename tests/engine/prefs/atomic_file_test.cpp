// The whole-file writes the recordings and personal bests go through are the store's own: a link
// planted at the temporary name is never written through, and a link at the file itself is not
// replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/prefs/atomic_file.hpp"
#include "support/prefs_test_util.hpp"

namespace {

namespace fs = std::filesystem;
using prefs_test::TempDir;

TEST(AtomicFile, WritesKeepTheOldFileAsBackupAndNeverFollowAPlantedLink) {
  TempDir dir;
  const std::string path = dir.file("best.bin"), victim = dir.file("victim.txt");
  const std::vector<uint8_t> one{'1'}, two{'2'};
  std::string error;
  ASSERT_TRUE(plat::write_file_atomically(path, one, false, &error)) << error;
  ASSERT_TRUE(plat::write_file_atomically(path, two, false, &error)) << error;
  EXPECT_EQ(prefs_test::read_text(path), "2");
  EXPECT_EQ(prefs_test::read_text(path + ".bak"), "1");

  std::ofstream(victim) << "precious";
  for (const std::string& planted : {path + ".tmp", path}) {
    SCOPED_TRACE(planted);
    fs::remove(planted);
    fs::create_symlink(victim, planted);
    error.clear();
    EXPECT_FALSE(plat::write_file_atomically(path, one, false, &error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(prefs_test::read_text(victim), "precious");
    fs::remove(planted);
  }
}

}  // namespace
