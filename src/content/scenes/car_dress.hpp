// What a level's car takes from its drawn model (the body, wheel and shadow meshes, where the
// driver sits, where the lamps are) is put on when the car first comes alive. A level builds
// every car of the game so that the scene set-up can pick one, but only the selected car is ever
// shown, and building a car's meshes is most of what a car costs to build.
#pragma once

#include <functional>
#include <vector>

#include "content/art/car_model.hpp"
#include "engine/core/core.hpp"
#include "engine/vehicle/car_settings.hpp"

namespace content {

class CarDress : public plat::Component {
 public:
  using Step = std::function<void(const plat::CarModel&)>;

  int index = 0;                // the car's place in the catalogue (its look)
  plat::CarSettings settings;   // its tuning: the body is drawn to its dimensions

  // Runs `step` with the car's model when the car is dressed: at once when it already is.
  void then(Step step);
  // Builds (or takes the kept) model and runs every step; nothing more once done.
  void dress();
  bool dressed() const { return dressed_; }

  // The first activation: from here on the car is seen.
  void awake() override { dress(); }

  // `step` for `car`'s model: deferred to its CarDress when it has one, else run now with the
  // model of car `index`.
  static void when_dressed(plat::Object& car, int index, const plat::CarSettings& settings, Step step);

 private:
  std::vector<Step> steps_;
  bool dressed_ = false;
};

}  // namespace content
