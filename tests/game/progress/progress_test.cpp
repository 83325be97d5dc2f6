/*
 * Checks the rules for saved progress: how keys are spelled, how items and cars are unlocked, what
 * a start grants or resets, and how bad stored numbers are handled. The functions work directly on
 * a PrefStore and need no engine or scene. Each test fills its own store, makes the calls and
 * reads the entries back, often by their literal text, so a changed key spelling shows up as a
 * lost value. The log is shared between tests and is cleared before it is inspected.
 */
#include "game/progress/progress.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/keys.hpp"

namespace {

using plat::PrefStore;

// ---------------------------------------------------------------------------------------------
// Key names

TEST(ProgressKeys, BuildersSpellEveryIndexedKey) {
  using namespace progress;
  struct Case {
    Key built;
    std::string_view expected;
  };
  // Capitals matter: the item keys use Light and Wheel, while the matching stored keys use light
  // and wheel, and only Neon keeps its capital in both. The longest key here has 28 characters,
  // with an 11-character and a 10-character index, and must fit whole.
  const Case cases[] = {
      {car_owned(0), "Car0"},
      {car_owned(12), "Car12"},
      {car_lock(3), "CarLock3"},
      {quick(7), "Quick7"},
      {car_neon(3, 2), "Car3Neon2"},
      {car_light(10, 1), "Car10Light1"},
      {car_wheel(0, 4), "Car0Wheel4"},
      {car_neon_stored(3), "Car3NeonStored"},
      {car_light_stored(3), "Car3lightStored"},
      {car_wheel_stored(3), "Car3wheelStored"},
      {helmet(4), "Helmet4"},
      {jercy(0), "Jercy0"},
      {glouse(11), "Glouse11"},
      {car_mod(CarMod::light, 2, 1), "Car2Light1"},
      {car_mod(CarMod::wheel, 2, 3), "Car2Wheel3"},
      {car_mod_stored(CarMod::neon, 5), "Car5NeonStored"},
      {car_mod_stored(CarMod::wheel, 5), "Car5wheelStored"},
      {outfit_item(Outfit::jercy, 2), "Jercy2"},
      {outfit_item(Outfit::glouse, 2), "Glouse2"},
      // Out-of-range indices still build a plain key rather than corrupting memory.
      {car_neon(-1, 0), "Car-1Neon0"},
      {car_neon(INT32_MIN, INT32_MAX), "Car-2147483648Neon2147483647"},
      {car_light_stored(INT32_MIN), "Car-2147483648lightStored"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built.view(), c.expected);
  EXPECT_EQ(outfit_worn(Outfit::helmet), "helmetstore");
  EXPECT_EQ(outfit_worn(Outfit::jercy), "Jercystore");
  EXPECT_EQ(outfit_worn(Outfit::glouse), "Glousestore");
  static_assert(car_neon(3, 2) == std::string_view("Car3Neon2"), "keys build at compile time too");
}

TEST(ProgressKeys, BuiltKeysAddressTheSameEntryAsTheirText) {
  PrefStore s;
  s.set_int(progress::car_neon(3, 2), 6);
  EXPECT_EQ(s.get_int("Car3Neon2"), 6);
  EXPECT_EQ(std::string(progress::car_neon(3, 2).c_str()), "Car3Neon2");
}

// ---------------------------------------------------------------------------------------------
// Item state

TEST(ProgressItems, CounterLabelShowsFiveAsFourOfFive) {
  // A count of 5 is still one video short of ownership, so the label must not claim 5/5. Negative
  // counts show as 0.
  const std::pair<int, const char*> cases[] = {{0, "0/5"}, {3, "3/5"}, {4, "4/5"}, {5, "4/5"}, {-2, "0/5"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(progress::counter_label(v), text) << v;
}

TEST(ProgressItems, VideosToOwnership) {
  // From 5 one video owns the item; from 0 it takes six.
  for (const auto& [start, videos] : {std::pair{5, 1}, std::pair{0, 6}}) {
    PrefStore s;
    s.set_int("Helmet1", start);
    int watched = 0;
    bool owned = false;
    // The bound of 10 ends the loop even if ownership is never reported, so the count check can
    // fail normally.
    while (!owned && watched < 10) {
      owned = progress::add_item_video(s, "Helmet1");
      ++watched;
    }
    EXPECT_EQ(watched, videos) << "from " << start;
    EXPECT_EQ(s.get_int("Helmet1"), progress::kOwned);
  }
  // An owned or announced item is left alone.
  PrefStore s;
  // Already past ownership: another video must not add to the value or report the item as newly
  // owned.
  s.set_int("Helmet2", progress::kAnnounced);
  EXPECT_FALSE(progress::add_item_video(s, "Helmet2"));
  EXPECT_EQ(s.get_int("Helmet2"), progress::kAnnounced);
}

TEST(ProgressItems, PurchaseTestsTheBalanceFirst) {
  PrefStore s;
  s.set_int(progress::TCoins, 4999);
  EXPECT_FALSE(progress::purchase_item(s, "Glouse3", 5000));
  EXPECT_EQ(s.get_int(progress::TCoins), 4999);
  EXPECT_EQ(s.get_int("Glouse3"), 0);

  s.set_int(progress::TCoins, 5000);
  // A partly counted item can be bought as well: the purchase goes from 4 straight to owned. A
  // balance equal to the price is enough and leaves 0.
  s.set_int("Glouse3", 4);
  EXPECT_TRUE(progress::purchase_item(s, "Glouse3", 5000));
  EXPECT_EQ(s.get_int(progress::TCoins), 0);
  EXPECT_EQ(s.get_int("Glouse3"), progress::kOwned);

  // Owned already: no second charge.
  s.set_int(progress::TCoins, 9000);
  EXPECT_FALSE(progress::purchase_item(s, "Glouse3", 5000));
  EXPECT_EQ(s.get_int(progress::TCoins), 9000);
}

TEST(ProgressItems, CarVideoAtFiveMakesTheCarOwned) {
  PrefStore s;
  // A car uses two entries: CarLock2 counts the videos and Car2 holds the ownership flag. Going
  // from 4 to 5 leaves the flag at 0; the step to 6 sets it to 1.
  s.set_int(progress::car_lock(2), 4);
  EXPECT_FALSE(progress::add_car_video(s, 2));
  EXPECT_EQ(s.get_int("CarLock2"), 5);
  EXPECT_EQ(progress::counter_label(s.get_int("CarLock2")), "4/5");
  EXPECT_EQ(s.get_int("Car2"), 0);
  EXPECT_TRUE(progress::add_car_video(s, 2));
  EXPECT_EQ(s.get_int("CarLock2"), 6);
  EXPECT_EQ(s.get_int("Car2"), 1);
}

// ---------------------------------------------------------------------------------------------
// Start-up grants and resets

TEST(ProgressStart, FirstMenuStartGrantsTheStartingKit) {
  PrefStore s;
  s.set_int(progress::GamePlay, 1);
  EXPECT_TRUE(progress::first_run_and_start_resets(s, 4));

  EXPECT_EQ(s.get_int("GamePlay"), 0);
  EXPECT_EQ(s.get_int("Car0"), 1);
  EXPECT_EQ(s.get_int("Car1"), 0);
  for (const char* k : {"Helmet0", "Glouse0", "Jercy0"}) {
    // The outfit items start one video short: 5 is not yet owned, unlike the car parts below,
    // which are granted at 6.
    EXPECT_EQ(s.get_int(k), 5) << k;
    EXPECT_FALSE(progress::is_owned(s.get_int(k)));
    EXPECT_EQ(progress::counter_label(s.get_int(k)), "4/5");
  }
  for (int car = 0; car < 4; ++car) {
    SCOPED_TRACE(car);
    EXPECT_EQ(s.get_int(progress::car_neon(car, 0)), 6);
    EXPECT_EQ(s.get_int(progress::car_light(car, 0)), 6);
    EXPECT_EQ(s.get_int(progress::car_light(car, 1)), 6);
    EXPECT_EQ(s.get_int(progress::car_wheel(car, 0)), 6);
    // Index 1 is the selected light, which is why light 1 is granted along with light 0.
    EXPECT_EQ(s.get_int(progress::car_light_stored(car)), 1);
    EXPECT_EQ(s.get_int(progress::car_neon(car, 1)), 0);
    EXPECT_EQ(s.get_int(progress::car_light(car, 2)), 0);
  }
  // With four cars the grants stop at car 3.
  EXPECT_FALSE(s.has_key(progress::car_neon(4, 0)));
  EXPECT_EQ(s.get_int("Quick0"), 1);
  EXPECT_EQ(s.get_int("TCoins"), 0);
  EXPECT_EQ(s.get_int("TotalGold"), 0);
  // The volume is not part of the grants, so its key stays absent and reads as 0.
  EXPECT_FALSE(s.has_key("Volume"));
  EXPECT_EQ(s.get_float("Volume"), 0.0f);
}

TEST(ProgressStart, LaterStartsOnlyRepeatTheResets) {
  PrefStore s;
  progress::first_run_and_start_resets(s, 2);
  // The player plays on: buys, spends, equips, loses the Quick0 flag to a hand edit.
  s.set_int(progress::car_neon(0, 0), 6);
  // The values 7 and 2 differ from the starting 6 and 1, so a grant repeated by mistake would
  // overwrite them visibly.
  s.set_int(progress::car_light(0, 1), 7);
  s.set_int(progress::car_light_stored(0), 2);
  s.set_int("Helmet0", 7);
  s.set_int(progress::quick(0), 0);
  s.set_int(progress::GamePlay, 1);

  // Quick0 was cleared above, yet this still counts as a later start: the flag is simply set to 1
  // again and does not decide whether the kit is granted.
  EXPECT_FALSE(progress::first_run_and_start_resets(s, 2));
  EXPECT_EQ(s.get_int(progress::car_light(0, 1)), 7);
  EXPECT_EQ(s.get_int(progress::car_light_stored(0)), 2);
  EXPECT_EQ(s.get_int("Helmet0"), 7);
  EXPECT_EQ(s.get_int("Quick0"), 1);
  EXPECT_EQ(s.get_int("GamePlay"), 0);
}

TEST(ProgressStart, NextMissionCyclesInPlayAndTheMenuResetsOnlyTwo) {
  PrefStore s;
  int32_t seen[4];
  // The comma runs the start first and then reads the entry, so each element holds the value after
  // one more run.
  for (int32_t& v : seen) v = (progress::start_gameplay_run(s), s.get_int(progress::NextMission));
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 2);
  EXPECT_EQ(seen[2], 0);
  EXPECT_EQ(seen[3], 1);
  EXPECT_EQ(s.get_int(progress::GamePlay), 1);

  // The menu sends 2 and 5 back to 0 but leaves 0, 1 and even -3 as they are.
  const std::pair<int, int> menu[] = {{0, 0}, {1, 1}, {2, 0}, {5, 0}, {-3, -3}};
  for (const auto& [before, after] : menu) {
    s.set_int(progress::NextMission, before);
    progress::reset_next_mission(s);
    EXPECT_EQ(s.get_int(progress::NextMission), after) << before;
  }
  s.set_int(progress::NextMission, 9);  // hand-edited: back into the cycle
  // Plain counting modulo 3 would turn 9 into 1; a value beyond the cycle starts again at 0
  // instead.
  EXPECT_EQ(progress::advance_next_mission(s), 0);

  s.set_int(progress::TimeUp, 1);
  progress::reset_time_up(s);
  EXPECT_EQ(s.get_int(progress::TimeUp), 0);
}

TEST(ProgressStart, StoredIndicesOutsideTheListAreClampedAndLoggedOnce) {
  PrefStore s;
  s.set_int("Car1wheelStored", 2);
  EXPECT_EQ(progress::read_index(s, "Car1wheelStored", 3), 2);
  s.set_int("Car1wheelStored", 40);
  plat::Log::get().clear();
  EXPECT_EQ(progress::read_index(s, "Car1wheelStored", 3), 2);
  // A second read of the same bad value is clamped again but adds no log line, which the count of
  // 1 below confirms.
  EXPECT_EQ(progress::read_index(s, "Car1wheelStored", 3), 2);
  EXPECT_EQ(plat::Log::get().count("stored Car1wheelStored=40 is outside 0..2; using 2"), 1u);
  s.set_int("Car1wheelStored", -1);
  EXPECT_EQ(progress::read_index(s, "Car1wheelStored", 3), 0);
  // An empty list also yields 0, so a caller must check that its list has entries before using the
  // index.
  EXPECT_EQ(progress::read_index(s, "Car1wheelStored", 0), 0);
}

TEST(ProgressCounters, AdditionsSaturateAtTheEndsOfTheRange) {
  // The amount added is 64 bits wide and the result is held to the 32-bit range. From INT32_MAX -
  // 100, adding 500 would pass the top by 400 and gives INT32_MAX; from INT32_MIN + 5, adding -10
  // gives INT32_MIN.
  const struct {
    int32_t start;
    int64_t add;
    int32_t want;
  } cases[] = {
      {0, 500, 500},
      {INT32_MAX - 100, 500, INT32_MAX},
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MIN, -1, INT32_MIN},
      {INT32_MIN + 5, -10, INT32_MIN},
      {-5, 10, 5},
      {0, INT64_MAX, INT32_MAX},
      {0, INT64_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.add));
    EXPECT_EQ(progress::saturating_add(c.start, c.add), c.want);
    PrefStore s;
    s.set_int(progress::TCoins, c.start);
    EXPECT_EQ(progress::add_to(s, progress::TCoins, c.add), c.want);
    EXPECT_EQ(s.get_int(progress::TCoins), c.want);
  }
  // Car unlock videos on a hand-edited counter at the maximum: no wrap, no unlock.
  PrefStore s;
  s.set_int(progress::car_lock(2), INT32_MAX);
  // The counter is far above 6, so a test for "at least 6" alone would hand out the car here.
  EXPECT_FALSE(progress::add_car_video(s, 2));
  EXPECT_EQ(s.get_int(progress::car_lock(2)), INT32_MAX);
}

}  // namespace
