/*
 * Feeds touches and mouse input to buttons and checks which handlers run, in which order and how
 * often. Input is queued by down, move_to and up, and a later frame() routes it through hit
 * testing to the topmost widget; the button then keeps its hold until the last finger lifts or it
 * stops being active. The journal records handler names across the whole test, so counts and lists
 * in later assertions include the earlier steps. A lift gives a release, and it gives a click as
 * well if it happens over the button.
 */
#include "support/ui_fixture.hpp"

namespace uitest {
namespace {

// The two rectangles are centred 400 units either side of the canvas middle and are 200 wide,
// covering x -500 to -300 and 300 to 500, so a touch on one can never land on the other.
const RectDef kLeft{.position = {-400, 0}, .size = {200, 200}};
const RectDef kRight{.position = {400, 0}, .size = {200, 200}};

using ButtonTest = UiTest;

TEST_F(ButtonTest, PressAndReleaseFireEachHandlerOnce) {
  Button& b = button("Play", kLeft);
  // The helper's buttons already report to the journal; this handler is added afterwards, which is
  // why "Obj" follows "Click" in the list below.
  b.on_click.add(Binding::call_with_sender(*journal, "Obj"));
  const Vec2 p = center_of(b);

  down(1, p);
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down"}));
  EXPECT_TRUE(b.pressed());
  EXPECT_TRUE(in.pointer_over_ui());  // the 3D scene leaves this press alone
  frame(3);  // holding still fires nothing more
  EXPECT_EQ(journal->count("Down"), 1);

  up(1, p);
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click", "Obj"}));
  EXPECT_EQ(journal->objects, (std::vector<std::string>{"Play"}));  // the pressed button's object
  EXPECT_FALSE(b.pressed());
  frame(3);
  EXPECT_EQ(journal->calls.size(), 4u);
}

// Both events arrive before one frame. The press is delivered in the first frame and the release
// is kept for the second, so code that polls pressed() once a frame still sees a very short tap.
TEST_F(ButtonTest, ATapBetweenTwoFramesStillPressesAndClicks) {
  Button& b = button("Play", kLeft);
  down(1, center_of(b));
  up(1, center_of(b));
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down"}));
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click"}));
}

TEST_F(ButtonTest, ADisabledButtonFiresNothing) {
  struct Case {
    const char* what;
    void (*disable)(Button&);
  };
  const Case cases[] = {
      {"not interactable", [](Button& b) { b.interactable = false; }},
      {"component disabled", [](Button& b) { b.set_enabled(false); }},
      {"object hidden", [](Button& b) { b.object().set_active(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The journal lives through the whole loop, so it is emptied to keep one case from affecting
    // the next.
    journal->calls.clear();
    Button& b = button(std::string("B_") + c.what, kLeft);
    c.disable(b);
    tap(center_of(b));
    EXPECT_TRUE(journal->calls.empty());
    EXPECT_FALSE(b.pressed());
    // The cases share one place on the screen, so the old button is removed before the next is
    // created there; otherwise two would overlap.
    b.object().destroy();
    frame();
  }
}

TEST_F(ButtonTest, TwoTouchesHoldTwoButtonsAndReleasingOneLeavesTheOtherHeld) {
  Button& steer = button("Steer", kLeft);
  Button& gas = button("Gas", kRight);
  // "Down" and "Up" in the journal do not say which button sent them, so a counter for each button
  // shows whose release ran.
  int steer_up = 0, gas_up = 0;
  steer.on_release.add(Binding::function([&](Object*) { ++steer_up; }));
  gas.on_release.add(Binding::function([&](Object*) { ++gas_up; }));

  down(1, center_of(steer));
  frame();
  down(2, center_of(gas));
  frame();
  EXPECT_TRUE(steer.pressed());
  EXPECT_TRUE(gas.pressed());
  EXPECT_EQ(journal->count("Down"), 2);

  up(1, center_of(steer));
  frame();
  EXPECT_FALSE(steer.pressed());
  EXPECT_TRUE(gas.pressed());
  EXPECT_EQ(steer_up, 1);
  EXPECT_EQ(gas_up, 0);

  frame(10);
  EXPECT_TRUE(gas.pressed());
  up(2, center_of(gas));
  frame();
  EXPECT_FALSE(gas.pressed());
  EXPECT_EQ(gas_up, 1);
}

// A button counts the fingers on it as one hold: the first gives the single "Down" and the last to
// lift gives "Up" and "Click". The lift in between must fire nothing, or a pedal would drop out
// while a finger still rests on it.
TEST_F(ButtonTest, ASecondFingerOnAHeldButtonKeepsItHeldUntilBothLift) {
  Button& b = button("Gas", kLeft);
  const Vec2 p = center_of(b);
  down(1, p);
  down(2, p + Vec2{10, 0});
  frame();
  up(1, p);
  frame();
  EXPECT_TRUE(b.pressed());
  EXPECT_EQ(journal->count("Up"), 0);
  up(2, p);
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click"}));
}

TEST_F(ButtonTest, ATouchOutsideEveryWidgetPressesNothing) {
  // A button exists elsewhere on the canvas, so the miss comes from the position and not from an
  // empty screen.
  Button& b = button("Play", kLeft);
  (void)b;
  const Vec2 empty{1900, 20};
  down(1, empty);
  frame();
  EXPECT_EQ(ui->hit(empty), nullptr);
  EXPECT_FALSE(in.touch_by_id(1)->over_ui);  // it is the game's: the camera may use it
  EXPECT_FALSE(in.pointer_over_ui());
  move_to(1, empty + Vec2{-50, 0});
  frame();
  // A drag that began outside the widgets feeds the look axis, so 50 px of movement must give a
  // value other than zero.
  EXPECT_NE(TouchAxes::get(e, "Mouse X"), 0.0f);
  up(1, empty);
  frame();
  EXPECT_TRUE(journal->calls.empty());
}

TEST_F(ButtonTest, SlidingOffAndLiftingReleasesWithoutAClick) {
  Button& b = button("Play", kLeft);
  down(1, center_of(b));
  frame();
  // The button covers x 460 to 660 and y 440 to 640 in pixels, so this point is far outside it.
  // The hold belongs to the finger that began it, while the click depends on where that finger
  // lifts.
  move_to(1, {1900, 1000});
  frame();
  EXPECT_TRUE(b.pressed());  // a held pedal stays held while the thumb wanders
  up(1, {1900, 1000});
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up"}));
}

// Hiding ends the hold at the next frame with "Up", so whatever the button drives is not left
// running. The finger is still down then, and its later lift must not send a second "Up" or a late
// click.
TEST_F(ButtonTest, AHeldButtonThatIsHiddenLetsGoWithoutAClick) {
  Button& b = button("Gas", kLeft);
  down(1, center_of(b));
  frame();
  b.object().set_active(false);
  frame();
  EXPECT_FALSE(b.pressed());
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up"}));
  up(1, center_of(b));
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up"}));
}

TEST_F(ButtonTest, TheTopmostWidgetTakesTheTouch) {
  // Two buttons overlap: the later sibling is drawn on top and gets the touch.
  Button& under = button("Under", kLeft);
  Button& over = button("Over", kLeft);
  int under_clicks = 0, over_clicks = 0;
  under.on_click.add(Binding::function([&](Object*) { ++under_clicks; }));
  over.on_click.add(Binding::function([&](Object*) { ++over_clicks; }));
  // Both buttons have the same rectangle, so this point lies equally in each and the drawing order
  // alone decides.
  tap(center_of(under));
  EXPECT_EQ(over_clicks, 1);
  EXPECT_EQ(under_clicks, 0);

  // A label on a button does not take its touches.
  Object& caption = widget("Text", {.size = {200, 200}}, &over.object());
  caption.add<Label>().text = "PLAY";
  tap(center_of(over));
  EXPECT_EQ(over_clicks, 2);

  // A panel drawn over both blocks them, as an opaque screen should.
  Object& panel = widget("Panel", {.anchor_min = anchor::bottom_left, .anchor_max = anchor::top_right, .size = {0, 0}});
  panel.add<Image>();
  tap(center_of(over));
  EXPECT_EQ(over_clicks, 2);
  EXPECT_EQ(under_clicks, 0);

  // A later canvas with a lower sort order draws underneath.
  Object& back = e.create("BackCanvas");
  back.add<Canvas>().sort_order = -1;
  Object& back_button = e.create("Back", &back);
  // The right-hand place is used because both buttons of the front canvas are on the left; there
  // the panel is the sole widget in front.
  Rect::add(back_button, kRight);
  back_button.add<Image>();
  EXPECT_EQ(ui->press_target_at(back_button.get<Rect>()->screen_bounds().center()), nullptr);  // under the panel
  panel.set_active(false);
  // With the panel hidden nothing of the front canvas lies here, so the hit falls through to the
  // canvas with the lower order.
  EXPECT_EQ(ui->hit(back_button.get<Rect>()->screen_bounds().center()), back_button.get<Image>());
}

TEST_F(ButtonTest, AClickHandlerMayHideItsOwnButton) {
  // A screen switch bound to the click: the button hides itself from its own handler.
  Button& b = button("Next", kLeft);
  // The object is deactivated while its click is still being dispatched. The release has already
  // been sent by then, so the hide must not add another "Up" in the frames that follow.
  b.on_click.add(Binding::function([&](Object*) { b.object().set_active(false); }));
  tap(center_of(b));
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click"}));
  frame(3);
  EXPECT_EQ(journal->calls.size(), 3u);
}

TEST_F(ButtonTest, TheMouseActsAsAPointer) {
  Button& b = button("Play", kLeft);
  const Vec2 p = center_of(b);
  in.inject_mouse_position(p.x, p.y);
  in.inject_mouse_button(mouse::left, true);
  frame();
  EXPECT_TRUE(b.pressed());
  in.inject_mouse_button(mouse::left, false);
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click"}));
}

// A binding may outlive its target. The tap must skip the destroyed component and still run the
// helper's own binding, so the fixture's journal counts one click.
TEST_F(ButtonTest, ABindingToADestroyedComponentDoesNothing) {
  Object& other = e.create("Other");
  Journal& gone = other.add<Journal>();
  Button& b = button("Play", kLeft);
  b.on_click.add(Binding::call(gone, "Click"));
  other.destroy();
  frame();
  tap(center_of(b));
  EXPECT_EQ(journal->count("Click"), 1);
}

}  // namespace
}  // namespace uitest
