/*
 * Moves the game from scene to scene on timers, and counts starts in the preference store on the
 * way.
 */
#include "game/flow/startup.hpp"

#include "engine/prefs/prefs.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"

void SplashToFirstScene::start() {
  // Real time: a paused or slowed clock must not hold the player on the splash.
  start_routine(plat::Routine().wait_real(0.5f).then([this] { load_scene("First Scene"); }));
}

void AutoLoadMenuScene::start() {
  if (auto* prefs = engine().service<plat::PrefStore>()) {
    prefs->set_int(progress::SharkLevelPopup, 0);
    prefs->set_int(progress::RatePopup, 0);
    // The first start stores 1 and later ones add 1. Without a preference store the counting is
    // skipped, but the scene change below still happens.
    if (!prefs->has_key(progress::SceneLoadCount)) {
      prefs->set_int(progress::SceneLoadCount, 1);
    } else {
      progress::add_to(*prefs, progress::SceneLoadCount, 1);
    }
  }
  start_routine(plat::Routine().wait(12.0f).then([this] { load_scene("logoscen"); }));
}

Redirect_::Redirect_() { op("Redirec", [this] { Redirec(); }); }
// The name must match the one registered in the constructor.
void Redirect_::start() { invoke("Redirec", 6.0f); }
void Redirect_::Redirec() { load_scene("MainMenu"); }
