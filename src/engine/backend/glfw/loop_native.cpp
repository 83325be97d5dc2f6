#include <chrono>
#include <utility>

#include "engine/backend/glfw/loop.hpp"

namespace plat {

void run_main_loop(std::function<bool(float real_dt)> frame) {
  if (!frame) return;
  using Clock = std::chrono::steady_clock;
  // The first frame reports no elapsed time: whatever ran before the loop (loading a scene,
  // opening the window) is not time the game should simulate.
  auto last = Clock::now();
  float dt = 0.0f;
  while (frame(dt)) {
    const auto now = Clock::now();
    dt = std::chrono::duration<float>(now - last).count();
    last = now;
  }
}

}  // namespace plat
