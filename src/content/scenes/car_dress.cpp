#include "content/scenes/car_dress.hpp"

#include <utility>

#include "content/art/car_look.hpp"

namespace content {

void CarDress::then(Step step) {
  if (!step) return;
  if (dressed_) {
    step(car_model(index, settings));
    return;
  }
  steps_.push_back(std::move(step));
}

void CarDress::dress() {
  if (dressed_) return;
  dressed_ = true;
  const plat::CarModel& model = car_model(index, settings);
  // A step may add another (it then runs at once, above); the list is taken first.
  std::vector<Step> steps;
  steps.swap(steps_);
  for (const Step& s : steps) s(model);
}

void CarDress::when_dressed(plat::Object& car, int index, const plat::CarSettings& settings, Step step) {
  if (auto* d = car.get<CarDress>()) {
    d->then(std::move(step));
    return;
  }
  if (step) step(car_model(index, settings));
}

}  // namespace content
