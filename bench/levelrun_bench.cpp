// A three-minute career level, headless, with the bot at the wheel: scene load, countdown,
// driving with every game component, the finish, the results and the payout.
// Target: at most 1 s of CPU time (180x real time) native.
#include <benchmark/benchmark.h>

#include "../tests/support/game_rig.hpp"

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

}  // namespace
