// Every saved-progress key the game reads or writes, named in one place.
//
// Plain keys are constants; indexed keys come from builders that write the prefix, the decimal
// index and (for two-level keys) the second word and index with no separators: car_neon(3, 2) is
// "Car3Neon2". The words are case-sensitive and spelled as the game has always stored them
// ("Jercy", "Glouse", "lightStored", "NeonStored", "wheelStored"); a typo here would orphan a
// player's progress, so nothing else in the game spells a key.
//
// The menu builds keys every frame, so a built key is a `Key`: a small fixed buffer on the stack
// that converts to std::string_view (what the preference store takes). No heap, no caching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace progress {

class Key {
 public:
  // Longest key: "Car" + 11 digits + "NeonStored", or "Car" + 11 + "Neon" + 11; room to spare.
  static constexpr std::size_t kCapacity = 47;

  constexpr Key() = default;
  constexpr explicit Key(std::string_view word) { append(word); }

  constexpr Key& append(std::string_view word) {
    for (char c : word)
      if (len_ < kCapacity) buf_[len_++] = c;
    buf_[len_] = '\0';
    return *this;
  }
  constexpr Key& append(int32_t n) {
    char digits[12];
    std::size_t k = 0;
    // Widen first: negating INT32_MIN as int32 overflows.
    int64_t v = n;
    const bool negative = v < 0;
    if (negative) v = -v;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative && len_ < kCapacity) buf_[len_++] = '-';
    while (k > 0 && len_ < kCapacity) buf_[len_++] = digits[--k];
    buf_[len_] = '\0';
    return *this;
  }

  constexpr std::string_view view() const { return {buf_, len_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT: passes straight to the store
  const char* c_str() const { return buf_; }
  std::string str() const { return std::string(view()); }
  constexpr std::size_t size() const { return len_; }

  friend constexpr bool operator==(const Key& a, std::string_view b) { return a.view() == b; }
  friend constexpr bool operator==(const Key& a, const Key& b) { return a.view() == b.view(); }

 private:
  char buf_[kCapacity + 1] = {};
  uint8_t len_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Plain keys

// Coins and selection
inline constexpr std::string_view TCoins = "TCoins";          // silver balance
inline constexpr std::string_view TotalGold = "TotalGold";    // gold balance
inline constexpr std::string_view SelCar = "SelCar";          // car index handed to the level
inline constexpr std::string_view SelLevel = "SelLevel";      // career level or quick-play location
inline constexpr std::string_view DriftCheck = "DriftCheck";  // 1 career run, 0 quick play
inline constexpr std::string_view freestyle = "freestyle";    // 1 free-drive quick play
inline constexpr std::string_view HighestLevel = "HighestLevel";
// Driver outfit worn (texture index of each kind)
inline constexpr std::string_view helmetstore = "helmetstore";
inline constexpr std::string_view Jercystore = "Jercystore";
inline constexpr std::string_view Glousestore = "Glousestore";
// Settings, run flags and counters
inline constexpr std::string_view Volume = "Volume";  // the one float key, 0.0 to 1.0
inline constexpr std::string_view camerachange = "camerachange";
// Driving settings of the settings panel; absent (0) is the default.
inline constexpr std::string_view CounterSteerHelp = "CounterSteerHelp";  // 0 normal, 1 strong, 2 off
inline constexpr std::string_view VibrationOff = "VibrationOff";          // 1: no buzz when a drift banks or is lost
inline constexpr std::string_view GamePlay = "GamePlay";        // 0 in the menu, 1 in a level
inline constexpr std::string_view NextMission = "NextMission";  // cycles 0, 1, 2
inline constexpr std::string_view TimeUp = "TimeUp";
inline constexpr std::string_view Rate = "Rate";
// Daily reward calendar
inline constexpr std::string_view Time = "Time";
inline constexpr std::string_view Month = "Month";
inline constexpr std::string_view Day = "Day";
inline constexpr std::string_view Claim_Day1 = "Claim_Day1";
// Kept by the start-up chain
inline constexpr std::string_view SharkLevelPopup = "SharkLevelPopup";
inline constexpr std::string_view RatePopup = "RatePopup";
inline constexpr std::string_view SceneLoadCount = "SceneLoadCount";

// ---------------------------------------------------------------------------------------------
// Indexed keys

namespace detail {
constexpr Key indexed(std::string_view prefix, int32_t i) { return Key(prefix).append(i); }
constexpr Key indexed(std::string_view prefix, int32_t i, std::string_view word, int32_t j) {
  return Key(prefix).append(i).append(word).append(j);
}
constexpr Key indexed(std::string_view prefix, int32_t i, std::string_view word) {
  return Key(prefix).append(i).append(word);
}
}  // namespace detail

// Cars
constexpr Key car_owned(int32_t car) { return detail::indexed("Car", car); }     // "Car3": 1 owned
constexpr Key car_lock(int32_t car) { return detail::indexed("CarLock", car); }  // unlock videos 0-6
constexpr Key quick(int32_t slot) { return detail::indexed("Quick", slot); }     // 1 location unlocked

// Car modifications: item state per option, and the applied option per car
enum class CarMod { neon, light, wheel };

constexpr Key car_neon(int32_t car, int32_t option) { return detail::indexed("Car", car, "Neon", option); }
constexpr Key car_light(int32_t car, int32_t option) { return detail::indexed("Car", car, "Light", option); }
constexpr Key car_wheel(int32_t car, int32_t option) { return detail::indexed("Car", car, "Wheel", option); }
constexpr Key car_neon_stored(int32_t car) { return detail::indexed("Car", car, "NeonStored"); }
constexpr Key car_light_stored(int32_t car) { return detail::indexed("Car", car, "lightStored"); }
constexpr Key car_wheel_stored(int32_t car) { return detail::indexed("Car", car, "wheelStored"); }

constexpr Key car_mod(CarMod kind, int32_t car, int32_t option) {
  switch (kind) {
    case CarMod::neon: return car_neon(car, option);
    case CarMod::light: return car_light(car, option);
    case CarMod::wheel: return car_wheel(car, option);
  }
  return car_neon(car, option);
}
constexpr Key car_mod_stored(CarMod kind, int32_t car) {
  switch (kind) {
    case CarMod::neon: return car_neon_stored(car);
    case CarMod::light: return car_light_stored(car);
    case CarMod::wheel: return car_wheel_stored(car);
  }
  return car_neon_stored(car);
}

// Driver outfit: item state per texture, and the item worn per kind
enum class Outfit { helmet, jercy, glouse };

constexpr Key helmet(int32_t item) { return detail::indexed("Helmet", item); }
constexpr Key jercy(int32_t item) { return detail::indexed("Jercy", item); }
constexpr Key glouse(int32_t item) { return detail::indexed("Glouse", item); }

constexpr Key outfit_item(Outfit kind, int32_t item) {
  switch (kind) {
    case Outfit::helmet: return helmet(item);
    case Outfit::jercy: return jercy(item);
    case Outfit::glouse: return glouse(item);
  }
  return helmet(item);
}
constexpr std::string_view outfit_worn(Outfit kind) {
  switch (kind) {
    case Outfit::helmet: return helmetstore;
    case Outfit::jercy: return Jercystore;
    case Outfit::glouse: return Glousestore;
  }
  return helmetstore;
}

}  // namespace progress
