#include <gtest/gtest.h>

#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/core/screen.hpp"

using namespace plat;

namespace {

class InputTest : public ::testing::Test {
 protected:
  Engine e;
  Input in;
  void SetUp() override {
    Log::get().clear();
    e.set_input(&in);
    e.provide<Input>(&in);
  }
  void frame() { e.tick(1.0f / 60.0f); }
};

TEST_F(InputTest, TouchPhasesAcrossFrames) {
  in.inject_touch(3, TouchPhase::began, 100, 200);
  frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::began);
  EXPECT_EQ(in.touches()[0].position, (Vec2{100, 200}));

  frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::stationary);
  EXPECT_EQ(in.touches()[0].delta, (Vec2{}));

  in.inject_touch(3, TouchPhase::moved, 110, 190);
  in.inject_touch(3, TouchPhase::moved, 130, 180);  // two moves in one frame add up
  frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::moved);
  EXPECT_EQ(in.touches()[0].delta, (Vec2{30, -20}));
  EXPECT_EQ(in.touches()[0].start_position, (Vec2{100, 200}));

  in.inject_touch(3, TouchPhase::ended, 130, 180);
  frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::ended);
  frame();
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(InputTest, NoPhaseIsLostWhenEventsArriveFasterThanFrames) {
  // Down and up between two frames: seen as began, then ended.
  in.inject_touch(1, TouchPhase::began, 10, 10);
  in.inject_touch(1, TouchPhase::moved, 20, 10);
  in.inject_touch(1, TouchPhase::ended, 20, 10);
  frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::began);
  frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::ended);
  EXPECT_EQ(in.touches()[0].position, (Vec2{20, 10}));

  // A key pressed and released between two frames: down in one, up in the next.
  in.inject_key(key::enter, true);
  in.inject_key(key::enter, false);
  frame();
  EXPECT_TRUE(in.get_key_down(key::enter));
  EXPECT_TRUE(in.get_key(key::enter));
  frame();
  EXPECT_TRUE(in.get_key_up(key::enter));
  EXPECT_FALSE(in.get_key(key::enter));
  frame();
  EXPECT_FALSE(in.get_key_up(key::enter));
}

TEST_F(InputTest, KeysByCode) {
  struct Named {
    int code, expected;
  };
  for (const Named n : {Named{key::enter, 13}, Named{key::escape, 27}, Named{key::space, 32}, Named{key::up, 273},
                        Named{key::left, 276}, Named{key::right_control, 305}, Named{key::left_control, 306},
                        Named{key::left_alt, 308}, Named{key::letter('R'), 'r'}})
    EXPECT_EQ(n.code, n.expected);

  // What the window backends report, turned into the game's codes.
  struct Glfw {
    int glfw, code;
  };
  for (const Glfw g : {Glfw{257, key::enter}, Glfw{256, key::escape}, Glfw{82, 'r'}, Glfw{32, key::space},
                       Glfw{341, key::left_control}, Glfw{345, key::right_control}, Glfw{342, key::left_alt},
                       Glfw{265, key::up}, Glfw{268, key::home}, Glfw{290, key::f1}, Glfw{300, key::f1 + 10},
                       Glfw{348, -1}})
    EXPECT_EQ(key::from_glfw(g.glfw), g.code) << g.glfw;

  in.inject_key(key::left_alt, true);
  frame();
  frame();
  EXPECT_TRUE(in.get_key(key::left_alt));
  EXPECT_FALSE(in.get_key_down(key::left_alt));
  EXPECT_TRUE(in.any_key());

  // Codes outside the table are refused at the door and read as not held.
  in.inject_key(9999, true);
  in.inject_key(-1, true);
  frame();
  EXPECT_FALSE(in.get_key(9999));
  EXPECT_FALSE(in.get_key(-1));
  EXPECT_TRUE(Log::get().contains("key code 9999"));
}

TEST_F(InputTest, NamedAxes) {
  in.inject_touch(1, TouchPhase::began, 500, 500);
  frame();
  in.inject_touch(1, TouchPhase::moved, 540, 480);
  in.inject_scroll(2);
  in.inject_key(key::left_alt, true);
  in.inject_mouse_button(mouse::middle, true);
  frame();
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 4.0f);
  EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -2.0f);
  EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0.2f);
  EXPECT_EQ(in.axis("Fire2"), 1.0f);
  EXPECT_EQ(in.axis("Fire3"), 1.0f);
  EXPECT_EQ(in.axis("Fire1"), 0.0f);
  frame();  // motion and scroll last one frame
  EXPECT_EQ(in.axis("Mouse X"), 0.0f);
  EXPECT_EQ(in.axis("Mouse ScrollWheel"), 0.0f);

  // An override holds until cleared.
  in.set_axis("Fire2", 0.25f);
  EXPECT_EQ(in.axis("Fire2"), 0.25f);
  in.clear_axis("Fire2");
  EXPECT_EQ(in.axis("Fire2"), 1.0f);

  // An unknown axis reads 0 and is logged once, not every frame.
  EXPECT_EQ(in.axis("Throttle"), 0.0f);
  EXPECT_EQ(in.axis("Throttle"), 0.0f);
  EXPECT_EQ(Log::get().count("no axis named 'Throttle'"), 1u);
}

TEST_F(InputTest, ATouchActsAsThePrimaryPointerButton) {
  in.inject_touch(7, TouchPhase::began, 300, 400);
  frame();
  EXPECT_TRUE(in.get_mouse_button_down(mouse::left));
  EXPECT_TRUE(in.get_mouse_button(mouse::left));
  EXPECT_EQ(in.mouse_position(), (Vec2{300, 400}));
  frame();
  EXPECT_FALSE(in.get_mouse_button_down(mouse::left));
  EXPECT_TRUE(in.get_mouse_button(mouse::left));
  in.inject_touch(7, TouchPhase::ended, 310, 400);
  frame();
  EXPECT_TRUE(in.get_mouse_button_up(mouse::left));
  EXPECT_FALSE(in.get_mouse_button(mouse::left));
  EXPECT_EQ(in.mouse_position(), (Vec2{310, 400}));  // where the finger came off

  // The mouse itself, with the left button as pointer -1.
  in.inject_mouse_position(50, 60);
  in.inject_mouse_button(mouse::left, true);
  frame();
  EXPECT_TRUE(in.get_mouse_button_down(mouse::left));
  ASSERT_NE(in.pointer_by_id(mouse::pointer_id), nullptr);
  EXPECT_EQ(in.pointer_by_id(mouse::pointer_id)->phase, TouchPhase::began);
  EXPECT_EQ(in.touch_count(), 0);
}

TEST_F(InputTest, TouchAxesFollowTheDragPointerOnTheReferenceCanvas) {
  Screen screen{2400, 1080 * 2};  // a high-density screen: twice the reference height
  e.provide<Screen>(&screen);
  in.inject_touch(1, TouchPhase::began, 1000, 1000);
  frame();
  EXPECT_EQ(TouchAxes::get(e, "Mouse X"), 0.0f);
  in.inject_touch(1, TouchPhase::moved, 1200, 900);
  frame();
  // 200 px right on a screen twice as dense is 100 reference pixels.
  EXPECT_FLOAT_EQ(TouchAxes::get(e, "Mouse X"), 100 * TouchAxes::sensitivity);
  EXPECT_FLOAT_EQ(TouchAxes::get(e, "Mouse Y"), -50 * TouchAxes::sensitivity);

  // A touch that began on a widget belongs to the widget, not to the camera.
  in.set_over_ui(1, true);
  EXPECT_EQ(TouchAxes::get(e, "Mouse X"), 0.0f);
  // A second finger free of the UI drives the axes.
  in.inject_touch(2, TouchPhase::began, 100, 100);
  frame();
  in.inject_touch(2, TouchPhase::moved, 160, 100);
  frame();
  EXPECT_FLOAT_EQ(TouchAxes::get(e, "Mouse X"), 30 * TouchAxes::sensitivity);

  EXPECT_EQ(TouchAxes::get(e, "Mouse Z"), 0.0f);
  Engine bare;
  EXPECT_EQ(TouchAxes::get(bare, "Mouse X"), 0.0f);  // no input service: still
}

TEST_F(InputTest, ListenersRunAfterSamplingAndResetDropsEverything) {
  int seen = -1;
  in.add_sampled_listener(this, [&] { seen = in.touch_count(); });
  in.inject_touch(1, TouchPhase::began, 1, 1);
  frame();
  EXPECT_EQ(seen, 1);
  in.remove_sampled_listener(this);
  in.reset();
  frame();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(in.touch_count(), 0);

  // Lifting an automation touch where it last was.
  in.inject_touch(5, TouchPhase::began, 10, 20);
  in.inject_touch(5, TouchPhase::moved, 30, 40);
  frame();
  frame();
  in.inject_touch_end(5);
  frame();
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::ended);
  EXPECT_EQ(in.touches()[0].position, (Vec2{30, 40}));
}

}  // namespace
