/*
 * Turns the live widget tree into painter calls once per paint, and into a flat list of widget
 * reports on request. Both entry points walk the tree with for_each_in_draw_order, so paint order
 * and report order agree with the order hit testing uses. For painting, the button an object
 * belongs to yields a Look, which the draw helpers pass through apply() to shade their colours,
 * while the pressed tilt is a painter transform kept across consecutive objects. Rectangles arrive
 * in screen pixels; sizes held in canvas units, such as font size and corner radius, are
 * multiplied by the canvas scale here.
 */
#include "engine/ui/ui_draw.hpp"

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/focus.hpp"
#include "engine/ui/ui.hpp"

namespace plat {

namespace {

// How the owning button alters the colours of what is drawn on it; the default leaves them
// unchanged.
struct Look {
  bool pressed = false;
  bool disabled = false;
};

// Disabled wins over pressed. Disabled moves each channel three quarters of the way to a darkened
// luminance and cuts alpha to 55%: opaque white has grey 0.8, so it becomes 0.85 per channel at
// alpha 0.55. Pressed scales the colour only and keeps alpha.
Color apply(Color c, const Look& l) {
  if (l.disabled) {
    const float grey = (c.r * 0.3f + c.g * 0.59f + c.b * 0.11f) * 0.8f;
    c = {lerp(c.r, grey, 0.75f), lerp(c.g, grey, 0.75f), lerp(c.b, grey, 0.75f), c.a * 0.55f};
  } else if (l.pressed) {
    c = {c.r * ui_style::kPressedShade, c.g * ui_style::kPressedShade, c.b * ui_style::kPressedShade, c.a};
  }
  return c;
}

UiRect to_rect(const ui::Bounds& b) { return {b.x, b.y, b.w, b.h}; }

TextAlign h_align(ui::Align a) {
  switch (a) {
    case ui::Align::top_left: case ui::Align::left: case ui::Align::bottom_left: return TextAlign::left;
    case ui::Align::top_right: case ui::Align::right: case ui::Align::bottom_right: return TextAlign::right;
    default: return TextAlign::center;
  }
}

UiVAlign v_align(ui::Align a) {
  switch (a) {
    case ui::Align::top_left: case ui::Align::top: case ui::Align::top_right: return UiVAlign::top;
    case ui::Align::bottom_left: case ui::Align::bottom: case ui::Align::bottom_right: return UiVAlign::bottom;
    default: return UiVAlign::middle;
  }
}

// Painting repeats for as long as the image is shown, so the warning is keyed by sprite name to
// appear once rather than on each paint.
void report_unknown_sprite(const std::string& name) {
  if (Log::get().first_time("sprite:" + name)) log_warn("ui: no sprite named \"" + name + "\"");
}

void draw_image(UiPainter& p, const ui::Image& img, const UiRect& r, float scale, const Look& look) {
  const Color c = apply(img.color, look);
  // Leaving before the sprite lookup means an invisible image never reports a bad name, and the
  // aspect division below never sees a zero height.
  if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
  const float radius = std::max(img.corner_radius, 0.0f) * scale;
  const float amount = img.fill_amount();
  std::shared_ptr<Texture> tex;
  if (!img.sprite.empty()) {
    tex = Assets::get().find_texture(img.sprite);
    if (!tex) {
      if (UiPainter::has_symbol(img.sprite)) {
        // Symbols draw whole; a filled one falls back to a filled plain shape below.
        if (img.fill_method == ui::FillMethod::none) {
          p.symbol(img.sprite, r, c);
          return;
        }
      } else {
        report_unknown_sprite(img.sprite);
      }
    }
  }
  UiRect box = r;
  // Fits the texture inside the rectangle and centres it on the spare axis. A square texture in a
  // 200x100 rectangle has ta = 1 against 2, so the box is 100x100, shifted right by 50.
  if (tex && img.preserve_aspect && tex->width > 0 && tex->height > 0) {
    const float ta = float(tex->width) / float(tex->height);
    if (r.w / r.h > ta) box = {r.x + (r.w - r.h * ta) * 0.5f, r.y, r.h * ta, r.h};
    else box = {r.x, r.y + (r.h - r.w / ta) * 0.5f, r.w, r.w / ta};
  }
  switch (img.fill_method) {
    case ui::FillMethod::none:
      if (tex) p.image(box, c, tex, radius);
      else p.panel(box, c, radius);
      break;
    case ui::FillMethod::horizontal:
      if (tex) p.image(box, c, tex, radius, UiFill::horizontal, amount, img.fill_origin == 1);
      else p.fill(box, c, radius, UiFill::horizontal, amount, img.fill_origin == 1);
      break;
    case ui::FillMethod::vertical:
      if (tex) p.image(box, c, tex, radius, UiFill::vertical, amount, img.fill_origin == 1);
      else p.fill(box, c, radius, UiFill::vertical, amount, img.fill_origin == 1);
      break;
    case ui::FillMethod::radial:
      // One call serves both cases: tex is null when there is no texture to draw.
      p.radial(box, c, radius, amount, img.fill_origin, img.fill_clockwise, tex);
      break;
  }
}

UiTextStyle label_style(const ui::Label& l, float scale) {
  UiTextStyle st;
  st.face = l.bold ? FontFace::bold : FontFace::regular;
  // The floor of one pixel keeps a tiny canvas scale from giving a zero text size.
  st.size = std::max(l.font_size * scale, 1.0f);
  st.align = h_align(l.align);
  st.valign = v_align(l.align);
  st.wrap = l.wrap;
  if (!l.shadow) st.shadow.a = 0;
  return st;
}

void draw_label(UiPainter& p, const ui::Label& l, const UiRect& r, float scale, const Look& look) {
  if (l.text.empty()) return;
  p.text(l.text, r, apply(l.color, look), label_style(l, scale));
}

std::string path_of(const Object& o) {
  std::string p = o.name;
  for (const Object* a = o.parent(); a; a = a->parent()) p = a->name + "/" + p;
  return p;
}

void draw_default_slider(UiPainter& p, const ui::Slider& s, const UiRect& r, const Look& look) {
  const bool vertical = s.direction == ui::SlideDirection::bottom_to_top || s.direction == ui::SlideDirection::top_to_bottom;
  const bool reversed = s.direction == ui::SlideDirection::right_to_left || s.direction == ui::SlideDirection::top_to_bottom;
  // The track is 22% of the slider's short side, at least 6 px: a 50 px high horizontal slider
  // gets an 11 px track and a 33 px knob.
  const float thick = std::max(6.0f, (vertical ? r.w : r.h) * 0.22f);
  const UiRect track = vertical ? UiRect{r.x + (r.w - thick) * 0.5f, r.y, thick, r.h}
                                : UiRect{r.x, r.y + (r.h - thick) * 0.5f, r.w, thick};
  p.panel(track, apply(Color{1, 1, 1, 0.25f}, look), thick * 0.5f);
  p.fill(track, apply(ui_style::kDrift, look), thick * 0.5f, vertical ? UiFill::vertical : UiFill::horizontal, s.value(),
         reversed);
  // Mirrors Slider::value_at, so the knob's centre sits where a pointer would set the same value.
  // Right to left at 0.25 gives t = 0.75, three quarters of the way from the left edge. At 0 and 1
  // half the knob hangs over the end.
  const float t = reversed ? 1 - s.value() : s.value();
  // The cap keeps the knob within the short side on thin sliders: at 10 px high the track is 6 px
  // and the knob 10 px, not 18.
  const float knob = std::min(vertical ? r.w : r.h, thick * 3.0f);
  const float kx = vertical ? r.x + r.w * 0.5f : r.x + r.w * t;
  const float ky = vertical ? r.y + r.h * t : r.y + r.h * 0.5f;
  p.panel({kx - knob * 0.5f, ky - knob * 0.5f, knob, knob}, apply(Color::white(), look), knob * 0.5f);
}

}  // namespace

void paint_ui(const Engine& engine, UiFrame& out) {
  out.clear();
  const Screen s = Screen::of(engine);
  out.width = s.width;
  out.height = s.height;
  UiPainter p(out);
  // The button whose transform is currently set on the painter. Parents come before their children
  // in the walk, so a held button's parts follow one another and share a single transform.
  const ui::Button* tilted = nullptr;
  ui::for_each_in_draw_order(engine, [&](Object& o, const ui::Bounds& b, ui::Canvas& canvas) {
    const float scale = canvas.scale_factor();
    // The button this object is part of decides its look.
    Look look;
    const ui::Button* btn = o.get_in_parent<ui::Button>();
    if (btn && btn->is_live()) {
      // A button can lose interactable while a pointer still holds it, until routing lets it go;
      // it is then drawn disabled, not pressed.
      look.pressed = btn->pressed() && btn->interactable;
      look.disabled = !btn->interactable;
    }
    if (look.pressed) {
      if (tilted != btn) {
        // Pivots on the button's own centre, not the current object's, so labels and icons turn
        // with it as one piece.
        const ui::Bounds bb = btn->screen_bounds();
        const Vec2 c = bb.center();
        p.set_transform(c.x, c.y, ui_style::kPressedTilt, ui_style::kPressedScale);
        tilted = btn;
      }
    } else if (tilted) {
      p.clear_transform();
      tilted = nullptr;
    }
    const UiRect r = to_rect(b);
    for (const auto& comp : o.components()) {
      // The walk filters by active object only, so a disabled component has to be skipped here.
      if (!comp->is_live()) continue;
      if (auto* img = dynamic_cast<const ui::Image*>(comp.get())) draw_image(p, *img, r, scale, look);
      else if (auto* lab = dynamic_cast<const ui::Label*>(comp.get())) draw_label(p, *lab, r, scale, look);
      else if (auto* sl = dynamic_cast<const ui::Slider*>(comp.get())) {
        if (!sl->fill && !o.get<ui::Image>()) draw_default_slider(p, *sl, r, look);
      }
    }
  });
  // A held button may be the last thing drawn; without this the focus ring below would be tilted
  // too.
  if (tilted) p.clear_transform();
  // The gamepad's focus: an amber ring just outside the button.
  if (const auto* nav = engine.service<ui::FocusNavigator>())
    if (const ui::Button* b = nav->focused()) {
      const ui::Bounds bb = b->screen_bounds();
      // The gap is 6% of the button's height, at least 3 px: a 200 px button gets 12 px. Adding it
      // to the ring's radius as well keeps the ring's curve parallel to a 24-unit corner.
      const float pad = std::max(3.0f, bb.h * 0.06f);
      const ui::Canvas* canvas = b->rect() ? b->rect()->canvas() : nullptr;
      const float k = canvas ? canvas->scale_factor() : 1.0f;
      p.ring({bb.x - pad, bb.y - pad, bb.w + 2 * pad, bb.h + 2 * pad}, ui_style::kDrift, 24 * k + pad,
             std::max(3.0f, 8 * k));
    }
}

std::vector<WidgetReport> report_widgets(const Engine& engine) {
  std::vector<WidgetReport> out;
  int depth = 0;
  ui::for_each_in_draw_order(engine, [&](Object& o, const ui::Bounds& b, ui::Canvas& canvas) {
    // Counted before the widget test below, so depth follows draw order but has gaps where objects
    // without a live widget were passed.
    ++depth;
    bool any = false;
    WidgetReport w;
    for (const auto& comp : o.components()) {
      if (!comp->is_live()) continue;
      if (dynamic_cast<const ui::Widget*>(comp.get())) any = true;
      // Or-ed over the components, so one responsive button or slider is enough to mark the object
      // tappable.
      if (auto* btn = dynamic_cast<const ui::Button*>(comp.get())) w.tap = w.tap || btn->responsive();
      if (auto* sl = dynamic_cast<const ui::Slider*>(comp.get())) w.tap = w.tap || sl->responsive();
      if (auto* l = dynamic_cast<const ui::Label*>(comp.get()); l && !l->text.empty() && l->color.a > 0) {
        w.has_text = true;
        w.text = l->text;
        w.caption = l->caption;
        (void)UiPainter::fit_text(l->text, to_rect(b), label_style(*l, canvas.scale_factor()), w.text_px);
      }
    }
    if (!any) return;
    w.object = &o;
    w.path = path_of(o);
    w.rect = b;
    w.canvas = path_of(canvas.object());
    w.depth = depth;
    out.push_back(std::move(w));
  });
  return out;
}

}  // namespace plat
