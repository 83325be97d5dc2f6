#include "game/driving/myscript.hpp"

#include <algorithm>
#include <cmath>

#include "game/driving/links.hpp"

myscript::myscript() {
  op("AccelDown", [this] { AccelDown(); });
  op("AccelUp", [this] { AccelUp(); });
  op("release", [this] { release(); });
  op("SteerDown", [this] { SteerDown(); });
  op("SteerUp", [this] { SteerUp(); });
  op("releaseSteer", [this] { releaseSteer(); });
  op("Hand_Break_On", [this] { Hand_Break_On(); });
  op("Hand_Break_Off", [this] { Hand_Break_Off(); });
  op("HandBreakdown", [this] { HandBreakdown(); });
  op("HandBreakUp", [this] { HandBreakUp(); });
}

void myscript::awake() { myscript_ref = this; }

void myscript::set_steer_target(float t) {
  steer_target_on = true;
  steer_target = std::isfinite(t) ? std::clamp(t, -1.0f, 1.0f) : 0.0f;
}

void myscript::set_pedal_target(float t) {
  pedal_target_on = true;
  pedal_target = std::isfinite(t) ? std::clamp(t, -1.0f, 1.0f) : 0.0f;
}

void myscript::fixed_update() {
  if (before_step) before_step(*this);
  // Steering: the ramp may overshoot 1 by one step; readers clamp.
  if (Down_Accel && !Up_Accel) {
    if (AccelRat <= 1) AccelRat += 0.2f;
    if (driveranim <= 1) driveranim += 0.075f;
  } else if (Up_Accel && !Down_Accel) {
    if (AccelRat >= -1) AccelRat -= 0.2f;
    if (driveranim > -1) driveranim -= 0.075f;
  } else if (!Down_Accel && !Up_Accel && steer_target_on) {
    AccelRat = plat::move_towards(AccelRat, steer_target, 0.2f);
    driveranim = plat::move_towards(driveranim, steer_target * 1.05f, 0.075f);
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

  // Pedals. Auto-accelerate stands in for a held accelerator while no pedal is worked.
  const bool no_pedal = !Down_Steer && !Up_Steer;
  if (no_pedal && pedal_target_on) {
    // Pressing further goes at the pedal's rate, letting off at the release rate, as with buttons.
    const float t = pedal_target;
    if (SteerRat > 0 && t < SteerRat) SteerRat = std::max(std::max(t, 0.0f), SteerRat - 0.2f);
    else if (SteerRat < 0 && t > SteerRat) SteerRat = std::min(std::min(t, 0.0f), SteerRat + 0.2f);
    else if (t > SteerRat) SteerRat = std::min(t, SteerRat + 0.08f);
    else if (t < SteerRat) SteerRat = std::max(t, SteerRat - 0.08f);
    AnimAccel = std::max(SteerRat, 0.0f);
    AnimBrake = std::max(-SteerRat, 0.0f);
  } else if ((Down_Steer && !Up_Steer) || (no_pedal && auto_accel)) {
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
      if (SteerRat < 0) SteerRat = AnimAccel = 0;
    } else {
      SteerRat += 0.2f;
      AnimBrake -= 0.2f;
      if (SteerRat > 0) SteerRat = AnimBrake = 0;
    }
  }

  // Handbrake lever.
  if (_HandBreakVal) {
    if (HandBreakRatio < 1) HandBreakRatio += 0.35f;
  } else {
    HandBreakRatio = std::max(0.0f, HandBreakRatio - 0.4f);
  }

  driving::play_state(Gob_Accel.get(), "Press", 0, AnimAccel);
  driving::play_state(Gob_Brake.get(), "Brake", 0, AnimBrake);
  driving::play_state(Gob_Hand.get(), "Hand", 0, HandBreakRatio);
}
