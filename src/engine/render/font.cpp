/*
 * Bakes two embedded font faces into one distance-field texture and turns UTF-8 text into
 * positioned quads that sample it. Construction runs in a fixed order: rasterise each character,
 * pack the bitmaps, copy them into the pixels, then sort each face's glyph table by codepoint.
 * Later lookups bisect those tables, so they depend on that sort. Measuring and layout both decode
 * the text to code points first, then walk them with the same advances and kerning, held in em and
 * scaled by the asked size.
 */
#include "engine/render/font.hpp"

#include <algorithm>
#include <cstring>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "engine/core/log.hpp"
#include "engine/render/embedded_fonts.hpp"

namespace plat {

namespace {

// What the game writes: ASCII, Latin-1 (names, "×"), and a few symbols for buttons and popups.
// The character list lives in the build (cmake/Fonts.cmake), which also cuts the embedded fonts
// down to it: one list for what is baked and what is shipped.
struct CodepointRange {
  // Both ends are included, so a single character is a range with first equal to last.
  uint32_t first, last;
};
constexpr CodepointRange kCharset[] = {
#include "font_charset.inc"
};

// Staging record for one glyph between rasterising and copying. The bitmap is stb's allocation,
// freed once its rows are in the atlas; w, h, xoff and yoff are in pixels at kBasePx, the advance
// already in em.
struct Baked {
  uint32_t cp;
  int face;
  int w, h, xoff, yoff;
  float advance;
  unsigned char* bitmap;
  int x = 0, y = 0;
};

}  // namespace

std::vector<uint32_t> baked_codepoints() {
  std::vector<uint32_t> cps;
  for (const CodepointRange& r : kCharset)
    for (uint32_t c = r.first; c <= r.last; ++c) cps.push_back(c);
  return cps;
}

std::vector<uint32_t> decode_utf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    int len = 0;
    uint32_t cp = 0;
    if (c < 0x80) { len = 1; cp = c; }
    else if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    // A stray continuation byte or a lead of 0xF8 and above leaves len at 0, and a sequence cut
    // off by the end of the text fails the second test before any byte past it is read.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms and surrogates are not characters either.
    static constexpr uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so it is
    // rejected.
    if (ok && (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back('?');
      // Stepping a single byte lets decoding resume at the next valid lead: E2 82 followed by 'A'
      // gives '?', '?', 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

const FontAtlas& FontAtlas::get() {
  static const FontAtlas atlas;
  return atlas;
}

FontAtlas::FontAtlas() {
  // Static because info_ keeps pointers to these, and kerning reads them long after the
  // constructor returns.
  static stbtt_fontinfo infos[2];
  const unsigned char* data[2] = {slipangle_font_regular, slipangle_font_bold};
  const std::vector<uint32_t> cps = baked_codepoints();
  std::vector<Baked> baked;
  for (int f = 0; f < 2; ++f) {
    stbtt_fontinfo& info = infos[f];
    if (!stbtt_InitFont(&info, data[f], stbtt_GetFontOffsetForIndex(data[f], 0))) {
      log_error("font: the embedded font could not be read");
      // The face keeps a null info_ and an empty glyph table, so its kerning is 0 and its lookups
      // end at the blank glyph.
      continue;
    }
    info_[f] = &info;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, float(kBasePx));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    metrics_[f].ascent = asc * scale / kBasePx;
    metrics_[f].descent = -desc * scale / kBasePx;
    for (uint32_t cp : cps) {
      const int g = stbtt_FindGlyphIndex(&info, int(cp));
      // Index 0 is the font's missing-glyph box; leaving it out makes lookups fall back to '?'
      // instead.
      if (g == 0) continue;
      int adv = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
      Baked b{cp, f, 0, 0, 0, 0, adv * scale / kBasePx, nullptr};
      // Each pixel of distance changes the value by 128 / 6, about 21.3, so 3 px inside the
      // outline reads about 192 and 6 px outside reads 0. The same 6 px pad the bitmap on every
      // side. A glyph with no outline, such as a space, returns null.
      b.bitmap = stbtt_GetGlyphSDF(&info, scale, g, kSpreadPx, 128, 128.0f / kSpreadPx, &b.w, &b.h, &b.xoff, &b.yoff);
      baked.push_back(b);
    }
  }

  // Shelf packing, tallest first, one texel of air between glyphs.
  std::vector<Baked*> order;
  // These point into baked, which must not grow from here on.
  for (auto& b : baked) order.push_back(&b);
  std::sort(order.begin(), order.end(), [](const Baked* a, const Baked* b) { return a->h > b->h; });
  width_ = 1024;
  int x = 1, y = 1, shelf = 0;
  for (Baked* b : order) {
    if (!b->bitmap) continue;
    // With x at 1000, a glyph 30 wide would need 1031 texels, so it opens a new shelf below.
    // Tallest-first order means the first glyph on a shelf sets its height.
    if (x + b->w + 1 > width_) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    b->x = x;
    b->y = y;
    x += b->w + 1;
    shelf = std::max(shelf, b->h);
  }
  // y is the top of the last shelf, so that shelf's height is added, plus a texel of margin. The
  // height doubles from 64 and stays a power of two.
  height_ = 64;
  while (height_ < y + shelf + 1) height_ *= 2;
  pixels_.assign(std::size_t(width_) * height_, 0);
  for (Baked& b : baked) {
    Glyph gl;
    gl.codepoint = b.cp;
    gl.advance = b.advance;
    if (b.bitmap) {
      for (int r = 0; r < b.h; ++r)
        std::memcpy(&pixels_[std::size_t(b.y + r) * width_ + b.x], b.bitmap + std::size_t(r) * b.w, std::size_t(b.w));
      stbtt_FreeSDF(b.bitmap, nullptr);
      gl.empty = false;
      gl.x0 = float(b.xoff) / kBasePx;
      gl.x1 = float(b.xoff + b.w) / kBasePx;
      // stb's yoff runs down from the baseline to the bitmap's top, hence the sign change. With
      // yoff -40 and h 50, y1 is 40/48 = 0.83 and y0 is -10/48 = -0.21, a glyph that dips below
      // the baseline. The padding is part of the quad.
      gl.y1 = float(-b.yoff) / kBasePx;
      gl.y0 = float(-b.yoff - b.h) / kBasePx;
      gl.u0 = float(b.x) / width_;
      gl.u1 = float(b.x + b.w) / width_;
      gl.v1 = float(b.y) / height_;          // the bitmap's top row
      gl.v0 = float(b.y + b.h) / height_;    // its bottom row
    }
    glyphs_[b.face].push_back(gl);
  }
  for (auto& g : glyphs_)
    std::sort(g.begin(), g.end(), [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
}

bool FontAtlas::has_glyph(FontFace face, uint32_t cp) const {
  const auto& g = glyphs_[int(face) & 1];
  auto it = std::lower_bound(g.begin(), g.end(), cp, [](const Glyph& a, uint32_t c) { return a.codepoint < c; });
  return it != g.end() && it->codepoint == cp;
}

const Glyph& FontAtlas::glyph(FontFace face, uint32_t cp) const {
  const auto& g = glyphs_[int(face) & 1];
  auto find = [&](uint32_t c) -> const Glyph* {
    auto it = std::lower_bound(g.begin(), g.end(), c, [](const Glyph& a, uint32_t v) { return a.codepoint < v; });
    return it != g.end() && it->codepoint == c ? &*it : nullptr;
  };
  if (const Glyph* hit = find(cp)) return *hit;
  if (cp == '\t') cp = ' ';
  // A tab takes the space's advance. If the fallback is absent too, the shared empty glyph below
  // adds no width and draws nothing.
  if (const Glyph* hit = find(cp == ' ' ? ' ' : '?')) return *hit;
  static const Glyph none{};
  return none;
}

float FontAtlas::kerning(FontFace face, uint32_t a, uint32_t b) const {
  const auto* info = static_cast<const stbtt_fontinfo*>(info_[int(face) & 1]);
  if (!info || !info->kern) return 0;  // only the classic kern table; GPOS pairs are skipped
  const float scale = stbtt_ScaleForMappingEmToPixels(info, float(kBasePx));
  return stbtt_GetCodepointKernAdvance(info, int(a), int(b)) * scale / kBasePx;
}

float FontAtlas::measure(std::string_view utf8, FontFace face, float size) const {
  float w = 0;
  uint32_t prev = 0;
  for (uint32_t cp : decode_utf8(utf8)) {
    if (cp == '\n') break;
    // Zero marks the start of the text, where there is no pair to kern.
    if (prev) w += kerning(face, prev, cp);
    w += glyph(face, cp).advance;
    prev = cp;
  }
  return w * size;
}

TextLayout FontAtlas::layout(std::string_view utf8, const TextStyle& style) const {
  TextLayout out;
  const float size = std::max(style.size, 0.0f);
  const FontFace face = style.face;
  const float line_h = size * 1.2f * std::max(style.line_spacing, 0.0f);
  const std::vector<uint32_t> cps = decode_utf8(utf8);

  // Break into lines: at '\n', and at spaces once a line would pass max_width.
  struct Line {
    std::size_t begin, end;  // into cps
    float width;             // em
  };
  std::vector<Line> lines;
  // Kerning starts at the second character, as in the placing loop below, so the width matches the
  // distance the pen travels.
  auto width_of = [&](std::size_t b, std::size_t e) {
    float w = 0;
    for (std::size_t i = b; i < e; ++i) {
      if (i > b) w += kerning(face, cps[i - 1], cps[i]);
      w += glyph(face, cps[i]).advance;
    }
    return w;
  };
  // The limit in em, so it compares directly with width_of: 400 px at size 32 is 12.5. Zero turns
  // wrapping off.
  const float max_em = style.max_width > 0 && size > 0 ? style.max_width / size : 0;
  std::size_t start = 0;
  // Runs one step past the last character so the final paragraph is closed without a newline.
  // Empty text therefore gives one empty line, and "a\n" gives two.
  for (std::size_t i = 0; i <= cps.size(); ++i) {
    if (i < cps.size() && cps[i] != '\n') continue;
    // A paragraph [start, i).
    std::size_t line_begin = start;
    while (true) {
      std::size_t end = i;
      if (max_em > 0 && width_of(line_begin, end) > max_em) {
        // The last space that keeps the line inside; a single long word stays whole.
        std::size_t cut = line_begin;
        for (std::size_t k = line_begin; k < i; ++k)
          if (cps[k] == ' ' && width_of(line_begin, k) <= max_em) cut = k;
        // A space at line_begin itself does not count as a break, so each further line starts
        // later in the text and the loop ends.
        if (cut > line_begin) end = cut;
      }
      lines.push_back({line_begin, end, width_of(line_begin, end)});
      if (end >= i) break;
      line_begin = end + 1;  // the space that broke the line is dropped
    }
    start = i + 1;
  }

  out.lines = int(lines.size());
  for (const Line& l : lines) out.width = std::max(out.width, l.width * size);
  out.ascent = ascent(face) * size;
  out.height = out.lines * line_h;
  // Lines sit in a box of line_h each; the baseline is placed so the glyphs are centred in it.
  const float first_baseline = -(line_h - (ascent(face) + descent(face)) * size) * 0.5f - ascent(face) * size;
  // With size 32, spacing 1, ascent 0.9 and descent 0.2, the line box is 38.4 px and the glyphs
  // take 35.2. Half the spare 3.2 goes above, so the baseline lies 1.6 + 28.8 = 30.4 px down.
  out.ascent = -first_baseline;
  out.quads.reserve(cps.size());
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float pen = 0;
    // Lines align within the widest line, not within max_width, so a single line starts at 0
    // whatever the alignment.
    if (style.align == TextAlign::center) pen = (out.width - l.width * size) * 0.5f;
    if (style.align == TextAlign::right) pen = out.width - l.width * size;
    const float base = first_baseline - float(li) * line_h;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      if (i > l.begin) pen += kerning(face, cps[i - 1], cps[i]) * size;
      const Glyph& g = glyph(face, cps[i]);
      if (!g.empty)
        out.quads.push_back({pen + g.x0 * size, base + g.y0 * size, pen + g.x1 * size, base + g.y1 * size, g.u0,
                             g.v0, g.u1, g.v1});
      pen += g.advance * size;
    }
  }
  return out;
}

}  // namespace plat
