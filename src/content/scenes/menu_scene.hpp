// The menu scene "MainMenu": the garage with its showroom, shops, selection screens, daily reward,
// rating prompt and the ad objects of the run, built from data/garage.json, data/missions.json and
// data/cars.json.
//
// Object paths the automation and the tests use (all under "Canvas/"):
//   MainMenu/{Prev,Next,Career,QuickPlay,Buy,Video,Modify,Outfit,Settings,Gift}
//   CarModify/{MainList/{Neon,Lights,Wheels},NeonList/Option<n>,LightList/Option<n>,
//              WheelList/Option<n>,Buy,NeonVideo,LightVideo,WheelVideo,Preview,Back}
//   Outfit/{Icons/{Helmet,Gloves,Jersey},HelmetBox/Item<n>,GloveBox/Item<n>,JerseyBox/Item<n>,
//           HelmetBox/HelmetVideo,GloveBox/GloveVideo,JerseyBox/JerseyVideo,Buy,Back}
//   Settings/{Volume,OK}
//   Career/{MapWindow/Maps/Map<p>,Pages/Page<p>/Level<n>,Mission,Bonus,Play,Back}
//   QuickPlay/{Window/Strip/Card<slot>/{Timed,Free,Buy},Prev,Next,Back}
//   Daily/{Calendar/Grid/Tile<n>,ClaimSilver,ClaimGold,Back}
//   Rate/{Panel/Stars/{1..5,OkThanks,Continue},Panel/Close}
// The menu controller is on "Main" (tag "Main").
#pragma once

#include <vector>

#include "engine/core/core.hpp"

class Store_car_assets;
namespace plat {
struct CarSettings;
}

namespace content {

inline constexpr const char* kMenuScene = "MainMenu";

// Registers "MainMenu".
void register_menu_scene(plat::Engine& engine);

// Builds the menu into the engine (what the registered builder runs).
void build_menu_scene(plat::Engine& engine);

// For a gameplay scene: fills the car customisation's colour and camber tables from the garage's
// data, and gives each car the parts its applied modifications show on (neon and head-light
// projectors, head-lamp flares, a camber joint in each wheel), each registering itself with
// `assets` when its car becomes active. `cars[i]` is built from `settings[i]`.
void dress_for_play(plat::Engine& engine, Store_car_assets& assets, const std::vector<plat::Object*>& cars,
                    const std::vector<plat::CarSettings>& settings);

}  // namespace content
