// The game's configuration that is not content (data/settings.json): the ad networks' app,
// ad-unit and game ids, the local ad stand-in's behaviour, and the store page address of the
// rating prompt. None of these are written in code.
#pragma once

#include <string>
#include <string_view>

#include "engine/ads/local_ads.hpp"
#include "engine/core/core.hpp"

namespace rewards {

struct GameSettings {
  std::string app_id;             // primary network
  std::string interstitial_unit;  // primary network, interstitial ad unit
  std::string rewarded_unit;      // primary network, rewarded-video ad unit
  std::string game_id;            // fallback network
  std::string store_page;         // https address of the game's store page; empty: none
  plat::LocalAdSettings local;
};

// Parses the settings file. A malformed file, or a field of the wrong type, fails with a message
// naming `file` and the field. A store page that is not an https address is dropped with a
// warning rather than refusing the whole file (the prompt then opens nothing).
bool parse_settings(std::string_view json_text, std::string_view file, GameSettings& out, std::string& error);

// The engine's settings: a GameSettings service when one is provided (tests, tools), else
// data/settings.json, read once; defaults when that cannot be read (the reason is logged once).
const GameSettings& settings(const plat::Engine& e);

}  // namespace rewards
