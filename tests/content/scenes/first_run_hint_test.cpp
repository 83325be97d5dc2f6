// The first-run hint of the first career level: it comes once, after the car is released, over
// a level that plays on; next pages through its three pictures, skip closes it, and it never
// comes back. Other levels and quick play never show it.
#include <gtest/gtest.h>

#include "content/scenes/first_run_hint.hpp"
#include "support/game_rig.hpp"
#include "game/driving/vehicle_input.hpp"

namespace {

using testing_rig::GameRig;

content::FirstRunHint& hint_of(GameRig& rig) { return *rig.engine.find_path("HUD")->get<content::FirstRunHint>(); }

TEST(FirstRunHint, ShownOnceAfterGoPagedThroughAndNeverAgain) {
  GameRig rig;
  rig.career(0);
  ASSERT_TRUE(rig.load("India"));
  rig.seconds(3.0f);
  EXPECT_FALSE(rig.shown("HUD/FirstRunHint")) << "not over the countdown";
  rig.seconds(0.5f);
  ASSERT_TRUE(rig.shown("HUD/FirstRunHint"));
  EXPECT_EQ(rig.prefs.get_int("DriftHint"), 1) << "marked shown as it appears";
  EXPECT_TRUE(rig.shown("HUD/FirstRunHint/Page0"));
  EXPECT_EQ(rig.engine.time().time_scale, 1.0f) << "the level plays on beneath it";
  // The controls stay in reach: a finger on the accelerator still holds it.
  ASSERT_TRUE(rig.press("HUD/Driving/Accelerator"));
  ASSERT_TRUE(rig.release("HUD/Driving/Accelerator"));

  ASSERT_TRUE(rig.tap("HUD/FirstRunHint/Next"));
  EXPECT_TRUE(rig.shown("HUD/FirstRunHint/Page1"));
  EXPECT_FALSE(rig.shown("HUD/FirstRunHint/Page0"));
  ASSERT_TRUE(rig.tap("HUD/FirstRunHint/Next"));
  EXPECT_TRUE(rig.shown("HUD/FirstRunHint/Page2"));
  EXPECT_EQ(plat::ui::label_text(rig.engine, "HUD/FirstRunHint/Next/Label").value_or(""), "DRIVE!");
  ASSERT_TRUE(rig.tap("HUD/FirstRunHint/Next"));
  EXPECT_FALSE(rig.shown("HUD/FirstRunHint"));

  ASSERT_TRUE(rig.load("India"));
  rig.seconds(5.0f);
  EXPECT_FALSE(rig.shown("HUD/FirstRunHint")) << "shown once";
}

TEST(FirstRunHint, SkipClosesItAndItMovesOnByItself) {
  GameRig rig;
  rig.career(0);
  ASSERT_TRUE(rig.load("India"));
  rig.seconds(3.5f);
  ASSERT_TRUE(rig.shown("HUD/FirstRunHint"));
  rig.seconds(3.6f);
  EXPECT_TRUE(rig.shown("HUD/FirstRunHint/Page1")) << "each picture stays a few seconds";
  ASSERT_TRUE(rig.tap("HUD/FirstRunHint/Skip"));
  EXPECT_FALSE(rig.shown("HUD/FirstRunHint"));
  EXPECT_FALSE(hint_of(rig).showing());
}

TEST(FirstRunHint, OnlyInTheFirstCareerLevel) {
  struct Case {
    const char* what;
    bool career;
    int level;
  };
  for (const Case& c : {Case{"second career level", true, 1}, Case{"quick play", false, 0}}) {
    GameRig rig;
    if (c.career) rig.career(c.level);
    else rig.quick(c.level, false);
    ASSERT_TRUE(rig.load("India")) << c.what;
    rig.seconds(5.0f);
    EXPECT_FALSE(rig.shown("HUD/FirstRunHint")) << c.what;
    EXPECT_EQ(rig.prefs.get_int("DriftHint"), 0) << c.what;
  }
}

}  // namespace
