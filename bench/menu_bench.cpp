// The garage's per-frame pass: the menu controller re-reads the shown car's ownership, the open
// list's item state and the applied option, and writes the applied option and "Volume", every
// frame. Measured with the neon sub-list open on a locked option (the busiest case: buttons,
// counter label, store reads) and on an owned one (store writes), and as a whole menu frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/scenes/menu_scene.hpp"
#include "game/menu/controller_menu.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui.hpp"
#include "game/rewards/daily_reward.hpp"

namespace {

struct MenuBench {
  plat::Engine e;
  plat::Input in;
  plat::Screen screen{1920, 1080};
  plat::PrefStore prefs;
  rewards::FixedClock clock{{6, 15}};
  std::unique_ptr<plat::ui::UiSystem> ui;
  ControllerMenu* cm = nullptr;

  explicit MenuBench(int neon_option) {
    plat::Log::get().set_capacity(1000);
    e.set_input(&in);
    e.provide<plat::Input>(&in);
    e.provide<plat::Screen>(&screen);
    e.provide<plat::PrefStore>(&prefs);
    e.provide<rewards::UtcClock>(&clock);
    ui = std::make_unique<plat::ui::UiSystem>(e, in);
    // A returning player: the calendar has nothing to offer today.
    prefs.set_int("Time", 1);
    prefs.set_int("Month", 6);
    prefs.set_int("Day", 15);
    prefs.set_int("Claim_Day1", 3);
    content::register_menu_scene(e);
    e.load_scene_now(content::kMenuScene);
    for (int i = 0; i < 3; ++i) e.tick(1.0f / 60);
    cm = e.find_path("Main")->get<ControllerMenu>();
    cm->car_modifyBtn();
    cm->car_neonSelect();
    cm->neon_apply(neon_option);
    e.tick(1.0f / 60);
  }
};

void BM_MenuPerFramePass_NeonListOnLockedOption(benchmark::State& state) {
  MenuBench b(7);
  for (auto _ : state) b.cm->update();
  state.SetLabel("ControllerMenu::update, neon list open, option locked");
}
BENCHMARK(BM_MenuPerFramePass_NeonListOnLockedOption)->Unit(benchmark::kMicrosecond);

void BM_MenuPerFramePass_NeonListOnOwnedOption(benchmark::State& state) {
  MenuBench b(0);
  for (auto _ : state) b.cm->update();
  state.SetLabel("ControllerMenu::update, neon list open, option owned");
}
BENCHMARK(BM_MenuPerFramePass_NeonListOnOwnedOption)->Unit(benchmark::kMicrosecond);

void BM_MenuWholeFrame_NeonListOpen(benchmark::State& state) {
  MenuBench b(7);
  for (auto _ : state) b.e.tick(1.0f / 60);
  state.SetLabel("one engine frame of the menu scene (every component), neon list open");
}
BENCHMARK(BM_MenuWholeFrame_NeonListOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
