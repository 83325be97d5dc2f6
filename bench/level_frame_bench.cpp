// One frame of the three-minute India level with the bot driving, from the end of the countdown
// on: the whole frame's CPU time, and the share of it in the physics world's step (the rest is
// the game's components, the vehicle model and its ray casts, the bot, the HUD's upkeep).
// Headless, as the level-run benchmark runs it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "timed_level_rig.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void BM_LevelFrameInIndiaLevel(benchmark::State& state) {
  bench_rig::TimedLevelRig rig;
  rig.start_india_level();
  rig.world.spent = {};
  const auto t0 = Clock::now();
  for (auto _ : state) rig.engine.tick(1.0f / 60.0f);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  // The reported time is CPU time a frame. The physics step's share of it is taken from the wall
  // clock (a CPU clock read costs a system call, too much at this grain): on a busy machine the
  // process is held up in both parts alike, so the share holds where the wall times do not.
  const double share = wall > 0 ? std::chrono::duration<double>(rig.world.spent).count() / wall : 0.0;
  state.counters["physics_step_share"] = share;
}
// 150 s of the three-minute level, driven once.
BENCHMARK(BM_LevelFrameInIndiaLevel)->Unit(benchmark::kMicrosecond)->Iterations(9000);

}  // namespace
