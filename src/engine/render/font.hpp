// The game's one font, DejaVu Sans in Regular and Bold, as a distance-field atlas, and the text
// layout every text drawer shares (UI labels, 3D text meshes).
//
// Design note
// - Both faces are embedded in the binary at build time (see cmake/EmbedFile.cmake), so text
//   works in the browser and in tests without font files.
// - Glyphs are baked once, on first use, into one single-channel signed-distance atlas: a texel
//   holds 128 on the outline, more inside, less outside, falling by 128 over `kSpreadPx`.
//   Sampled with a smooth step whose width is one screen pixel, the same atlas draws crisp
//   outlines at 12 px and at 200 px, and a soft drop shadow costs one more quad.
// - Layout works in "em" units scaled by the asked size in px. Coordinates are y-up, with the
//   origin at the top-left of the text block; the renderers move and flip blocks as they need.
// - Text is UTF-8. Bytes that are not valid UTF-8, and characters the atlas lacks, show as '?'
//   rather than vanishing, so a missing glyph is visible in a screenshot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.hpp"

namespace plat {

enum class FontFace { regular = 0, bold = 1 };

struct Glyph {
  uint32_t codepoint = 0;
  float advance = 0;                 // em
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen at the baseline, em, y up
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas uv; v0 is the quad's bottom edge
  bool empty = true;                 // a space: advances, draws nothing
};

// One glyph placed by the layout: a quad in px (y up, block origin top-left) with its atlas uvs.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

enum class TextAlign { left, center, right };

struct TextStyle {
  FontFace face = FontFace::regular;
  float size = 32;           // px, the em size (as a font size); a line is 1.2 em tall
  TextAlign align = TextAlign::left;
  float line_spacing = 1.0f; // multiple of the size
  float max_width = 0;       // px; words wrap onto new lines past it. 0: lines break only at '\n'
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  float width = 0;   // px, of the widest line
  float height = 0;  // px, lines × 1.2 × size × line_spacing
  int lines = 0;
  float ascent = 0;  // px from the block's top down to the first baseline
};

// The characters the atlas bakes, and the shipped fonts keep: the build's one list.
std::vector<uint32_t> baked_codepoints();

class FontAtlas {
 public:
  static constexpr int kBasePx = 48;   // glyphs are baked at this em size
  static constexpr int kSpreadPx = 6;  // distance range around the outline, atlas px

  // The process-wide atlas, baked on the first call.
  static const FontAtlas& get();

  int width() const { return width_; }
  int height() const { return height_; }
  // width × height distance values, row 0 at v = 0.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // The glyph for a character, or the '?' glyph when the atlas lacks it.
  const Glyph& glyph(FontFace face, uint32_t codepoint) const;
  bool has_glyph(FontFace face, uint32_t codepoint) const;
  float kerning(FontFace face, uint32_t left, uint32_t right) const;  // em
  float ascent(FontFace face) const { return metrics_[int(face)].ascent; }    // em, above the baseline
  float descent(FontFace face) const { return metrics_[int(face)].descent; }  // em, below (positive)
  // The atlas's distance change per em: for a shader's edge width.
  float spread_em() const { return float(kSpreadPx) / kBasePx; }

  // Width of one line of text in px (no wrapping; '\n' ends the measurement).
  float measure(std::string_view utf8, FontFace face, float size) const;
  TextLayout layout(std::string_view utf8, const TextStyle& style) const;

 private:
  FontAtlas();
  struct Metrics {
    float ascent = 0, descent = 0;
  };
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<Glyph> glyphs_[2];  // sorted by codepoint
  Metrics metrics_[2];
  const void* info_[2] = {nullptr, nullptr};  // stbtt_fontinfo, for kerning
};

// UTF-8 to code points; each invalid byte becomes '?'.
std::vector<uint32_t> decode_utf8(std::string_view text);

}  // namespace plat
