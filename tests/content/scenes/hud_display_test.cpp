// Display-only parts of the driving screen: boxes with nothing in them stay out of sight.
#include <gtest/gtest.h>

#include "support/game_rig.hpp"
#include "engine/ui/ui.hpp"

namespace {

using testing_rig::GameRig;

// The mission panel's own back and its two bars' backs, as drawn.
bool mission_box_drawn(GameRig& rig) {
  for (const char* path : {"HUD/Driving/Mission", "HUD/Driving/Mission/CurrentBack", "HUD/Driving/Mission/ProgressBack"}) {
    plat::Object* o = rig.obj(path);
    auto* img = o ? o->get<plat::ui::Image>() : nullptr;
    if (!img || !img->is_live() || img->color.a <= 0) return false;
  }
  return true;
}

// Under READY and GO! the mission panel has no text yet and shows no empty box; once its mission
// is written it shows, and a first-run hint that faded it over the top gives it back whole.
TEST(HudDisplay, TheMissionPanelShowsOnlyOnceItsMissionIsWritten) {
  for (const int level : {2, 0}) {
    SCOPED_TRACE(level == 0 ? "first level, with the first-run hint" : "a later level");
    GameRig rig;
    rig.career(level);
    ASSERT_TRUE(rig.load("India"));
    rig.seconds(1.1f);
    ASSERT_TRUE(rig.shown("HUD/Driving/Ready"));
    ASSERT_TRUE(rig.shown("HUD/Driving/Mission"));
    EXPECT_EQ(plat::ui::label_text(rig.engine, "HUD/Driving/Mission/MissionText").value_or("?"), "");
    EXPECT_FALSE(mission_box_drawn(rig)) << "an empty box under READY";
    rig.seconds(1.0f);
    EXPECT_FALSE(mission_box_drawn(rig)) << "an empty box under GO!";
    rig.seconds(2.0f);
    ASSERT_NE(plat::ui::label_text(rig.engine, "HUD/Driving/Mission/MissionText").value_or(""), "");
    if (level == 0) {
      ASSERT_TRUE(rig.shown("HUD/FirstRunHint"));
      ASSERT_TRUE(rig.tap("HUD/FirstRunHint/Skip"));
    }
    rig.frames(2);
    EXPECT_TRUE(mission_box_drawn(rig)) << "the written mission in its box";
  }
}

}  // namespace
