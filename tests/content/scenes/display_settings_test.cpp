// The resolution setting: what a stored value means, and the settings panel's three buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/prefs_test_util.hpp"
#include "content/scenes/display_settings.hpp"
#include "content/scenes/menu_widgets.hpp"
#include "app/app.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/automation.hpp"

namespace {

TEST(ResolutionScale, StoredValuesMeanAFactorFromHalfToFull) {
  struct Case {
    float stored, want;
  };
  // Zero stands for nothing stored and gives full resolution, as do negative, too large and
  // non-finite values. Only a positive value that is too small is raised to the lower end: 0.1
  // becomes 0.5.
  const Case cases[] = {{0.0f, 1.0f},   {0.5f, 0.5f},  {0.75f, 0.75f}, {1.0f, 1.0f},
                        {0.1f, 0.5f},   {-3.0f, 1.0f}, {7.0f, 1.0f},   {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(content::resolution_scale_from(c.stored), c.want);
  }
}

// Starting is left to each test, not done in SetUp, so that a test can choose the stored factor
// before the app exists.
struct SettingsPanel : ::testing::Test {
  prefs_test::TempDir dir;
  std::unique_ptr<plat::App> app;

  void start(float stored = 0) {
    plat::AppOptions o;
    o.headless = true;
    o.scene = "MainMenu";
    o.prefs_path = dir.file("prefs.json");
    // Zero means leave the setting unset, so the default is what shows; a stored zero cannot be
    // tested through this argument.
    if (stored != 0) o.sets = {{content::kResolutionScaleKey, stored}};
    app = std::make_unique<plat::App>(o);
    ASSERT_EQ(app->start(), 0);
    frames(3);
    // Today's calendar opens over a new player's garage: closed, then the settings opened.
    frames(30);
    if (app->engine().find_path("Canvas/Daily")->active_in_hierarchy()) tap("Canvas/Daily/Back");
    tap("Canvas/MainMenu/Settings");
    ASSERT_TRUE(app->engine().find_path("Canvas/Settings")->active_in_hierarchy());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60.0f);
  }
  void tap(const char* path) {
    // A failed press also prints the last log line, if there is one, as a hint to the cause.
    ASSERT_TRUE(plat::ui::automation_press(app->engine(), path)) << path << ": " << (plat::Log::get().lines().empty() ? "" : plat::Log::get().lines().back());
    frames(1);
    ASSERT_TRUE(plat::ui::automation_release(app->engine(), path));
    frames(1);
  }
  plat::Color color(const char* path) { return app->engine().find_path(path)->get<plat::ui::Image>()->color; }
};

constexpr const char* kRow = "Canvas/Settings/Panel/Resolution/";

TEST_F(SettingsPanel, EachButtonStoresItsFactorAndIsLit) {
  start();
  const std::string high = std::string(kRow) + "High", low = std::string(kRow) + "Low";
  EXPECT_EQ(color(high.c_str()), content::widgets::kPrimary) << "full resolution is the default";
  tap(low.c_str());
  EXPECT_FLOAT_EQ(app->prefs().get_float(content::kResolutionScaleKey), 0.5f);
  EXPECT_EQ(color(low.c_str()), content::widgets::kPrimary);
  // Lighting one choice must also put out the one lit before it.
  EXPECT_EQ(color(high.c_str()), content::widgets::kButton);
  tap((std::string(kRow) + "Medium").c_str());
  EXPECT_FLOAT_EQ(app->prefs().get_float(content::kResolutionScaleKey), 0.75f);
  // Saved with the other settings: the file holds it after the next save.
  app->prefs().save();
  // A second store opened on the same file shows that the factor reached the disk, not just the
  // running app's memory.
  plat::PrefStore again;
  again.open(dir.file("prefs.json"));
  EXPECT_FLOAT_EQ(again.get_float(content::kResolutionScaleKey), 0.75f);
}

TEST_F(SettingsPanel, AHandEditedValueLightsTheNearestChoice) {
  // 0.6 is within the allowed range, so it is not clamped; it lies 0.1 from Low's 0.5 and 0.15
  // from Medium's 0.75, so Low is lit.
  start(0.6f);
  EXPECT_EQ(color((std::string(kRow) + "Low").c_str()), content::widgets::kPrimary);
  EXPECT_EQ(color((std::string(kRow) + "Medium").c_str()), content::widgets::kButton);
}

}  // namespace
