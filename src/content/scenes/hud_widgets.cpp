/*
 * Builds the driving display's objects by handing the work to the menu's widget set, with the
 * arguments in this display's order. A RectDef from at or fill_rect goes into node, text or
 * button, and the new object comes back by reference. Panels and captionless buttons get their
 * rounded Image here, while labels and captioned buttons are finished by the shared set.
 */
#include "content/scenes/hud_widgets.hpp"

#include <algorithm>

#include "content/scenes/menu_widgets.hpp"

namespace content::hud_widgets {

using plat::ui::RectDef;

RectDef at(plat::Vec2 anchor, plat::Vec2 pos, plat::Vec2 size, bool safe) {
  RectDef r = widgets::at(anchor, pos, size);
  r.in_safe_area = safe;
  return r;
}

RectDef fill_rect(float margin) { return widgets::fill(margin); }

plat::Object& node(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r) {
  return widgets::node(e, parent, name, r);
}

plat::Object& panel(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r, plat::Color c) {
  plat::Object& o = node(e, name, parent, r);
  auto& img = o.add<plat::ui::Image>();
  img.color = c;
  img.corner_radius = theme::kRadius;
  img.raycast_target = false;
  return o;
}

plat::Object& text(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r,
                   const std::string& s, float size, plat::Color c, bool bold, plat::ui::Align align) {
  return widgets::label(e, *parent, name, r, s, size, bold, align, c);
}

plat::Object& button(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r,
                     const std::string& caption, plat::Color c, float max_text) {
  // The caption takes 0.32 of the button's height up to the cap: 140 high gives 44.8, while 200
  // high would give 64 and is held to the default 48.
  if (!caption.empty())
    return widgets::button(e, *parent, name, r, caption, c, std::min(r.size.y * 0.32f, max_text), "Text");
  plat::Object& o = node(e, name, parent, r);
  auto& img = o.add<plat::ui::Image>();
  img.color = c;
  img.corner_radius = theme::kRadius;
  o.add<plat::ui::Button>();
  return o;
}

// Both pointers are followed unchecked, so o must exist and carry a Button.
plat::ui::Button& btn(plat::Object* o) { return *o->get<plat::ui::Button>(); }

}  // namespace content::hud_widgets
