/*
 * Measures what the engine spends on calling component hooks: each of 3,000 components only bumps
 * a counter, so nearly all the cost is dispatch.
 */
#include <benchmark/benchmark.h>

#include "engine/core/core.hpp"

namespace {

class Spin : public plat::Component {
 public:
  void update() override { ++n; }
  void fixed_update() override { ++n; }
  void late_update() override { ++n; }
  int n = 0;
};

// Frame overhead of a scene of 1,000 objects with three components each.
void BM_FrameOverhead1000x3(benchmark::State& state) {
  plat::Engine e;
  e.register_scene("S", [](plat::Engine& en) {
    for (int i = 0; i < 1000; ++i) {
      auto& o = en.create("o" + std::to_string(i));
      o.add<Spin>();
      o.add<Spin>();
      o.add<Spin>();
    }
  });
  e.load_scene_now("S");
  // The first frame runs untimed, which keeps its one-off work out of the measurement.
  e.tick(1.0f / 60.0f);
  for (auto _ : state) e.tick(1.0f / 60.0f);
  state.SetLabel("one physics step per frame");
}
BENCHMARK(BM_FrameOverhead1000x3)->Unit(benchmark::kMicrosecond);

}  // namespace
