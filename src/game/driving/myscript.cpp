/*
 * Turns held-button flags into ramped steering, pedal and handbrake values. Named ops set the
 * flags between steps; fixed_update runs the before_step hook first, so flags it replaces drive
 * the same step's ramps, and finally poses the three buttons from the results.
 */
#include "game/driving/myscript.hpp"

#include "game/driving/links.hpp"

myscript::myscript() {
  op("AccelDown", [this] { AccelDown(); });
  op("AccelUp", [this] { AccelUp(); });
  op("release", [this] { release(); });
  op("SteerDown", [this] { SteerDown(); });
  op("SteerUp", [this] { SteerUp(); });
  op("releaseSteer", [this] { releaseSteer(); });
  // The handbrake command and the lever picture are separate flags: these two ops set
  // HandBrake_Down, while HandBreakdown and HandBreakUp move just the animation.
  op("Hand_Break_On", [this] { Hand_Break_On(); });
  op("Hand_Break_Off", [this] { Hand_Break_Off(); });
  op("HandBreakdown", [this] { HandBreakdown(); });
  op("HandBreakUp", [this] { HandBreakUp(); });
}

void myscript::awake() { myscript_ref = this; }

void myscript::fixed_update() {
  if (before_step) before_step(*this);
  // Steering: the ramp may overshoot 1 by one step; readers clamp.
  if (Down_Accel && !Up_Accel) {
    // With both flags set no branch runs and the values hold; the handlers prevent that by
    // clearing the opposite flag.
    if (AccelRat <= 1) AccelRat += 0.2f;
    if (driveranim <= 1) driveranim += 0.075f;
  } else if (Up_Accel && !Down_Accel) {
    if (AccelRat >= -1) AccelRat -= 0.2f;
    if (driveranim > -1) driveranim -= 0.075f;
  } else if (!Down_Accel && !Up_Accel) {
    if (AccelRat > 0) {
      AccelRat -= 0.2f;
      if (AccelRat < 0) AccelRat = 0;
    } else if (AccelRat < 0) {
      AccelRat += 0.2f;
      if (AccelRat > 0) AccelRat = 0;
    }
    driveranim = plat::move_towards(driveranim, 0.0f, 0.075f);
  }

  // Pedals.
  if (Down_Steer && !Up_Steer) {
    if (SteerRat <= 1) {
      SteerRat += 0.08f;
      AnimAccel += 0.08f;
    }
  } else if (Up_Steer && !Down_Steer) {
    if (SteerRat > -1) {
      SteerRat -= 0.08f;
      AnimBrake += 0.08f;
    }
  } else if (!Down_Steer && !Up_Steer) {
    if (SteerRat > 0) {
      SteerRat -= 0.2f;
      AnimAccel -= 0.2f;
      // Passing zero snaps to rest: full pedal at about 1.04 falls by 0.2 a step and lands on 0 at
      // the sixth.
      if (SteerRat < 0) SteerRat = AnimAccel = 0;
    } else {
      // This branch also covers rest: 0 becomes 0.2, which the check below puts straight back to
      // 0.
      SteerRat += 0.2f;
      AnimBrake -= 0.2f;
      if (SteerRat > 0) SteerRat = AnimBrake = 0;
    }
  }

  // Handbrake lever.
  if (_HandBreakVal) {
    // Pulling takes three steps, 0.35, 0.70, 1.05, then stops.
    if (HandBreakRatio < 1) HandBreakRatio += 0.35f;
  } else {
    HandBreakRatio = std::max(0.0f, HandBreakRatio - 0.4f);
  }

  driving::play_state(Gob_Accel.get(), "Press", 0, AnimAccel);
  driving::play_state(Gob_Brake.get(), "Brake", 0, AnimBrake);
  driving::play_state(Gob_Hand.get(), "Hand", 0, HandBreakRatio);
}
