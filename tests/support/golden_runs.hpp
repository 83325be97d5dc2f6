// Two runs whose every step is folded into one number: a car driven through a drift on flat
// ground, and a whole career level with the bot at the wheel. Native builds of every kind and the
// WebAssembly build must all fold them to the numbers stored here; a platform whose arithmetic
// differs anywhere in the simulation shows up as a different number.
//
// When a deliberate change to the simulation moves them, run the golden test and store the new
// values it prints (every build must then agree on them again).
#pragma once

#include <cstddef>
#include <cstdint>

namespace golden {

inline constexpr uint64_t kVehicleScenario = 0x1db5fd8fd3df077full;
inline constexpr uint64_t kBotLevel = 0x6d5b19b83c112a66ull;
// The career level the bot drives: India, one lap in two minutes.
inline constexpr int kBotLevelIndex = 0;

// FNV-1a over the bits of everything fed to it.
class Fold {
 public:
  void add(const void* data, std::size_t size);
  void add(float f) { add(&f, sizeof f); }
  void add(int32_t i) { add(&i, sizeof i); }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

uint64_t vehicle_scenario();
// `scenery_drawn`: the level built as for a window, its scenery meshes made in full.
uint64_t bot_level(bool scenery_drawn = false);

}  // namespace golden
