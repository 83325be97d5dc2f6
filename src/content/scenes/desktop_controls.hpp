// Keyboard driving for the desktop: keys work the same on-screen control handlers a thumb does,
// so every rule of the level (ramps, scoring, pause) is the one the phone plays.
//   arrows or WASD: steer and pedals   space: handbrake   Esc (or a pad's Start): pause / resume
// The reset key (Return) is read by the car's own input component.
#pragma once

#include "engine/core/core.hpp"

namespace content {

class DesktopControls : public plat::Component {
 public:
  void update() override;

 private:
  int steer_ = 0, pedal_ = 0;
  bool handbrake_ = false;
};

// Adds DesktopControls to every gameplay scene loaded from now on.
void use_desktop_controls(plat::Engine& engine);

}  // namespace content
