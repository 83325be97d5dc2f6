// The gamepad and the tilt sensor as the input service keeps them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/input.hpp"

namespace {

TEST(Tilt, RollReadsTheWheelTurnWhateverTheLeanAndTheScreenOrientation) {
  struct Case {
    float beta, gamma, screen, want;
  };
  // Landscape with the screen turned 90: upright (gamma -90) and leaning back 40 degrees alike
  // read 0; a turn clockwise reads positive. Portrait (0) and the other landscape (270) too.
  const Case cases[] = {
      {0, -89.9f, 90, 0},  {0, -50, 90, 0},   {20, -70, 90, 21.17f}, {-20, -70, 90, -21.17f},
      {60, 0, 0, 0},       {60, 30, 0, 16.1f}, {0, 89.9f, 270, 0},  {20, 70, 270, -21.17f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beta << " " << c.gamma << " " << c.screen);
    EXPECT_NEAR(plat::roll_from_orientation(c.beta, c.gamma, c.screen), c.want, 0.2f);
  }
  EXPECT_EQ(plat::roll_from_orientation(0, 0, 90), 0.0f) << "flat on a table: no direction to read";
}

TEST(Tilt, ReadingsArriveWithTheFrameAndGlitchesAreNoReading) {
  plat::Input in;
  in.inject_tilt(5);
  EXPECT_EQ(in.tilt_samples(), 0u) << "not before the frame";
  in.begin_frame();
  EXPECT_EQ(in.tilt_samples(), 1u);
  EXPECT_EQ(in.tilt_roll(), 5.0f);
  in.inject_tilt(std::numeric_limits<float>::quiet_NaN());
  in.inject_tilt(std::numeric_limits<float>::infinity());
  in.begin_frame();
  EXPECT_EQ(in.tilt_samples(), 1u);
  in.inject_tilt(7);
  in.inject_tilt(8);
  in.reset();  // a lost focus drops touches and keys, not the sensor
  in.begin_frame();
  EXPECT_EQ(in.tilt_roll(), 8.0f) << "the last reading wins";
}

TEST(Gamepad, ValuesAreClampedAndButtonEdgesLastOneFrame) {
  plat::Input in;
  plat::Gamepad g;
  g.connected = true;
  g.axes = {2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
  g.buttons[plat::pad::a] = 1;
  g.buttons[plat::pad::right_trigger] = 7;
  in.set_gamepad(g);
  EXPECT_FALSE(in.gamepad().connected) << "read from the next frame";
  in.begin_frame();
  EXPECT_EQ(in.gamepad().axis(plat::pad::left_x), 1.0f);
  EXPECT_EQ(in.gamepad().axis(plat::pad::left_y), -1.0f);
  EXPECT_EQ(in.gamepad().axis(plat::pad::right_x), 0.0f);
  EXPECT_EQ(in.gamepad().value(plat::pad::right_trigger), 1.0f);
  EXPECT_EQ(in.gamepad().value(99), 0.0f) << "no such button";
  EXPECT_TRUE(in.gamepad_button_down(plat::pad::a));
  in.begin_frame();
  EXPECT_TRUE(in.gamepad().pressed(plat::pad::a));
  EXPECT_FALSE(in.gamepad_button_down(plat::pad::a));
  in.set_gamepad({});  // unplugged: everything lets go
  in.begin_frame();
  EXPECT_TRUE(in.gamepad_button_up(plat::pad::a));
  EXPECT_EQ(in.gamepad().value(plat::pad::right_trigger), 0.0f);
}

}  // namespace
