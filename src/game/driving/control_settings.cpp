/*
 * Turns stored preferences into checked control settings, and tilt readings into steering.
 * `current` keeps one copy per thread and calls `read` again when the store's revision differs.
 * `TiltReader` follows the sensor's roll, which a caller passes to `tilt_steer` with the neutral
 * and sensitivity from the settings.
 */
#include "game/driving/control_settings.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.hpp"

namespace driving {

namespace {

// A missing key must be told apart from a stored 0, which is a valid choice. With a count of 3, a
// stored 7 becomes 2 and -1 becomes 0.
int read_choice(const plat::PrefStore& prefs, std::string_view key, int count, int absent) {
  if (!prefs.has_key(key)) return absent;
  const int v = prefs.get_int(key);
  if (v >= 0 && v < count) return v;
  // One line per key is enough for a hand-edited store.
  if (plat::Log::get().first_time("controls:" + std::string(key)))
    plat::log_warn("controls: '" + std::string(key) + "' is " + std::to_string(v) + ", out of range; clamped");
  return std::clamp(v, 0, count - 1);
}

}  // namespace

ControlSettings ControlSettings::read(const plat::PrefStore& prefs) {
  ControlSettings s;
  s.preset = static_cast<Preset>(read_choice(prefs, ControlPreset, 3, 0));
  s.auto_accel = prefs.get_int(AutoAccel) != 0;
  s.left_handed = prefs.get_int(LeftHanded) != 0;
  s.size = static_cast<Size>(read_choice(prefs, ControlSize, 3, 1));
  s.tilt_sensitivity = read_choice(prefs, TiltSensitivity, 3, 1);
  const float n = prefs.get_float(TiltNeutral);
  // The finite check comes first because a NaN would pass through the clamp unchanged.
  s.tilt_neutral = std::isfinite(n) ? std::clamp(n, -90.0f, 90.0f) : 0.0f;
  for (int i = 0; i < kControlCount; ++i) {
    // A control moved off the canvas by a hand-edited store comes back within reach.
    const auto x = static_cast<float>(std::clamp(prefs.get_int(control_x(i).view()), -1920, 1920));
    const auto y = static_cast<float>(std::clamp(prefs.get_int(control_y(i).view()), -1080, 1080));
    s.offsets[static_cast<std::size_t>(i)] = {x, y};
  }
  return s;
}

const ControlSettings& ControlSettings::current(const plat::PrefStore& prefs) {
  // Revisions never repeat across stores, so the revision alone says whose settings these are.
  thread_local uint64_t revision = 0;
  thread_local ControlSettings kept;
  if (revision != prefs.revision()) {
    kept = read(prefs);
    revision = prefs.revision();
  }
  return kept;
}

void reset_control_offsets(plat::PrefStore& prefs) {
  for (int i = 0; i < kControlCount; ++i) {
    prefs.set_int(control_x(i).view(), 0);
    prefs.set_int(control_y(i).view(), 0);
  }
}

// Steering grows from zero at the dead zone's edge. At normal sensitivity and neutral 0, a roll of
// -13.5 is 11 degrees past it, and 11 / 22 gives -0.5.
float tilt_steer(float roll_deg, float neutral_deg, int sensitivity) {
  float d = roll_deg - neutral_deg;
  d = std::remainder(d, 360.0f);  // a reading across ±180 is a small turn, not a full one
  const float past = std::max(0.0f, std::fabs(d) - kTiltDeadZone);
  const float full = kTiltFullLock[static_cast<std::size_t>(std::clamp(sensitivity, 0, 2))];
  return std::copysign(std::min(1.0f, past / full), d);
}

void TiltReader::update(const plat::Engine& e, float real_dt) {
  const auto* in = e.service<plat::Input>();
  if (!in) {
    live_ = false;
    return;
  }
  // Compares the sample count, not the roll, so a phone held still stays live.
  if (in->tilt_samples() != samples_) {
    samples_ = in->tilt_samples();
    age_ = 0;
    roll_ = in->tilt_roll();
  } else {
    age_ += std::max(0.0f, real_dt);
  }
  // Before the first reading the age alone would pass, hence the count check.
  live_ = samples_ > 0 && age_ <= kTiltStale;
}

}  // namespace driving
