/*
 * Applies the shared progress rules directly to the preference store. The functions keep no state
 * between calls: they read the stored integers, decide, and write the result back. The return
 * values tell the caller whether something was just unlocked, paid for or changed, so that it can
 * react once.
 */
#include "game/progress/progress.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"

namespace progress {

std::string counter_label(int32_t videos) {
  // The clamp turns 5 into "4/5" and a negative count into "0/5".
  const int32_t shown = std::clamp(videos, 0, 4);
  return std::to_string(shown) + "/5";
}

int32_t add_to(plat::PrefStore& prefs, std::string_view key, int64_t delta) {
  const int32_t after = saturating_add(prefs.get_int(key), delta);
  prefs.set_int(key, after);
  return after;
}

bool add_item_video(plat::PrefStore& prefs, std::string_view key) {
  const int32_t before = prefs.get_int(key);
  const int32_t after = after_video(before);
  prefs.set_int(key, after);
  // True only on the step from 5 to 6; a further video on an owned item writes back the same state
  // and returns false.
  return !is_owned(before) && is_owned(after);
}

bool spend_silver(plat::PrefStore& prefs, int32_t price) {
  const int32_t coins = prefs.get_int(TCoins);
  // A negative price is refused because subtracting it would add coins.
  if (price < 0 || coins < price) return false;
  prefs.set_int(TCoins, coins - price);
  return true;
}

bool purchase_item(plat::PrefStore& prefs, std::string_view key, int32_t price) {
  // Buying what is already owned would only take the coins.
  if (is_owned(prefs.get_int(key))) return false;
  // Payment comes before the grant, so a refused payment leaves the item untouched.
  if (!spend_silver(prefs, price)) return false;
  prefs.set_int(key, kOwned);
  return true;
}

bool add_car_video(plat::PrefStore& prefs, int32_t car) {
  const Key lock = car_lock(car);
  const int32_t videos = add_to(prefs, lock, 1);
  // Tested for equality so that only the sixth video reports an unlock; a seventh raises the
  // counter to 7 and returns false.
  if (videos != kCarVideos) return false;
  prefs.set_int(car_owned(car), 1);
  return true;
}

bool first_run_and_start_resets(plat::PrefStore& prefs, int car_count) {
  prefs.set_int(GamePlay, 0);
  // Must be read before the grant below sets the same key, which is what keeps the grants to a
  // single run.
  const bool first = prefs.get_int(car_owned(0)) == 0;
  if (first) {
    prefs.set_int(car_owned(0), 1);
    // One video short of owned: the first outfit item is a taste of the unlock flow.
    prefs.set_int(helmet(0), 5);
    prefs.set_int(glouse(0), 5);
    prefs.set_int(jercy(0), 5);
    for (int32_t car = 0; car < car_count; ++car) {
      prefs.set_int(car_neon(car, 0), kOwned);
      prefs.set_int(car_light(car, 0), kOwned);
      prefs.set_int(car_light(car, 1), kOwned);
      prefs.set_int(car_wheel(car, 0), kOwned);
      // Light option 1 starts as the applied one, which is why it is granted above along with
      // option 0.
      prefs.set_int(car_light_stored(car), 1);
    }
  }
  prefs.set_int(quick(0), 1);
  return first;
}

void reset_next_mission(plat::PrefStore& prefs) {
  if (prefs.get_int(NextMission) > 1) prefs.set_int(NextMission, 0);
}

int32_t advance_next_mission(plat::PrefStore& prefs) {
  const int32_t v = prefs.get_int(NextMission);
  const int32_t next = (v == 0 || v == 1) ? v + 1 : 0;
  prefs.set_int(NextMission, next);
  return next;
}

void start_gameplay_run(plat::PrefStore& prefs) {
  advance_next_mission(prefs);
  prefs.set_int(GamePlay, 1);
}

void reset_time_up(plat::PrefStore& prefs) { prefs.set_int(TimeUp, 0); }

int32_t read_index(const plat::PrefStore& prefs, std::string_view key, int32_t count) {
  const int32_t v = prefs.get_int(key);
  const int32_t hi = std::max(count, 1) - 1;
  if (v >= 0 && v <= hi) return v;
  // The clamped value is only returned and the store keeps the old one: with a count of 5, a
  // stored 9 is used as 4 on each read.
  const int32_t used = std::clamp(v, 0, hi);
  // Read every frame by the menu: say it once, not sixty times a second.
  std::string id = std::string(key) + "=" + std::to_string(v);
  if (plat::Log::get().first_time("stored index:" + id))
    plat::log_warn("stored " + id + " is outside 0.." + std::to_string(hi) + "; using " + std::to_string(used));
  return used;
}

}  // namespace progress
