// The driving controls on the smallest landscape phone: 844 x 390 CSS px with a notch's safe-area
// insets, for both hands, every control size and every preset: each control is at least 48 CSS px
// both ways, lies inside the safe area and keeps a thumb's gap (8 CSS px) from the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_rig.hpp"

namespace {

using plat::ui::Bounds;

const char* kControls[] = {"SteerLeft", "SteerRight", "Accelerator", "Brake", "Handbrake", "SteerStrip", "Pause", "Camera"};

float gap(const Bounds& a, const Bounds& b) {
  const float dx = std::max(b.x - (a.x + a.w), a.x - (b.x + b.w));
  const float dy = std::max(b.y - (a.y + a.h), a.y - (b.y + b.h));
  return std::max(dx, dy);
}

void check_layout(testing_rig::GameRig& rig, const plat::ui::SafeInsets& in, const std::string& what) {
  SCOPED_TRACE(what);
  std::vector<std::pair<std::string, Bounds>> shown;
  for (const char* name : kControls) {
    const std::string path = std::string("HUD/Driving/") + name;
    if (!rig.shown(path)) continue;
    const auto r = plat::ui::screen_rect(rig.engine, path);
    ASSERT_TRUE(r) << name;
    EXPECT_GE(r->w, 48.0f) << name;
    EXPECT_GE(r->h, 48.0f) << name;
    EXPECT_GE(r->x, in.left - 0.01f) << name;
    EXPECT_GE(r->y, in.bottom - 0.01f) << name;
    EXPECT_LE(r->x + r->w, 844 - in.right + 0.01f) << name;
    EXPECT_LE(r->y + r->h, 390 - in.top + 0.01f) << name;
    shown.emplace_back(name, *r);
  }
  EXPECT_GE(shown.size(), 6u);
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_GE(gap(shown[i].second, shown[j].second), 8.0f) << shown[i].first << " and " << shown[j].first;
}

TEST(ControlLayout, EverySizeAndBothHandsFitTheSmallestPhone) {
  testing_rig::GameRig rig;
  rig.screen = {844, 390};
  const plat::ui::SafeInsets notch{47, 47, 0, 21};  // a notch on either side (the phone turns), a home bar
  rig.engine.provide<plat::ui::SafeInsets>(const_cast<plat::ui::SafeInsets*>(&notch));
  rig.quick(0, true);
  ASSERT_TRUE(rig.load("India"));
  rig.seconds(3.2f);
  for (int left = 0; left <= 1; ++left)
    for (int size = 0; size <= 2; ++size)
      for (int preset : {0, 2}) {
        rig.prefs.set_int("LeftHanded", left);
        rig.prefs.set_int("ControlSize", size);
        rig.prefs.set_int("ControlPreset", preset);
        rig.frames(2);
        check_layout(rig, notch, std::string(left ? "left" : "right") + "-handed, size " + std::to_string(size) +
                                     ", preset " + std::to_string(preset));
        if (preset == 0) {
          // Mirrored, the steering pair moves to the right but keeps its order.
          const auto l = plat::ui::screen_rect(rig.engine, "HUD/Driving/SteerLeft");
          const auto r = plat::ui::screen_rect(rig.engine, "HUD/Driving/SteerRight");
          EXPECT_LT(l->x, r->x);
          EXPECT_EQ(l->x > 422, left == 1) << "on the side of the hand";
        }
      }
}

// The layout follows the screen as well as the store: a phone turned (or a window resized) to
// the smallest screen with its notch has every control inside the new safe area a frame later.
TEST(ControlLayout, AChangedScreenOrSafeAreaPlacesTheControlsAgain) {
  testing_rig::GameRig rig;
  rig.quick(0, true);
  ASSERT_TRUE(rig.load("India"));
  rig.seconds(3.2f);
  rig.screen = {844, 390};
  rig.frames(1);
  check_layout(rig, {}, "smaller screen");
  const plat::ui::SafeInsets notch{47, 47, 0, 21};
  rig.engine.provide<plat::ui::SafeInsets>(const_cast<plat::ui::SafeInsets*>(&notch));
  rig.frames(1);
  check_layout(rig, notch, "a notch");
  rig.engine.provide<plat::ui::SafeInsets>(nullptr);
}

TEST(ControlLayout, MovedControlsStayWithinReachAndMirrorWithTheLayout) {
  testing_rig::GameRig rig;
  rig.quick(0, true);
  ASSERT_TRUE(rig.load("India"));
  rig.frames(2);
  const auto home = plat::ui::screen_rect(rig.engine, "HUD/Driving/Handbrake");
  ASSERT_TRUE(home);
  // Moved 100 units left and 50 up: the handbrake follows; mirrored, it moves right instead.
  rig.prefs.set_int("ControlX4", -100);
  rig.prefs.set_int("ControlY4", 50);
  rig.frames(1);
  auto moved = plat::ui::screen_rect(rig.engine, "HUD/Driving/Handbrake");
  EXPECT_FLOAT_EQ(moved->x, home->x - 100);
  EXPECT_FLOAT_EQ(moved->y, home->y + 50);
  rig.prefs.set_int("LeftHanded", 1);
  rig.frames(1);
  moved = plat::ui::screen_rect(rig.engine, "HUD/Driving/Handbrake");
  EXPECT_FLOAT_EQ(moved->x, 1920 - (home->x + home->w) + 100);
  // A hand-edited store that throws it off the screen: it stops at the edge.
  rig.prefs.set_int("ControlX4", 99999);
  rig.prefs.set_int("ControlY4", -99999);
  rig.frames(1);
  moved = plat::ui::screen_rect(rig.engine, "HUD/Driving/Handbrake");
  EXPECT_FLOAT_EQ(moved->x, 0);
  EXPECT_FLOAT_EQ(moved->y, 0);
}

}  // namespace
