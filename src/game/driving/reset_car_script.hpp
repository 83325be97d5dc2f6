// The roof sensor's component: a car lying on its roof or side is put back on its wheels.
//
// The vehicle component makes a sensor object "MyObject" (a box trigger 2 units above the car)
// every time it is enabled; this component on it counts how long the sensor rests on something
// and, after 2 seconds on a surface tagged "ground", resets the car through the vehicle.
#pragma once

#include "engine/core/core.hpp"

namespace plat {
class Vehicle;
}

class ResetCarScript : public plat::Component {
 public:
  float i = 0;  // seconds of contact since the last 2-second check or the ground leaving

  // Resets the car this sensor belongs to (the vehicle on the sensor's root object).
  void resetmybike();

  void on_trigger_stay(plat::Collider& other) override;
  void on_trigger_exit(plat::Collider& other) override;

  // Makes every roof sensor the vehicle creates from now on carry a ResetCarScript.
  static void install(plat::Vehicle& vehicle);
};
