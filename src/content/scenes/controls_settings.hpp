// The garage's controls screens, reached from the settings panel:
// - CONTROLS: the steering preset (buttons, tilt, strip), auto-accelerate, the hand the layout
//   suits, the control size and the tilt sensitivity, each a row of choice buttons with the
//   stored one lit, plus tilt calibration with a live reading of the phone's roll;
// - EDIT LAYOUT: the driving controls where a level puts them, each dragged where the thumb
//   wants it and labelled with its size on this screen, with the size choice and a reset.
// Everything is stored at once in the settings keys, so a level started next (or the one paused
// behind) uses it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"
#include "game/driving/control_settings.hpp"

namespace content {

// One stored choice: a row of buttons for the values 0..n-1 of an integer key.
class ControlChoice : public plat::Component {
 public:
  std::string key;
  int absent = 0;  // what a missing key means
  std::vector<plat::ObjRef> buttons;
  void choose(int value);
  int current() const;
  void update() override;
};

// Shows one screen and hides the other: the settings panel and its controls screens.
class ScreenSwitch : public plat::Component {
 public:
  plat::ObjRef from, to;
  ScreenSwitch();
};

// Tilt calibration in the garage: the live roll, and a button that takes it as straight ahead.
class TiltCalibration : public plat::Component {
 public:
  TiltCalibration();
  plat::ObjRef readout;
  // Optional: a caption that says for a moment whether it worked, then reads as before.
  plat::ObjRef caption;
  void update() override;
  bool calibrate();

 private:
  void say(const char* text);
  driving::TiltReader tilt_;
  std::string caption_text_;
  float say_for_ = 0;
};

// The layout editor: mock controls placed exactly as in a level; dragging one stores how far
// it was moved.
class ControlEditor : public plat::Component {
 public:
  ControlEditor();
  std::array<plat::ObjRef, driving::kControlCount> controls;
  std::array<plat::ObjRef, driving::kControlCount> size_labels;
  void update() override;
  void reset();
  // A drag of control `i` by `canvas_delta` (as the screen shows it).
  void moved(int i, plat::Vec2 canvas_delta);
};

// Builds both screens under `canvas` and a CONTROLS button on `settings_panel` (the settings
// screen `settings_screen` hides while they show).
void build_controls_settings(plat::Engine& e, plat::Object& canvas, plat::Object& settings_screen,
                             plat::Object& settings_panel);

}  // namespace content
