#include "content/scenes.hpp"

namespace content {

void register_all_scenes(plat::Engine& engine) {
  register_startup_scenes(engine);
  // The menu scene until the garage lands: an empty stage the chain can end in.
  if (!engine.has_scene("MainMenu")) engine.register_scene("MainMenu", [](plat::Engine& e) { e.create("Menu"); });
}

void enable_bot(plat::Engine&) { plat::log_warn("the driving bot is not available in this build"); }

}  // namespace content
