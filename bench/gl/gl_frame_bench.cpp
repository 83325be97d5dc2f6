// Frames per second of a gameplay scene drawn for real: a 1280x720 window, the GL renderer and
// the HUD overlay. Run it under a virtual display to measure Mesa's software rasteriser:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" build/native-release/bench/slipangle_gl_bench
#include <benchmark/benchmark.h>

#include "../render_bench_scene.hpp"
#include "engine/backend/glfw/window.hpp"
#include "engine/input/input.hpp"
#include "content/scenes/quality.hpp"
#include "engine/backend/gl/gl_renderer.hpp"
#include "engine/core/screen.hpp"

namespace {

using namespace plat;

// Args: multisampling; and for the quality run, the location (0 Japan at night, 1 Usa at noon,
// where the sun casts shadows) and the quality level (0 LOW, 1 MEDIUM, 2 HIGH).
void run_frames(benchmark::State& state, int msaa, int where, int quality);

void BM_GameplayFrameGl(benchmark::State& state) { run_frames(state, int(state.range(0)), 0, -1); }
BENCHMARK(BM_GameplayFrameGl)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_GameplayFrameGlQuality(benchmark::State& state) {
  run_frames(state, 4, int(state.range(0)), int(state.range(1)));
}
BENCHMARK(BM_GameplayFrameGlQuality)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void run_frames(benchmark::State& state, int msaa, int where, int quality) {
  WindowConfig cfg;
  cfg.width = 1280;
  cfg.height = 720;
  cfg.vsync = false;
  cfg.msaa_samples = msaa;
  auto window = Window::create(cfg);
  if (!window) {
    state.SkipWithError("no window (run under xvfb-run)");
    return;
  }
  auto renderer = GlRenderer::create(*window);
  if (!renderer) {
    state.SkipWithError("no GL renderer");
    return;
  }
  Engine e;
  Screen screen{window->framebuffer_width(), window->framebuffer_height()};
  e.provide<Screen>(&screen);
  Input input;
  e.set_input(&input);
  e.provide<Input>(&input);
  ui::UiSystem system(e, input);
  if (quality >= 0) {
    const content::QualitySettings q = content::quality_settings(content::QualityLevel(quality));
    renderer->set_quality({q.shadow_map, q.glow});
  }
  e.register_scene("level", [where](Engine& en) { bench_gameplay_scene(en, where == 1 ? Location::usa : Location::japan); });
  e.load_scene_now("level");
  UiFrame ui;
  renderer->set_ui(&ui);
  // Warm up: uploads and shader compilation happen on the first frames.
  for (int i = 0; i < 3; ++i) {
    e.tick(1.0f / 60.0f);
    paint_ui(e, ui);
    renderer->draw(e);
    window->swap();
  }
  for (auto _ : state) {
    e.tick(1.0f / 60.0f);
    paint_ui(e, ui);
    renderer->draw(e);
    window->swap();  // waits for the rasteriser to finish the frame
    window->poll_events();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = renderer->stats().draw_calls;
  state.counters["gl_errors"] = renderer->stats().gl_errors;
  state.SetLabel(std::to_string(cfg.width) + "x" + std::to_string(cfg.height) + " msaa " + std::to_string(cfg.msaa_samples) +
                 (quality < 0 ? std::string() : std::string(where == 1 ? " Usa " : " Japan ") +
                                                    content::quality_name(content::QualityLevel(quality))));
}

}  // namespace
