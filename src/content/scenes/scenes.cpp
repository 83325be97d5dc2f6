#include "content/scenes/scenes.hpp"

#include "content/bot/bot.hpp"
#include "content/scenes/gameplay_scenes.hpp"
#include "content/scenes/menu_scene.hpp"

namespace content {

void register_all_scenes(plat::Engine& engine) {
  register_startup_scenes(engine);
  register_gameplay_scenes(engine);
  register_menu_scene(engine);
  // The menu scene until the garage lands: an empty stage the chain can end in.
  if (!engine.has_scene("MainMenu")) engine.register_scene("MainMenu", [](plat::Engine& e) { e.create("Menu"); });
}

void enable_bot(plat::Engine& engine) { drive_with_bot(engine); }

}  // namespace content
