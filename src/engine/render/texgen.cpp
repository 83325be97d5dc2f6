/*
 * Fills an RGBA8 buffer for a Texture, either by copying the pixels it holds or by running its
 * named generator at each pixel centre. The generator's branch turns (u, v) into a colour, and
 * put() clamps and stores it. Variation comes from an integer hash of cell coordinates and the
 * seed, with no state kept between calls, so equal input gives equal bytes. Value noise is built
 * on that hash, and fbm() sums it over several scales.
 */
#include "engine/render/texgen.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"

namespace plat {

namespace {

// Unsigned arithmetic wraps on overflow, so the products are well defined. The shifts fold high
// bits into low ones, which matters because rnd() keeps only the low 24 bits.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}
// 24 bits fit a float exactly, so the result runs from 0 to just below 1 and never reaches 1.
float rnd(uint32_t x, uint32_t y, uint32_t seed) { return float(hash(x, y, seed) & 0xffffff) / 16777216.0f; }

// Tiling value noise: the lattice wraps every `period` cells.
float value_noise(float x, float y, int period, uint32_t seed) {
  // floor, not a plain cast, so that a negative coordinate falls in the cell below it and fx stays
  // non-negative.
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - xi, fy = y - yi;
  // The remainder is taken twice because % keeps the sign in C++. With period 8, corner 8 becomes
  // 0 and corner -1 becomes 7.
  auto at = [&](int i, int j) {
    return rnd(uint32_t(((i % period) + period) % period), uint32_t(((j % period) + period) % period), seed);
  };
  // The 3t² - 2t³ curve is flat at both ends, so cells meet without a visible crease; 0.25 becomes
  // about 0.156.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(xi, yi), b = at(xi + 1, yi), c = at(xi, yi + 1), d = at(xi + 1, yi + 1);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Sums four octaves with periods 8, 16, 32 and 64 and weights 0.5, 0.25, 0.125 and 0.0625.
// Dividing by their sum, 0.9375, brings the result back to 0..1. Whole-number periods make each
// octave repeat when u or v grows by 1.
float fbm(float u, float v, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = 8;
  for (int o = 0; o < 4; ++o) {
    sum += amp * value_noise(u * period, v * period, period, seed + uint32_t(o) * 101u);
    norm += amp;
    amp *= 0.5f;
    period *= 2;
  }
  return sum / norm;
}

Color mix(const Color& a, const Color& b, float t) { return lerp(a, b, t); }
Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

std::vector<uint8_t> texture_pixels(const Texture& t) {
  const int w = std::max(t.width, 1), h = std::max(t.height, 1);
  // Starting from 255 leaves opaque white wherever the texture holds fewer bytes than its size
  // needs; surplus bytes are ignored by the copy below.
  std::vector<uint8_t> out(std::size_t(w) * h * 4, 255);
  if (!t.pixels.empty()) {
    std::copy_n(t.pixels.begin(), std::min(t.pixels.size(), out.size()), out.begin());
    return out;
  }
  const std::vector<Color>& given = t.generator_colors;
  // Defaults apply colour by colour: a texture giving only c0 still gets the generator's own c1
  // and c2.
  auto col = [&](std::size_t i, const Color& fallback) { return i < given.size() ? given[i] : fallback; };
  const std::string& g = t.generator;
  const uint32_t seed = t.seed;

  // Branches may produce channels above 1, for example a tone of 1.15 on a bright colour, so the
  // clamp must come before the narrowing to a byte.
  auto put = [&](int x, int y, const Color& c) {
    uint8_t* p = &out[(std::size_t(y) * w + x) * 4];
    p[0] = uint8_t(std::lround(clamp01(c.r) * 255));
    p[1] = uint8_t(std::lround(clamp01(c.g) * 255));
    p[2] = uint8_t(std::lround(clamp01(c.b) * 255));
    p[3] = uint8_t(std::lround(clamp01(c.a) * 255));
  };

  bool known = true;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Sampling at pixel centres: a width of 4 gives u = 0.125, 0.375, 0.625 and 0.875.
      const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      Color c;
      if (g == "checker") {
        const bool odd = (int(u * 8) + int(v * 8)) & 1;
        c = odd ? col(1, Color::hex(0x202020)) : col(0, Color::hex(0xE0E0E0));
      } else if (g == "noise") {
        c = mix(col(0, Color::hex(0x303234)), col(1, Color::hex(0x4A4C50)), fbm(u, v, seed));
        // Fine grain on top, like aggregate in asphalt.
        c = shade(c, 0.92f + 0.16f * rnd(uint32_t(x), uint32_t(y), seed + 7));
      } else if (g == "stripes") {
        // At least two bands, so with one colour given the second band uses the near-white
        // default.
        const std::size_t n = std::max<std::size_t>(given.size(), 2);
        const std::size_t band = std::size_t(v * n) % n;
        c = col(band, band % 2 ? Color::hex(0xF0F0F0) : Color::hex(0xD02020));
      } else if (g == "bricks") {
        const float rows = 8, cols = 4;
        const int row = int(v * rows);
        // Odd rows shift by half a brick, so u = 0.95 gives bu = 4.3. The modulo in the tone below
        // maps brick 4 to 0, so the brick cut by the tile's edge has one tone on both sides.
        const float bu = u * cols + (row & 1 ? 0.5f : 0.0f);
        const float fu = bu - std::floor(bu), fv = v * rows - row;
        // Joints come out equally thick both ways: 0.04 of a quarter tile and 0.08 of an eighth
        // are each 0.01 of the tile.
        const bool mortar = fu < 0.04f || fv < 0.08f;
        const float tone = 0.85f + 0.3f * rnd(uint32_t(std::floor(bu)) % uint32_t(cols), uint32_t(row), seed);
        c = mortar ? col(1, Color::hex(0xB8B0A0)) : shade(col(0, Color::hex(0x9A4A32)), tone);
      } else if (g == "cobbles") {
        const float n = 6;
        const int row = int(v * n);
        const float cu = u * n + (row & 1 ? 0.5f : 0.0f);
        const float fu = cu - std::floor(cu) - 0.5f, fv = v * n - row - 0.5f;
        // The larger of the two offsets gives square stones. The gap starts at 0.42 of a possible
        // 0.5, where the stone has darkened to about 0.83 of its tone.
        const float d = std::max(std::fabs(fu), std::fabs(fv));
        const float tone = 0.8f + 0.35f * rnd(uint32_t(std::floor(cu)) % uint32_t(n), uint32_t(row), seed);
        c = d > 0.42f ? col(1, Color::hex(0x3A3630)) : shade(col(0, Color::hex(0x8A8478)), tone * (1 - d * 0.4f));
      } else if (g == "windows") {
        const float cols = 4, rows = 4;
        const float fu = u * cols - std::floor(u * cols), fv = v * rows - std::floor(v * rows);
        const bool glass = fu > 0.2f && fu < 0.8f && fv > 0.25f && fv < 0.8f;
        // The arguments truncate to the cell's indices, so all pixels of a window agree on whether
        // it is lit.
        const bool lit = rnd(uint32_t(u * cols), uint32_t(v * rows), seed) < 0.35f;
        if (!glass) c = shade(col(0, Color::hex(0xB0A898)), 0.95f + 0.1f * fbm(u, v, seed));
        else c = lit ? col(2, Color::hex(0xFFD890)) : shade(col(1, Color::hex(0x28323C)), 0.8f + 0.4f * fv);
      } else if (g == "panels") {
        const float cols = 6, rows = 10;
        const float fu = u * cols - std::floor(u * cols), fv = v * rows - std::floor(v * rows);
        const bool mullion = fu < 0.06f || fv < 0.05f;
        // One full sine wave per unit of u + v, so the sheen continues across tile edges.
        const float sheen = 0.5f + 0.5f * std::sin((u + v) * 6.2831853f);
        c = mullion ? col(1, Color::hex(0xC8CCD0))
                    : mix(col(0, Color::hex(0x4A7090)), col(2, Color::hex(0xA8C8E0)), sheen * 0.5f);
      } else if (g == "planks") {
        const float n = 8;
        const float fv = v * n - std::floor(v * n);
        // Hashing the board's index alone gives each board a single tone along its length.
        const float tone = 0.85f + 0.3f * rnd(0, uint32_t(v * n), seed);
        c = fv < 0.06f ? col(1, Color::hex(0x3A2A1A)) : shade(col(0, Color::hex(0x9A7A52)), tone * (0.95f + 0.1f * fbm(u * 0.25f, v, seed)));
      } else if (g == "ribs") {
        const float n = 16;
        const float fu = u * n - std::floor(u * n);
        // 1 at the cell's edges and 0 in its middle, where the colour drops to 0.78 of c0.
        const float rib = 0.5f + 0.5f * std::cos(fu * 6.2831853f);
        c = mix(shade(col(0, Color::hex(0xB03020)), 0.78f), col(0, Color::hex(0xB03020)), rib);
        c = shade(c, 0.95f + 0.1f * fbm(u, v, seed));
      } else if (g == "radial") {
        const float du = u - 0.5f, dv = v - 0.5f;
        // Doubled so that d is 1 at the middle of each side; corners lie beyond that and are fully
        // transparent.
        const float d = std::sqrt(du * du + dv * dv) * 2;
        c = col(0, Color::black());
        const float a = clamp01(1 - d);
        c.a *= a * a * (3 - 2 * a);
      } else if (g == "softbox") {
        // Rises smoothly from 0 at the border to 1 at 0.3 inside it; t = 0.15 gives 0.5.
        // Multiplying both axes rounds the corners.
        auto edge = [](float t) {
          const float k = clamp01(std::min(t, 1 - t) / 0.3f);
          return k * k * (3 - 2 * k);
        };
        c = col(0, Color::black());
        c.a *= edge(u) * edge(v);
      } else if (g == "gradient") {
        c = mix(col(0, Color::black()), col(1, Color::white()), v);
      } else {
        // An empty name also lands here. Painting continues, so the caller still gets a full-sized
        // buffer.
        known = false;
        const bool odd = (int(u * 8) + int(v * 8)) & 1;
        c = odd ? Color::black() : Color(1, 0, 1, 1);
      }
      put(x, y, c);
    }
  }
  if (!known) {
    if (Log::get().first_time("texture generator:" + g))
      log_warn("texture \"" + t.name + "\": unknown generator \"" + g + "\"");
  }
  return out;
}

}  // namespace plat
