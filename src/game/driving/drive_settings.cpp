/*
 * Turns the stored counter-steer and vibration choices into effects on a car or a device. The
 * counter-steer value is range-checked, mapped to a strength and written to the vehicle.
 */
#include "game/driving/drive_settings.hpp"

#include <string>

#include "engine/input/haptics.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/driving/links.hpp"
#include "game/progress/keys.hpp"

namespace driving {

CounterSteerHelp countersteer_help(plat::Engine& e) {
  const int32_t v = pref_int(e, progress::CounterSteerHelp);
  // The check must come before the cast: a stored 3 becomes normal, hence strength 1.0.
  if (v < 0 || v > 2) {
    plat::log_warn("CounterSteerHelp " + std::to_string(v) + " is not 0, 1 or 2: using the normal help");
    return CounterSteerHelp::normal;
  }
  return static_cast<CounterSteerHelp>(v);
}

float countersteer_strength(CounterSteerHelp h) {
  switch (h) {
    case CounterSteerHelp::off: return 0.0f;
    case CounterSteerHelp::strong: return 1.4f;
    case CounterSteerHelp::normal: break;
  }
  return 1.0f;
}

void apply_countersteer_help(plat::Engine& e, plat::Object* car) {
  if (auto* v = car ? car->get<plat::Vehicle>() : nullptr) v->countersteer_help = countersteer_strength(countersteer_help(e));
}

void drift_buzz(plat::Engine& e, int milliseconds) {
  // Only a stored 1 silences the buzz.
  if (pref_int(e, progress::VibrationOff) == 1) return;
  if (auto* h = e.service<plat::Haptics>()) h->vibrate(milliseconds);
}

}  // namespace driving
