// Cost of the widget toolkit per frame: hit testing and routing two held thumbs over a menu-sized
// canvas (a few hundred widgets), as the driving layout and the garage screens do every frame.
#include <benchmark/benchmark.h>

#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"

namespace {

using namespace plat;
using namespace plat::ui;

// Times the widget toolkit on a canvas of stacked panels, once through whole engine ticks with two
// touches held down and once through the hit test alone. Stage owns the engine and input that its
// UiSystem refers to, so both are declared before it and outlive it.
struct Stage {
  Engine e;
  Input in;
  UiSystem ui{e, in};
  Stage(int panels, int buttons_per_panel) {
    e.set_input(&in);
    e.provide<Input>(&in);
    Object& canvas = e.create("Canvas");
    canvas.add<Canvas>();
    for (int p = 0; p < panels; ++p) {
      Object& panel = e.create("Panel" + std::to_string(p), &canvas);
      Rect::add(panel, {.anchor_min = anchor::bottom_left, .anchor_max = anchor::top_right, .size = {0, 0}});
      for (int b = 0; b < buttons_per_panel; ++b) {
        Object& o = e.create("B" + std::to_string(b), &panel);
        // Fourteen buttons to a row at a pitch of 130: b = 49 falls in column 7, row 3, at (970,
        // 450). Each panel repeats the same positions, so their buttons overlap.
        Rect::add(o, {.anchor_min = anchor::bottom_left, .anchor_max = anchor::bottom_left,
                      .position = {60.0f + 130.0f * (b % 14), 60.0f + 130.0f * (b / 14)}, .size = {120, 120}});
        o.add<Image>();
        o.add<Button>();
        Object& caption = e.create("Text", &o);
        Rect::add(caption, {.size = {120, 40}});
        caption.add<Label>().text = "$8000";
      }
    }
  }
};

void BM_UiFrameWithTwoHeldThumbs(benchmark::State& state) {
  Stage s(4, static_cast<int>(state.range(0)));
  s.in.inject_touch(1, TouchPhase::began, 120, 120);
  s.in.inject_touch(2, TouchPhase::began, 1800, 120);
  // Runs a frame on both presses before timing starts, so the loop measures touches already held.
  s.e.tick(1.0f / 60.0f);
  float x = 120;
  for (auto _ : state) {
    // Drags the first thumb without a release: x climbs by 1 a frame to 401, then jumps back to
    // 120.
    x = x > 400 ? 120 : x + 1;
    s.in.inject_touch(1, TouchPhase::moved, x, 120);
    s.e.tick(1.0f / 60.0f);
  }
  state.SetLabel(std::to_string(4 * state.range(0) * 2) + " widgets");
}
BENCHMARK(BM_UiFrameWithTwoHeldThumbs)->Arg(10)->Arg(50);

void BM_UiTapHitTest(benchmark::State& state) {
  Stage s(4, 50);
  for (auto _ : state) benchmark::DoNotOptimize(s.ui.hit({700, 300}));
  state.SetLabel("400 widgets");
}
BENCHMARK(BM_UiTapHitTest);

}  // namespace
