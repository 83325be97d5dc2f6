// The store against what a hostile or careless hand leaves on disk or passes in: things that are
// not regular files where the store keeps its files, links planted at its temporary name, key
// names that would forge log lines, and numbers a JSON file cannot carry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "support/prefs_test_util.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"

namespace {

namespace fs = std::filesystem;
using plat::Log;
using plat::PrefStore;
using prefs_test::TempDir;

TEST(PrefStoreHostile, NonFiniteFloatsAreRefusedWhenSetAndTheOldValueStays) {
  const float cases[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (float f : cases) {
    SCOPED_TRACE(f);
    Log::get().clear();
    PrefStore s;
    s.set_float("Volume", 0.25f);
    s.set_float("Volume", f);
    s.set_float("Fresh", f);
    EXPECT_EQ(s.get_float("Volume"), 0.25f);
    EXPECT_FALSE(s.has_key("Fresh"));
    EXPECT_TRUE(Log::get().contains("not a finite number"));
  }
}

TEST(PrefStoreHostile, TheLargestFloatsRoundTripWithoutAClamp) {
  TempDir dir;
  const float max = std::numeric_limits<float>::max();
  {
    PrefStore s;
    s.set_sync_to_disk(false);
    s.open(dir.file("p.json"));
    s.set_float("Max", max);
    s.set_float("Min", -max);
    s.set_float("Tiny", std::numeric_limits<float>::denorm_min());
    ASSERT_TRUE(s.save());
  }
  Log::get().clear();
  PrefStore s;
  s.open(dir.file("p.json"));
  EXPECT_EQ(s.get_float("Max"), max);
  EXPECT_EQ(s.get_float("Min"), -max);
  EXPECT_EQ(s.get_float("Tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_FALSE(Log::get().contains("clamped"));

  // Files written before, with the largest float as 3.40282347e+38, load it quietly too; a value
  // truly beyond the range is clamped and said so.
  std::ofstream(dir.file("old.json")) << R"({"format":"slipangle-prefs","version":1,"int":{},)"
                                      << R"("float":{"Max":3.40282347e+38,"Huge":1e39}})";
  Log::get().clear();
  PrefStore old;
  old.open(dir.file("old.json"));
  EXPECT_EQ(old.get_float("Max"), max);
  EXPECT_EQ(old.get_float("Huge"), max);
  EXPECT_EQ(Log::get().count("clamped"), 1u);
}

TEST(PrefStoreHostile, KeyNamesFromTheFileCannotForgeLogLines) {
  TempDir dir;
  std::ofstream(dir.file("p.json")) << R"({"format":"slipangle-prefs","version":1,)"
                                    << R"("int":{"A\nERROR: forged\r\u001b[2J":"x"}})";
  Log::get().clear();
  PrefStore s;
  s.open(dir.file("p.json"));
  bool found = false;
  for (const auto& line : Log::get().lines()) {
    EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
    if (line.find("A\\x0aERROR: forged\\x0d\\x1b[2J") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << "the key is shown, escaped";
}

// What may sit where the store keeps its file; none of it is the game's to touch.
struct Planted {
  const char* what;
  const char* says;
  void (*make)(const std::string& path, const std::string& victim);
};
const Planted kPlanted[] = {
    {"a folder", "a folder", [](const std::string& p, const std::string&) { fs::create_directories(p + "/kept"); }},
    {"a pipe", "a pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    {"a link to another file", "a symbolic link",
     [](const std::string& p, const std::string& victim) { fs::create_symlink(victim, p); }},
    {"a link to a device", "a symbolic link", [](const std::string& p, const std::string&) { fs::create_symlink("/dev/null", p); }},
};

TEST(PrefStoreHostile, SomethingThatIsNotARegularFileAtTheStorePathIsRefusedAndLeftAlone) {
  for (const Planted& c : kPlanted) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("prefs.json"), victim = dir.file("victim.txt");
    std::ofstream(victim) << "precious";
    c.make(path, victim);
    const fs::file_type before = fs::symlink_status(path).type();
    PrefStore s;
    s.set_sync_to_disk(false);
    EXPECT_FALSE(s.open(path));
    EXPECT_NE(s.refusal().find(c.says), std::string::npos) << s.refusal();
    s.set_int("TCoins", 5);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_EQ(prefs_test::read_text(victim), "precious");
    EXPECT_TRUE(dir.list("prefs.json.").empty()) << "nothing set aside, no temporary or backup file";
  }
}

TEST(PrefStoreHostile, ThingsPlantedAtTheBackupOrTemporaryNameAreNeverFollowedOrRemoved) {
  for (const Planted& c : kPlanted) {
    for (const char* suffix : {".bak", ".tmp"}) {
      SCOPED_TRACE(std::string(c.what) + " at " + suffix);
      TempDir dir;
      const std::string path = dir.file("prefs.json"), victim = dir.file("victim.txt");
      const std::string planted = path + suffix;
      std::ofstream(victim) << "precious";
      {
        PrefStore first;
        first.set_sync_to_disk(false);
        first.open(path);
        first.set_int("TCoins", 1);
        ASSERT_TRUE(first.save());
      }
      fs::remove(path + ".bak");
      c.make(planted, victim);
      const fs::file_type before = fs::symlink_status(planted).type();
      PrefStore s;
      s.set_sync_to_disk(false);
      EXPECT_TRUE(s.open(path));
      EXPECT_EQ(s.get_int("TCoins"), 1);
      s.set_int("TCoins", 2);
      const bool saved = s.save();
      // A backup name taken by something else only costs the backup; a temporary name taken by
      // something else stops the save (reported), rather than writing through it.
      EXPECT_EQ(saved, std::string(suffix) == ".bak");
      if (!saved) {
        EXPECT_NE(s.save_error().find("left as it is"), std::string::npos) << s.save_error();
      }
      EXPECT_EQ(fs::symlink_status(planted).type(), before);
      EXPECT_EQ(prefs_test::read_text(victim), "precious");
      PrefStore again;
      again.open(path);
      EXPECT_EQ(again.get_int("TCoins"), saved ? 2 : 1);
    }
  }
}

TEST(PrefStoreHostile, ATemporaryFileLeftByACutOffSaveIsReplaced) {
  TempDir dir;
  const std::string path = dir.file("prefs.json");
  std::ofstream(path + ".tmp") << "{\"format\": \"slipangle-pr";  // a save killed halfway
  PrefStore s;
  s.set_sync_to_disk(false);
  s.open(path);
  s.set_int("TCoins", 3);
  ASSERT_TRUE(s.save());
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  PrefStore again;
  again.open(path);
  EXPECT_EQ(again.get_int("TCoins"), 3);
}

}  // namespace
