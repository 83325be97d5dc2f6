// The garage's content table, data/garage.json: car prices and detail panels, the neon and
// head-light colours, option prices, wheel options, the driver outfit, the daily reward tiles,
// the career map pages and the quick-play location strip.
//
// A malformed table is refused as a whole with a message naming the file, the entry and the field,
// and the game does not start (content/data/game_data.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.hpp"

namespace content {

struct GarageCar {
  std::string name;
  int price = 0;  // silver
  plat::Color paint = plat::Color::white();
  std::string about;
  int speed = 5, acceleration = 5, handling = 5, drift = 5;  // 0..10, the detail panel's bars
};

struct GarageColor {
  std::string name;
  plat::Color color;
};

struct GarageWheel {
  std::string name;
  float camber = 0;  // degrees, + tilts the top of a right wheel outward
  int price = 0;     // silver
};

struct OutfitItem {
  std::string name;
  plat::Color a, b;     // the texture's two colours
  std::string pattern;  // "plain", "stripe", "checker", "flame", "star"
};

struct DailyTile {
  bool silver = true;
  int amount = 0;
};

struct QuickPlaySpot {
  int slot = 0;
  std::string scene;
  bool timed = true;
  bool free_drive = false;
};

struct GarageData {
  std::vector<GarageCar> cars;
  std::vector<GarageColor> colors;   // at least 10
  std::vector<int> option_prices;    // per option index, neon and head-lights
  std::vector<GarageWheel> wheels;   // at least 4 (the preview shows option 3)
  int outfit_price = 5000;
  std::vector<OutfitItem> helmets, jerseys, gloves;
  std::vector<DailyTile> daily;      // exactly 15
  std::vector<std::string> map_pages;  // career pages of five levels each, by title
  std::vector<QuickPlaySpot> quickplay;
};

bool parse_garage_data(std::string_view json_text, std::string_view file, GarageData& out, std::string& error);

}  // namespace content
