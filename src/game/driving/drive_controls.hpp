// The player's chosen way of driving, fed into the on-screen control state (`myscript`): the
// steering buttons, tilt, the steering strip, a gamepad, and auto-accelerate. Whatever the way,
// the values go through the control state's own ramps, so drifting scores the same.
//
// Design note
// - Settings are re-read every frame, so a change in the pause panel or by a script applies at
//   once.
// - Tilt: the calibrated roll, past a small dead zone, scaled by the sensitivity and smoothed,
//   is the steering target. A sensor that never reported or has gone quiet steers nothing and
//   the steering buttons come back until it reports again.
// - The strip: a finger that comes down on it steers by where it is along the strip (the middle
//   is straight; the last tenth at either end is full lock), wherever it slides after.
// - A gamepad (standard layout): the left stick or the d-pad steers, the right trigger is the
//   accelerator and the left the brake, analogue; A is the handbrake. A pad left at rest takes
//   nothing from the other controls.
#pragma once

#include "engine/core/core.hpp"
#include "game/driving/control_settings.hpp"
#include "game/driving/myscript.hpp"

namespace driving {

class DriveControls : public plat::Component {
 public:
  // Set by the scene: the controls this shows and hides, and the strip with its knob.
  plat::ObjRef steer_left, steer_right, accelerator, slider, slider_knob;

  static constexpr float kStickDeadZone = 0.15f;
  static constexpr float kTriggerDeadZone = 0.05f;

  DriveControls();
  // The work runs right after the input is sampled (before the frame's physics steps), so a tilt,
  // a strip or a pad reaches the ramp in the same frame a button press does.
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  void feed();
  // Takes the tilt the phone is held at now as straight ahead ("CalibrateTilt"). False when the
  // sensor has nothing to say.
  bool calibrate_tilt();

  // Where the steering came from in the last frame, for tests and the curious.
  enum class Source { none, buttons, tilt, slider, gamepad };
  Source source() const { return source_; }
  bool tilt_live() const { return tilt_.live(); }
  float tilt_smoothed() const { return tilt_smoothed_; }
  float slider_value() const { return slider_value_; }
  const ControlSettings& settings() const { return settings_; }

  // The strip's steering value for a point at fraction `u` (0 left end .. 1 right end) along it.
  static float slider_steer(float u);

 private:
  bool read_slider();
  bool read_gamepad(myscript& ms);
  void show(const plat::ObjRef& o, bool on);

  ControlSettings settings_;
  plat::Ref<myscript> ms_;  // checked: at teardown the control state may already be gone
  TiltReader tilt_;
  float tilt_smoothed_ = 0;
  int slider_pointer_ = 0;
  bool slider_held_ = false;
  float slider_value_ = 0;
  bool pad_hand_ = false;
  bool pad_pedal_ = false;
  Source source_ = Source::none;
};

}  // namespace driving
