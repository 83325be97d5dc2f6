// The India level with the bot driving, as the level benchmarks time it: the game rig with a
// physics world that keeps the time spent in its own step.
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

struct TimedLevelRig : testing_rig::BasicGameRig<TimedWorld> {
  // Career level 5 (India, two laps in 3:00) loaded, the bot attached, the countdown run out.
  void start_india_level() {
    career(4);
    load("India");
    content::attach_bot(engine);
    frames(180);
  }
};

}  // namespace bench_rig
