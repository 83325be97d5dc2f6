// The resolution setting of the settings panel: three buttons (LOW, MEDIUM, HIGH) that store the
// drawing-resolution factor (kResolutionScaleKey) for a slow phone. The chosen one is lit,
// re-read from the store every frame like the game's other settings.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"

namespace content {

// The preference that draws the game below the device's pixel density, for phones that cannot
// fill every pixel at frame rate: a factor on the drawing surface's size, saved with the other
// settings. The browser build applies it; a desktop window draws at full size.
inline constexpr const char* kResolutionScaleKey = "ResolutionScale";
inline constexpr float kMinResolutionScale = 0.5f;

// The factor a stored value means: absent (0) or unreadable is full resolution, the rest is
// kept within kMinResolutionScale..1.
inline float resolution_scale_from(float stored) {
  if (!std::isfinite(stored) || stored <= 0.0f) return 1.0f;
  return stored < kMinResolutionScale ? kMinResolutionScale : (stored > 1.0f ? 1.0f : stored);
}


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

}  // namespace content
