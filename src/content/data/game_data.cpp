/*
 * Loads the game's JSON tables one after another into a local GameData and hands it over only when
 * the load succeeds, so a failure leaves the caller's data untouched. Cars, missions and garage
 * are required, while settings and course files may be absent. The garage comes after the cars
 * because its list is compared with theirs, entry by entry. Readers then get the tables from the
 * engine's service or from one copy kept for the process.
 */
#include "content/data/game_data.hpp"

#include <cctype>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace content {

namespace {

// The course file of a scene: data/tracks/<scene in lower case>.json.
std::string track_file(std::string_view scene) {
  std::string name(scene);
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "tracks/" + name + ".json";
}

bool read(const std::string& file, std::string& text, std::string& error) {
  if (plat::read_text_file(plat::data_path(file), text)) return true;
  error = file + ": cannot be read";
  return false;
}

}  // namespace

const TrackDef* GameData::track(std::string_view scene) const {
  for (const TrackDef& t : tracks)
    if (t.scene == scene) return &t;
  return nullptr;
}

bool load_game_data(GameData& out, std::string& error) {
  GameData d;
  std::string text;
  if (!read("cars.json", text, error)) return false;
  CarCatalogueResult cars = parse_car_catalogue(text, "cars.json");
  if (!cars.ok()) return error = cars.error, false;
  d.cars = std::move(cars.catalogue);

  if (!read("missions.json", text, error)) return false;
  if (!missions::parse_mission_table(text, "missions.json", d.missions, error)) return false;

  if (!read("garage.json", text, error)) return false;
  if (!parse_garage_data(text, "garage.json", d.garage, error)) return false;
  // The showroom lists the tuned cars in the same order: a car without its tuning cannot drive.
  if (d.garage.cars.size() != d.cars.cars.size())
    return error = "garage.json: the file, field \"cars\": lists " + std::to_string(d.garage.cars.size()) +
                   " cars, cars.json " + std::to_string(d.cars.cars.size()),
           false;
  for (std::size_t i = 0; i < d.garage.cars.size(); ++i)
    if (d.garage.cars[i].name != d.cars.cars[i].name)
      return error = "garage.json: cars[" + std::to_string(i) + "], field \"name\": is \"" + d.garage.cars[i].name +
                     "\" but cars.json has \"" + d.cars.cars[i].name + "\" at that place",
             false;

  // An unreadable file is skipped and d.settings keeps its initial values; only a file that can be
  // read but does not parse stops the load.
  if (plat::read_text_file(plat::data_path("settings.json"), text) &&
      !rewards::parse_settings(text, "settings.json", d.settings, error))
    return false;

  // A location without a course file builds no course (and says so); one with a bad file stops.
  for (const char* scene : missions::kLocations) {
    const std::string file = track_file(scene);
    if (!plat::read_text_file(plat::data_path(file), text)) continue;
    TrackDef t;
    if (!parse_track(text, file, t, error)) return false;
    // Taken from kLocations with its case unchanged, because track() compares exactly although the
    // file name is in lower case.
    t.scene = scene;
    d.tracks.push_back(std::move(t));
  }
  out = std::move(d);
  error.clear();
  return true;
}

const GameData& shipped_game_data(std::string* error) {
  static std::string failure;
  // Runs once, on the first call. failure is declared first because this initialiser writes to it,
  // and later calls report the same message again.
  static const GameData data = [] {
    GameData d;
    if (!load_game_data(d, failure)) plat::log_error(failure);
    return d;
  }();
  if (error) *error = failure;
  return data;
}

const GameData& game_data(const plat::Engine& engine) {
  if (const GameData* d = engine.service<GameData>()) return *d;
  return shipped_game_data();
}

}  // namespace content
