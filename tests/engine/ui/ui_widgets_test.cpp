#include <cmath>

#include "support/ui_fixture.hpp"

namespace uitest {
namespace {

using WidgetTest = UiTest;

TEST_F(WidgetTest, ASliderFollowsTheFingerAndReportsEachChange) {
  Object& bar = widget("Music_bar", {.size = {400, 60}});
  auto& s = bar.add<Slider>();
  Object& fill_obj = widget("Fill", {.anchor_min = {0, 0}, .anchor_max = {1, 1}, .size = {0, 0}}, &bar);
  auto& fill = fill_obj.add<Image>();
  fill.fill_method = FillMethod::horizontal;
  s.fill = Ref<Image>(&fill);
  s.on_change.add(Binding::call_with_sender(*journal, "Obj"));
  const Bounds b = s.screen_bounds();

  down(1, {b.x + b.w * 0.25f, b.center().y});
  frame();
  EXPECT_FLOAT_EQ(s.value(), 0.25f);
  EXPECT_TRUE(s.dragging());
  move_to(1, {b.x + b.w * 0.75f, b.y - 300});  // off the bar vertically: still dragging it
  frame();
  EXPECT_FLOAT_EQ(s.value(), 0.75f);
  move_to(1, {b.x + b.w * 3, b.center().y});
  frame();
  EXPECT_EQ(s.value(), 1.0f);
  EXPECT_EQ(fill.fill_amount(), 1.0f);
  frame(3);  // holding still changes nothing
  up(1, {b.x + b.w * 3, b.center().y});
  frame();
  EXPECT_FALSE(s.dragging());
  EXPECT_EQ(journal->objects, (std::vector<std::string>{"Music_bar", "Music_bar", "Music_bar"}));

  s.set_value_silently(0.5f);
  EXPECT_EQ(journal->objects.size(), 3u);
  s.interactable = false;
  tap({b.x + 1, b.center().y});
  EXPECT_EQ(s.value(), 0.5f);
}

TEST_F(WidgetTest, FillAmountsStayBetweenZeroAndOne) {
  Object& o = widget("_FillAmount", {});
  auto& img = o.add<Image>();
  img.fill_method = FillMethod::radial;
  // A countdown that drains 0.007 a frame from full reads exactly 0 on its 143rd step.
  int steps = 0;
  while (img.fill_amount() > 0 && steps < 1000) {
    img.set_fill_amount(img.fill_amount() - 0.007f);
    ++steps;
  }
  EXPECT_EQ(steps, 143);
  EXPECT_EQ(img.fill_amount(), 0.0f);
  img.set_fill_amount(7);
  EXPECT_EQ(img.fill_amount(), 1.0f);
  img.set_fill_amount(std::nanf(""));
  EXPECT_EQ(img.fill_amount(), 0.0f);
  EXPECT_TRUE(Log::get().contains("NaN"));

  auto& bar = widget("Tempfilledbar", {}).add<ProgressBar>();
  bar.fill = Ref<Image>(&img);
  bar.set_value(0.4f);
  EXPECT_FLOAT_EQ(img.fill_amount(), 0.4f);
  bar.set_value(-3);
  EXPECT_EQ(bar.value(), 0.0f);
}

// A window with a horizontally draggable strip of five item buttons 300 units apart.
class StripTest : public UiTest {
 protected:
  Object* window = nullptr;
  Object* list = nullptr;
  std::vector<Button*> items;

  void SetUp() override {
    UiTest::SetUp();
    window = &widget("Window", {.size = {600, 300}});
    list = &widget("List", {.size = {1500, 300}}, window);
    list->add<Image>().color = Color::clear();  // the strip's background takes drags between items
    auto& drag = list->add<DragHandler>();
    drag.moves_object = true;
    drag.axis = DragHandler::Axis::horizontal;
    for (int i = 0; i < 5; ++i)
      items.push_back(&button("Item" + std::to_string(i), {.position = {-600.0f + 300.0f * i, 0}, .size = {200, 200}}, list));
  }
  float item_offset(int i) const {  // item centre minus window centre, canvas units
    return items[static_cast<std::size_t>(i)]->object().get<Rect>()->canvas_bounds().center().x -
           window->get<Rect>()->canvas_bounds().center().x;
  }
};

TEST_F(StripTest, ATapOnAnItemClicksButADragMovesTheStripInstead) {
  screen = {3840, 2160};  // twice the reference: a canvas unit is two pixels
  const Vec2 p = center_of(*items[2]);

  // A tap that wobbles less than the threshold is still a tap.
  down(1, p);
  frame();
  move_to(1, p + Vec2{8, 3});
  frame();
  up(1, p + Vec2{8, 3});
  frame();
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up", "Click"}));
  EXPECT_EQ(list->local_position().x, 0.0f);

  // A real drag: the item lets go without a click and the strip follows the finger.
  journal->calls.clear();
  std::vector<std::string> phases;
  auto* drag = list->get<DragHandler>();
  drag->on_begin = [&](const PointerEvent&) { phases.push_back("begin"); };
  drag->on_end = [&](const PointerEvent&) { phases.push_back("end"); };
  down(1, p);
  frame();
  move_to(1, p + Vec2{-100, 40});
  frame();
  EXPECT_TRUE(drag->dragging());
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Down", "Up"}));
  EXPECT_FLOAT_EQ(list->local_position().x, -50);  // 100 px is 50 canvas units
  EXPECT_EQ(list->local_position().y, 0.0f);      // horizontal only
  move_to(1, p + Vec2{-300, 40});
  frame();
  EXPECT_FLOAT_EQ(list->local_position().x, -150);
  up(1, p + Vec2{-300, 40});
  frame();
  EXPECT_FALSE(drag->dragging());
  EXPECT_EQ(phases, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(journal->count("Click"), 0);
}

TEST_F(StripTest, AClickedItemIsCentredAndADragEndsCentredOnTheNearest) {
  auto& centring = list->add<CenterList>();
  centring.on_centered.add(Binding::call_with_sender(*journal, "Obj"));
  EXPECT_FLOAT_EQ(item_offset(3), 300);

  tap(center_of(*items[3]));
  EXPECT_EQ(centring.centered(), &items[3]->object());
  EXPECT_TRUE(centring.moving());
  frame(120);
  EXPECT_FALSE(centring.moving());
  EXPECT_NEAR(item_offset(3), 0, 1e-3f);
  EXPECT_EQ(journal->objects, (std::vector<std::string>{"Item3"}));

  // Drag the strip most of the way to item 1 and let go: it settles on item 1.
  const Vec2 start = window->get<Rect>()->screen_bounds().center() + Vec2{0, 120};  // strip background
  down(1, start);
  frame();
  move_to(1, start + Vec2{560, 0});
  frame();
  up(1, start + Vec2{560, 0});
  frame(120);
  EXPECT_EQ(centring.centered(), &items[1]->object());
  EXPECT_NEAR(item_offset(1), 0, 1e-3f);

  centring.center_on(items[4]->object(), /*instantly=*/true);
  EXPECT_NEAR(item_offset(4), 0, 1e-3f);
  EXPECT_EQ(centring.nearest_item(), &items[4]->object());
}

}  // namespace
}  // namespace uitest
