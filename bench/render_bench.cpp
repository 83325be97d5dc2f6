// A gameplay frame's CPU side of drawing: the draw list, the batched plan and the HUD overlay,
// on a full location with a car, smoke, flares, neon and a driving HUD. No GL: this is what the
// renderer works out before it issues a single call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame_plan.hpp"
#include "content/art/car_model.hpp"
#include "content/art/location_model.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/ui/ui.hpp"
#include "render_bench_scene.hpp"

namespace {

using namespace plat;

struct Frame {
  Engine e;
  Screen screen{1280, 720};
  Input input;
  std::unique_ptr<ui::UiSystem> ui;
  Frame() {
    e.provide<Screen>(&screen);
    e.set_input(&input);
    e.provide<Input>(&input);
    ui = std::make_unique<ui::UiSystem>(e, input);
    e.register_scene("level", bench_gameplay_scene);
    e.load_scene_now("level");
    e.tick(1.0f / 60.0f);
  }
};

void BM_GameplayFramePlan(benchmark::State& state) {
  Frame f;
  DrawList list;
  FramePlan plan;
  FxMemory memory;
  for (auto _ : state) {
    build_draw_list(f.e, list);
    plan_frame(list, 1280, 720, 1.0f / 60.0f, &memory, plan);
    benchmark::DoNotOptimize(plan.cameras.data());
  }
  state.counters["draw_calls"] = plan.draw_calls;
  state.counters["triangles"] = plan.triangles;
  state.counters["fx_quads"] = double(plan.cameras.at(0).fx.size() / 4);
}
BENCHMARK(BM_GameplayFramePlan)->Unit(benchmark::kMicrosecond);

void BM_GameplayHudPaint(benchmark::State& state) {
  Frame f;
  UiFrame ui;
  for (auto _ : state) {
    paint_ui(f.e, ui);
    benchmark::DoNotOptimize(ui.vertices.data());
  }
  state.counters["draw_calls"] = ui.draw_calls();
  state.counters["quads"] = ui.quads();
}
BENCHMARK(BM_GameplayHudPaint)->Unit(benchmark::kMicrosecond);

void BM_BuildLocation(benchmark::State& state) {
  const std::vector<Vec2> course = sample_course(220);
  const Location loc = Location(state.range(0));
  for (auto _ : state) {
    LocationKit kit = build_location(loc, course, 12);
    benchmark::DoNotOptimize(kit.streets.mesh.get());
  }
  state.SetLabel(std::string(location_name(loc)));
}
BENCHMARK(BM_BuildLocation)->DenseRange(0, kLocationCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace
