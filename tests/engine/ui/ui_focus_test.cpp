// The gamepad's menu focus: it shows with the first pad move, steps to the nearest button that
// way, skips covered and unfocusable ones, presses with A like a finger, and hides at a touch.
#include <gtest/gtest.h>

#include "engine/ui/focus.hpp"
#include "support/ui_fixture.hpp"

namespace {

using namespace uitest;

RectDef at(Vec2 pos, Vec2 size = {200, 150}) {
  RectDef r;
  r.anchor_min = r.anchor_max = r.pivot = anchor::bottom_left;
  r.position = pos;
  r.size = size;
  return r;
}

struct Focus : UiTest {
  std::unique_ptr<FocusNavigator> nav;
  Gamepad pad;
  void SetUp() override {
    UiTest::SetUp();
    nav = std::make_unique<FocusNavigator>(e, in, *ui);
    pad.connected = true;
  }
  void TearDown() override {
    nav.reset();
    UiTest::TearDown();
  }
  void hold(int button, float v = 1) {
    pad.buttons[static_cast<std::size_t>(button)] = v;
    in.set_gamepad(pad);
    frame();
  }
  void push(int button) {
    hold(button, 1);
    hold(button, 0);
  }
  std::string focused() const { return nav->focused() ? nav->focused()->object().name : "(none)"; }
};

TEST_F(Focus, StepsBetweenButtonsByDirectionAndPressesWithA) {
  // A 2 x 2 grid and, far right, a button that a pad must never stop on.
  button("TopLeft", at({100, 600}));
  button("TopRight", at({500, 600}));
  button("BottomLeft", at({100, 200}));
  button("BottomRight", at({500, 200}));
  button("Held", at({1500, 200})).focusable = false;
  frame();
  EXPECT_EQ(focused(), "(none)") << "no marker before the pad is used";
  push(pad::a);
  EXPECT_NE(focused(), "(none)") << "A shows the marker";
  EXPECT_EQ(journal->count("Click"), 0) << "and presses nothing the player could not see";
  // From wherever it appeared, walk the grid.
  push(pad::dpad_left);
  push(pad::dpad_up);
  EXPECT_EQ(focused(), "TopLeft");
  push(pad::dpad_right);
  EXPECT_EQ(focused(), "TopRight");
  push(pad::dpad_right);
  EXPECT_EQ(focused(), "TopRight") << "nothing focusable further right";
  push(pad::dpad_down);
  EXPECT_EQ(focused(), "BottomRight");
  // The stick works too, with y down as pads report it.
  pad.axes[pad::left_y] = -0.9f;
  in.set_gamepad(pad);
  frame();
  pad.axes[pad::left_y] = 0;
  in.set_gamepad(pad);
  frame();
  EXPECT_EQ(focused(), "TopRight");

  // A: pressed while held, clicked on the lift.
  journal->calls.clear();
  hold(pad::a, 1);
  frame();
  EXPECT_EQ(journal->count("Down"), 1);
  EXPECT_EQ(journal->count("Click"), 0);
  hold(pad::a, 0);
  frame();
  EXPECT_EQ(journal->count("Click"), 1);

  // A touch hides the marker.
  tap({1000, 900});
  EXPECT_EQ(focused(), "(none)");
}

TEST_F(Focus, CoveredButtonsAreOutOfReachAndALostFocusMovesToTheNearest) {
  Button& under = button("Under", at({100, 200}));
  button("Other", at({900, 200}));
  // A modal panel covers both.
  Object& modal = widget("Modal", at({0, 0}, {1920, 1080}));
  modal.add<Image>();
  button("OnModal", at({100, 600}), &modal);
  frame();
  push(pad::dpad_down);
  push(pad::dpad_left);
  EXPECT_EQ(focused(), "OnModal");
  push(pad::dpad_down);
  EXPECT_EQ(focused(), "OnModal") << "the covered buttons are no stops";
  push(pad::dpad_right);
  EXPECT_EQ(focused(), "OnModal");
  (void)under;
  // The modal goes: the focus moves to the button nearest where it was.
  modal.set_active(false);
  frame();
  push(pad::dpad_right);
  EXPECT_EQ(focused(), "Under");
}

}  // namespace
