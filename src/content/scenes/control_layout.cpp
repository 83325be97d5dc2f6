#include "content/scenes/control_layout.hpp"

#include <algorithm>

#include "engine/prefs/prefs.hpp"

namespace content {

namespace {

namespace anchor = plat::ui::anchor;
using driving::Control;
using plat::Vec2;

struct Place {
  Vec2 anchor;
  Vec2 size;  // canvas units at normal size
};

// The right-handed layout at normal size; the strip covers where the steering buttons are.
constexpr std::array<Place, driving::kControlCount> kPlaces = {{
    {anchor::bottom_left, {250, 250}},   // steer left
    {anchor::bottom_left, {250, 250}},   // steer right
    {anchor::bottom_right, {210, 380}},  // accelerator
    {anchor::bottom_right, {210, 230}},  // brake
    {anchor::bottom_right, {180, 180}},  // handbrake
    {anchor::bottom_left, {560, 180}},   // steering strip
}};
constexpr float kMargin = 56;  // from the screen's (safe) edge
constexpr float kGap = 24;     // between neighbours, whatever their size: a thumb's width apart

// Where the control's corner sits from its screen corner at size factor k.
Vec2 corner_offset(Control c, float k) {
  const float m = kMargin, g = kGap;
  switch (c) {
    case Control::steer_left: return {m, m};
    case Control::steer_right: return {m + 250 * k + g, m};
    case Control::accelerator: return {-m, m};
    case Control::brake: return {-(m + 210 * k + g), m};
    case Control::handbrake: return {-(m + 420 * k + 2 * g), m + 194 * k};  // above-left of the pedals
    case Control::slider: return {m, m};
    case Control::count: break;
  }
  return {m, m};
}

plat::ui::RectDef place(Control c, const driving::ControlSettings& s, Vec2 safe, bool moved) {
  const auto i = static_cast<std::size_t>(std::clamp(static_cast<int>(c), 0, driving::kControlCount - 1));
  const Place& p = kPlaces[i];
  const float k = s.scale();
  // Mirrored, the steering pair keeps its order: left stays left of right.
  Control spot = c;
  if (s.left_handed && c == Control::steer_left) spot = Control::steer_right;
  else if (s.left_handed && c == Control::steer_right) spot = Control::steer_left;
  Vec2 pos = corner_offset(spot, k);
  if (moved) pos = pos + s.offsets[i];
  Vec2 a = p.anchor;
  if (s.left_handed) {
    a.x = 1 - a.x;
    pos.x = -pos.x;
  }
  plat::ui::RectDef r;
  r.anchor_min = r.anchor_max = r.pivot = a;
  r.size = p.size * k;
  // Inside the safe area whatever the store says (pivot at the anchor, see the range below).
  const float w = r.size.x, h = r.size.y;
  auto keep = [](float v, float frac, float span, float extent) {
    const float room = std::max(0.0f, span - extent);
    return std::clamp(v, -frac * room, (1 - frac) * room);
  };
  pos.x = keep(pos.x, a.x, safe.x, w);
  pos.y = keep(pos.y, a.y, safe.y, h);
  r.position = pos;
  r.in_safe_area = true;
  return r;
}

}  // namespace

plat::ui::RectDef control_rect(Control c, const driving::ControlSettings& s, Vec2 safe) { return place(c, s, safe, true); }
plat::ui::RectDef control_home_rect(Control c, const driving::ControlSettings& s, Vec2 safe) {
  return place(c, s, safe, false);
}

namespace {

constexpr plat::ui::Bounds kNoCanvas{0, 0, 1920, 1080};

}  // namespace

void ControlLayout::apply(const driving::ControlSettings& s) {
  placed_ = false;  // the next frame places them again for what the store says then
  const plat::ui::Canvas* last_canvas = nullptr;
  plat::ui::Bounds safe = kNoCanvas;
  for (int i = 0; i < driving::kControlCount; ++i) {
    plat::Object* o = controls[static_cast<std::size_t>(i)].get();
    auto* rect = o ? o->get<plat::ui::Rect>() : nullptr;
    if (!rect) continue;
    const plat::ui::Canvas* canvas = rect->canvas();
    if (!canvas) safe = kNoCanvas;
    else if (canvas != last_canvas) safe = canvas->safe_bounds();
    last_canvas = canvas;
    const plat::ui::RectDef r = control_rect(static_cast<Control>(i), s, {safe.w, safe.h});
    rect->anchor_min = r.anchor_min;
    rect->anchor_max = r.anchor_max;
    rect->pivot = r.pivot;
    rect->size = r.size;
    rect->in_safe_area = true;
    rect->set_position(r.position);
  }
}

void ControlLayout::update() {
  auto* prefs = engine().service<plat::PrefStore>();
  // The controls share one canvas: its safe area stands for all of them.
  const plat::ui::Canvas* canvas = nullptr;
  for (const plat::ObjRef& c : controls) {
    plat::Object* o = c.get();
    if (const auto* rect = o ? o->get<plat::ui::Rect>() : nullptr) {
      canvas = rect->canvas();
      break;
    }
  }
  const plat::ui::Bounds safe = canvas ? canvas->safe_bounds() : kNoCanvas;
  const uint64_t revision = prefs ? prefs->revision() : 0;
  if (placed_ && revision == placed_revision_ && safe == placed_safe_) return;
  apply(prefs ? driving::ControlSettings::current(*prefs) : driving::ControlSettings{});
  placed_ = true;
  placed_revision_ = revision;
  placed_safe_ = safe;
}

}  // namespace content
