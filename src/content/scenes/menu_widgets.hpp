// The game's widget builders (the garage, the driving display and its panels), so a scene reads as
// a layout and not as a list of component assignments. Positions are in reference-canvas units
// (1920 x 1080).
#pragma once

#include <string>
#include <string_view>

#include "content/theme.hpp"
#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"

namespace content::widgets {

namespace ui = plat::ui;

// The look of the game's UI: the one palette.
using theme::kButton;
using theme::kCyan;
using theme::kGold;
using theme::kGreen;
using theme::kModal;
using theme::kPanel;
using theme::kRadius;
using theme::kRed;
using theme::kSilver;
inline constexpr plat::Color kPrimary = theme::kAmber;  // career, quick play, buy

// A rectangle anchored at one point of its parent, placed by its pivot at `pos` from there.
ui::RectDef at(plat::Vec2 anchor, plat::Vec2 pos, plat::Vec2 size, plat::Vec2 pivot = {-1, -1});
// A rectangle filling its parent, inset by `margin` on every side.
ui::RectDef fill(float margin = 0);

plat::Object& node(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r);
// The same at the top of the scene when `parent` is null.
plat::Object& node(plat::Engine& e, plat::Object* parent, std::string name, const ui::RectDef& r);
plat::Object& panel(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                    plat::Color c = kPanel, float radius = kRadius);
plat::Object& label(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                    std::string_view text, float size = 40, bool bold = false, ui::Align align = ui::Align::center,
                    plat::Color c = plat::Color::white());
plat::Object& icon(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                   std::string_view sprite, plat::Color c = plat::Color::white());
// A rounded button whose first child is its caption label, named `caption_name`.
plat::Object& button(plat::Engine& e, plat::Object& parent, std::string name, const ui::RectDef& r,
                     std::string_view caption, plat::Color c = kButton, float text_size = 40,
                     std::string caption_name = "Label");
// Binds the button's click to an operation of `target` (with the button itself when `sender`).
void on_click(plat::Object& button, plat::Component& target, std::string op, bool sender = false);

}  // namespace content::widgets
