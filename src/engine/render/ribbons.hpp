// Ribbons on a surface: strips of quads something leaves behind (a wheel's mark, a trail), drawn
// by the frame planner as dark, fading quads under the particles.
//
// A source lists the quads it wants drawn now; the renderer knows nothing of what laid them. A
// source draws from its creation to its destruction, switched off or not, so what was laid stays
// and fades after the effect that laid it stops; an inactive object hides its ribbons.
#pragma once

#include <vector>

#include "engine/core/core.hpp"

namespace plat {

struct RibbonQuad {
  Vec3 corners[4];  // m, world; in order round the quad, the first two across the strip's start
  float alpha = 1;  // opacity, 0..1
};

class RibbonSource : public Component {
 public:
  ~RibbonSource() override;
  // Appends the quads to draw now.
  virtual void ribbon_quads(std::vector<RibbonQuad>& out) const = 0;

  void awake() override;
  // The engine's sources on active objects, in creation order.
  static std::vector<const RibbonSource*> in(const Engine& e);
};

}  // namespace plat
