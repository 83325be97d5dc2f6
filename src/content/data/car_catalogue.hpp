// The car tuning table, data/cars.json: "archetypes" (complete tunings, each naming only what
// differs from the engine's defaults) and "cars" (the showroom list, each an archetype and what
// differs from it). The engine knows only the settings of one car; the table is the game's.
#pragma once

#include <string>
#include <vector>

#include "engine/vehicle/car_settings.hpp"

namespace content {

// The tuning table: archetypes and the game's cars, in showroom order.
struct CarCatalogue {
  std::vector<plat::CarSettings> archetypes;
  std::vector<plat::CarSettings> cars;
  // By car index; an index out of range is clamped and logged (the index comes from saved data).
  const plat::CarSettings& car(int index) const;
  const plat::CarSettings* find(const std::string& name) const;
};

struct CarCatalogueResult {
  CarCatalogue catalogue;
  std::string error;  // empty on success; else names the file, the car and the field
  bool ok() const { return error.empty(); }
};

// Parses the JSON text of data/cars.json. `source` names the file in messages.
CarCatalogueResult parse_car_catalogue(const std::string& json_text, const std::string& source = "cars.json");
// Reads and parses data/cars.json from the data folder; a failure is also written to the log.
CarCatalogueResult load_car_catalogue();

}  // namespace content
