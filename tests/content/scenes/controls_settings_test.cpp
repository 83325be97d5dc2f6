// The garage's controls screens: each row stores its key and lights the stored choice, tilt
// calibrates from a live reading, and the layout editor stores where a control was dragged,
// shows its size and resets.
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include <cmath>
#include "engine/ui/automation.hpp"
#include "support/prefs_test_util.hpp"

namespace {

// Each test gets a fresh headless app whose settings file lives in its own temporary directory, so
// no stored choice leaks from one test to the next. The directory is declared before the app and
// is therefore destroyed after it.
struct ControlsScreens : ::testing::Test {
  prefs_test::TempDir dir;
  std::unique_ptr<plat::App> app;

  // Reaches the controls screen by pressing the menu's own buttons. The daily panel may lie over
  // the menu after the first 33 frames, so it is closed first if it is open. A fatal failure here
  // or in a tap makes GoogleTest skip the test body.
  void SetUp() override {
    plat::AppOptions o;
    o.headless = true;
    o.scene = "MainMenu";
    o.prefs_path = dir.file("prefs.json");
    app = std::make_unique<plat::App>(o);
    ASSERT_EQ(app->start(), 0);
    frames(33);
    if (shown("Canvas/Daily")) tap("Canvas/Daily/Back");
    tap("Canvas/MainMenu/Settings");
    tap("Canvas/Settings/Panel/Controls");
    ASSERT_TRUE(shown("Canvas/ControlsSettings"));
    ASSERT_FALSE(shown("Canvas/Settings"));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60.0f);
  }
  // A path that finds no object counts as not shown, so a false result does not prove that the
  // object exists.
  bool shown(const char* path) {
    plat::Object* o = app->engine().find_path(path);
    return o && o->active_in_hierarchy();
  }
  // Press and release fall in different frames, so the interface runs once with the button held.
  // An ASSERT leaves only this helper; the calling test carries on.
  void tap(const std::string& path) {
    ASSERT_TRUE(plat::ui::automation_press(app->engine(), path)) << path;
    frames(1);
    ASSERT_TRUE(plat::ui::automation_release(app->engine(), path));
    frames(2);
  }
  plat::PrefStore& prefs() { return app->prefs(); }
  // The highlight is compared as an exact colour. The path must name an object with an image,
  // because neither lookup is checked.
  bool lit(const std::string& path) {
    return app->engine().find_path(path)->get<plat::ui::Image>()->color == plat::Color::hex(0xFFB000);
  }
};

TEST_F(ControlsScreens, EachRowStoresItsKeyAndLightsTheStoredChoice) {
  // The row and a choice number make the button's path: Steering with pick 2 taps
  // Panel/Steering/Choice2 and expects ControlPreset to hold 2. The pick must differ from the
  // choice lit at first, since that one has to go dark. Size and Tilt start on choice 1, not 0,
  // when nothing is stored.
  struct Row {
    const char* row;
    const char* key;
    int absent;  // lit before any choice
    int pick;
  };
  const Row rows[] = {{"Steering", "ControlPreset", 0, 2}, {"AutoAccel", "AutoAccel", 0, 1}, {"Hand", "LeftHanded", 0, 1},
                      {"Size", "ControlSize", 1, 0},       {"Tilt", "TiltSensitivity", 1, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    const std::string base = std::string("Canvas/ControlsSettings/Panel/") + r.row + "/Choice";
    EXPECT_TRUE(lit(base + std::to_string(r.absent)));
    tap(base + std::to_string(r.pick));
    EXPECT_EQ(prefs().get_int(r.key), r.pick);
    EXPECT_TRUE(lit(base + std::to_string(r.pick)));
    EXPECT_FALSE(lit(base + std::to_string(r.absent)));
  }
  // A hand-edited value out of range lights the nearest end, and nothing breaks.
  prefs().set_int("ControlSize", 40);
  // The value went straight into the store, not through a button, so the screen needs a frame to
  // pick it up.
  frames(1);
  EXPECT_TRUE(lit("Canvas/ControlsSettings/Panel/Size/Choice2"));
  tap("Canvas/ControlsSettings/Panel/OK");
  EXPECT_TRUE(shown("Canvas/Settings"));
}

TEST_F(ControlsScreens, CalibrationTakesTheLiveRollAndNeedsASensor) {
  tap("Canvas/ControlsSettings/Panel/Tilt/Calibrate");
  EXPECT_FALSE(prefs().has_key("TiltNeutral")) << "no sensor, nothing to take";
  EXPECT_EQ(plat::ui::label_text(app->engine(), "Canvas/ControlsSettings/Panel/TiltReading").value_or(""),
            "No tilt sensor: the steering buttons stand in");
  // A reading goes in before each frame to keep the sensor live. The press and release are written
  // out below because tap() would run three frames without one.
  for (int i = 0; i < 3; ++i) {
    app->input().inject_tilt(-8);
    frames(1);
  }
  ASSERT_TRUE(plat::ui::automation_press(app->engine(), "Canvas/ControlsSettings/Panel/Tilt/Calibrate"));
  app->input().inject_tilt(-8);
  frames(1);
  ASSERT_TRUE(plat::ui::automation_release(app->engine(), "Canvas/ControlsSettings/Panel/Tilt/Calibrate"));
  app->input().inject_tilt(-8);
  frames(1);
  EXPECT_FLOAT_EQ(prefs().get_float("TiltNeutral"), -8.0f);
  EXPECT_EQ(plat::ui::label_text(app->engine(), "Canvas/ControlsSettings/Panel/TiltReading").value_or(""),
            "Tilt now -8 deg, straight at -8 deg");
}

TEST_F(ControlsScreens, TheEditorStoresADraggedControlShowsItsSizeAndResets) {
  tap("Canvas/ControlsSettings/Panel/Hand/Edit");
  ASSERT_TRUE(shown("Canvas/EditControls"));
  const auto before = plat::ui::screen_rect(app->engine(), "Canvas/EditControls/Handbrake");
  ASSERT_TRUE(before);
  const plat::Screen& screen = app->screen();
  // Offsets are stored in units of a 1080-high layout, not in pixels. On a screen 720 high, 200 px
  // would be 200 / (720 / 1080) = 300 units.
  const float px_per_unit = static_cast<float>(screen.height) / 1080.0f;
  EXPECT_EQ(plat::ui::label_text(app->engine(), "Canvas/EditControls/Handbrake/Size").value_or(""),
            std::to_string(static_cast<int>(std::lround(before->w))) + " x " +
                std::to_string(static_cast<int>(std::lround(before->h))) + " px");
  // A finger drags the handbrake 200 px left and 100 px up.
  auto& in = app->input();
  const plat::Vec2 c = before->center();
  in.inject_touch(7, plat::TouchPhase::began, c.x, c.y);
  frames(1);
  for (int i = 1; i <= 10; ++i) {
    // Each position is measured from the starting centre, so the tenth step lands exactly 200 px
    // left and 100 px up, where the finger then lifts without a further jump.
    in.inject_touch(7, plat::TouchPhase::moved, c.x - 20.0f * static_cast<float>(i), c.y + 10.0f * static_cast<float>(i));
    frames(1);
  }
  in.inject_touch(7, plat::TouchPhase::ended, c.x - 200, c.y + 100);
  frames(2);
  const auto after = plat::ui::screen_rect(app->engine(), "Canvas/EditControls/Handbrake");
  EXPECT_NEAR(after->x, before->x - 200, 1.0f);
  EXPECT_NEAR(after->y, before->y + 100, 1.0f);
  // The store holds whole units, hence the tolerance of 2.
  EXPECT_NEAR(prefs().get_int("ControlX4"), -200 / px_per_unit, 2);
  EXPECT_NEAR(prefs().get_int("ControlY4"), 100 / px_per_unit, 2);
  // Larger: the size label follows.
  tap("Canvas/EditControls/Bar/SizeLARGE");
  EXPECT_EQ(prefs().get_int("ControlSize"), 2);
  const auto large = plat::ui::screen_rect(app->engine(), "Canvas/EditControls/Handbrake");
  // The first rectangle was measured with no size stored, so the factor of 1.25 is large against
  // the default.
  EXPECT_NEAR(large->w, before->w * 1.25f, 1.0f);
  tap("Canvas/EditControls/Bar/Reset");
  EXPECT_EQ(prefs().get_int("ControlX4"), 0);
  EXPECT_EQ(prefs().get_int("ControlY4"), 0);
  tap("Canvas/EditControls/Bar/Done");
  EXPECT_TRUE(shown("Canvas/ControlsSettings"));
}

}  // namespace
