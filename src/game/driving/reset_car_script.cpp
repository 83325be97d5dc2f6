/*
 * Accumulates trigger contact time and, once it passes two seconds, resets the vehicle found on
 * the root of the sensor's object tree.
 */
#include "game/driving/reset_car_script.hpp"

#include "engine/physics/physics.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace {

plat::Object& root_of(plat::Object& o) {
  plat::Object* r = &o;
  while (r->parent()) r = r->parent();
  return *r;
}

}  // namespace

void ResetCarScript::resetmybike() {
  if (auto* v = root_of(object()).get<plat::Vehicle>()) v->reset();
}

void ResetCarScript::on_trigger_stay(plat::Collider& other) {
  const std::string& car = root_of(object()).name;
  plat::log_info(car);
  plat::log_info("Car Reset");
  i += engine().time().fixed_delta_time;
  // Strictly more than 2 seconds; the count is cleared before the tag test, so non-ground contact
  // also starts a new wait.
  if (!(i > 2.0f)) return;
  i = 0;
  // Only the ground counts; a barrier or another car under the roof just restarts the count.
  if (other.object().tag == "ground") {
    plat::log_info(car);
    resetmybike();
  }
}

void ResetCarScript::on_trigger_exit(plat::Collider& other) {
  // Leaving something other than ground keeps the accumulated time.
  if (other.object().tag == "ground") i = 0;
}

void ResetCarScript::install(plat::Vehicle& vehicle) {
  vehicle.on_roof_sensor = [](plat::Object& sensor) { sensor.add<ResetCarScript>(); };
}
