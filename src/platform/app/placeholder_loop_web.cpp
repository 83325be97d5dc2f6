// Stand-in for the browser start-up until the game's own start-up chain drives the web build:
// before main runs, it starts a main loop that ticks an engine with one empty scene, so the page
// has live frames. Any later run_main_loop call (the real game's) replaces it. Delete this file
// once main starts the game in the browser.
#include "platform/app/loop.hpp"
#include "platform/core/core.hpp"

namespace {

bool tick_placeholder(float dt) {
  // Built on the first frame, after every static object of the program is initialised.
  static plat::Engine* engine = [] {
    static plat::Engine e;
    e.register_scene("Boot", [](plat::Engine& en) { en.create("Boot"); });
    e.load_scene_now("Boot");
    return &e;
  }();
  engine->tick(dt);
  return true;
}

const bool g_started = (plat::run_main_loop(tick_placeholder), true);

}  // namespace
