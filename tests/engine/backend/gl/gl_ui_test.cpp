/*
 * Builds a driving overlay in code and checks at three window shapes that buttons are drawn where
 * touches find them. For each shape the window is resized, the screen size updated and the engine
 * ticked; then paint_ui fills the frame that the renderer draws over the scene. The test looks the
 * buttons up by their path under Canvas and probes one point of each, first through the UI system
 * and then in the picture that was read back.
 */
#include "support/gl_fixture.hpp"

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/ui/ui.hpp"

namespace plat::gltest {
namespace {

using namespace plat::ui;

// Gives only an object with a Rect under the parent; the caller adds whatever is to be drawn or
// touched.
Object& widget(Engine& e, Object& parent, const char* name, RectDef def) {
  Object& o = e.create(name, &parent);
  Rect::add(o, def);
  return o;
}

// A driving layout: lap panel top-left, drift score top-centre, steering bottom-left, pedals
// bottom-right, a half-full radial gauge bottom-centre.
void hud(Engine& e) {
  Object& cam = e.create("Camera");
  Camera& c = cam.add<Camera>();
  c.clear = ClearMode::solid_color;
  c.background = Color::hex(0x404850);
  Object& root = e.create("Canvas");
  root.add<Canvas>();
  Object& lap = widget(e, root, "Lap", {.anchor_min = anchor::top_left, .anchor_max = anchor::top_left,
                                        .pivot = anchor::top_left, .position = {40, -40}, .size = {300, 110},
                                        .in_safe_area = true});
  auto& panel = lap.add<Image>();
  panel.color = ui_style::kPanel;
  panel.corner_radius = ui_style::kPanelRadius;
  // Anchored to all of the panel, so the size is a difference from the panel's own: 300 - 30 = 270
  // wide and 110 - 20 = 90 high.
  Object& lap_text = widget(e, lap, "Text", {.anchor_min = {0, 0}, .anchor_max = {1, 1}, .size = {-30, -20}});
  auto& lt = lap_text.add<Label>();
  lt.text = "LAP 1/3";
  lt.bold = true;
  lt.font_size = 56;

  Object& score = widget(e, root, "Score", {.anchor_min = anchor::top, .anchor_max = anchor::top, .pivot = anchor::top,
                                            .position = {0, -150}, .size = {700, 140}});
  auto& st = score.add<Label>();
  // The two bytes are the UTF-8 multiplication sign. The literal is split before the 3 because a
  // hex escape takes in every hex digit that follows it.
  st.text = "12,450 \xC3\x97" "3";
  st.bold = true;
  st.font_size = 110;
  st.color = ui_style::kDrift;

  // One point serves as both anchors and the pivot, so pos is the gap between the screen corner
  // and the same corner of the button. That is why buttons on the right have a negative x.
  auto button = [&](const char* name, Vec2 anchor_pt, Vec2 pos, Vec2 size, const char* sprite, uint32_t rgb) -> Button& {
    Object& o = widget(e, root, name, {.anchor_min = anchor_pt, .anchor_max = anchor_pt, .pivot = anchor_pt,
                                       .position = pos, .size = size, .in_safe_area = true});
    auto& bg = o.add<Image>();
    bg.color = Color::hex(rgb, 0.85f);
    bg.corner_radius = 30;
    // The icon fills the middle 60 percent of the button, for example 132 of 220, and leaves the
    // rim to the background image.
    Object& icon = widget(e, o, "Icon", {.anchor_min = {0.2f, 0.2f}, .anchor_max = {0.8f, 0.8f}, .size = {0, 0}});
    icon.add<Image>().sprite = sprite;
    // The icon lies over the button and must not take touches meant for it.
    icon.get<Image>()->raycast_target = false;
    return o.add<Button>();
  };
  button("Left", anchor::bottom_left, {40, 40}, {220, 220}, "steer_left", 0x203040);
  button("Right", anchor::bottom_left, {280, 40}, {220, 220}, "steer_right", 0x203040);
  button("Gas", anchor::bottom_right, {-40, 40}, {180, 300}, "pedal", 0x2A7A3A);
  Button& brake = button("Brake", anchor::bottom_right, {-240, 40}, {220, 180}, "brake", 0xA02828);
  // Left out of the touch checks below, which go through the three buttons that stay interactable.
  brake.interactable = false;

  Object& gauge = widget(e, root, "Rev", {.anchor_min = anchor::bottom, .anchor_max = anchor::bottom,
                                          .pivot = anchor::bottom, .position = {0, 30}, .size = {260, 260}});
  auto& g = gauge.add<Image>();
  g.color = ui_style::kEdge;
  // Half of the 260 side, which rounds the square into a full circle.
  g.corner_radius = 130;
  g.fill_method = FillMethod::radial;
  g.set_fill_amount(0.5f);
  g.raycast_target = false;
}

struct Aspect {
  const char* name;
  int w, h;
};

TEST_F(GlTest, DrivingLayoutDrawsWhereTouchesLandAtThreeAspects) {
  Input input;
  engine.set_input(&input);
  engine.provide<Input>(&input);
  UiSystem system(engine, input);
  UiFrame frame;
  renderer->set_ui(&frame);
  engine.register_scene("hud", hud);
  ASSERT_TRUE(engine.load_scene_now("hud"));

  for (const Aspect a : {Aspect{"16x9", 640, 360}, Aspect{"21x9", 840, 360}, Aspect{"4x3", 480, 360}}) {
    SCOPED_TRACE(a.name);
    ASSERT_TRUE(window->resize(a.w, a.h));
    // Read back from the framebuffer instead of using a.w and a.h, because on a high-density
    // display it can be larger than the window.
    screen = Screen{window->framebuffer_width(), window->framebuffer_height()};
    engine.tick(1.0f / 60.0f);
    // Must come after the tick, which runs with the new screen size, and before the draw, which
    // reads this frame.
    paint_ui(engine, frame);
    EXPECT_LE(frame.draw_calls(), 2) << "the whole overlay batches";
    renderer->draw(engine);
    // Read before the swap, since the back buffer's contents are undefined after it.
    const Image8 img = renderer->read_pixels();
    window->swap();
    keep(img, std::string("hud_") + a.name);
    EXPECT_EQ(renderer->stats().gl_errors, 0);

    for (const char* name : {"Left", "Right", "Gas"}) {
      Object* o = engine.find_path(std::string("Canvas/") + name);
      ASSERT_NE(o, nullptr);
      const Bounds b = o->get<Rect>()->screen_bounds();
      // Inside the safe area, fully on screen.
      EXPECT_GE(b.x, 0);
      EXPECT_LE(b.x + b.w, float(screen.width));
      // A touch a little inside the button's corner hits that button ...
      const Vec2 probe{b.x + b.w * 0.12f, b.y + b.h * 0.12f};
      Widget* hit = system.hit(probe);
      ASSERT_NE(hit, nullptr) << name;
      EXPECT_EQ(&hit->object(), o) << name;
      // ... and the pixel there shows the button, not the background.
      uint8_t px[4];
      // Touch positions count y from the bottom and image rows from the top: with a height of 360,
      // y = 20 is row 339.
      img.pixel(int(probe.x), img.height - 1 - int(probe.y), px);
      // Has to match the camera background set in hud.
      const Color bg = Color::hex(0x404850);
      const float diff = std::abs(px[0] / 255.0f - bg.r) + std::abs(px[1] / 255.0f - bg.g) + std::abs(px[2] / 255.0f - bg.b);
      EXPECT_GT(diff, 0.08f) << name << " not drawn where it is touched";
    }
    // The amber score shows near the top centre.
    const Color top = mean(img, 0.35f, 0.12f, 0.65f, 0.3f);
    EXPECT_GT(top.r, top.b + 0.05f);
  }
  ASSERT_TRUE(window->resize(640, 360));
  // The frame is a local of this test, so the renderer must let go of it before it goes out of
  // scope.
  renderer->set_ui(nullptr);
}

}  // namespace
}  // namespace plat::gltest
