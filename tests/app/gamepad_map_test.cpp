/*
 * Checks how plat::standard_gamepad turns a raw GamepadState into a plat::Gamepad: the stick stays
 * an axis, axes 4 and 5 become the analogue values of the two triggers, and the guide button is
 * read as home.
 */
#include <gtest/gtest.h>

#include "app/gamepad_map.hpp"

namespace {

TEST(GamepadMap, GlfwPadsComeInTheStandardLayoutWithAnalogueTriggers) {
  plat::GamepadState g;
  EXPECT_FALSE(plat::standard_gamepad(g).connected);
  g.connected = true;
  g.axes[0] = -0.5f;
  g.axes[4] = 0.25f;  // left trigger
  g.axes[5] = 1.0f;   // right trigger
  g.buttons[plat::GamepadState::a] = true;
  g.buttons[plat::GamepadState::start] = true;
  g.buttons[plat::GamepadState::guide] = true;
  g.buttons[plat::GamepadState::dpad_left] = true;
  const plat::Gamepad s = plat::standard_gamepad(g);
  EXPECT_EQ(s.axis(plat::pad::left_x), -0.5f);
  EXPECT_EQ(s.value(plat::pad::left_trigger), 0.25f);
  EXPECT_EQ(s.value(plat::pad::right_trigger), 1.0f);
  EXPECT_TRUE(s.pressed(plat::pad::a));
  EXPECT_TRUE(s.pressed(plat::pad::start));
  EXPECT_TRUE(s.pressed(plat::pad::home));
  EXPECT_TRUE(s.pressed(plat::pad::dpad_left));
  // Buttons left unset must stay released, so a mapping shifted by one place would show up here.
  EXPECT_FALSE(s.pressed(plat::pad::dpad_right));
  EXPECT_FALSE(s.pressed(plat::pad::back));
}

}  // namespace
