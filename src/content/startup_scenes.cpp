#include "content/scenes.hpp"
#include "flow/startup.hpp"

namespace content {

// Splash: half a second of real time, then the intro. "First Scene" carries both the start counter
// and the menu redirect: the redirect's 6 s beats the counter's 12 s wait, so the player reaches
// the menu 6.5 s after launch, the soonest the chain's timings allow. "logoscen" stays reachable
// (the counter's own target) and leads to the menu as well.
void register_startup_scenes(plat::Engine& engine) {
  engine.register_scene("Splash", [](plat::Engine& e) { e.create("Splash").add<SplashToFirstScene>(); });
  engine.register_scene("First Scene", [](plat::Engine& e) {
    auto& root = e.create("Intro");
    root.add<AutoLoadMenuScene>();
    root.add<Redirect_>();
  });
  engine.register_scene("logoscen", [](plat::Engine& e) { e.create("Logo").add<Redirect_>(); });
}

}  // namespace content
