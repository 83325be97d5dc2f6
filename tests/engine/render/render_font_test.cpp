#include <gtest/gtest.h>

#include <chrono>

#include "engine/render/font.hpp"

namespace plat {
namespace {

TEST(FontAtlas, BakesBothFacesWithDistinctGlyphs) {
  const auto t0 = std::chrono::steady_clock::now();
  const FontAtlas& a = FontAtlas::get();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  RecordProperty("bake_ms", std::to_string(ms));
  ASSERT_GT(a.width(), 0);
  ASSERT_EQ(a.pixels().size(), std::size_t(a.width()) * a.height());
  for (uint32_t cp : {uint32_t('A'), uint32_t('g'), uint32_t('$'), uint32_t('0'), 0xD7u /* multiplication sign */, 0x2605u /* star */}) {
    EXPECT_TRUE(a.has_glyph(FontFace::regular, cp)) << cp;
    EXPECT_TRUE(a.has_glyph(FontFace::bold, cp)) << cp;
  }
  // Bold is wider than regular, and a glyph's inside reads above the outline value.
  EXPECT_GT(a.glyph(FontFace::bold, 'W').advance, a.glyph(FontFace::regular, 'W').advance);
  const Glyph& o = a.glyph(FontFace::regular, 'l');
  const int cx = int((o.u0 + o.u1) * 0.5f * a.width()), cy = int((o.v0 + o.v1) * 0.5f * a.height());
  EXPECT_GT(a.pixels()[std::size_t(cy) * a.width() + cx], 128);
}

TEST(FontAtlas, MissingCharactersAndBadBytesShowAsQuestionMarks) {
  const FontAtlas& a = FontAtlas::get();
  EXPECT_EQ(a.glyph(FontFace::regular, 0x4E00).codepoint, uint32_t('?'));  // no CJK in the atlas
  const auto cps = decode_utf8("a\xC3\xA9" "b\xFF\xC3" "c\xE0\x80\x80");
  const std::vector<uint32_t> want = {'a', 0xE9, 'b', '?', '?', 'c', '?', '?', '?'};
  EXPECT_EQ(cps, want);
}

TEST(FontAtlas, LayoutMeasuresAlignsAndWraps) {
  const FontAtlas& a = FontAtlas::get();
  const float w1 = a.measure("DRIFT", FontFace::bold, 40);
  EXPECT_NEAR(a.measure("DRIFT", FontFace::bold, 80), 2 * w1, 1e-3f);

  TextStyle s{.face = FontFace::bold, .size = 40};
  TextLayout one = a.layout("DRIFT", s);
  EXPECT_EQ(one.lines, 1);
  EXPECT_NEAR(one.width, w1, 1e-3f);
  EXPECT_NEAR(one.height, 48.0f, 1e-3f);
  ASSERT_EQ(one.quads.size(), 5u);
  // Glyphs stay inside the line box (y from 0 down to -height), give or take the distance spread.
  for (const GlyphQuad& q : one.quads) {
    EXPECT_LE(q.y1, 0 + 40.0f * a.spread_em() + 1);
    EXPECT_GE(q.y0, -one.height - 40.0f * a.spread_em() - 1);
  }

  // Centred lines of different widths share a centre.
  TextLayout two = a.layout("WIDE LINE\nx", {.size = 30, .align = TextAlign::center});
  EXPECT_EQ(two.lines, 2);
  const GlyphQuad& x = two.quads.back();
  EXPECT_NEAR((x.x0 + x.x1) * 0.5f, two.width * 0.5f, 30 * 0.1f);

  // Wrapping at spaces keeps every line within the width; a lone long word is kept whole.
  TextStyle wrap{.size = 30, .max_width = 200};
  TextLayout w = a.layout("tap and hold to drift through the corner", wrap);
  EXPECT_GT(w.lines, 1);
  EXPECT_LE(w.width, 200.0f);
  EXPECT_EQ(a.layout("Supercalifragilistic", wrap).lines, 1);
  EXPECT_EQ(a.layout("", wrap).lines, 1);
  EXPECT_TRUE(a.layout("", wrap).quads.empty());
}

}  // namespace
}  // namespace plat
