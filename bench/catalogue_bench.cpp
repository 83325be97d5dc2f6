/*
 * Times two pieces of per-frame render work on the CPU: building a draw list and stepping a
 * particle emitter. The scene is loaded through a callback and ticked once before timing, so the
 * clock covers only repeated list builds over unchanged objects. Its layout comes from a fixed
 * seed, which keeps runs comparable.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/core.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/render_backend.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"

namespace {

using namespace plat;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::to_string(i).
std::string numbered(const char* stem, int i) {
  std::string s = stem;
  s += std::to_string(i);
  return s;
}

// A gameplay-sized scene: 1,500 mesh renderers in a 400 m square (track pieces, buildings,
// props) sharing 40 materials, 23 cars' worth of parts under a parent hierarchy, a few
// particle emitters, flares and projectors, one follow camera and the sky.
void build_gameplay_like(Engine& e) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "box";
  mesh->positions = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  mesh->indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  std::vector<std::shared_ptr<Material>> mats;
  // Materials 0, 8, 16, 24 and 32 are transparent. As 40 is a multiple of 8, 188 of the 1,500
  // pieces get one.
  for (int i = 0; i < 40; ++i)
    mats.push_back(std::make_shared<Material>(numbered("m", i), i % 8 == 0 ? "transparent" : "lit"));
  uint32_t r = 12345;
  // Xorshift: the seed must not be zero, or every draw would be zero. The top 24 bits over 2^24
  // fit a float exactly and stay in [0, 1), so positions run from -200 to just under 200.
  auto rnd = [&r] {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return static_cast<float>(r >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 1500; ++i) {
    Object& o = e.create(numbered("piece", i));
    o.set_position({rnd() * 400 - 200, 0, rnd() * 400 - 200});
    o.set_local_scale({1 + rnd() * 4, 1 + rnd() * 6, 1 + rnd() * 4});
    o.add<MeshRenderer>(mesh, mats[static_cast<std::size_t>(i) % mats.size()]);
  }
  Object& car = e.create("Car");
  for (int i = 0; i < 30; ++i) e.create(numbered("part", i), &car).add<MeshRenderer>(mesh, mats[1]);
  for (int i = 0; i < 4; ++i) {
    auto& p = e.create(numbered("smoke", i), &car).add<ParticleEmitter>();
    p.emit(100);
  }
  for (int i = 0; i < 4; ++i) e.create(numbered("flare", i), &car).add<LensFlare>();
  e.create("neon", &car).add<Projector>().material = mats[2];
  Object& cam = e.create("Cam");
  cam.tag = "MainCamera";
  cam.set_position({0, 3, -8});
  cam.add<Camera>().far_clip = 300;
  e.create("Sky").add<Sky>();
}

void BM_DrawListGameplayFrame(benchmark::State& state) {
  Engine e;
  e.register_scene("S", build_gameplay_like);
  e.load_scene_now("S");
  e.tick(1.0f / 60.0f);
  DrawList list;
  for (auto _ : state) {
    build_draw_list(e, list);
    benchmark::DoNotOptimize(list.passes.data());
  }
  // The list still holds the last build here; at(0) throws if it has no camera pass.
  const CameraPass& p = list.passes.at(0);
  state.counters["drawn"] = static_cast<double>(p.opaque.size() + p.transparent.size());
  state.SetLabel("1,530 renderers, one camera");
}
BENCHMARK(BM_DrawListGameplayFrame)->Unit(benchmark::kMicrosecond);

void BM_ParticlesSimulate(benchmark::State& state) {
  Engine e;
  ParticleEmitter& p = e.create("smoke").add<ParticleEmitter>();
  p.rate = 400;
  p.lifetime = 2;
  p.max_particles = 1000;
  p.gravity = -0.05f;
  p.drag = 0.5f;
  // 180 steps make 3 s, longer than the 2 s lifetime, so births and expiries balance before
  // timing. That is about 400 * 2 = 800 particles, below the cap of 1,000.
  for (int i = 0; i < 180; ++i) p.simulate(1.0f / 60.0f);
  for (auto _ : state) p.simulate(1.0f / 60.0f);
  state.counters["particles"] = p.particle_count();
}
BENCHMARK(BM_ParticlesSimulate)->Unit(benchmark::kMicrosecond);

}  // namespace
