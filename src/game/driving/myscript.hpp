// The on-screen driving controls' state: two steering buttons, two pedals and a handbrake.
//
// The handler names do not follow the axes they move: AccelDown/AccelUp/release steer, and
// SteerDown/SteerUp/releaseSteer work the pedals. The car's input component reads the ramped
// values every physics step; the buttons only set the held flags.
#pragma once

#include <functional>

#include "engine/core/core.hpp"

class myscript : public plat::Component {
 public:
  myscript();

  bool Down_Accel = false;  // steering button toward positive steering held
  bool Up_Accel = false;    // steering button toward negative steering held
  bool Down_Steer = false;  // accelerator held
  bool Up_Steer = false;    // brake held
  float HandBrake_Down = 0; // handbrake command: 1 while held
  float AccelRat = 0;       // steering value, ramps 0.2 per step to about ±1.2
  float SteerRat = 0;       // pedal value: positive accelerator, negative brake or reverse
  float AnimAccel = 0, AnimBrake = 0;  // normalized times of the pedal button animations
  float HandBreakRatio = 0;            // normalized time of the handbrake lever animation
  float driveranim = 0;                // driver steering pose, about -1.05..1.05
  plat::ObjRef Gob_Accel, Gob_Brake, Gob_Hand;  // buttons with animator states "Press", "Brake", "Hand"
  bool _HandBreakVal = false;          // handbrake lever held (animation only)

  static inline plat::StaticRef<myscript> myscript_ref;
  // Runs at the start of every physics step, before the ramps: a run recorder reads the held
  // controls here, a replay puts the recorded ones in their place.
  std::function<void(myscript&)> before_step;

  void AccelDown() { Down_Accel = true; Up_Accel = false; }
  void AccelUp() { Down_Accel = false; Up_Accel = true; }
  void release() { Down_Accel = false; Up_Accel = false; }
  void SteerDown() { Down_Steer = true; Up_Steer = false; }
  void SteerUp() { Down_Steer = false; Up_Steer = true; }
  void releaseSteer() { Down_Steer = false; Up_Steer = false; }
  void Hand_Break_On() { HandBrake_Down = 1; }
  void Hand_Break_Off() { HandBrake_Down = 0; }
  void HandBreakdown() { _HandBreakVal = true; }
  void HandBreakUp() { _HandBreakVal = false; }

  void awake() override;
  void fixed_update() override;
};
