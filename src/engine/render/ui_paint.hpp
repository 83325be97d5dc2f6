// The 2D overlay as geometry: rounded panels, distance-field text with a soft shadow, images
// with fill, rings. Built on the CPU into one vertex stream a GPU backend draws in a draw call
// or a few (one per texture change), whatever the number of widgets.
//
// Coordinates are framebuffer pixels with the origin at the bottom-left, y up, like the rest of
// the engine's screen points. Colours are straight (not premultiplied) RGBA.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/font.hpp"

namespace plat {

struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, px
  bool contains(float px, float py) const { return px >= x && py >= y && px <= x + w && py <= y + h; }
};

struct UiVertex {
  float x, y;          // px
  float u, v;
  uint32_t rgba;       // bytes r, g, b, a in memory order
  float lx, ly;        // px from the shape's centre
  float shape[4];      // half width, half height, corner radius, mode
  float fill[4];       // method, amount, reverse (radial: origin quarter turns), softness / ring
                       // width (radial: 1 for counter-clockwise)
};

enum class UiMode { panel = 0, text = 1, texture = 2, ring = 3, icon = 4 };
enum class UiFill { none = 0, horizontal = 1, vertical = 2, radial = 3 };
enum class UiVAlign { top, middle, bottom };

struct UiBatch {
  const Texture* texture = nullptr;  // UiMode::texture quads only; null for the others
  std::shared_ptr<Texture> texture_ref;
  UiRect clip{};                     // scissor, px; w = 0: none
  uint32_t first_quad = 0;
  uint32_t quad_count = 0;
};

struct UiFrame {
  int width = 1920, height = 1080;  // px of the surface it was laid out for
  std::vector<UiVertex> vertices;   // 4 a quad
  std::vector<UiBatch> batches;
  void clear() {
    vertices.clear();
    batches.clear();
  }
  int draw_calls() const { return int(batches.size()); }
  int quads() const { return int(vertices.size() / 4); }
};

struct UiTextStyle {
  FontFace face = FontFace::regular;
  float size = 36;                   // px (em)
  TextAlign align = TextAlign::center;
  UiVAlign valign = UiVAlign::middle;
  bool wrap = false;                 // break lines at the box width
  bool shrink_to_fit = true;         // scale down (never up) until the text fits the box
  Color shadow{0.0f, 0.0f, 0.0f, 0.55f};  // alpha 0: no shadow
  float shadow_offset = 0.06f;       // em, down and to the right
  float line_spacing = 1.0f;
};

class UiPainter {
 public:
  explicit UiPainter(UiFrame& out) : out_(out) {}

  // A filled rounded rectangle.
  void panel(const UiRect& r, const Color& c, float radius);
  // A soft shadow under a panel: a larger, blurred dark rounded rectangle.
  void drop_shadow(const UiRect& r, float radius, float blur, const Color& c);
  // A rounded outline `width` px thick.
  void ring(const UiRect& r, const Color& c, float radius, float width);
  // A rounded rectangle filled part-way: horizontal and vertical fills grow from the left or
  // bottom (reverse: from the right or top); radial sweeps clockwise from twelve o'clock.
  void fill(const UiRect& r, const Color& c, float radius, UiFill method, float amount, bool reverse = false);
  // A texture (tinted by c), optionally rounded and filled part-way; uv rect u0,v0..u1,v1.
  void image(const UiRect& r, const Color& c, const std::shared_ptr<Texture>& tex, float radius = 0,
             UiFill method = UiFill::none, float amount = 1, bool reverse = false);
  // Text laid out in the box. Returns the size actually used (after shrinking to fit).
  float text(std::string_view utf8, const UiRect& box, const Color& c, const UiTextStyle& style);
  // The layout text() would draw in the box, shrunk to fit as it would be; `size` gets the size used.
  static TextLayout fit_text(std::string_view utf8, const UiRect& box, const UiTextStyle& style, float& size);
  // A named built-in symbol drawn from shapes, tinted by c; false (and nothing drawn) when the
  // name is not one of them. See ui_paint.cpp for the list.
  bool symbol(std::string_view name, const UiRect& r, const Color& c);
  static bool has_symbol(std::string_view name);
  // An icon of the game's icon set (icons.hpp) in the largest square that fits `r`, centred,
  // tinted by c; false (and nothing drawn) for an unknown name.
  bool icon(std::string_view name, const UiRect& r, const Color& c);

  // A radial fill starting `origin_quarters` quarter turns clockwise from twelve o'clock and
  // sweeping clockwise (or counter-clockwise).
  void radial(const UiRect& r, const Color& c, float radius, float amount, int origin_quarters, bool clockwise,
              const std::shared_ptr<Texture>& tex = nullptr);

  // Scissor for what follows (w = 0: none).
  void set_clip(const UiRect& clip) { clip_ = clip; }
  // Rotates (degrees, clockwise positive) and scales what follows about `origin`, px: the
  // pressed tilt of a button and everything on it.
  void set_transform(float origin_x, float origin_y, float degrees, float scale);
  void clear_transform() { xf_on_ = false; }

 private:
  void quad(const UiRect& r, float u0, float v0, float u1, float v1, const Color& c, UiMode mode, float radius,
            const float fill[4], const std::shared_ptr<Texture>& tex, float pad = 1.5f);
  void glyph_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
                  float softness);
  UiBatch& batch_for(const Texture* tex, const std::shared_ptr<Texture>& ref);
  void place(UiVertex& v) const;
  UiFrame& out_;
  UiRect clip_{};
  bool xf_on_ = false;
  float xf_x_ = 0, xf_y_ = 0, xf_c_ = 1, xf_s_ = 0, xf_k_ = 1;
};

}  // namespace plat
