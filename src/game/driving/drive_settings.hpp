// The player's driving settings, read from the preference store where the car uses them: the
// counter-steer help (CounterSteerHelp: normal, strong or off) and the buzz a phone gives when a
// drift is banked or lost (VibrationOff).
#pragma once

#include "engine/core/core.hpp"

namespace driving {

enum class CounterSteerHelp { normal = 0, strong = 1, off = 2 };

// The stored choice; a value outside the three is read as normal (and logged).
CounterSteerHelp countersteer_help(plat::Engine& e);
// What the vehicle's help strength is for a choice (0 off, 1 normal, 1.4 strong).
float countersteer_strength(CounterSteerHelp h);
// Hands the stored help to the car's vehicle.
void apply_countersteer_help(plat::Engine& e, plat::Object* car);

// A short buzz on a device that can vibrate, unless the player switched it off.
inline constexpr int kBankBuzzMs = 35;
inline constexpr int kLossBuzzMs = 90;
void drift_buzz(plat::Engine& e, int milliseconds);

}  // namespace driving
