// The embedded fonts are cut down at build time to the characters the game draws. The cut must
// not change a single pixel: every character of the list rasterises from the subset exactly as
// from the whole font file it was cut from (distance field, advance, bearing, the pair kerning
// with every other character of the list, the face's vertical metrics).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "engine/render/embedded_fonts.hpp"
#include "engine/render/font.hpp"

namespace {

std::vector<int> charset() {
  const std::vector<uint32_t> cps = plat::baked_codepoints();
  return {cps.begin(), cps.end()};
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::vector<unsigned char> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

struct Sdf {
  int w = 0, h = 0, xoff = 0, yoff = 0;
  std::vector<unsigned char> pixels;
  bool operator==(const Sdf&) const = default;
};

// Baked as the glyph baker bakes it (FontAtlas: kBasePx em, kSpreadPx spread, 128 on the edge).
Sdf sdf(const stbtt_fontinfo& info, int glyph) {
  constexpr int px = plat::FontAtlas::kBasePx, spread = plat::FontAtlas::kSpreadPx;
  Sdf out;
  unsigned char* bitmap = stbtt_GetGlyphSDF(&info, stbtt_ScaleForMappingEmToPixels(&info, float(px)), glyph, spread,
                                            128, 128.0f / spread, &out.w, &out.h, &out.xoff, &out.yoff);
  if (bitmap) out.pixels.assign(bitmap, bitmap + std::size_t(out.w) * out.h);
  stbtt_FreeSDF(bitmap, nullptr);
  return out;
}

struct Face {
  const char* file;
  const unsigned char* embedded;
  std::size_t embedded_size;
};

void PrintTo(const Face& face, std::ostream* os) { *os << face.file; }

class FontSubset : public testing::TestWithParam<Face> {};

TEST_P(FontSubset, EveryCharacterRasterisesAsFromTheWholeFont) {
  const Face& face = GetParam();
  const std::vector<unsigned char> whole = read_file(std::string(SLIPANGLE_FONT_DIR) + "/" + face.file);
  ASSERT_FALSE(whole.empty()) << "cannot read " << SLIPANGLE_FONT_DIR << "/" << face.file;
  if (whole.size() == face.embedded_size) GTEST_SKIP() << "this build embeds the whole font (no Node.js to cut it)";
  ASSERT_LT(face.embedded_size, whole.size());

  stbtt_fontinfo full{}, cut{};
  ASSERT_TRUE(stbtt_InitFont(&full, whole.data(), stbtt_GetFontOffsetForIndex(whole.data(), 0)));
  ASSERT_TRUE(stbtt_InitFont(&cut, face.embedded, stbtt_GetFontOffsetForIndex(face.embedded, 0)));

  int a[3], b[3];
  stbtt_GetFontVMetrics(&full, &a[0], &a[1], &a[2]);
  stbtt_GetFontVMetrics(&cut, &b[0], &b[1], &b[2]);
  EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3)) << "ascent, descent, line gap";
  EXPECT_EQ(stbtt_ScaleForMappingEmToPixels(&full, 48.0f), stbtt_ScaleForMappingEmToPixels(&cut, 48.0f));

  const std::vector<int> cps = charset();
  std::vector<int> g_full, g_cut;
  int present = 0;
  for (int cp : cps) {
    const int gf = stbtt_FindGlyphIndex(&full, cp), gc = stbtt_FindGlyphIndex(&cut, cp);
    g_full.push_back(gf);
    g_cut.push_back(gc);
    // A character the whole font lacks is drawn as '?' either way.
    if (gf == 0) {
      EXPECT_EQ(gc, 0) << "U+" << std::hex << cp;
      continue;
    }
    ++present;
    ASSERT_NE(gc, 0) << "U+" << std::hex << cp << " is missing from the subset";
    int adv_f = 0, lsb_f = 0, adv_c = 0, lsb_c = 0;
    stbtt_GetGlyphHMetrics(&full, gf, &adv_f, &lsb_f);
    stbtt_GetGlyphHMetrics(&cut, gc, &adv_c, &lsb_c);
    EXPECT_EQ(adv_f, adv_c) << "advance of U+" << std::hex << cp;
    EXPECT_EQ(lsb_f, lsb_c) << "bearing of U+" << std::hex << cp;
    EXPECT_TRUE(sdf(full, gf) == sdf(cut, gc)) << "distance field of U+" << std::hex << cp;
  }
  EXPECT_GT(present, 200);

  int kerned = 0, differing = 0;
  std::string first;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (!g_full[i]) continue;
    for (std::size_t j = 0; j < cps.size(); ++j) {
      if (!g_full[j]) continue;
      const int kf = stbtt_GetGlyphKernAdvance(&full, g_full[i], g_full[j]);
      const int kc = stbtt_GetGlyphKernAdvance(&cut, g_cut[i], g_cut[j]);
      if (kf) ++kerned;
      if (kf != kc && differing++ == 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "U+%04X U+%04X: %d in the whole font, %d in the subset", cps[i], cps[j], kf, kc);
        first = buf;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "kerning pairs differ, the first: " << first;
  // The faces kern hundreds of these pairs: a lookup that found none would pass the loop above.
  EXPECT_GT(kerned, 100);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontSubset,
                         testing::Values(Face{"DejaVuSans.ttf", slipangle_font_regular, slipangle_font_regular_size},
                                         Face{"DejaVuSans-Bold.ttf", slipangle_font_bold, slipangle_font_bold_size}),
                         [](const testing::TestParamInfo<Face>& info) { return info.index == 0 ? "Regular" : "Bold"; });

}  // namespace
