// The India level with the bot driving, as the level benchmarks time it: GameRig's services, with
// a physics world that keeps the time spent in its own step.
#pragma once

#include <chrono>

#include "../tests/support/game_rig.hpp"

namespace bench_rig {

class TimedWorld : public plat::PhysicsWorld {
 public:
  using plat::PhysicsWorld::PhysicsWorld;
  void step(float dt) override {
    const auto t0 = std::chrono::steady_clock::now();
    plat::PhysicsWorld::step(dt);
    spent += std::chrono::steady_clock::now() - t0;
  }
  std::chrono::steady_clock::duration spent{};
};

struct TimedLevelRig {
  plat::Input input;
  plat::PrefStore prefs;
  plat::Screen screen;
  plat::Engine engine;
  TimedWorld world{&engine};
  plat::ui::UiSystem ui{engine, input};
  TimedLevelRig() {
    engine.set_input(&input);
    engine.provide<plat::Input>(&input);
    engine.provide<plat::PrefStore>(&prefs);
    engine.provide<plat::Screen>(&screen);
    content::register_gameplay_scenes(engine);
    engine.register_scene("MainMenu", [](plat::Engine& e) { e.create("Menu"); });
  }
  ~TimedLevelRig() { engine.set_physics(nullptr); }

  // Career level 5 (India, two laps in 3:00) loaded, the bot attached, the countdown run out.
  void start_india_level() {
    prefs.set_int("DriftCheck", 1);
    prefs.set_int("freestyle", 0);
    prefs.set_int("SelLevel", 4);
    prefs.set_int("SelCar", 0);
    engine.load_scene_now("India");
    content::attach_bot(engine);
    for (int i = 0; i < 180; ++i) engine.tick(1.0f / 60.0f);
  }
};

}  // namespace bench_rig
