// Frames per second of a gameplay scene drawn for real: a 1280x720 window, the GL renderer and
// the HUD overlay. Run it under a virtual display to measure Mesa's software rasteriser:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" build/native-release/bench/slipangle_gl_bench
#include <benchmark/benchmark.h>

#include "../render_bench_scene.hpp"
#include "engine/backend/glfw/window.hpp"
#include "engine/input/input.hpp"
#include "engine/backend/gl/gl_renderer.hpp"
#include "engine/core/screen.hpp"

namespace {

using namespace plat;

void BM_GameplayFrameGl(benchmark::State& state) {
  WindowConfig cfg;
  cfg.width = 1280;
  cfg.height = 720;
  cfg.vsync = false;
  cfg.msaa_samples = int(state.range(0));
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
  e.register_scene("level", bench_gameplay_scene);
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
  state.SetLabel(std::to_string(cfg.width) + "x" + std::to_string(cfg.height) + " msaa " + std::to_string(cfg.msaa_samples));
}
BENCHMARK(BM_GameplayFrameGl)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
