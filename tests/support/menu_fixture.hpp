// The garage on a test bench: an engine with input, the widget router, an in-memory preference
// store, a fixed UTC date, a recording address opener, a silent sound backend that remembers
// what played, and fast local ads. Helpers read like what a player does and sees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "content/scenes/menu_scene.hpp"
#include "game/menu/controller_menu.hpp"
#include "engine/ads/ad_overlay.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/automation.hpp"
#include "engine/ui/open_address.hpp"
#include "engine/ui/ui.hpp"
#include "game/rewards/daily_reward.hpp"
#include "game/rewards/settings.hpp"

namespace menutest {

class MenuTest : public ::testing::Test {
 protected:
  // Services before the engine: it is torn down first, and its components reach them as they go.
  plat::Input in;
  plat::Engine e;
  plat::Screen screen{1920, 1080};
  std::unique_ptr<plat::ui::UiSystem> ui;
  plat::PrefStore prefs;
  plat::RecordingAddressOpener opener;
  rewards::FixedClock clock{{6, 15}};
  rewards::GameSettings settings;
  plat::NullAudioBackend sound;
  std::unique_ptr<plat::ScopedAudioBackend> scoped_sound;

  void SetUp() override {
    plat::Log::get().clear();
    scoped_sound = std::make_unique<plat::ScopedAudioBackend>(e, &sound);
    e.set_input(&in);
    e.provide<plat::Input>(&in);
    e.provide<plat::Screen>(&screen);
    e.provide<plat::PrefStore>(&prefs);
    e.provide<plat::AddressOpener>(&opener);
    e.provide<rewards::UtcClock>(&clock);
    settings = rewards::settings(e);
    // Quick ads: loaded in a tenth of a second, a one-second video.
    settings.local.load_latency = 0.1f;
    settings.local.fallback_ready_latency = 0.1f;
    settings.local.video_seconds = 1.0f;
    settings.local.interstitial_seconds = 0.5f;
    e.provide<rewards::GameSettings>(&settings);
    ui = std::make_unique<plat::ui::UiSystem>(e, in);
    content::register_menu_scene(e);
  }
  void TearDown() override {
    ui.reset();
    scoped_sound.reset();
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) e.tick(1.0f / 60.0f);
  }
  void seconds(float s) { frame(static_cast<int>(s * 60.0f + 0.5f)); }

  // Loads the menu and lets its first frame run.
  void load_menu() {
    ASSERT_TRUE(e.load_scene_now(content::kMenuScene));
    frame();
  }
  // Loads the menu and closes the daily reward if it was offered.
  void open_menu() {
    load_menu();
    if (shown("Canvas/Daily")) {
      ASSERT_TRUE(tap("Canvas/Daily/Back"));
    }
    frame();
  }

  ControllerMenu& cm() {
    plat::Object* main = e.find_path("Main");
    EXPECT_NE(main, nullptr);
    return *main->get<ControllerMenu>();
  }

  // A finger on the widget and off again, as a player taps it. False when it cannot be pressed.
  bool tap(const std::string& path) {
    if (!plat::ui::automation_press(e, path)) return false;
    frame();
    const bool released = plat::ui::automation_release(e, path);
    frame();
    return released;
  }
  plat::Object* obj(const std::string& path) const { return e.find_path(path); }
  bool shown(const std::string& path) const {
    plat::Object* o = obj(path);
    return o && o->active_in_hierarchy();
  }
  std::string text(const std::string& path) { return plat::ui::label_text(e, path).value_or("(none)"); }
  // The caption of a button (the label on its first child).
  std::string caption(const std::string& path) {
    plat::Object* o = obj(path);
    if (!o || o->children().empty()) return "(none)";
    auto* l = o->children()[0]->get<plat::ui::Label>();
    return l ? l->text : "(none)";
  }

  int key(std::string_view k) const { return prefs.get_int(k); }
  void set(std::string_view k, int v) { prefs.set_int(k, v); }

  std::size_t sounds(std::string_view clip) const { return sound.count(plat::NullAudioBackend::Kind::start, clip); }
  std::size_t unlock_sounds() const { return sounds("unlock"); }

  plat::LocalAds* ads() {
    auto* net = e.service<plat::PrimaryAdNetwork>();
    return dynamic_cast<plat::LocalAds*>(net);
  }
  // Plays the ad on screen to its end and closes it.
  void watch_ad_to_the_end() {
    for (int i = 0; i < 600 && !(ads()->showing() && ads()->showing()->finished()); ++i) frame();
    ASSERT_TRUE(ads()->showing().has_value());
    ASSERT_TRUE(tap("AdService/AdOverlay/Close"));
    frame(2);
  }
  // Waits until an ad is on screen (the network may still be loading).
  bool wait_for_ad(int max_frames = 300) {
    for (int i = 0; i < max_frames; ++i) {
      if (ads()->showing()) return true;
      frame();
    }
    return false;
  }
};

}  // namespace menutest
