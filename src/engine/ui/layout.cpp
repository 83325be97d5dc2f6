// Canvas scaling, anchored rectangles and the draw-order walk.
//
// A rectangle is laid out in its parent's frame: a frame maps local units to canvas units by an
// offset and a per-axis scale (the product of the local scales above, each about its pivot).
// Layout is computed on demand from the hierarchy; UI trees are small and shallow, and keeping
// no cache means a moved, scaled or re-parented widget can never show a stale rectangle.
#include <algorithm>
#include <cmath>

#include "engine/render/live_list.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui.hpp"

namespace plat::ui {

namespace {

struct Frame {
  Vec2 offset{0, 0};
  Vec2 scale{1, 1};
  Vec2 apply(Vec2 p) const { return {offset.x + p.x * scale.x, offset.y + p.y * scale.y}; }
  Vec2 inverse(Vec2 p) const {
    return {scale.x != 0 ? (p.x - offset.x) / scale.x : 0, scale.y != 0 ? (p.y - offset.y) / scale.y : 0};
  }
  Bounds apply(const Bounds& b) const {
    const Vec2 a = apply(b.min()), c = apply(b.max());
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
  }
  Bounds inverse(const Bounds& b) const {
    const Vec2 a = inverse(b.min()), c = inverse(b.max());
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
  }
};

// What an object hands its children: its frame and its rectangle in that frame.
struct Node {
  Frame frame;
  Bounds region;
  Canvas* canvas = nullptr;
};

Node root_node(Canvas& c) { return Node{Frame{}, c.bounds(), &c}; }

// The node of `child` given its parent's node; an object without a Rect passes the parent's on.
Node child_node(const Node& parent, const Object& child) {
  const Rect* r = child.get<Rect>();
  if (!r) return parent;
  Bounds p = parent.region;
  if (r->in_safe_area && parent.canvas) p = parent.frame.inverse(parent.canvas->safe_bounds());
  const float ax0 = p.x + r->anchor_min.x * p.w, ax1 = p.x + r->anchor_max.x * p.w;
  const float ay0 = p.y + r->anchor_min.y * p.h, ay1 = p.y + r->anchor_max.y * p.h;
  const Vec3 pos = child.local_position();
  const float x0 = ax0 + pos.x - r->size.x * r->pivot.x, x1 = ax1 + pos.x + r->size.x * (1 - r->pivot.x);
  const float y0 = ay0 + pos.y - r->size.y * r->pivot.y, y1 = ay1 + pos.y + r->size.y * (1 - r->pivot.y);
  const Bounds local{x0, y0, x1 - x0, y1 - y0};
  const Vec2 pivot{x0 + r->pivot.x * local.w, y0 + r->pivot.y * local.h};
  const Vec3 k3 = child.local_scale();
  const Vec2 k{k3.x, k3.y};
  Node n;
  n.canvas = parent.canvas;
  n.region = local;
  n.frame.scale = {parent.frame.scale.x * k.x, parent.frame.scale.y * k.y};
  n.frame.offset = {parent.frame.offset.x + pivot.x * (1 - k.x) * parent.frame.scale.x,
                    parent.frame.offset.y + pivot.y * (1 - k.y) * parent.frame.scale.y};
  return n;
}

bool resolve(const Object& o, Node& out) {
  if (Canvas* c = o.get<Canvas>()) {
    out = root_node(*c);
    return true;
  }
  if (!o.parent()) return false;
  Node pn;
  if (!resolve(*o.parent(), pn)) return false;
  out = child_node(pn, o);
  return true;
}

Bounds to_screen(const Bounds& canvas_units, const Canvas& c) {
  const float s = c.scale_factor();
  return {canvas_units.x * s, canvas_units.y * s, canvas_units.w * s, canvas_units.h * s};
}

void walk(Object& o, const Node& node, Canvas& canvas,
          const std::function<void(Object&, const Bounds&, Canvas&)>& fn) {
  fn(o, to_screen(node.frame.apply(node.region), canvas), canvas);
  for (Object* ch : o.children()) {
    if (!ch->active_self() || ch->destroyed()) continue;
    if (ch->get<Canvas>()) continue;  // a canvas of its own is walked in its own turn
    walk(*ch, child_node(node, *ch), canvas, fn);
  }
}

}  // namespace

// --- Canvas -----------------------------------------------------------------------------------

Vec2 Canvas::screen_size() const {
  if (screen_width > 0 && screen_height > 0) return {static_cast<float>(screen_width), static_cast<float>(screen_height)};
  const Screen s = Screen::of(engine());
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

float Canvas::scale_factor() const {
  const Vec2 s = screen_size();
  const float rw = reference_resolution.x > 0 ? reference_resolution.x : 1920.0f;
  const float rh = reference_resolution.y > 0 ? reference_resolution.y : 1080.0f;
  // Blend in log space, so halfway between a doubled width and an unchanged height is x1.41.
  const float lw = std::log2(s.x / rw), lh = std::log2(s.y / rh);
  return std::exp2(lw + (lh - lw) * clamp01(match));
}

Vec2 Canvas::size() const { return screen_size() / scale_factor(); }

SafeInsets Canvas::insets() const {
  if (insets_override) return *insets_override;
  if (const SafeInsets* s = engine().service<SafeInsets>()) return *s;
  return {};
}

Bounds Canvas::safe_bounds() const {
  const SafeInsets in = insets();
  const float k = 1.0f / scale_factor();
  const Vec2 sz = size();
  return {in.left * k, in.bottom * k, std::max(0.0f, sz.x - (in.left + in.right) * k),
          std::max(0.0f, sz.y - (in.bottom + in.top) * k)};
}

std::vector<Canvas*> Canvas::all(const Engine& e) {
  auto list = LiveList<Canvas>::in(e);
  std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
  return list;
}

void Canvas::on_enable() { LiveList<Canvas>::add(this); }
void Canvas::on_disable() { LiveList<Canvas>::remove(this); }

// --- Rect -------------------------------------------------------------------------------------

Rect& Rect::add(Object& o, const RectDef& def) {
  Rect& r = o.add<Rect>();
  r.anchor_min = def.anchor_min;
  r.anchor_max = def.anchor_max;
  r.pivot = def.pivot;
  r.size = def.size;
  r.in_safe_area = def.in_safe_area;
  r.set_position(def.position);
  return r;
}

Vec2 Rect::position() const {
  const Vec3 p = object().local_position();
  return {p.x, p.y};
}

void Rect::set_position(Vec2 p) {
  const Vec3 old = object().local_position();
  object().set_local_position({p.x, p.y, old.z});
}

Canvas* Rect::canvas() const { return object().get_in_parent<Canvas>(); }

Bounds Rect::canvas_bounds() const {
  Node n;
  if (!resolve(object(), n)) return {};
  return n.frame.apply(n.region);
}

Bounds Rect::screen_bounds() const {
  Node n;
  if (!resolve(object(), n) || !n.canvas) return {};
  return to_screen(n.frame.apply(n.region), *n.canvas);
}

Vec2 Rect::parent_scale() const {
  Node n;
  if (!object().parent() || !resolve(*object().parent(), n)) return {1, 1};
  return n.frame.scale;
}

Bounds Widget::screen_bounds() const {
  const Rect* r = rect();
  return r ? r->screen_bounds() : Bounds{};
}

void for_each_in_draw_order(const Engine& e, const std::function<void(Object&, const Bounds&, Canvas&)>& fn) {
  for (Canvas* c : Canvas::all(e)) walk(c->object(), root_node(*c), *c, fn);
}

}  // namespace plat::ui
