// The ray casts the India level makes while the bot drives, against the level's world: each
// frame's four wheel probes, the edge line's ray and the wrong-way check's ray, recorded over
// 50 s of driving and cast again all together. The world is the level's as it stands at the end
// (the car parked at its last pose), so what varies is only the query.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/vehicle/vehicle.hpp"
#include "game/driving/edge.hpp"
#include "timed_level_rig.hpp"

namespace {

using plat::Vec3;

struct Ray {
  Vec3 origin, direction;
  float length;
  uint32_t mask;
  bool triggers;
};

void BM_RaycastsInIndiaLevel(benchmark::State& state) {
  bench_rig::TimedLevelRig rig;
  rig.start_india_level();
  auto* vehicle = rig.engine.find_component<plat::Vehicle>();
  auto* edges = rig.engine.find_component<EdgeOnCarManager>();
  if (!vehicle || !edges) {
    state.SkipWithError("no car in the level");
    return;
  }
  std::vector<Ray> rays;
  for (int frame = 0; frame < 3000; ++frame) {
    rig.frames(1);
    const plat::Object& car = vehicle->object();
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& axle = i < 2 ? vehicle->settings.front : vehicle->settings.rear;
      rays.push_back({car.transform_point(vehicle->wheels()[i].anchor), -car.up(),
                      axle.suspension.travel + axle.wheel_radius, vehicle->wheel_ray_mask, false});
    }
    if (const plat::Object* p = edges->activeEdgePoint.get())
      rays.push_back({p->position(), p->forward(), 8.0f, edges->layerMask, true});
    if (const plat::Object* p = edges->From_Ray.get())
      rays.push_back({p->position(), p->right(), 115.0f, edges->wayfinder, true});
  }
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const Ray& r : rays) hits += rig.world.raycast(r.origin, r.direction, r.length, r.mask, r.triggers).has_value();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rays"] = static_cast<double>(rays.size());
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(rays.size());
  state.counters["per_ray"] = benchmark::Counter(static_cast<double>(rays.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastsInIndiaLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
