// The player's choice of driving controls, as stored with the other settings, and the reading
// of the tilt sensor that every user of it shares (calibration, dead zone, sensitivity).
//
//   "ControlPreset"    0 buttons, 1 tilt, 2 steering strip
//   "AutoAccel"        1: the accelerator is held until the brake is pressed
//   "LeftHanded"       1: the layout is mirrored, steering under the right thumb
//   "ControlSize"      0 small, 1 normal, 2 large (absent: normal)
//   "TiltSensitivity"  0 low, 1 normal, 2 high (absent: normal)
//   "TiltNeutral"      float: the roll, degrees, that steers straight
//   "ControlX<n>", "ControlY<n>"  where the player moved control n, canvas units from its place
//
// Stored values out of range are clamped where they are read (and logged once per key).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/core.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/keys.hpp"

namespace driving {

inline constexpr std::string_view ControlPreset = "ControlPreset";
inline constexpr std::string_view AutoAccel = "AutoAccel";
inline constexpr std::string_view LeftHanded = "LeftHanded";
inline constexpr std::string_view ControlSize = "ControlSize";
inline constexpr std::string_view TiltSensitivity = "TiltSensitivity";
inline constexpr std::string_view TiltNeutral = "TiltNeutral";

enum class Preset { buttons = 0, tilt = 1, slider = 2 };
enum class Size { small = 0, normal = 1, large = 2 };

// The on-screen controls the player may move, by their index in "ControlX<n>" / "ControlY<n>".
enum class Control { steer_left = 0, steer_right, accelerator, brake, handbrake, slider, count };
inline constexpr int kControlCount = static_cast<int>(Control::count);
constexpr progress::Key control_x(int n) { return progress::Key("ControlX").append(n); }
constexpr progress::Key control_y(int n) { return progress::Key("ControlY").append(n); }

struct ControlSettings {
  Preset preset = Preset::buttons;
  bool auto_accel = false;
  bool left_handed = false;
  Size size = Size::normal;
  int tilt_sensitivity = 1;
  float tilt_neutral = 0;
  std::array<plat::Vec2, kControlCount> offsets{};  // canvas units

  static ControlSettings read(const plat::PrefStore& prefs);
  // The same, read again only when the store has changed since the last call on this thread
  // (the driving controls, their layout and the bot all want it every frame).
  static const ControlSettings& current(const plat::PrefStore& prefs);
  // How much larger than normal the controls are drawn.
  float scale() const { return size == Size::small ? 0.8f : size == Size::large ? 1.25f : 1.0f; }
};

// Forgets every moved control (the edit screen's reset).
void reset_control_offsets(plat::PrefStore& prefs);

// Tilt turned into steering.
inline constexpr float kTiltDeadZone = 2.5f;  // degrees either side of neutral that steer nothing
inline constexpr float kTiltStale = 0.5f;     // s without a reading: the sensor counts as gone
inline constexpr float kTiltSmoothing = 0.05f;  // s, the time constant of the smoothing
// Degrees past the dead zone that give full lock, by sensitivity (low, normal, high).
inline constexpr std::array<float, 3> kTiltFullLock = {32.0f, 22.0f, 14.0f};

// The steering target (-1..1) of a calibrated roll, before smoothing.
float tilt_steer(float roll_deg, float neutral_deg, int sensitivity);

// Follows the tilt sensor through the input service: whether it is live and what it reads.
class TiltReader {
 public:
  // Once per frame with the real (unscaled) frame time.
  void update(const plat::Engine& e, float real_dt);
  bool live() const { return live_; }
  float roll() const { return roll_; }

 private:
  uint64_t samples_ = 0;
  float age_ = 0;
  float roll_ = 0;
  bool live_ = false;
};

}  // namespace driving
