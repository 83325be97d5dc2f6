// A three-minute career level, headless, with the bot at the wheel: scene load, countdown,
// driving with every game component, the finish, the results and the payout.
// Target: at most 1 s of CPU time (180x real time) native.
#include <benchmark/benchmark.h>

#include <chrono>

#include "timed_level_rig.hpp"

namespace {

void BM_LevelRun_ThreeMinuteCareerLevel(benchmark::State& state) {
  for (auto _ : state) {
    testing_rig::GameRig rig;
    rig.career(4);  // India, two laps in 3:00
    rig.load("India");
    content::attach_bot(rig.engine);
    rig.seconds(180.0f);
    benchmark::DoNotOptimize(rig.prefs.get_int("TCoins"));
  }
  state.counters["game_s_per_cpu_s"] = benchmark::Counter(180.0 * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelRun_ThreeMinuteCareerLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same level's start-up and end alone: the rig, the scene load, the bot, one frame and the
// teardown, as the level run above has them.
void BM_LevelStartUp_IndiaCareerLevel(benchmark::State& state) {
  for (auto _ : state) {
    testing_rig::GameRig rig;
    rig.career(4);
    rig.load("India");
    content::attach_bot(rig.engine);
    rig.frames(1);
    benchmark::DoNotOptimize(rig.engine.object_count());
  }
}
BENCHMARK(BM_LevelStartUp_IndiaCareerLevel)->Unit(benchmark::kMillisecond)->Iterations(10);

// The physics world's own step inside that level, the bot driving: only the time spent in
// PhysicsWorld::step, one frame (one step) an iteration, from the end of the countdown on.
void BM_PhysicsWorldStepInIndiaLevel(benchmark::State& state) {
  bench_rig::TimedLevelRig rig;
  rig.start_india_level();
  for (auto _ : state) {
    rig.world.spent = {};
    rig.engine.tick(1.0f / 60.0f);
    state.SetIterationTime(std::chrono::duration<double>(rig.world.spent).count());
  }
  state.counters["colliders"] = static_cast<double>(rig.world.collider_count());
  state.counters["contacts"] = static_cast<double>(rig.world.contact_count());
}
// 150 s of the three-minute level, driven once.
BENCHMARK(BM_PhysicsWorldStepInIndiaLevel)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(9000);

}  // namespace
