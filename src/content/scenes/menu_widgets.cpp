/*
 * Builds interface objects in layers: node makes an object with a rectangle, panel, label and icon
 * add an image or text to a node, and button stacks a caption label on a panel. The rectangles
 * come from at and fill. Builders return the object they made, so a caller can use it as the
 * parent of the next one or adjust it afterwards, and on_click then ties a finished button to a
 * component's operation.
 */
#include "content/scenes/menu_widgets.hpp"

namespace content::widgets {

// A negative pivot.x, as in the default {-1, -1}, means the pivot follows the anchor: anchor {1,
// 1} gives pivot {1, 1}, so the rectangle's own corner is what `pos` moves. Only x is tested.
ui::RectDef at(plat::Vec2 anchor, plat::Vec2 pos, plat::Vec2 size, plat::Vec2 pivot) {
  ui::RectDef d;
  d.anchor_min = d.anchor_max = anchor;
  d.pivot = pivot.x < 0 ? anchor : pivot;
  d.position = pos;
  d.size = size;
  return d;
}

// With the anchors on opposite corners, size is a difference from the parent's: a margin of 8
// gives -16 on both axes, 8 off each side.
ui::RectDef fill(float margin) {
  ui::RectDef d;
  d.anchor_min = ui::anchor::bottom_left;
  d.anchor_max = ui::anchor::top_right;
  d.position = {0, 0};
  d.size = {-2 * margin, -2 * margin};
  return d;
}

plat::Object& node(plat::Engine& e, plat::Object* parent, std::string name, const ui::RectDef& r) {
  plat::Object& o = e.create(std::move(name), parent);
  ui::Rect::add(o, r);
  return o;
}

plat::Object& node(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r) {
  return node(e, &parent, std::move(name), r);
}

plat::Object& panel(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r, plat::Color c,
                    float radius) {
  plat::Object& o = node(e, parent, std::move(name), r);
  auto& img = o.add<ui::Image>();
  img.color = c;
  img.corner_radius = radius;
  return o;
}

plat::Object& label(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                    std::string_view text, float size, bool bold, ui::Align align, plat::Color c) {
  plat::Object& o = node(e, parent, std::move(name), r);
  auto& l = o.add<ui::Label>();
  l.text = std::string(text);
  l.font_size = size;
  l.bold = bold;
  l.align = align;
  l.color = c;
  return o;
}

plat::Object& icon(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                   std::string_view sprite, plat::Color c) {
  plat::Object& o = node(e, parent, std::move(name), r);
  auto& img = o.add<ui::Image>();
  img.sprite = std::string(sprite);
  img.color = c;
  // Kept out of pointer hits, so an icon laid over a button doesn't take its presses.
  img.raycast_target = false;
  img.preserve_aspect = true;
  return o;
}

plat::Object& button(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                     std::string_view caption, plat::Color c, float text_size, std::string caption_name) {
  plat::Object& o = panel(e, parent, std::move(name), r, c);
  o.add<ui::Button>();
  // Captions turn dark on exactly these four palette colours; another bright colour passed in
  // would get white text.
  const bool dark_text = c == kPrimary || c == kGold || c == kGreen || c == kSilver;
  plat::Object& l = label(e, o, std::move(caption_name), fill(8), caption, text_size, true, ui::Align::center,
                          dark_text ? plat::Color::hex(0x101820) : plat::Color::white());
  // Dark text on a bright button needs no shadow to read.
  if (dark_text) l.get<ui::Label>()->shadow = false;
  return o;
}

void on_click(plat::Object& button, plat::Component& target, std::string op, bool sender) {
  auto* b = button.get<ui::Button>();
  // An object without a Button is passed over silently, and the operation is then never bound.
  if (!b) return;
  b->on_click.add(sender ? ui::Binding::call_with_sender(target, std::move(op)) : ui::Binding::call(target, std::move(op)));
}

}  // namespace content::widgets
