// The embedded fonts carry only the characters the glyph baker bakes. Every text the game can
// show comes from a content table or from a string in the game's own code, so both are read
// here and every character they hold must have a glyph in both faces: a new accented name in a
// table, or a new symbol on a button, fails this test instead of showing as a box on a phone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/font.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Missing {
  std::set<std::string> where;
  void check(std::string_view text, const std::string& place) {
    const auto& atlas = plat::FontAtlas::get();
    for (uint32_t cp : plat::decode_utf8(text)) {
      if (cp < 32) continue;  // line breaks and tabs are layout, not glyphs
      for (auto face : {plat::FontFace::regular, plat::FontFace::bold})
        if (!atlas.has_glyph(face, cp)) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "U+%04X", cp);
          where.insert(place + ": " + hex);
        }
    }
  }
};

void walk(const nlohmann::json& j, const std::string& place, Missing& m) {
  if (j.is_string()) m.check(j.get<std::string>(), place);
  else if (j.is_array() || j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) walk(*it, place, m);
}

// The string literals of a source file, comments left out.
std::vector<std::string> literals(const std::string& src) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < src.size(); ++i) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (src[i] == '\'') {
      const std::size_t end = src.find('\'', i + 1 + (src[i + 1] == '\\' ? 1 : 0));
      if (end == std::string::npos) break;
      i = end;
    } else if (src[i] == '"') {
      std::string lit;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] == '\\' && i + 1 < src.size()) ++i;
        lit += src[i];
      }
      out.push_back(lit);
    }
  }
  return out;
}

TEST(Charset, EveryCharacterOfTheContentTablesHasAGlyph) {
  Missing m;
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(SLIPANGLE_SOURCE_DIR) / "data")) {
    if (e.path().extension() != ".json") continue;
    const auto j = nlohmann::json::parse(read_all(e.path()), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << e.path();
    walk(j, e.path().filename().string(), m);
    ++files;
  }
  EXPECT_GT(files, 3);
  EXPECT_TRUE(m.where.empty()) << [&] {
    std::string s;
    for (const auto& w : m.where) s += w + "\n";
    return s;
  }();
}

TEST(Charset, EveryCharacterOfTheGamesLabelsHasAGlyph) {
  Missing m;
  int strings = 0;
  for (const char* dir : {"src/game", "src/content", "src/app"})
    for (const auto& e : fs::recursive_directory_iterator(fs::path(SLIPANGLE_SOURCE_DIR) / dir)) {
      const auto ext = e.path().extension();
      if (ext != ".cpp" && ext != ".hpp") continue;
      for (const std::string& lit : literals(read_all(e.path()))) {
        m.check(lit, e.path().filename().string());
        ++strings;
      }
    }
  EXPECT_GT(strings, 500);
  EXPECT_TRUE(m.where.empty()) << [&] {
    std::string s;
    for (const auto& w : m.where) s += w + "\n";
    return s;
  }();
}

// The check above is only as good as the fonts: a subset that lost a glyph the baker asks for
// (an accented capital built from two pieces, say) must fail too.
TEST(Charset, AccentedLettersBuiltFromPiecesAreDrawn) {
  const auto& atlas = plat::FontAtlas::get();
  for (uint32_t cp : {0xC9u /* É */, 0xF1u /* ñ */, 0xFCu /* ü */, 0xC5u /* Å */})
    for (auto face : {plat::FontFace::regular, plat::FontFace::bold}) {
      ASSERT_TRUE(atlas.has_glyph(face, cp)) << cp;
      EXPECT_FALSE(atlas.glyph(face, cp).empty) << cp;
    }
}

}  // namespace
