/*
 * Paints small widget trees into a UiFrame and inspects the vertices, with no graphics device
 * involved. A test builds widgets, ticks the engine, calls paint_ui and then reads positions,
 * colours and the shape and fill attributes that tell how a quad is drawn. Painting the same
 * widgets in another state allows frames to be compared vertex by vertex, and the batch count
 * shows whether text, symbols and a texture still share one draw call.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/ui/ui.hpp"

namespace plat {
namespace {

using namespace plat::ui;

class UiPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = Screen{1280, 720};
    e.provide<Screen>(&screen);
    canvas = &e.create("Canvas");
    canvas->add<Canvas>();
  }
  Object& widget(const char* name, RectDef def, Object* parent = nullptr) {
    Object& o = e.create(name, parent ? parent : canvas);
    Rect::add(o, def);
    return o;
  }
  // Bounds of the quads of one mode, px.
  static UiRect extent(const UiFrame& f, UiMode mode) {
    // The box starts inside out, so the first matching vertex sets all four sides. If no vertex
    // has the mode, the width and height come out hugely negative.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // The mode travels as a float in shape[3]; adding a half before the cast rounds it to the
    // nearest whole number.
    for (const UiVertex& v : f.vertices)
      if (int(v.shape[3] + 0.5f) == int(mode)) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
      }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Engine e;
  Screen screen;
  Object* canvas = nullptr;
  UiFrame frame;
};

TEST_F(UiPaintTest, LongLabelsShrinkToStayInsideTheirRectangle) {
  Object& o = widget("Name", {.size = {300, 80}});
  Label& l = o.add<Label>();
  l.text = "A VERY LONG CAR NAME THAT DOES NOT FIT";
  l.font_size = 60;
  // Without a shadow the measured extent belongs to the glyphs themselves.
  l.shadow = false;
  e.tick(1.0f / 60.0f);
  paint_ui(e, frame);
  const Bounds b = o.get<Rect>()->screen_bounds();
  const UiRect t = extent(frame, UiMode::text);
  // Glyph quads carry a few pixels of distance-field margin beyond the ink.
  const float margin = 60 * (720.0f / 1080.0f) * 0.15f;
  EXPECT_GE(t.x, b.x - margin);
  EXPECT_LE(t.x + t.w, b.x + b.w + margin);
  EXPECT_GE(t.y, b.y - margin);
  EXPECT_LE(t.y + t.h, b.y + b.h + margin);
  EXPECT_EQ(frame.draw_calls(), 1);
}

TEST_F(UiPaintTest, HeldButtonsTiltAndDarkenDisabledOnesGreyOut) {
  Object& o = widget("Play", {.size = {200, 120}});
  Image& img = o.add<Image>();
  img.color = Color(0.2f, 0.8f, 0.4f, 1);
  Button& button = o.add<Button>();
  Object& text = widget("Text", {.anchor_min = {0, 0}, .anchor_max = {1, 1}, .size = {0, 0}}, &o);
  text.add<Label>().text = "GO";

  Input input;
  e.set_input(&input);
  e.provide<Input>(&input);
  // The system is what turns the injected touch into a press during tick, so it has to exist
  // before the ticks below.
  UiSystem system(e, input);
  e.tick(1.0f / 60.0f);
  paint_ui(e, frame);
  // A copy is kept because the next paint_ui call refills the same frame.
  const UiFrame idle = frame;
  ASSERT_FALSE(idle.vertices.empty());

  const Vec2 c = o.get<Rect>()->screen_bounds().center();
  input.inject_touch(1, TouchPhase::began, c.x, c.y);
  e.tick(1.0f / 60.0f);
  ASSERT_TRUE(button.pressed());
  paint_ui(e, frame);
  // Equal counts mean that a given index is the same corner in both frames, which the comparisons
  // below rely on.
  ASSERT_EQ(frame.vertices.size(), idle.vertices.size());
  // The background's corners moved (tilted and shrunk) and its colour darkened.
  EXPECT_NE(frame.vertices[0].x, idle.vertices[0].x);
  EXPECT_NE(frame.vertices[0].y, idle.vertices[0].y);
  // The mask keeps the green byte, the strongest channel of this colour at 0.8, so darkening shows
  // clearly.
  EXPECT_LT(frame.vertices[0].rgba & 0xff00, idle.vertices[0].rgba & 0xff00);
  // The label on it tilts with it.
  EXPECT_NE(frame.vertices.back().x, idle.vertices.back().x);

  input.inject_touch(1, TouchPhase::ended, c.x, c.y);
  e.tick(1.0f / 60.0f);
  // The flag is changed after the tick and must still show, since paint_ui reads the button's
  // state when it paints. The corner is back at its idle place because the press has ended.
  button.interactable = false;
  paint_ui(e, frame);
  EXPECT_EQ(frame.vertices[0].x, idle.vertices[0].x);
  EXPECT_LT(frame.vertices[0].rgba >> 24, idle.vertices[0].rgba >> 24);  // half transparent
}

TEST_F(UiPaintTest, SpritesAreTexturesOrSymbolsAndUnknownNamesAreReportedOnce) {
  // Assets is shared by the whole process, so the texture is registered here and cleared again at
  // the end.
  auto tex = Texture::solid("badge", Color(1, 0, 0, 1), 4, 4);
  Assets::get().add(tex);
  widget("A", {.size = {50, 50}}).add<Image>().sprite = "badge";
  widget("B", {.size = {50, 50}}).add<Image>().sprite = "padlock";
  widget("C", {.size = {50, 50}}).add<Image>().sprite = "no_such_sprite";
  Image& radial = widget("D", {.size = {50, 50}}).add<Image>();
  radial.fill_method = FillMethod::radial;
  radial.fill_origin = 1;
  radial.fill_clockwise = false;
  radial.set_fill_amount(0.25f);
  Log::get().clear();
  e.tick(1.0f / 60.0f);
  paint_ui(e, frame);
  // The second paint meets the unknown name again and must not repeat the log line.
  paint_ui(e, frame);
  EXPECT_EQ(Log::get().count("no sprite named \"no_such_sprite\""), 1u);
  int textured = 0, rings = 0, radials = 0;
  // A quad has four vertices, so stepping by four looks at the first corner of each and counts
  // quads.
  for (std::size_t i = 0; i < frame.vertices.size(); i += 4) {
    const UiVertex& v = frame.vertices[i];
    if (int(v.shape[3]) == int(UiMode::texture)) ++textured;
    if (int(v.shape[3]) == int(UiMode::ring)) ++rings;
    if (int(v.fill[0]) == int(UiFill::radial)) {
      ++radials;
      EXPECT_EQ(v.fill[2], 1.0f);  // a quarter turn in
      EXPECT_EQ(v.fill[3], 1.0f);  // counter-clockwise
      EXPECT_FLOAT_EQ(v.fill[1], 0.25f);
    }
  }
  EXPECT_EQ(textured, 1);
  EXPECT_EQ(rings, 1);  // the padlock's shackle
  EXPECT_EQ(radials, 1);
  ASSERT_EQ(frame.draw_calls(), 1) << "one texture in the frame: still one batch";
  // The untextured symbol and fill quads join the batch that carries the badge texture, so they
  // cause no extra draw call.
  EXPECT_EQ(frame.batches[0].texture, tex.get());
  Assets::get().clear();
}

}  // namespace
}  // namespace plat
