// Where the driving controls sit: the racing layout (steering bottom-left, pedals bottom-right
// with the handbrake above-left of them), mirrored for left-handed players, grown or shrunk by
// the control size, and moved where the player dragged them on the edit screen. Re-read from
// the store every frame, so a change applies at once, and always kept inside the safe area.
#pragma once

#include <array>

#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"
#include "game/driving/control_settings.hpp"

namespace content {

// The control's rectangle for these settings, in the safe area of a canvas `safe_size` canvas
// units large (the result always lies inside it).
plat::ui::RectDef control_rect(driving::Control c, const driving::ControlSettings& s, plat::Vec2 safe_size);
// The same without the player's moves (where a reset puts it).
plat::ui::RectDef control_home_rect(driving::Control c, const driving::ControlSettings& s, plat::Vec2 safe_size);

// Places its controls (indexed by driving::Control; unset ones are skipped) every frame.
class ControlLayout : public plat::Component {
 public:
  std::array<plat::ObjRef, driving::kControlCount> controls;
  void update() override;
  // Applies the settings now (the scene builder calls it once so the first frame is right).
  void apply(const driving::ControlSettings& s);

 private:
  // What the controls were last placed for: nothing moves them otherwise, so a frame in which
  // neither the store nor the canvas's safe area changed has nothing to do.
  bool placed_ = false;
  uint64_t placed_revision_ = 0;
  plat::ui::Bounds placed_safe_;
};

}  // namespace content
