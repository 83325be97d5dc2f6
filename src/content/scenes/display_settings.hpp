// The resolution setting of the settings panel: three buttons (LOW, MEDIUM, HIGH) that store the
// drawing-resolution factor (plat::kResolutionScaleKey) for a slow phone. The chosen one is lit,
// re-read from the store every frame like the game's other settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"

namespace content {

class ResolutionSetting : public plat::Component {
 public:
  struct Choice {
    const char* name;
    const char* caption;
    float scale;
  };
  static constexpr std::array<Choice, 3> kChoices = {{{"Low", "LOW", 0.5f}, {"Medium", "MEDIUM", 0.75f},
                                                      {"High", "HIGH", 1.0f}}};

  ResolutionSetting();
  std::array<plat::ObjRef, kChoices.size()> buttons;
  void choose(int index);
  void update() override;
};

// Builds the caption and the three buttons inside `parent` at `r` (the row's rectangle).
ResolutionSetting& build_resolution_setting(plat::Engine& e, plat::Object& parent, const plat::ui::RectDef& r);

// A row of buttons that store one integer key (the driving settings: counter-steer help,
// vibration). The button of the stored value is lit; a stored value that matches none lights the
// first, which is what the game then uses.
class ChoiceSetting : public plat::Component {
 public:
  struct Choice {
    std::string name;     // object name and operation "Choose<name>"
    std::string caption;
    int32_t value;
  };
  std::string key;
  std::vector<Choice> choices;
  std::vector<plat::ObjRef> buttons;
  void choose(int index);
  void update() override;
};

ChoiceSetting& build_choice_setting(plat::Engine& e, plat::Object& parent, const plat::ui::RectDef& r,
                                    const std::string& name, const std::string& caption, const std::string& key,
                                    std::vector<ChoiceSetting::Choice> choices);

}  // namespace content
