// How each car of the game is drawn: the "look" block of every car in data/cars.json (its
// silhouette, paint, accent colour and livery, rims, wing and scoop), and the body built from it
// around the car's driving dimensions. The garage and the levels both paint and build a car from
// here, so a car looks the same in the showroom and on the track.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "content/art/car_model.hpp"
#include "engine/vehicle/car_settings.hpp"

namespace content {

struct CarLook {
  plat::CarBodyShape shape;  // the look fields only; dimensions come from the tuning
  plat::Color paint = plat::Color::hex(0xC8CCD0);
  plat::Color accent = plat::Color::hex(0x202428);
  plat::Color rim = plat::Color::hex(0xC8CCD0);
};

struct CarLooks {
  std::vector<CarLook> cars;  // showroom order
  std::string error;          // the first problem found, "cars.json: car "X": look.field ..."
};

// Reads the "look" blocks of a cars.json text. A car without one gets its archetype's default
// look; a bad field is reported in `error` and that field keeps its default.
CarLooks parse_car_looks(const std::string& text, const std::string& source);

// The looks of the shipped table, read once (problems are logged).
const CarLooks& car_looks();
// The look of car `index`; an index outside the table is clamped (and logged).
const CarLook& car_look(int index);

// The body of a car: its look drawn to its tuning's wheelbase, track, wheels and ride height.
plat::CarBodyShape body_shape(const plat::CarSettings& settings, const CarLook& look);
// The model of car `index` built from `settings`, made once per car and kept.
const plat::CarModel& car_model(int index, const plat::CarSettings& settings);

// The materials of car `index`: its body's submeshes in CarSlot order and its wheels' in
// WheelSlot order. One set per car, shared by the garage and the levels.
std::vector<std::shared_ptr<plat::Material>> car_body_materials(int index);
std::vector<std::shared_ptr<plat::Material>> car_wheel_materials(int index);

}  // namespace content
