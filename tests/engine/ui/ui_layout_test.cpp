/*
 * Checks how anchors, pivots, canvas scale, insets and parent transforms turn a rectangle
 * definition into screen pixels, and in which order widgets are drawn. Positions and sizes are in
 * canvas units with y pointing up; the canvas scale, and any scale of the parents, converts them
 * to pixels. The tests change the screen, the canvas or an object and read screen_bounds()
 * straight away without running a frame, so the layout has to be worked out from current values at
 * the call.
 */
#include "support/ui_fixture.hpp"

namespace uitest {
namespace {

using LayoutTest = UiTest;

// The expected values are products of rounded floats, so a thousandth of a pixel is allowed.
void expect_bounds(const Bounds& got, const Bounds& want) {
  constexpr float tol = 1e-3f;
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.h, want.h, tol);
}

TEST_F(LayoutTest, AnchoredRectanglesKeepTheirCornersOnEveryScreenShape) {
  // Pause top-right, steering bottom-left, a full-screen panel and a centred title.
  Object& pause = widget("Pause", {.anchor_min = anchor::top_right, .anchor_max = anchor::top_right,
                                   .pivot = anchor::top_right, .position = {-40, -40}, .size = {160, 120}});
  Object& steer = widget("Steer", {.anchor_min = anchor::bottom_left, .anchor_max = anchor::bottom_left,
                                   .pivot = anchor::bottom_left, .position = {60, 50}, .size = {220, 220}});
  Object& panel = widget("Panel", {.anchor_min = anchor::bottom_left, .anchor_max = anchor::top_right, .size = {0, 0}});
  Object& title = widget("Title", {.size = {600, 100}});

  struct Shape {
    const char* name;
    int w, h;
  };
  for (const Shape s : {Shape{"16:9", 1920, 1080}, Shape{"21:9", 2520, 1080}, Shape{"4:3", 1440, 1080},
                        Shape{"16:9 high density", 2560, 1440}, Shape{"4:3 tablet", 1024, 768}}) {
    SCOPED_TRACE(s.name);
    screen = {s.w, s.h};
    const float W = static_cast<float>(s.w), H = static_cast<float>(s.h);
    // At 1024 x 768, k is 0.711: Pause is 113.8 px wide with a margin of 28.4 px, so its left edge
    // is at 1024 - 28.4 - 113.8 = 881.8.
    const float k = H / 1080.0f;  // the canvas follows the height
    EXPECT_NEAR(canvas->scale_factor(), k, 1e-5f);
    expect_bounds(pause.get<Rect>()->screen_bounds(), {W - 40 * k - 160 * k, H - 40 * k - 120 * k, 160 * k, 120 * k});
    expect_bounds(steer.get<Rect>()->screen_bounds(), {60 * k, 50 * k, 220 * k, 220 * k});
    expect_bounds(panel.get<Rect>()->screen_bounds(), {0, 0, W, H});
    expect_bounds(title.get<Rect>()->screen_bounds(), {W / 2 - 300 * k, H / 2 - 50 * k, 600 * k, 100 * k});
  }
}

// The blend is geometric. Against 1920 x 1080 the width ratio is 2 and the height ratio is 1, so a
// match of 0 gives 2, a match of 1 gives 1, and a half gives the square root of 2, about 1.414,
// where a plain average would give 1.5.
TEST_F(LayoutTest, TheCanvasScaleBlendsWidthAndHeightByTheMatchFactor) {
  screen = {3840, 1080};  // twice as wide, as high
  struct Case {
    float match, scale;
  };
  for (const Case c : {Case{0, 2}, Case{1, 1}, Case{0.5f, std::sqrt(2.0f)}}) {
    canvas->match = c.match;
    EXPECT_NEAR(canvas->scale_factor(), c.scale, 1e-5f) << "match " << c.match;
    // The canvas size in units shrinks as the scale grows, so their product is the screen width
    // again: 1920 x 2 at match 0.
    EXPECT_NEAR(canvas->size().x * canvas->scale_factor(), 3840, 1e-2f);
  }
  canvas->screen_width = 960;  // an explicit screen wins over the engine's
  canvas->screen_height = 540;
  canvas->match = 1;
  // With the height alone deciding, 540 / 1080 is 0.5.
  EXPECT_NEAR(canvas->scale_factor(), 0.5f, 1e-6f);
}

TEST_F(LayoutTest, SafeAreaPanelsStayInsideTheInsets) {
  screen = {2400, 1080};
  SafeInsets insets{.left = 90, .right = 30, .top = 0, .bottom = 24};
  e.provide<SafeInsets>(&insets);
  Object& hud = widget("Hud", {.anchor_min = anchor::bottom_left, .anchor_max = anchor::top_right, .size = {0, 0},
                               .in_safe_area = true});
  Object& lap = widget("Lap", {.anchor_min = anchor::top_left, .anchor_max = anchor::top_left, .pivot = anchor::top_left,
                               .size = {200, 80}},
                       &hud);
  // The left and bottom insets move the origin, and the sums of opposite insets come off the size:
  // 2400 - 90 - 30 = 2280 wide and 1080 - 24 = 1056 high. The screen height gives a scale of 1, so
  // units equal pixels here.
  expect_bounds(hud.get<Rect>()->screen_bounds(), {90, 24, 2400 - 120, 1080 - 24});
  // Lap does not ask for the insets itself; it starts at x = 90 because it is anchored to Hud's
  // corner.
  expect_bounds(lap.get<Rect>()->screen_bounds(), {90, 1080 - 80, 200, 80});
  canvas->insets_override = SafeInsets{};  // the canvas may override the platform's insets
  expect_bounds(hud.get<Rect>()->screen_bounds(), {0, 0, 2400, 1080});
}

TEST_F(LayoutTest, ChildrenFollowTheirParentsRectangleAndScale) {
  Object& panel = widget("Panel", {.position = {100, 0}, .size = {400, 300}});
  // Stretched with a 10-unit margin on every side.
  Object& inner = widget("Inner", {.anchor_min = {0, 0}, .anchor_max = {1, 1}, .size = {-20, -20}}, &panel);
  expect_bounds(panel.get<Rect>()->screen_bounds(), {1060 - 200, 540 - 150, 400, 300});
  // The negative size comes off the stretched span, 400 - 20 = 380. The central pivot splits the
  // 20 evenly, so the left edge is 860 + 10 = 870.
  expect_bounds(inner.get<Rect>()->screen_bounds(), {870, 400, 380, 280});

  // A scale tween's work: the panel doubles about its pivot, and the child with it.
  panel.set_local_scale({2, 2, 1});
  expect_bounds(panel.get<Rect>()->screen_bounds(), {1060 - 400, 540 - 300, 800, 600});
  expect_bounds(inner.get<Rect>()->screen_bounds(), {1060 - 380, 540 - 280, 760, 560});
  EXPECT_EQ(inner.get<Rect>()->parent_scale(), (Vec2{2, 2}));

  // Hit testing uses the scaled rectangle.
  inner.add<Image>();
  // At x = 1430 the point is inside the doubled child, which ends at 1440, but outside the normal
  // one, which ends at 1250. The panel has no Image, so once the scale is back nothing takes the
  // hit.
  EXPECT_EQ(ui->hit({1060 + 370, 540}), inner.get<Image>());
  panel.set_local_scale({1, 1, 1});
  EXPECT_EQ(ui->hit({1060 + 370, 540}), nullptr);
}

TEST_F(LayoutTest, AnObjectWithoutARectanglePassesItsParentsThrough) {
  Object& panel = widget("Panel", {.size = {400, 300}});
  // Group has no Rect, so Corner is anchored to Panel: its right edge is 960 + 200 and its top is
  // 540 + 150.
  Object& group = e.create("Group", &panel);
  Object& corner = widget("Corner", {.anchor_min = anchor::top_right, .anchor_max = anchor::top_right,
                                     .pivot = anchor::top_right, .size = {50, 50}},
                          &group);
  expect_bounds(corner.get<Rect>()->screen_bounds(), {960 + 200 - 50, 540 + 150 - 50, 50, 50});
  // Outside any canvas a rectangle has no place on the screen.
  Object& loose = e.create("Loose");
  Rect::add(loose, {});
  EXPECT_EQ(loose.get<Rect>()->screen_bounds(), Bounds{});
}

// Canvases come in rising sort order, and inside one a parent comes before its children and
// siblings keep their creation order. The canvas object itself is visited too.
TEST_F(LayoutTest, DrawOrderIsCanvasOrderThenHierarchyOrder) {
  Object& a = widget("A", {});
  widget("A1", {}, &a);
  widget("B", {});
  Object& top = e.create("Top");
  top.add<Canvas>().sort_order = 5;
  Object& t = e.create("T", &top);
  Rect::add(t, {});
  canvas->sort_order = 1;
  std::vector<std::string> order;
  for_each_in_draw_order(e, [&](Object& o, const Bounds&, Canvas&) { order.push_back(o.name); });
  EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "A", "A1", "B", "Top", "T"}));
  // Deactivating A must drop its whole branch, so A1 vanishes although it was not touched.
  a.set_active(false);
  order.clear();
  for_each_in_draw_order(e, [&](Object& o, const Bounds&, Canvas&) { order.push_back(o.name); });
  EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "B", "Top", "T"}));
}

}  // namespace
}  // namespace uitest
