// The driving display's gauges: the rev counter, the pedal buttons' tilt and the results panel's
// rolling numbers.
#pragma once

#include <vector>

#include "platform/core/core.hpp"
#include "platform/math/math.hpp"

class RPMMeterScript : public plat::Component {
 public:
  RPMMeterScript();
  plat::ObjRef needle, boostneedle, Nitroneedle;
  float nitrovalue = 0;  // accelerator shown, 0..1
  plat::ObjRef Fillbar;
  plat::Quat rpmvalue{0, 0, 0, 0};    // written by the car's sound component
  plat::Quat boostvalue{0, 0, 0, 0};
  plat::ObjRef Meter;

  static inline plat::StaticRef<RPMMeterScript> rmp;

  void meterenable();
  void meterdisable();

  void start() override;
  void update() override;
};

// Tilts a pedal button while it is held.
class Accel_Brake_effect : public plat::Component {
 public:
  Accel_Brake_effect();
  bool GoDown = false;
  float addval = 0;  // tilt (deg)
  bool forleftright = false;
  void AnimDown() { GoDown = true; }
  void AnimUp() { GoDown = false; }
  void update() override;
};

// Rolling numbers on the results panel while the score is counted.
class Calculation_Effect : public plat::Component {
 public:
  std::vector<plat::ObjRef> Alltexts;
  float randomcal = 0, randomcal2 = 0;
  void start() override;
  void update() override;

 private:
  uint32_t rng_ = 0x9e3779b9u;  // a fixed seed: headless runs repeat exactly
  int next_int(int lo, int hi);
};
