/*
 * Turns panels, images, text and icons into quads of four vertices, appended to a UiFrame in call
 * order. Each drawing path asks batch_for() for a batch, passes its vertices through place(), then
 * raises the batch's quad count. Shape, mode and fill travel in the vertices, so quads of
 * different kinds can share a batch. The clip and transform are painter state and affect only
 * quads added after they are set.
 */
#include "engine/render/ui_paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/icons.hpp"

namespace plat {

namespace {

// Red goes in the lowest byte, which gives r, g, b, a in memory on a little-endian machine; opaque
// red packs to 0xFF0000FF.
uint32_t pack(const Color& c) {
  auto b = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.0f)); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

// Exact float comparison is enough, as a batch's clip is a plain copy of clip_.
bool same_clip(const UiRect& a, const UiRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

}  // namespace

// Only the last batch can be reused, since joining an earlier one would change the drawing order.
// A quad without a texture fits any batch with the same clip. Panel, image A, text, image B
// therefore makes two batches: the first three quads, then B. The returned reference lasts only
// until another batch is added.
UiBatch& UiPainter::batch_for(const Texture* tex, const std::shared_ptr<Texture>& ref) {
  if (!out_.batches.empty()) {
    UiBatch& last = out_.batches.back();
    if (same_clip(last.clip, clip_) && (!tex || !last.texture || last.texture == tex)) {
      // The batch held only untextured quads so far, so it can take on this texture without
      // affecting them.
      if (tex && !last.texture) {
        last.texture = tex;
        last.texture_ref = ref;
      }
      return last;
    }
  }
  UiBatch b;
  b.texture = tex;
  b.texture_ref = ref;
  b.clip = clip_;
  // Counted from the vertices already stored, so the batch must be obtained before its first
  // quad's vertices are pushed.
  b.first_quad = uint32_t(out_.vertices.size() / 4);
  out_.batches.push_back(std::move(b));
  return out_.batches.back();
}

// Replaces any earlier transform rather than combining with it. The sine and cosine are kept so
// that place() needs no trigonometry per vertex.
void UiPainter::set_transform(float ox, float oy, float degrees, float scale) {
  xf_on_ = true;
  xf_x_ = ox;
  xf_y_ = oy;
  // Clockwise on a y-up screen is a negative angle in the usual sense.
  xf_c_ = std::cos(-degrees * kDeg2Rad);
  xf_s_ = std::sin(-degrees * kDeg2Rad);
  xf_k_ = scale;
}

// Scales and rotates about the origin. At 90 degrees the cosine is 0 and the sine -1, so a point
// 10 px to the right ends up 10 px below. Only x and y change: lx, ly and the half sizes stay in
// unscaled pixels.
void UiPainter::place(UiVertex& v) const {
  if (!xf_on_) return;
  const float dx = (v.x - xf_x_) * xf_k_, dy = (v.y - xf_y_) * xf_k_;
  v.x = xf_x_ + dx * xf_c_ - dy * xf_s_;
  v.y = xf_y_ + dx * xf_s_ + dy * xf_c_;
}

void UiPainter::quad(const UiRect& r, float u0, float v0, float u1, float v1, const Color& c, UiMode mode, float radius,
                     const float fill[4], const std::shared_ptr<Texture>& tex, float pad) {
  // Written as negated comparisons so that a NaN width or height is rejected too.
  if (!(r.w > 0) || !(r.h > 0) || c.a <= 0) return;
  UiBatch& b = batch_for(mode == UiMode::texture ? tex.get() : nullptr, tex);
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  const float cx = r.x + hw, cy = r.y + hh;
  const uint32_t rgba = pack(c);
  // Corners run bottom-left, bottom-right, top-right, top-left. The pad widens the quad while
  // shape[] keeps the true half size, leaving room for pixels just outside the outline.
  const float xs[4] = {-hw - pad, hw + pad, hw + pad, -hw - pad};
  const float ys[4] = {-hh - pad, -hh - pad, hh + pad, hh + pad};
  for (int i = 0; i < 4; ++i) {
    UiVertex v{};
    v.x = cx + xs[i];
    v.y = cy + ys[i];
    // Measured against the unpadded rectangle, so padded corners go past 0..1: at width 100 and
    // pad 1.5, the left edge gets -0.015.
    const float tu = (xs[i] + hw) / r.w, tv = (ys[i] + hh) / r.h;
    v.u = u0 + (u1 - u0) * tu;
    v.v = v0 + (v1 - v0) * tv;
    v.rgba = rgba;
    v.lx = xs[i];
    v.ly = ys[i];
    v.shape[0] = hw;
    v.shape[1] = hh;
    v.shape[2] = std::max(radius, 0.0f);
    v.shape[3] = float(int(mode));
    // No fill array means all zeros, which is UiFill::none.
    for (int k = 0; k < 4; ++k) v.fill[k] = fill ? fill[k] : 0.0f;
    place(v);
    out_.vertices.push_back(v);
  }
  // The reference is still valid here: the loop grew the vertices, not the batches.
  ++b.quad_count;
}

void UiPainter::panel(const UiRect& r, const Color& c, float radius) {
  quad(r, 0, 0, 1, 1, c, UiMode::panel, radius, nullptr, nullptr);
}

void UiPainter::drop_shadow(const UiRect& r, float radius, float blur, const Color& c) {
  // A few widening, fainter layers read as a soft shadow without a blur pass.
  const int layers = 3;
  // With blur 12 the layers grow by 4, 8 and 12 px, with a third, a quarter and a fifth of the
  // alpha. All are shifted down by 4.2 px, and the radius grows along to keep the corners
  // parallel.
  for (int i = 0; i < layers; ++i) {
    const float grow = blur * float(i + 1) / layers;
    const UiRect g{r.x - grow, r.y - grow - blur * 0.35f, r.w + 2 * grow, r.h + 2 * grow};
    Color k = c;
    k.a = c.a / float(layers + i);
    quad(g, 0, 0, 1, 1, k, UiMode::panel, radius + grow, nullptr, nullptr);
  }
}

void UiPainter::ring(const UiRect& r, const Color& c, float radius, float width) {
  // The fourth fill slot carries the line width for a ring, at least half a pixel.
  const float fill[4] = {0, 1, 0, std::max(width, 0.5f)};
  quad(r, 0, 0, 1, 1, c, UiMode::ring, radius, fill, nullptr);
}

void UiPainter::fill(const UiRect& r, const Color& c, float radius, UiFill method, float amount, bool reverse) {
  // NaN and infinity count as 0, which draws nothing unless the method is none, where the amount
  // is not tested.
  amount = clamp01(std::isfinite(amount) ? amount : 0.0f);
  if (method != UiFill::none && amount <= 0) return;
  const float f[4] = {float(int(method)), amount, reverse ? 1.0f : 0.0f, 0};
  quad(r, 0, 0, 1, 1, c, UiMode::panel, radius, f, nullptr);
}

void UiPainter::image(const UiRect& r, const Color& c, const std::shared_ptr<Texture>& tex, float radius, UiFill method,
                      float amount, bool reverse) {
  amount = clamp01(std::isfinite(amount) ? amount : 0.0f);
  if (method != UiFill::none && amount <= 0) return;
  const float f[4] = {float(int(method)), amount, reverse ? 1.0f : 0.0f, 0};
  if (!tex) {
    quad(r, 0, 0, 1, 1, c, UiMode::panel, radius, f, nullptr);
    return;
  }
  // No padding here, so the texture coordinates stay within 0..1.
  quad(r, 0, 0, 1, 1, c, UiMode::texture, radius, f, tex, 0.0f);
}

void UiPainter::radial(const UiRect& r, const Color& c, float radius, float amount, int origin, bool clockwise,
                       const std::shared_ptr<Texture>& tex) {
  amount = clamp01(std::isfinite(amount) ? amount : 0.0f);
  if (amount <= 0) return;
  // The origin is reduced to 0..3 even when negative: -1 becomes 3, a quarter turn before twelve
  // o'clock.
  const float f[4] = {float(int(UiFill::radial)), amount, float(((origin % 4) + 4) % 4), clockwise ? 0.0f : 1.0f};
  if (tex) quad(r, 0, 0, 1, 1, c, UiMode::texture, radius, f, tex, 0.0f);
  else quad(r, 0, 0, 1, 1, c, UiMode::panel, radius, f, nullptr);
}

void UiPainter::glyph_quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                           const Color& c, float softness) {
  // Glyphs ask for no texture, so text can join the batch of the panel or image before it.
  UiBatch& b = batch_for(nullptr, nullptr);
  const uint32_t rgba = pack(c);
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    UiVertex v{};
    v.x = xs[i];
    v.y = ys[i];
    v.u = us[i];
    v.v = vs[i];
    v.rgba = rgba;
    v.shape[3] = float(int(UiMode::text));
    v.fill[3] = softness;
    place(v);
    out_.vertices.push_back(v);
  }
  ++b.quad_count;
}

float UiPainter::text(std::string_view utf8, const UiRect& box, const Color& c, const UiTextStyle& style) {
  // Nothing is laid out in this case, so the requested size is returned unshrunk.
  if (utf8.empty() || c.a <= 0) return style.size;
  TextStyle ts;
  ts.size = style.size;
  const TextLayout lay = fit_text(utf8, box, style, ts.size);
  float bx = box.x;
  if (style.align == TextAlign::center) bx = box.x + (box.w - lay.width) * 0.5f;
  if (style.align == TextAlign::right) bx = box.x + box.w - lay.width;
  // by is the top of the text block. For the middle case, a box at y = 100 of height 50 with 30 px
  // of text gives 140, so the text spans 110 to 140.
  float by = box.y + box.h;
  if (style.valign == UiVAlign::middle) by = box.y + (box.h + lay.height) * 0.5f;
  if (style.valign == UiVAlign::bottom) by = box.y + lay.height;
  // Whole pixels keep small text from shimmering as it moves.
  bx = std::round(bx);
  by = std::round(by);
  // All shadow glyphs go in before the first text glyph, so no letter's shadow falls on its
  // neighbour. The offset is at least 1 px to stay visible on small text, and the shadow's alpha
  // follows the text's so both fade together.
  if (style.shadow.a > 0) {
    const float o = std::max(1.0f, ts.size * style.shadow_offset);
    Color sc = style.shadow;
    sc.a *= c.a;
    for (const GlyphQuad& q : lay.quads)
      glyph_quad(bx + q.x0 + o, by + q.y0 - o, bx + q.x1 + o, by + q.y1 - o, q.u0, q.v0, q.u1, q.v1, sc, 0.12f);
  }
  for (const GlyphQuad& q : lay.quads)
    glyph_quad(bx + q.x0, by + q.y0, bx + q.x1, by + q.y1, q.u0, q.v0, q.u1, q.v1, c, 0.0f);
  return ts.size;
}

TextLayout UiPainter::fit_text(std::string_view utf8, const UiRect& box, const UiTextStyle& style, float& size) {
  const FontAtlas& font = FontAtlas::get();
  TextStyle ts;
  ts.face = style.face;
  ts.size = std::max(style.size, 1.0f);
  ts.align = style.align;
  ts.line_spacing = style.line_spacing;
  ts.max_width = style.wrap ? box.w : 0;
  TextLayout lay = font.layout(utf8, ts);
  if (style.shrink_to_fit && box.w > 0 && box.h > 0) {
    // Shrinking re-wraps, which changes the height: a few rounds settle it.
    for (int round = 0; round < 4 && (lay.width > box.w + 0.5f || lay.height > box.h + 0.5f); ++round) {
      // The tighter axis sets the factor: a 400 px line in a 200 px box halves the size. The 0.97
      // cap forces at least a 3% step, so rounds don't stall on tiny overflows. Text may still
      // overflow after four rounds or at 4 px.
      const float k = std::min(lay.width > 0 ? box.w / lay.width : 1.0f, lay.height > 0 ? box.h / lay.height : 1.0f);
      ts.size = std::max(ts.size * std::min(k, 0.97f), 4.0f);
      lay = font.layout(utf8, ts);
      if (ts.size <= 4.0f) break;
    }
  }
  size = ts.size;
  return lay;
}

bool UiPainter::icon(std::string_view name, const UiRect& r, const Color& c) {
  const IconAtlas& atlas = IconAtlas::get();
  const IconCell* cell = atlas.find(name);
  if (!cell) return false;
  // The name is known, so this is still true; false is kept for unknown names.
  if (!(r.w > 0) || !(r.h > 0) || c.a <= 0) return true;
  // If a cell were 64 px with an 8 px margin, k would be 64 / 48, and a 48 px square would need a
  // 64 px quad.
  const float s = std::min(r.w, r.h);
  // The cell holds the icon's square plus its margin: grow the quad so the square fills `s`.
  const float k = float(IconAtlas::kCellPx) / float(IconAtlas::kCellPx - 2 * IconAtlas::kMarginPx);
  const float q = s * k;
  const float x0 = r.x + (r.w - q) * 0.5f, y0 = r.y + (r.h - q) * 0.5f;
  // Icons share one atlas texture, so a run of icons, panels and text under one clip stays in one
  // batch.
  UiBatch& b = batch_for(atlas.texture().get(), atlas.texture());
  const uint32_t rgba = pack(c);
  const float xs[4] = {x0, x0 + q, x0 + q, x0}, ys[4] = {y0, y0, y0 + q, y0 + q};
  const float us[4] = {cell->u0, cell->u1, cell->u1, cell->u0}, vs[4] = {cell->v0, cell->v0, cell->v1, cell->v1};
  for (int i = 0; i < 4; ++i) {
    UiVertex v{};
    v.x = xs[i];
    v.y = ys[i];
    v.u = us[i];
    v.v = vs[i];
    v.rgba = rgba;
    v.shape[0] = q * 0.5f;
    v.shape[1] = q * 0.5f;
    v.shape[3] = float(int(UiMode::icon));
    place(v);
    out_.vertices.push_back(v);
  }
  ++b.quad_count;
  return true;
}

bool UiPainter::has_symbol(std::string_view name) {
  if (IconAtlas::get().find(name)) return true;
  // symbol() composes these two from several icons, so this list must match the names it tests.
  return name == "silver" || name == "gold";
}

bool UiPainter::symbol(std::string_view name, const UiRect& r, const Color& c) {
  if (name == "silver" || name == "gold") {
    // A coin in its metal, whatever the widget's tint, with a lighter rim catching the light.
    const Color base = name == "gold" ? Color::hex(0xFFC83C, c.a) : Color::hex(0xD8DCE0, c.a);
    const Color shade = name == "gold" ? Color::hex(0xB07810, c.a) : Color::hex(0x8A9098, c.a);
    // Drawn back to front. In a 100 px square the rim is 100 px, the coin 88 and the star 44; the
    // upper two sit 2.64 px higher, which shows more rim below.
    icon("circle", r, shade);
    const float s = std::min(r.w, r.h) * 0.88f;
    icon("coin", {r.x + (r.w - s) * 0.5f, r.y + (r.h - s) * 0.5f + s * 0.03f, s, s}, base);
    const float m = s * 0.5f;
    icon("star", {r.x + (r.w - m) * 0.5f, r.y + (r.h - m) * 0.5f + s * 0.03f, m, m}, shade);
    return true;
  }
  return icon(name, r, c);
}

}  // namespace plat
