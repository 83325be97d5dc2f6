// The headless game as the app runs it, for end-to-end runs of the gameplay scenes: an engine with
// input, the preference store, the screen, the widget toolkit's routing and the physics world,
// the eight gameplay scenes and a stand-in menu scene to return to. Like the app's headless run
// it draws nothing, so the scenery is placed without its vertices; a test that looks at those
// sets plat::Picture::of(rig.engine).drawn before loading.
#pragma once

#include <string>

#include "content/bot/bot.hpp"
#include "content/scenes/gameplay_scenes.hpp"
#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/picture.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/automation.hpp"
#include "engine/ui/ui.hpp"

namespace testing_rig {

// `World` lets a benchmark put an instrumented physics world in the plain one's place.
template <class World = plat::PhysicsWorld>
struct BasicGameRig {
  // The services first: the engine's teardown disables its components, which may still reach
  // for them.
  plat::Input input;
  plat::PrefStore prefs;
  plat::Screen screen;
  plat::Engine engine;
  World world{&engine};
  plat::ui::UiSystem ui{engine, input};

  BasicGameRig() {
    engine.set_input(&input);
    engine.provide<plat::Input>(&input);
    engine.provide<plat::PrefStore>(&prefs);
    engine.provide<plat::Screen>(&screen);
    plat::Picture::of(engine).drawn = false;
    content::register_gameplay_scenes(engine);
    engine.register_scene("MainMenu", [](plat::Engine& e) { e.create("Menu"); });
    plat::Log::get().clear();
  }
  ~BasicGameRig() {
    engine.set_physics(nullptr);
  }

  void career(int level, int car = 0) {
    prefs.set_int("DriftCheck", 1);
    prefs.set_int("freestyle", 0);
    prefs.set_int("SelLevel", level);
    prefs.set_int("SelCar", car);
  }
  void quick(int location, bool free_drive, int car = 0) {
    prefs.set_int("DriftCheck", 0);
    prefs.set_int("freestyle", free_drive ? 1 : 0);
    prefs.set_int("SelLevel", location);
    prefs.set_int("SelCar", car);
  }
  bool load(const std::string& scene) { return engine.load_scene_now(scene); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.tick(1.0f / 60.0f);
  }
  void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
  // Runs until `done` holds or `limit` seconds of frames have passed; true when it held.
  template <class F>
  bool until(F done, float limit) {
    for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
      if (done()) return true;
      engine.tick(1.0f / 60.0f);
    }
    return done();
  }

  // A finger on a widget, as a player would; routed at the next frame.
  bool press(const std::string& path) {
    const bool ok = plat::ui::automation_press(engine, path);
    frames(1);
    return ok;
  }
  bool release(const std::string& path) {
    const bool ok = plat::ui::automation_release(engine, path);
    frames(1);
    return ok;
  }
  bool tap(const std::string& path) { return press(path) && release(path); }

  plat::Object* obj(const std::string& path) const { return engine.find_path(path); }
  bool shown(const std::string& path) const {
    plat::Object* o = obj(path);
    return o && o->active_in_hierarchy();
  }
};

using GameRig = BasicGameRig<>;

}  // namespace testing_rig
