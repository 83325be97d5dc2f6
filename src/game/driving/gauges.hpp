// The driving display's gauges and a few small car-side pieces: the rev counter with its three
// needles and accelerator bar, the pedal buttons' tilt, the results panel's rolling numbers, the
// tyre dial, the mirrored wheel and the screen-anchored dial textures.
//
// Design note
// - The rev counter's two engine needles are written by the car's sound component (VehicleAudio1)
//   through the static instance `rmp`; the third needle and the fill bar show the accelerator of
//   the on-screen controls (myscript::myscript_ref). Needles are scene objects turned about their
//   local z; the fill bar is a sprite widget.
// - All per-frame work is by frame, not scaled by time (the tilt moves 4 degrees a frame, the
//   second needle closes 3% of its gap a frame), as the display was tuned.
// - Random numbers come from each component's own sequence, so a headless run repeats exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"

class RPMMeterScript : public plat::Component {
 public:
  RPMMeterScript();
  plat::ObjRef needle;       // rev needle
  plat::ObjRef boostneedle;  // second engine needle, eased
  plat::ObjRef Nitroneedle;  // accelerator needle
  float nitrovalue = 0;      // accelerator shown, 0..1
  plat::ObjRef Fillbar;      // sprite whose fill shows the accelerator
  // Target rotations written by the car's sound component; all-zero until it has.
  plat::Quat rpmvalue{0, 0, 0, 0};
  plat::Quat boostvalue{0, 0, 0, 0};
  plat::ObjRef Meter;        // the whole rev counter

  static constexpr float kBoostEase = 0.03f;       // of the gap, per frame
  static constexpr float kAcceleratorSweep = -235;  // degrees at a full pedal
  static inline plat::StaticRef<RPMMeterScript> rmp;

  void meterenable();
  void meterdisable();

  void start() override;
  void update() override;
};

// Tilts a pedal button while it is held: 4 degrees a frame up to 44, and back when let go.
class Accel_Brake_effect : public plat::Component {
 public:
  Accel_Brake_effect();
  bool GoDown = false;
  float addval = 0;           // tilt (deg)
  bool forleftright = false;  // tilt about the vertical axis instead of the horizontal one
  void AnimDown() { GoDown = true; }
  void AnimUp() { GoDown = false; }
  void update() override;
};

// Rolling numbers on the results panel while the score is counted.
class Calculation_Effect : public plat::Component {
 public:
  std::vector<plat::ObjRef> Alltexts;  // labels; even ones roll by 1..19, odd ones by 1..4
  float randomcal = 0, randomcal2 = 0;
  void start() override;
  void update() override;

 private:
  uint32_t rng_ = 0x9e3779b9u;  // a fixed seed: headless runs repeat exactly
  int next_int(int lo, int hi);  // lo..hi-1
};

// A tyre dial turned by a slider.
class TireScriptLeft : public plat::Component {
 public:
  plat::ObjRef slider;  // object with the slider widget
  void update() override;
};

// Keeps a twin wheel mirrored across the car's centre line.
class Placement_Wheel : public plat::Component {
 public:
  plat::ObjRef _Gob;  // the mirrored twin
  void update() override;
};

// The tyre-skid hook of the vehicle package that the game leaves empty.
class SkidSoundAccTire : public plat::Component {};

// A texture drawn on the screen, rotated by `angle` about `pivot`, placed against one of eight
// screen anchors and scaled with the screen (the smaller of width/480 and height/320). The
// renderer reads layout(); nothing in the game turns it, so it stays still.
class RotatableGuiItem : public plat::Component {
 public:
  enum class Anchor { TopLeft, TopMiddle, TopRight, LeftMiddle, RightMiddle, BottomLeft, BottomMiddle, BottomRight };
  std::string texture;             // sprite name
  Anchor anchor = Anchor::TopLeft;
  plat::Vec2 offset{0, 0};         // from the anchor, in 480x320 units, x right and y down
  plat::Vec2 size{64, 64};         // in 480x320 units
  plat::Vec2 pivot{0.5f, 0.5f};    // 0..1 of the size, from the top-left
  float angle = 0;                 // degrees, clockwise on the screen

  struct Placement {
    plat::Vec2 top_left;  // px from the screen's top-left, y down
    plat::Vec2 size;      // px
    plat::Vec2 pivot;     // px from the screen's top-left
    float angle = 0;      // degrees
  };
  Placement layout(int screen_width, int screen_height) const;
};

class RPM : public RotatableGuiItem {};
class Dial : public RotatableGuiItem {};
