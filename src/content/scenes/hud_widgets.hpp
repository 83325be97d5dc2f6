// The driving display's widget builders: the game's widget set with the display's defaults
// (panels let touches through to the controls under them, captions bold and white, rectangles
// kept inside the screen's safe area on request). The HUD and the replay panel over it both
// build with these.
#pragma once

#include <string>

#include "content/theme.hpp"
#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"

namespace content::hud_widgets {

// A rectangle anchored (and pivoted) at one point of its parent; `safe` keeps it clear of a notch.
plat::ui::RectDef at(plat::Vec2 anchor, plat::Vec2 pos, plat::Vec2 size, bool safe = false);
// A rectangle filling its parent, inset by `margin` on every side.
plat::ui::RectDef fill_rect(float margin = 0);

plat::Object& node(plat::Engine& e, const std::string& name, plat::Object* parent, const plat::ui::RectDef& r);
// A rounded panel that touches pass through.
plat::Object& panel(plat::Engine& e, const std::string& name, plat::Object* parent, const plat::ui::RectDef& r,
                    plat::Color c = theme::kPanel);
plat::Object& text(plat::Engine& e, const std::string& name, plat::Object* parent, const plat::ui::RectDef& r,
                   const std::string& s, float size, plat::Color c = plat::Color::white(), bool bold = true,
                   plat::ui::Align align = plat::ui::Align::center);
// A rounded button; a caption (child "Text") a third of its height, at most `max_text`. No caption:
// a bare button for an icon.
plat::Object& button(plat::Engine& e, const std::string& name, plat::Object* parent, const plat::ui::RectDef& r,
                     const std::string& caption, plat::Color c = theme::kControl, float max_text = 48);
plat::ui::Button& btn(plat::Object* o);

}  // namespace content::hud_widgets
