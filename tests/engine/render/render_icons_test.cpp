// The icon set: every icon is drawn inside its own cell (nothing bleeds into a neighbour when the
// atlas is sampled bilinearly at any size), has a visible shape, and the painter draws it as one
// quad fitted into a square.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/icons.hpp"
#include "engine/render/ui_paint.hpp"

namespace {

using plat::IconAtlas;

// The shape test below walks this list rather than asking the atlas for its names, so a new icon
// is covered by it only once its name is added here.
const char* kIcons[] = {"steer_left", "steer_right", "arrow_left", "arrow_right", "arrow_up", "arrow_down",
                        "accelerator", "brake", "handbrake", "pause", "camera", "gear", "video", "play", "coin",
                        "padlock", "star", "check", "close", "dot", "circle", "car", "burst", "home", "retry",
                        "headlight", "helmet", "car_right", "wheel0", "wheel9"};

TEST(Icons, EachIconHasAShapeAndStaysInItsCell) {
  const IconAtlas& atlas = IconAtlas::get();
  const auto& tex = *atlas.texture();
  for (const char* name : kIcons) {
    const plat::IconCell* c = atlas.find(name);
    ASSERT_NE(c, nullptr) << name;
    // Cell corners are fractions of the texture size. Rounding to the nearest texel absorbs float
    // error that a plain cast could turn into a texel too few. The ranges are half open: x1 and y1
    // lie just outside the cell.
    const int x0 = static_cast<int>(std::lround(c->u0 * tex.width)), x1 = static_cast<int>(std::lround(c->u1 * tex.width));
    const int y0 = static_cast<int>(std::lround(c->v0 * tex.height)), y1 = static_cast<int>(std::lround(c->v1 * tex.height));
    int inside = 0, border_ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // Four bytes per texel, rows packed without padding; offset 3 is the alpha.
        const uint8_t a = tex.pixels[(static_cast<std::size_t>(y) * tex.width + x) * 4 + 3];
        if (a > 128) ++inside;
        const bool border = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
        if (border && a > 0) ++border_ink;
      }
    const int cell = (x1 - x0) * (y1 - y0);
    // For a cell of 64 by 64 texels these integer bounds ask for more than 204 and fewer than 3686
    // texels above half alpha.
    EXPECT_GT(inside, cell / 20) << name << " draws something";
    EXPECT_LT(inside, cell * 9 / 10) << name << " is a shape, not a filled square";
    EXPECT_EQ(border_ink, 0) << name << " reaches the edge of its cell";
  }
}

TEST(Icons, AliasesAndUnknownNames) {
  const IconAtlas& atlas = IconAtlas::get();
  // Both names must lead to the very same cell: the pointers are compared, not the contents.
  EXPECT_EQ(atlas.find("settings"), atlas.find("gear"));
  EXPECT_EQ(atlas.find("pedal"), atlas.find("accelerator"));
  EXPECT_EQ(atlas.find("no such icon"), nullptr);
  EXPECT_TRUE(std::isnan(IconAtlas::distance("no such icon", 0, 0)));
  EXPECT_LT(IconAtlas::distance("circle", 0, 0), 0) << "negative inside";
  EXPECT_GT(IconAtlas::distance("circle", 0.99f, 0.99f), 0);
  // The video icon's triangle is a hole: the player sees "play", not a blank rectangle.
  EXPECT_GT(IconAtlas::distance("video", 0.05f, 0), 0);
  EXPECT_LT(IconAtlas::distance("video", -0.7f, 0.5f), 0);
}

TEST(Icons, PainterFitsTheIconInASquare) {
  plat::UiFrame frame;
  plat::UiPainter p(frame);
  EXPECT_TRUE(p.icon("pause", {100, 50, 300, 100}, plat::Color::white()));
  ASSERT_EQ(frame.quads(), 1);
  // The box starts inside out, so the first vertex sets all four bounds.
  float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
  for (const auto& v : frame.vertices) {
    minx = std::min(minx, v.x), maxx = std::max(maxx, v.x), miny = std::min(miny, v.y), maxy = std::max(maxy, v.y);
  }
  EXPECT_NEAR(maxx - minx, maxy - miny, 1e-3f) << "square";
  // The rectangle is x, y, width, height: 100 + 300 / 2 = 250 across and 50 + 100 / 2 = 100 down.
  EXPECT_NEAR((minx + maxx) * 0.5f, 250, 1e-3f) << "centred";
  EXPECT_NEAR((miny + maxy) * 0.5f, 100, 1e-3f);
  // A failed lookup returns false and must leave the frame as it was, hence still one quad.
  EXPECT_FALSE(p.icon("no such icon", {0, 0, 10, 10}, plat::Color::white()));
  EXPECT_EQ(frame.quads(), 1);
}

}  // namespace
