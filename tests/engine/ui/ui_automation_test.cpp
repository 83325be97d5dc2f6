/*
 * Presses, releases and reads widgets through their object path or name, as a script would, and
 * compares the outcome with what a touch would cause. A press or release call is accepted or
 * refused at once, but an accepted one acts with the next frame, so the tests run frame() before
 * they look at the button or at the handler names the journal gathered in call order. Refusals are
 * told apart by their text in the shared log, which is cleared beforehand so that an older line
 * cannot satisfy the check.
 */
#include <nlohmann/json.hpp>

#include "engine/ui/automation.hpp"
#include "support/ui_fixture.hpp"

namespace uitest {
namespace {

using AutomationTest = UiTest;

TEST_F(AutomationTest, PressAndReleaseByPathGoThroughHitTestingLikeAFinger) {
  Object& panel = widget("Panel", {.size = {800, 600}});
  Button& play = button("Play", {.size = {300, 120}}, &panel);
  ASSERT_TRUE(automation_press(e, "Canvas/Panel/Play"));
  EXPECT_TRUE(journal->calls.empty());  // routed with the next frame, like a touch
  frame();
  EXPECT_TRUE(play.pressed());
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down"}));
  ASSERT_TRUE(automation_release(e, "Canvas/Panel/Play"));
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click"}));
  EXPECT_FALSE(automation_release(e, "Canvas/Panel/Play"));  // no longer held

  // By name works too, and a press on a button's caption presses the button.
  Object& caption = widget("Caption", {.size = {300, 120}}, &play.object());
  // The caption carries a Label and no Button, so the press has to be resolved to the Play button
  // above it in the hierarchy.
  caption.add<Label>().text = "PLAY";
  ASSERT_TRUE(automation_press(e, "Caption"));
  frame();
  EXPECT_TRUE(play.pressed());
  ASSERT_TRUE(automation_release(e, "Caption"));
  frame();
  // One click came from the press by path and one from the press by caption.
  EXPECT_EQ(journal->count("Click"), 2);
}

// Five targets are refused for five different reasons. The press must return false and log the
// matching reason, and the closing frame() shows that no refused press was left queued to reach a
// handler later.
TEST_F(AutomationTest, WhatAPlayerCannotPressAScriptCannotEither) {
  Button& hidden = button("Hidden", {.position = {-500, 0}});
  hidden.object().set_active(false);
  Button& greyed = button("Greyed", {.position = {-250, 0}});
  greyed.interactable = false;
  button("Under", {.position = {250, 0}});
  // Cover is a later sibling, so it lies over Under, and its Image is what takes the touch. It
  // spans x 50 to 450 from the canvas centre, which contains Under's centre at 250.
  Object& cover = widget("Cover", {.position = {250, 0}, .size = {400, 400}});
  cover.add<Image>();
  button("Away", {.position = {3000, 0}});

  struct Case {
    const char* path;
    const char* why;
  };
  for (const Case c : {Case{"Nowhere", "no such object"}, Case{"Canvas/Hidden", "hidden"},
                       Case{"Canvas/Greyed", "does not respond"}, Case{"Canvas/Under", "covered by 'Canvas/Cover'"},
                       Case{"Canvas/Away", "off the screen"}}) {
    SCOPED_TRACE(c.path);
    Log::get().clear();
    EXPECT_FALSE(automation_press(e, c.path));
    EXPECT_TRUE(Log::get().contains(c.why));
  }
  frame();
  EXPECT_TRUE(journal->calls.empty());
}

// Without a rectangle there is no screen point to hit-test, so the press goes to the component
// itself, yet it still shows as pressed after a frame like any other.
TEST_F(AutomationTest, AButtonWithoutARectangleIsPressedDirectly) {
  Object& o = e.create("Headless");
  Button& b = o.add<Button>();
  // This button is added by hand and not through the fixture's helper, so its click is bound here;
  // the sender form records the object's name in journal->objects.
  b.on_click.add(Binding::call_with_sender(*journal, "Obj"));
  ASSERT_TRUE(automation_press(e, "Headless"));
  frame();
  EXPECT_TRUE(b.pressed());
  ASSERT_TRUE(automation_release(e, "Headless"));
  frame();
  EXPECT_FALSE(b.pressed());
  EXPECT_EQ(journal->objects, (std::vector<std::string>{"Headless"}));
}

TEST_F(AutomationTest, ReadingWhatThePlayerSees) {
  Button& buy = button("Buy", {.size = {200, 100}});
  Object& price = widget("Price", {}, &buy.object());
  // The text sits on a child, so reading Buy as "$8000" means the lookup descends to the label
  // below it.
  price.add<Label>().text = "$8000";
  buy.object().get<Image>()->set_fill_amount(0.25f);
  buy.interactable = false;

  const auto j = nlohmann::json::parse(automation_read(e, "Canvas/Buy"));
  EXPECT_EQ(j["found"], true);
  EXPECT_EQ(j["active"], true);
  EXPECT_EQ(j["text"], "$8000");
  EXPECT_FLOAT_EQ(j["fill"].get<float>(), 0.25f);
  EXPECT_EQ(j["interactable"], false);
  EXPECT_EQ(j["pressed"], false);
  // A 200 x 100 rectangle centred on a 1920 x 1080 screen starts at 960 - 100 = 860 and 540 - 50 =
  // 490.
  EXPECT_EQ(j["rect"], nlohmann::json::parse("[860, 490, 200, 100]"));
  EXPECT_EQ(nlohmann::json::parse(automation_read(e, "Missing"))["found"], false);

  EXPECT_EQ(label_text(e, "Canvas/Buy"), std::optional<std::string>("$8000"));
  EXPECT_EQ(fill_amount(e, "Canvas/Buy"), std::optional<float>(0.25f));
  EXPECT_EQ(button_interactable(e, "Canvas/Buy"), std::optional<bool>(false));
  // Price has no Button of its own, and this query does not climb to the parent as a press does,
  // so the answer is empty and not false.
  EXPECT_EQ(button_interactable(e, "Canvas/Buy/Price"), std::nullopt);
}

TEST(AutomationWithoutServices, FailsAndSaysWhy) {
  Log::get().clear();
  Engine e;
  e.create("B").add<Button>();
  EXPECT_FALSE(automation_press(e, "B"));
  EXPECT_TRUE(Log::get().contains("no UiSystem service"));
}

}  // namespace
}  // namespace uitest
