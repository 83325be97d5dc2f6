/*
 * These tests check the preference store in three stages: values held in memory, values carried
 * through files, and the choice of the default path. The file tests share a pattern: one store
 * opens a path in a temporary folder, sets keys and saves, the files may then be altered, and a
 * second store opens the path to show what survived. The log is one object shared by the whole
 * process, so tests that search it clear it just before the step whose messages they expect. Time
 * for periodic flushing is passed in as plain numbers, so no test sleeps.
 */
#include "engine/prefs/prefs.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "engine/core/log.hpp"
#include "support/prefs_test_util.hpp"

namespace {

using plat::Log;
using plat::PrefStore;
using prefs_test::read_text;
using prefs_test::TempDir;
using prefs_test::write_text;

// ---------------------------------------------------------------------------------------------
// In memory

TEST(PrefStoreMemory, AbsentKeysReadZeroAndWritesAreSeenAtOnce) {
  PrefStore s;
  EXPECT_EQ(s.get_int("TCoins"), 0);
  EXPECT_EQ(s.get_float("Volume"), 0.0f);
  // The two reads above must not have created the key: reading an absent key gives 0 and leaves it
  // absent.
  EXPECT_FALSE(s.has_key("TCoins"));

  s.set_int("TCoins", 500);
  s.set_float("Volume", 0.25f);
  s.set_int("Zero", 0);
  EXPECT_EQ(s.get_int("TCoins"), 500);
  EXPECT_EQ(s.get_float("Volume"), 0.25f);
  // A stored 0 reads like an absent key but the key exists.
  EXPECT_EQ(s.get_int("Zero"), 0);
  EXPECT_TRUE(s.has_key("Zero"));
  // Keys are case-sensitive.
  EXPECT_FALSE(s.has_key("tcoins"));
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"TCoins", "Volume", "Zero"}));
}

TEST(PrefStoreMemory, LatestWriteDecidesTheTypeAndReadsConvert) {
  // The int32_t limit is about 2.1e9, so 3e10 cannot fit. A plain C++ cast of such a float is
  // undefined, so the conversion has to saturate before it casts.
  struct Case {
    const char* what;
    float stored;
    int32_t as_int;
  };
  const Case cases[] = {
      {"positive fraction truncates", 2.9f, 2},
      {"negative fraction truncates toward zero", -2.9f, -2},
      {"too large saturates", 3e10f, std::numeric_limits<int32_t>::max()},
      {"too small saturates", -3e10f, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    PrefStore s;
    s.set_float("K", c.stored);
    EXPECT_TRUE(s.is_float("K")) << c.what;
    EXPECT_EQ(s.get_int("K"), c.as_int) << c.what;
  }
  // The type belongs to the latest write, not to the key. Reading an int as a float gives 1.0f
  // without changing what is stored, and only set_float turns the key into a float.
  PrefStore s;
  s.set_int("Volume", 1);  // e.g. --set Volume=1
  EXPECT_FALSE(s.is_float("Volume"));
  EXPECT_EQ(s.get_float("Volume"), 1.0f);
  s.set_float("Volume", 0.5f);
  EXPECT_TRUE(s.is_float("Volume"));
  EXPECT_EQ(s.get_float("Volume"), 0.5f);
}

TEST(PrefStoreMemory, RewritingTheSameValueDoesNotDirtyTheStore) {
  TempDir dir;
  PrefStore s;
  // Opening a path where no file exists yet leaves the store clean, but gives it somewhere to
  // save; without a path the save() below would fail.
  s.open(dir.file("p.json"));
  EXPECT_FALSE(s.dirty());
  s.set_int("A", 3);
  s.set_float("V", 0.5f);
  EXPECT_TRUE(s.dirty());
  ASSERT_TRUE(s.save());
  EXPECT_FALSE(s.dirty());

  s.set_int("A", 3);      // what the menu does every frame
  s.set_float("V", 0.5f);
  EXPECT_FALSE(s.dirty());

  s.set_float("A", 3.0f);  // same number, other type: a change
  EXPECT_TRUE(s.dirty());
  ASSERT_TRUE(s.save());
  // V goes from the saved 0.5 to -0.0 and back to 0.5. The store stays dirty although the value
  // again equals the one on disk, because dirtiness records that a write changed something and is
  // not a comparison with the file.
  s.set_float("V", -0.0f);
  s.set_float("V", 0.5f);
  EXPECT_TRUE(s.dirty());
}

// Whoever derives something from the store keeps it while the revision stays: it must move with
// every change and only then, and two stores (one after another at the same address, say) must
// never share one.
TEST(PrefStoreMemory, TheRevisionMovesWithEveryChangeAndNeverRepeats) {
  // Held by pointer so that the store can be destroyed and a second one built inside the same
  // test, possibly at the same address.
  auto store = std::make_unique<PrefStore>();
  // Holds each revision that counted as a change. A failed insert means the number was used
  // before, so a change must differ from all earlier revisions, not just from the last one.
  std::set<uint64_t> seen{store->revision()};
  auto changes = [&](const char* what, auto&& f) {
    f(*store);
    EXPECT_TRUE(seen.insert(store->revision()).second) << what;
  };
  auto stays = [&](const char* what, auto&& f) {
    const uint64_t r = store->revision();
    f(*store);
    EXPECT_EQ(store->revision(), r) << what;
  };
  changes("a new key", [](PrefStore& s) { s.set_int("A", 1); });
  stays("the same value", [](PrefStore& s) { s.set_int("A", 1); });
  stays("a read", [](PrefStore& s) { (void)s.get_int("A"); });
  changes("another value", [](PrefStore& s) { s.set_int("A", 2); });
  changes("the other type", [](PrefStore& s) { s.set_float("A", 2.0f); });
  stays("a refused float", [](PrefStore& s) { s.set_float("A", std::nanf("")); });
  changes("clear", [](PrefStore& s) { s.clear(); });
  stays("clear when empty", [](PrefStore& s) { s.clear(); });
  // The store is empty after clear and the text loaded is that of an empty store, yet the revision
  // must move: replacing the contents counts as a change even when both sides are equal.
  changes("loaded text", [](PrefStore& s) { EXPECT_TRUE(s.load_text(PrefStore().serialize())); });
  TempDir dir;
  changes("opened", [&](PrefStore& s) { s.open(dir.file("p.json")); });
  store.reset();
  store = std::make_unique<PrefStore>();
  EXPECT_TRUE(seen.insert(store->revision()).second) << "a new store";
}

TEST(PrefStoreMemory, JsonLineListsEveryKeySorted) {
  PrefStore s;
  s.set_int("b", -4);
  s.set_float("Volume", 0.7f);
  s.set_int("A", 1);
  // Ints and floats are merged into one list in byte order, so capitals come before small letters:
  // A, Volume, b. The float prints as 0.7, not as the longer decimal expansion of its binary
  // value.
  EXPECT_EQ(s.to_json_line(), R"({"A":1,"Volume":0.7,"b":-4})");
}

// ---------------------------------------------------------------------------------------------
// On disk

// Runs `body` in a child process that then exits normally, as a game run would.
template <class F>
void in_child_process(F body) {
  // The child gets a copy of the parent's memory, so what it sets in a store can reach the parent
  // only through the disk.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    // _exit skips exit handlers and the destructors of the caller's frames, so the child does not
    // run the parent's TempDir cleanup and delete the folder. Locals of body are already destroyed
    // by this point.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string float_key(std::size_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "F%zu", i);
  return buf;
}

TEST(PrefStoreFile, ValuesPersistAcrossAProcessRestart) {
  TempDir dir;
  const std::string path = dir.file("sub/folder/prefs.json");  // folders made on first save
  // Values that a careless text format would lose: a subnormal, a negative zero, the largest
  // float, and 16777217, which is 2^24 + 1 and is already rounded to 16777216 when stored as a
  // float.
  const float floats[] = {0.7f,    0.1f, 1.0f / 3.0f, 1e-45f /* smallest subnormal */, -0.0f,
                          3.4028235e38f, 16777217.0f, 1e-7f};
  in_child_process([&] {
    PrefStore s;
    s.open(path);
    s.set_int("TCoins", 123456);
    s.set_int("Neg", std::numeric_limits<int32_t>::min());
    s.set_int("Max", std::numeric_limits<int32_t>::max());
    for (std::size_t i = 0; i < std::size(floats); ++i) s.set_float(float_key(i), floats[i]);
    s.save();
  });
  // A run that quits without an explicit save still keeps its writes.
  in_child_process([&] {
    // Nothing here calls save() or maybe_flush(). The store goes out of scope when the lambda
    // returns, before _exit, and that is its last chance to write.
    PrefStore s;
    s.open(path);
    s.set_int("Later", 9);
  });

  PrefStore s;
  EXPECT_TRUE(s.open(path));
  EXPECT_EQ(s.get_int("TCoins"), 123456);
  EXPECT_EQ(s.get_int("Neg"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.get_int("Max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.get_int("Later"), 9);
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    const float got = s.get_float(float_key(i));
    // The bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof(float)), 0) << "float " << floats[i] << " read " << got;
    EXPECT_TRUE(s.is_float(float_key(i)));
  }
  EXPECT_FALSE(s.dirty());
}

TEST(PrefStoreFile, FileIsVersionedSortedAndReadable) {
  TempDir dir;
  PrefStore s;
  s.open(dir.file("p.json"));
  s.set_int("Car0", 1);
  s.set_int("TCoins", 500);
  s.set_int("Car10Neon2", 6);
  s.set_float("Volume", 0.7f);
  ASSERT_TRUE(s.save());
  // The exact text is part of the format. Keys are sorted within each section whatever the order
  // they were set in: TCoins was set before Car10Neon2 but is written after it. The file ends with
  // a newline.
  EXPECT_EQ(read_text(dir.file("p.json")),
            "{\n"
            "  \"format\": \"slipangle-prefs\",\n"
            "  \"version\": 1,\n"
            "  \"int\": {\n"
            "    \"Car0\": 1,\n"
            "    \"Car10Neon2\": 6,\n"
            "    \"TCoins\": 500\n"
            "  },\n"
            "  \"float\": {\n"
            "    \"Volume\": 0.7\n"
            "  }\n"
            "}\n");
}

TEST(PrefStoreFile, EachSaveKeepsThePreviousFileAsBackup) {
  TempDir dir;
  const std::string path = dir.file("p.json");
  PrefStore s;
  s.open(path);
  s.set_int("X", 1);
  ASSERT_TRUE(s.save());
  s.set_int("X", 2);
  ASSERT_TRUE(s.save());
  s.set_int("X", 3);
  ASSERT_TRUE(s.save());

  // The backup is an ordinary preference file, so a store can open it directly. After saves of 1,
  // 2 and 3 the main file holds 3 and the backup holds 2; the file with 1 is no longer kept under
  // that name.
  PrefStore bak;
  bak.open(path + ".bak");
  EXPECT_EQ(bak.get_int("X"), 2);
  EXPECT_TRUE(dir.list("p.json.tmp").empty());
}

// A good file, then a later save whose file is damaged in each of these ways: the damaged file is
// set aside under its own name, the log names it, and the backup's values are loaded.
TEST(PrefStoreFile, DamagedFileIsSetAsideAndTheBackupLoaded) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> damage;  // good text -> damaged text
  };
  // Some of these are valid JSON and must still be refused. The file with X = 9 has no format
  // marker, so reading 9 later would mean its contents had been accepted. The garbage string is
  // given an explicit length because it contains a zero byte, which would otherwise end it early.
  const Case cases[] = {
      {"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"garbage", [](const std::string&) { return std::string("\x7f\x45\x4c\x46\x02\x01\x00\xff", 8); }},
      {"another program's JSON", [](const std::string&) { return std::string(R"({"int":{"X":9}})"); }},
      {"a newer format version",
       [](const std::string& t) {
         // The searched text is 12 characters long, and only the digit changes, so the version
         // number is the sole reason to refuse this file.
         std::string s = t;
         s.replace(s.find("\"version\": 1"), 12, "\"version\": 2");
         return s;
       }},
      {"a JSON array", [](const std::string&) { return std::string("[1,2,3]"); }},
      {"int section not an object",
       [](const std::string&) { return std::string(R"({"format":"slipangle-prefs","version":1,"int":[]})"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("prefs.json");
    {
      // Two saves are needed: the first file, with X = 1, becomes the backup when X = 2 is
      // written. Reading 1 afterwards therefore proves that the value came from the backup. The
      // scope ends this store before the file is damaged.
      PrefStore s;
      s.open(path);
      s.set_int("X", 1);
      s.set_float("Volume", 0.5f);
      ASSERT_TRUE(s.save());
      s.set_int("X", 2);
      ASSERT_TRUE(s.save());
    }
    const std::string damaged = c.damage(read_text(path));
    write_text(path, damaged);
    Log::get().clear();

    PrefStore s;
    EXPECT_TRUE(s.open(path));
    EXPECT_EQ(s.get_int("X"), 1);
    EXPECT_EQ(s.get_float("Volume"), 0.5f);
    EXPECT_TRUE(Log::get().contains("preference file " + path + " is unreadable"));
    EXPECT_TRUE(Log::get().contains("recovered from backup " + path + ".bak"));
    const auto aside = dir.list("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // Stamped with the UTC date and time it was set aside.
    EXPECT_TRUE(std::regex_match(aside[0], std::regex(R"(prefs\.json\.corrupt-20\d{6}-\d{6})"))) << aside[0];
    EXPECT_EQ(read_text(dir.file(aside[0])), damaged);
    EXPECT_TRUE(Log::get().contains("set aside as " + dir.file(aside[0])));

    // The recovered values go back into the main file.
    EXPECT_TRUE(s.dirty());
    // This save puts a good main file back, so the next open reads it without reporting damage.
    ASSERT_TRUE(s.save());
    Log::get().clear();
    PrefStore again;
    again.open(path);
    EXPECT_EQ(again.get_int("X"), 1);
    EXPECT_FALSE(Log::get().contains("unreadable"));
  }
}

TEST(PrefStoreFile, WithNoUsableFileTheStoreStartsEmpty) {
  TempDir dir;
  const std::string path = dir.file("prefs.json");
  // Both files are unusable, and each is set aside under its own name rather than overwritten.
  // open() returns false, but the store keeps its path and the later save succeeds.
  write_text(path, "{\"format\":");
  write_text(path + ".bak", "not json");
  Log::get().clear();
  PrefStore s;
  EXPECT_FALSE(s.open(path));
  EXPECT_EQ(s.size(), 0u);
  EXPECT_TRUE(Log::get().contains("starting with empty preferences"));
  EXPECT_EQ(dir.list("prefs.json.corrupt-").size(), 1u);
  EXPECT_EQ(dir.list("prefs.json.bak.corrupt-").size(), 1u);
  s.set_int("A", 1);
  EXPECT_TRUE(s.save());
}

TEST(PrefStoreFile, MissingMainFileFallsBackToTheBackup) {
  TempDir dir;
  const std::string path = dir.file("prefs.json");
  {
    // Opening the backup name as a main file is a short way to create a backup with no main file
    // beside it.
    PrefStore s;
    s.open(path + ".bak");
    s.set_int("X", 4);
    ASSERT_TRUE(s.save());
  }
  Log::get().clear();
  PrefStore s;
  EXPECT_TRUE(s.open(path));
  EXPECT_EQ(s.get_int("X"), 4);
  EXPECT_TRUE(Log::get().contains("is missing; loaded backup"));
}

TEST(PrefStoreFile, BadEntriesInAGoodFileAreSkippedOneByOne) {
  TempDir dir;
  const std::string path = dir.file("prefs.json");
  // What counts is the value, not how it is spelled: 3.0 and 1e12 are whole numbers, so the first
  // loads as 3 and the second is clamped to the int32_t limit, while 2.5 is skipped. In the float
  // section the 2 loads as a float. One bad entry does not condemn its neighbours or the file.
  write_text(path, R"({"format":"slipangle-prefs","version":1,
    "int":{"Str":"x","Frac":2.5,"Big":1e12,"Huge":99999999999,"Low":-99999999999,"Ok":7,"Whole":3.0,"Nul":null},
    "float":{"V":null,"W":0.25,"Inf":1e300,"I":2}})");
  Log::get().clear();
  PrefStore s;
  EXPECT_TRUE(s.open(path));
  EXPECT_FALSE(s.has_key("Str"));
  EXPECT_FALSE(s.has_key("Frac"));
  EXPECT_FALSE(s.has_key("Nul"));
  EXPECT_FALSE(s.has_key("V"));
  EXPECT_EQ(s.get_int("Big"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.get_int("Huge"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.get_int("Low"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.get_int("Ok"), 7);
  EXPECT_EQ(s.get_int("Whole"), 3);
  EXPECT_EQ(s.get_float("W"), 0.25f);
  EXPECT_EQ(s.get_float("Inf"), std::numeric_limits<float>::max());
  EXPECT_TRUE(s.is_float("I"));
  EXPECT_EQ(s.get_float("I"), 2.0f);
  EXPECT_TRUE(Log::get().contains("key 'Str' holds \"x\", not a whole number; skipped"));
  EXPECT_TRUE(Log::get().contains("key 'Huge' holds 99999999999, out of range; clamped"));
  EXPECT_TRUE(Log::get().contains("key 'V' holds null, not a number; skipped"));
  EXPECT_TRUE(dir.list("prefs.json.corrupt-").empty());
}

TEST(PrefStoreFile, FailedSavesAreLoggedOnceAndRetried) {
  TempDir dir;
  // A regular file stands where the path needs a folder, so the folder cannot be created and each
  // save fails until the file is removed.
  write_text(dir.file("blocker"), "a file where a folder should be");
  const std::string path = dir.file("blocker/prefs.json");
  Log::get().clear();
  PrefStore s;
  s.open(path);
  s.set_int("A", 1);
  EXPECT_FALSE(s.save());
  EXPECT_FALSE(s.save());
  EXPECT_FALSE(s.maybe_flush(0.0));
  EXPECT_FALSE(s.maybe_flush(10.0));
  EXPECT_TRUE(s.dirty());
  EXPECT_EQ(Log::get().count("cannot save preferences to " + path), 1u);

  // The obstacle goes away: the next flush writes the file.
  std::filesystem::remove(dir.file("blocker"));
  // At 11.0 it is too soon after the call at 10.0, so the flush still waits although the obstacle
  // has gone. By 20.0 the wait is over and the pending value is written.
  EXPECT_FALSE(s.maybe_flush(11.0));
  EXPECT_TRUE(s.maybe_flush(20.0));
  EXPECT_FALSE(s.dirty());
  PrefStore t;
  t.open(path);
  EXPECT_EQ(t.get_int("A"), 1);
}

TEST(PrefStoreFile, FlushWaitsAnIntervalWhileDirtyAndCallsTheHook) {
  TempDir dir;
  PrefStore s;
  int saves = 0;
  s.set_on_saved([&] { ++saves; });
  s.open(dir.file("p.json"));
  EXPECT_FALSE(s.maybe_flush(0.0));  // clean: nothing to do

  s.set_int("A", 1);
  // The wait is counted from the first flush call that finds the store dirty, not from set_int.
  // Starting at 1.0, it is not yet over at 2.9 and is over at 3.0.
  EXPECT_FALSE(s.maybe_flush(1.0));  // first seen dirty at 1.0
  EXPECT_FALSE(s.maybe_flush(2.9));
  EXPECT_TRUE(s.maybe_flush(3.0));
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(s.maybe_flush(3.1));

  s.set_int("A", 1);  // no change
  EXPECT_FALSE(s.maybe_flush(9.0));
  s.set_int("A", 2);
  EXPECT_FALSE(s.maybe_flush(9.5));
  EXPECT_TRUE(s.save());  // a scene change saves at once
  EXPECT_EQ(saves, 2);
  // A clean store with a path reports success without writing, so true means the values are on
  // disk, not that a write took place. The hook count tells the two apart.
  EXPECT_TRUE(s.save());  // nothing new: no write, no hook
  EXPECT_EQ(saves, 2);
  EXPECT_FALSE(s.maybe_flush(20.0));
}

TEST(PrefStoreFile, InMemoryStoreHasNothingToSave) {
  // This store was never opened, so it has no path: save() returns false and the flush does
  // nothing however late it is called.
  PrefStore s;
  s.set_int("A", 1);
  EXPECT_FALSE(s.save());
  EXPECT_FALSE(s.maybe_flush(100.0));
}

TEST(PrefStorePaths, DefaultPathFollowsTheXdgRules) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied before setenv runs, since changing the environment may invalidate the
  // pointers from getenv. After this the pointers serve only to tell an unset variable from an
  // empty one.
  const std::string keep_xdg = old_xdg ? old_xdg : "", keep_home = old_home ? old_home : "";

  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(PrefStore::default_path(), "/data/xdg/slipangle/prefs.json");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(PrefStore::default_path(), "/home/player/.local/share/slipangle/prefs.json");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PrefStore::default_path(), "/home/player/.local/share/slipangle/prefs.json");

  // The environment belongs to the whole process, so later tests would see the changed values if
  // they were not put back. The checks above are EXPECT rather than ASSERT, so a failure still
  // reaches these lines.
  if (old_xdg) setenv("XDG_DATA_HOME", keep_xdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (old_home) setenv("HOME", keep_home.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
