#include <cstdio>

#ifdef __EMSCRIPTEN__
#include "platform/app/loop.hpp"
#include "platform/core/core.hpp"
#endif

// Placeholder start-up until the real chain of scenes lands: the browser build ticks an engine
// with one empty scene, so the page has a running frame to show.
int main(int argc, char** argv) {
  std::puts("slipangle");
#ifdef __EMSCRIPTEN__
  static plat::Engine engine;
  engine.register_scene("Boot", [](plat::Engine& e) { e.create("Boot"); });
  engine.load_scene_now("Boot");
  plat::run_main_loop([](float dt) {
    engine.tick(dt);
    return true;
  });
#endif
  return 0;
}
