// Every table of the game, read and checked once when the game starts: the car tuning
// (cars.json), the career (missions.json), the garage (garage.json), the courses
// (tracks/<scene>.json) and the ad and store-page settings (settings.json).
//
// Design note
// - The app loads the tables through `load_game_data` before the first scene and hands them to the
//   engine as a service; scene builders read them with `game_data(engine)`. A table that does not
//   load stops the start with the reader's message (file, entry and field), so the game never runs
//   on a half-read or empty table.
// - Test rigs that do not provide a GameData get the shipped tables, loaded the first time they
//   are asked for and kept for the process: one read per file, whoever asks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/data/menu_data.hpp"
#include "content/data/track.hpp"
#include "engine/core/core.hpp"
#include "content/data/car_catalogue.hpp"
#include "game/missions/mission_table.hpp"
#include "game/rewards/settings.hpp"

namespace content {

struct GameData {
  CarCatalogue cars;
  missions::MissionTable missions;
  GarageData garage;
  std::vector<TrackDef> tracks;  // one per gameplay scene that has a course file
  rewards::GameSettings settings;  // built-in test settings when there is no settings.json

  // The course of a gameplay scene, or null.
  const TrackDef* track(std::string_view scene) const;
};

// Reads every table from the data folder. False with the first problem's message in `error`.
bool load_game_data(GameData& out, std::string& error);

// The shipped tables, loaded the first time they are asked for. When they did not load, `error`
// (if given) gets the message and the tables are empty.
const GameData& shipped_game_data(std::string* error = nullptr);

// The tables the running game uses: the engine's GameData service, else the shipped ones.
const GameData& game_data(const plat::Engine& engine);

}  // namespace content
