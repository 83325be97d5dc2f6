// The game's icon set, drawn from code as signed distance fields: crisp at 20 px and at 400 px.
//
// Design note
// - Every icon is a small program of shapes (discs, rounded boxes, capsules, polygons) combined
//   by union and subtraction, evaluated analytically once per atlas texel on first use. No art
//   files, so the browser and the tests see the same icons.
// - The atlas is one RGBA texture of square cells; each texel holds the distance to the icon's
//   outline in its alpha (0.5 on the outline, more inside), falling to 0 and rising to 1 over
//   `kSpreadPx`. The UI shader turns it into coverage with a one-screen-pixel smooth step, like
//   the font's distance-field text, so an icon is one textured quad tinted by the widget colour.
// - Icons are drawn in a square: the caller fits the square into its rectangle.
// - Names: steer_left steer_right arrow_left arrow_right arrow_up arrow_down accelerator
//   (pedal) brake handbrake pause camera gear (settings) video play coin padlock star check
//   close (cross) dot circle car car_right burst home retry headlight helmet wheel0..wheel9 (rim styles).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/assets.hpp"

namespace plat {

struct IconCell {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas uv; v0 is the cell's bottom edge
};

class IconAtlas {
 public:
  static constexpr int kCellPx = 112;   // one icon's cell, atlas px
  static constexpr int kMarginPx = 10;  // around the icon's unit square inside its cell
  static constexpr int kSpreadPx = 8;   // distance range around the outline, atlas px

  // The process-wide atlas, drawn on the first call.
  static const IconAtlas& get();

  // The cell of an icon, or null when there is no icon of that name (aliases included).
  const IconCell* find(std::string_view name) const;
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // The distance at a point of an icon's unit square ([-1, 1] on both axes, y up): negative
  // inside, in units of the square's half side. NaN for an unknown name. For tests.
  static float distance(std::string_view name, float x, float y);

 private:
  IconAtlas();
  std::shared_ptr<Texture> texture_;
  std::vector<std::pair<std::string, IconCell>> cells_;
};

}  // namespace plat
