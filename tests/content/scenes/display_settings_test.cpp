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
#include "content/scenes/quality.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/automation.hpp"

namespace {

TEST(ResolutionScale, StoredValuesMeanAFactorFromHalfToFull) {
  struct Case {
    float stored, want;
  };
  const Case cases[] = {{0.0f, 1.0f},   {0.5f, 0.5f},  {0.75f, 0.75f}, {1.0f, 1.0f},
                        {0.1f, 0.5f},   {-3.0f, 1.0f}, {7.0f, 1.0f},   {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(content::resolution_scale_from(c.stored), c.want);
  }
}

struct SettingsPanel : ::testing::Test {
  prefs_test::TempDir dir;
  std::unique_ptr<plat::App> app;

  void start(float stored = 0) {
    plat::AppOptions o;
    o.headless = true;
    o.scene = "MainMenu";
    o.prefs_path = dir.file("prefs.json");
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
  EXPECT_EQ(color(high.c_str()), content::widgets::kButton);
  tap((std::string(kRow) + "Medium").c_str());
  EXPECT_FLOAT_EQ(app->prefs().get_float(content::kResolutionScaleKey), 0.75f);
  // Saved with the other settings: the file holds it after the next save.
  app->prefs().save();
  plat::PrefStore again;
  again.open(dir.file("prefs.json"));
  EXPECT_FLOAT_EQ(again.get_float(content::kResolutionScaleKey), 0.75f);
}

TEST_F(SettingsPanel, AHandEditedValueLightsTheNearestChoice) {
  start(0.6f);
  EXPECT_EQ(color((std::string(kRow) + "Low").c_str()), content::widgets::kPrimary);
  EXPECT_EQ(color((std::string(kRow) + "Medium").c_str()), content::widgets::kButton);
}

constexpr const char* kQualityRow = "Canvas/Settings/Panel/Quality/";

TEST_F(SettingsPanel, AQualityLevelStoresItselfAndItsResolution) {
  start();
  const std::string low = std::string(kQualityRow) + "Low", high = std::string(kQualityRow) + "High";
  EXPECT_EQ(color(high.c_str()), content::widgets::kPrimary) << "a desktop with no choice yet draws HIGH";
  tap(low.c_str());
  EXPECT_EQ(app->prefs().get_int(content::kQualityKey), 0);
  EXPECT_FLOAT_EQ(app->prefs().get_float(content::kResolutionScaleKey), 0.75f);
  EXPECT_EQ(color(low.c_str()), content::widgets::kPrimary);
  EXPECT_EQ(color(high.c_str()), content::widgets::kButton);
  tap((std::string(kQualityRow) + "Medium").c_str());
  EXPECT_EQ(app->prefs().get_int(content::kQualityKey), 1);
  EXPECT_FLOAT_EQ(app->prefs().get_float(content::kResolutionScaleKey), 0.85f);
}

TEST(QualityLevels, TheDeviceChoosesUntilThePlayerDoesAndStrayValuesAreClamped) {
  struct Case {
    content::DeviceInfo device;
    content::QualityLevel want;
  };
  const Case cases[] = {
      {{"llvmpipe (LLVM 15.0.6, 256 bits)", 0, 1280, 720, false}, content::QualityLevel::low},
      {{"NVIDIA GeForce RTX 3060", 0, 1920, 1080, false}, content::QualityLevel::high},
      {{"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)))", 8, 1920, 1080, true}, content::QualityLevel::low},
      {{"Mali-G76", 2, 412, 915, true}, content::QualityLevel::low},
      {{"Adreno (TM) 650", 6, 412, 915, true}, content::QualityLevel::medium},
      {{"Apple M1", 8, 1440, 900, true}, content::QualityLevel::high},
      {{"", 0, 0, 0, true}, content::QualityLevel::medium},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.gpu);
    EXPECT_EQ(content::quality_in_force(false, 0, c.device), c.want);
  }
  bool clamped = false;
  EXPECT_EQ(content::quality_in_force(true, 0, cases[1].device, &clamped), content::QualityLevel::low) << "a choice wins";
  EXPECT_FALSE(clamped);
  EXPECT_EQ(content::quality_in_force(true, 9, cases[0].device, &clamped), content::QualityLevel::high);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(content::quality_in_force(true, -4, cases[1].device, &clamped), content::QualityLevel::low);
  EXPECT_TRUE(clamped);
  // Each level up draws more.
  EXPECT_EQ(content::quality_settings(content::QualityLevel::low).shadow_map, 0);
  EXPECT_GT(content::quality_settings(content::QualityLevel::high).shadow_map,
            content::quality_settings(content::QualityLevel::medium).shadow_map);
  EXPECT_TRUE(content::quality_settings(content::QualityLevel::high).glow);
}

}  // namespace

namespace {

TEST_F(SettingsPanel, DrivingSettingsStoreTheirKeysAndLightTheChoice) {
  start();
  const std::string row = "Canvas/Settings/Panel/CounterSteer/";
  EXPECT_EQ(color((row + "Normal").c_str()), content::widgets::kPrimary) << "normal help is the default";
  tap((row + "Off").c_str());
  EXPECT_EQ(app->prefs().get_int("CounterSteerHelp"), 2);
  EXPECT_EQ(color((row + "Off").c_str()), content::widgets::kPrimary);
  EXPECT_NE(color((row + "Normal").c_str()), content::widgets::kPrimary);
  tap((row + "Strong").c_str());
  EXPECT_EQ(app->prefs().get_int("CounterSteerHelp"), 1);

  const std::string vib = "Canvas/Settings/Panel/Vibration/";
  EXPECT_EQ(color((vib + "On").c_str()), content::widgets::kPrimary) << "vibration is on by default";
  tap((vib + "Off").c_str());
  EXPECT_EQ(app->prefs().get_int("VibrationOff"), 1);
  tap((vib + "On").c_str());
  EXPECT_EQ(app->prefs().get_int("VibrationOff"), 0);
}

}  // namespace
