// The rules around the saved-progress keys that several screens share: item states, unlock
// videos, coin purchases, the first-run grants and the resets made at every start.
//
// Item state (car modification options and driver outfit items):
//   0-5  locked, that many unlock videos watched (the counter shows "n/5", but 5 shows "4/5")
//   6    owned, unlock not yet announced
//   7    owned, unlock sound played
// A watched video adds 1, so six videos take an item from 0 to owned; a coin purchase sets 6.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/progress/keys.hpp"

namespace plat {
class PrefStore;
}

namespace progress {

inline constexpr int32_t kOwned = 6;      // owned, not yet announced
inline constexpr int32_t kAnnounced = 7;  // owned, unlock sound played
inline constexpr int32_t kCarVideos = 6;  // "CarLock" value that makes a car owned

constexpr bool is_owned(int32_t state) { return state >= kOwned; }

// a + b held at the ends of the 32-bit range instead of wrapping: a balance near the maximum (a
// hand-edited store, or years of play) stays at the maximum, a counter at the minimum stays there.
constexpr int32_t saturating_add(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + (b > INT32_MAX ? INT64_C(1) << 33 : b < INT32_MIN ? -(INT64_C(1) << 33) : b);
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// Adds `delta` to the integer under `key`, saturating; returns the new value. Every counter and
// balance the game adds to goes through here.
int32_t add_to(plat::PrefStore& prefs, std::string_view key, int64_t delta);

// Text of an unlock-video counter ("CarLock" or an item state below 6): "3/5"; 5 shows "4/5",
// so the last video never looks like it is already done.
std::string counter_label(int32_t videos);

// State after one more unlock video. An owned item stays as it is.
constexpr int32_t after_video(int32_t state) { return is_owned(state) ? state : state + 1; }

// Adds one unlock video to the item under `key`; true when that made it owned.
bool add_item_video(plat::PrefStore& prefs, std::string_view key);

// Spends `price` silver ("TCoins") when the balance covers it; false (nothing spent) otherwise.
bool spend_silver(plat::PrefStore& prefs, int32_t price);

// Buys the item under `key` for `price` silver: the balance is tested first, then reduced, and
// the item set to 6. False, with nothing spent, when the balance is short or the item is
// already owned.
bool purchase_item(plat::PrefStore& prefs, std::string_view key, int32_t price);

// One more unlock video for a car: "CarLock"+car goes up by 1 and at 6 "Car"+car becomes 1.
// True when this video made the car owned (the caller plays the unlock sound).
bool add_car_video(plat::PrefStore& prefs, int32_t car);

constexpr bool car_is_owned(int32_t car_key_value) { return car_key_value == 1; }

// What the menu controller does each time it starts, before the showroom is laid out:
// "GamePlay" = 0; on the first run ("Car0" reads 0) the starting grants (Car0 = 1, item 0 of each
// outfit kind = 5, and for every car neon 0, lights 0 and 1, wheel 0 = 6 and lightStored = 1);
// "Quick0" = 1 on every start. Returns true when this was the first run.
bool first_run_and_start_resets(plat::PrefStore& prefs, int car_count);

// What the menu controller does once the showroom is laid out: "NextMission" above 1 becomes 0.
void reset_next_mission(plat::PrefStore& prefs);

// The gameplay-start step of the run counter: 0 -> 1 -> 2 -> 0 (any other value -> 0).
// Returns the new value.
int32_t advance_next_mission(plat::PrefStore& prefs);

// What a gameplay scene's mission evaluator does when first active: advances "NextMission" and
// sets "GamePlay" to 1.
void start_gameplay_run(plat::PrefStore& prefs);

// What the race manager does at creation: the continue offer of this run is not used yet.
void reset_time_up(plat::PrefStore& prefs);

// Reads a stored list index for use: a value outside 0..count-1 (a hand-edited store) is clamped
// into the list and logged, once per key and value. `count` below 1 reads 0.
int32_t read_index(const plat::PrefStore& prefs, std::string_view key, int32_t count);

}  // namespace progress
