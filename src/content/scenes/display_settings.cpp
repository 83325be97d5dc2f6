/*
 * Stores the drawing-resolution factor picked from three buttons and lights the one that matches
 * the store. The kChoices table drives it all: the op names, the captions, the stored factors and
 * the order of the buttons.
 */
#include "content/scenes/display_settings.hpp"

#include <cmath>
#include <string>

#include "content/scenes/menu_widgets.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"

namespace content {

using namespace widgets;

// Registers ChooseLow, ChooseMedium and ChooseHigh. The builder forms the same strings from the
// same table, so a renamed choice stays bound.
ResolutionSetting::ResolutionSetting() {
  for (int i = 0; i < static_cast<int>(kChoices.size()); ++i)
    op(std::string("Choose") + kChoices[static_cast<std::size_t>(i)].name, [this, i] { choose(i); });
}

void ResolutionSetting::choose(int index) {
  auto* prefs = engine().service<plat::PrefStore>();
  if (!prefs || index < 0 || index >= static_cast<int>(kChoices.size())) return;
  prefs->set_float(kResolutionScaleKey, kChoices[static_cast<std::size_t>(index)].scale);
}

void ResolutionSetting::update() {
  auto* prefs = engine().service<plat::PrefStore>();
  // Without a store the 0 becomes a factor of 1, which lights HIGH.
  const float scale = resolution_scale_from(prefs ? prefs->get_float(kResolutionScaleKey) : 0.0f);
  // The nearest choice is lit, so a value from an older or hand-edited store still shows one.
  std::size_t lit = 0;
  // The strict comparison leaves a tie with the earlier choice: 0.625 is 0.125 away from both LOW
  // and MEDIUM, and LOW is lit.
  for (std::size_t i = 1; i < kChoices.size(); ++i)
    if (std::fabs(kChoices[i].scale - scale) < std::fabs(kChoices[lit].scale - scale)) lit = i;
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    plat::Object* b = buttons[i].get();
    if (!b) continue;
    if (auto* img = b->get<ui::Image>()) img->color = i == lit ? kPrimary : kButton;
    if (!b->children().empty())
      if (auto* caption = b->children()[0]->get<ui::Label>())
        caption->color = i == lit ? plat::Color::hex(0x101820) : plat::Color::white();
  }
}

ResolutionSetting& build_resolution_setting(plat::Engine& e, plat::Object& parent, const ui::RectDef& r) {
  plat::Object& row = node(e, parent, "Resolution", r);
  label(e, row, "Label", at(ui::anchor::top_left, {0, 0}, {400, 60}), "Resolution", 40, false, ui::Align::left);
  auto& setting = row.add<ResolutionSetting>();
  for (std::size_t i = 0; i < ResolutionSetting::kChoices.size(); ++i) {
    const auto& c = ResolutionSetting::kChoices[i];
    // Steps of 270 leave 30 between buttons 240 wide.
    plat::Object& b = button(e, row, c.name, at(ui::anchor::bottom_left, {static_cast<float>(i) * 270.0f, 0}, {240, 120},
                                                ui::anchor::bottom_left),
                             c.caption, kButton, 40);
    on_click(b, setting, std::string("Choose") + c.name);
    // Stored at the index of its choice, which update relies on to light the right one.
    setting.buttons[i] = &b;
  }
  return setting;
}

}  // namespace content
