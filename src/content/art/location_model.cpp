/*
 * Builds the scenery round a course from its centre line: ground, road, walls, streets, landmarks
 * and sky. build_location resamples the line and places road, kerbs, walls and street props by
 * sideways offsets from it, while style_of supplies the colours, wall kind and light of the chosen
 * place. One random generator runs through walls, streets and landmarks in that order, so an extra
 * draw early on changes what comes later. Slot numbers used while drawing must match the order of
 * the material lists. add_location then turns the finished kit into scene objects.
 */
#include "content/art/location_model.hpp"

#include "content/art/location_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/elementary.hpp"
#include "engine/render/mesh_builder.hpp"
#include "engine/render/renderers.hpp"

namespace plat {

namespace {

using namespace location_parts;

// --- small helpers ----------------------------------------------------------------------------

Color hex(uint32_t rgb) { return Color::hex(rgb); }

// A gloss of 0 or less is not written at all, so the shader keeps its own default; a null texture
// leaves the material with its plain colour.
std::shared_ptr<Material> material(std::string name, const char* shader, Color c, float gloss = 0,
                                   std::shared_ptr<Texture> tex = nullptr) {
  auto m = std::make_shared<Material>(std::move(name), shader, c);
  if (gloss > 0) m->set_float("_Glossiness", gloss);
  m->main_texture = std::move(tex);
  return m;
}

// The one size serves as both width and height, so generated textures are square.
std::shared_ptr<Texture> tex(const char* name, const char* gen, int size, std::vector<Color> colors, uint32_t seed = 1) {
  return Texture::generated(name, gen, size, size, std::move(colors), seed);
}

// Offsets a polyline in the ground plane: positive distances to the right of travel.
std::vector<Vec2> offset_line(const std::vector<Vec2>& p, float d, bool closed) {
  // Each point moves along the average of the normals of its two neighbouring segments, and the
  // result has as many points as the input. The road ribbons rely on that: they pair the left and
  // right lists index by index.
  const std::size_t n = p.size();
  std::vector<Vec2> out(n);
  // A segment running toward (0, 1) gives (1, 0), its right-hand side. Two equal points have no
  // direction, so they get a fixed normal instead of a division by zero.
  auto right_of = [](Vec2 t) {
    const float l = t.length();
    return l > 1e-6f ? Vec2{t.y / l, -t.x / l} : Vec2{1, 0};
  };
  for (std::size_t i = 0; i < n; ++i) {
    // The ends of an open line have a single neighbour, so both normals come from that one segment
    // and the offset line ends square to it.
    const bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
    const Vec2 a = has_prev ? p[(i + n - 1) % n] : p[i];
    const Vec2 b = has_next ? p[(i + 1) % n] : p[i];
    const Vec2 n1 = has_prev ? right_of(p[i] - a) : right_of(b - p[i]);
    const Vec2 n2 = has_next ? right_of(b - p[i]) : n1;
    Vec2 m = n1 + n2;
    const float ml = m.length();
    // When the line doubles straight back, the two normals cancel out and there is no average to
    // normalise; the first normal is used instead.
    m = ml > 1e-6f ? m / ml : n1;
    // Mitred corners, limited so a hairpin does not throw a spike.
    const float k = std::max(m.x * n1.x + m.y * n1.y, 0.5f);
    // k is the cosine of half the turn, and dividing by it keeps the offset segments d away from
    // the originals. A right-angle corner has k = 0.707 and moves its point 1.41 d. The floor of
    // 0.5, reached at a 120 degree turn, holds the shift to 2 d.
    out[i] = p[i] + m * (d / k);
  }
  return out;
}

// Ground-plane points carry world Z in their y member; this is where they become 3D points at a
// given height.
std::vector<Vec3> lift(const std::vector<Vec2>& p, float y) {
  std::vector<Vec3> out;
  out.reserve(p.size());
  for (const Vec2& q : p) out.push_back({q.x, y, q.y});
  return out;
}

// Whether a point comes nearer a polyline than a given distance, with the same answer as
// dist_to_line(p, line) < d but without measuring every segment: segments are kept in a grid of
// cells at least `reach` wide, and a point looks only at the cells around it (a metre beyond
// `reach`, so rounding never hides a segment that measures in).
class NearLine {
 public:
  // The negated comparison also turns away a NaN reach. After an early return segments_ stays 0,
  // and within() then answers false for every point.
  NearLine(const std::vector<Vec2>& line, bool closed, float reach) : line_(line) {
    const std::size_t n = line.size();
    if (n < 2 || !(reach >= 0)) return;
    segments_ = closed ? n : n - 1;
    lo_ = {1e30f, 1e30f};
    hi_ = {-1e30f, -1e30f};
    for (const Vec2& q : line)
      if (finite(q)) lo_ = {std::min(lo_.x, q.x), std::min(lo_.y, q.y)}, hi_ = {std::max(hi_.x, q.x), std::max(hi_.y, q.y)};
    // A query box reaches d + 1 to each side, which is at most one cell, so it touches three cells
    // or so per axis. A reach of 7.5 m gives cells of 8.5 m.
    cell_ = std::max(reach + 1.0f, 4.0f);
    // The clamp limits the grid to 4096 cells per axis. On a longer line the far segments share
    // the last column or row; index() clamps queries the same way, so they are still found, just
    // with more segments to measure.
    cols_ = static_cast<int>(std::clamp((hi_.x - lo_.x) / cell_, 0.0f, 4095.0f)) + 1;
    rows_ = static_cast<int>(std::clamp((hi_.y - lo_.y) / cell_, 0.0f, 4095.0f)) + 1;
    cells_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), {});
    for (std::size_t i = 0; i < segments_; ++i) {
      const Vec2 a = line[i], b = line[(i + 1) % n];
      if (!finite(a) || !finite(b)) continue;  // measures as NaN: never nearer than anything
      // A segment is listed in every cell its bounding box touches, including some that a diagonal
      // one never crosses. That costs a few extra measurements but cannot lose a segment.
      const int x0 = col(std::min(a.x, b.x)), x1 = col(std::max(a.x, b.x));
      const int y0 = row(std::min(a.y, b.y)), y1 = row(std::max(a.y, b.y));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(y * cols_ + x)].push_back(static_cast<uint32_t>(i));
    }
  }

  // `d` at most the reach the grid was made for.
  bool within(Vec2 p, float d) const {
    if (segments_ == 0 || !finite(p)) return false;
    // The extra metre has to match the one in cell_; it widens the cells searched, while the final
    // comparison still uses d itself.
    const float m = d + 1.0f;
    // Points well outside the line's bounds are answered here, before any cell is visited.
    if (p.x + m < lo_.x || p.x - m > hi_.x || p.y + m < lo_.y || p.y - m > hi_.y) return false;
    const std::size_t n = line_.size();
    for (int y = row(p.y - m); y <= row(p.y + m); ++y)
      for (int x = col(p.x - m); x <= col(p.x + m); ++x)
        for (uint32_t i : cells_[static_cast<std::size_t>(y * cols_ + x)])
          if (seg_dist(p, line_[i], line_[(i + 1) % n]) < d) return true;
    return false;
  }

 private:
  static bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
  // The clamp comes before the cast because converting a float that does not fit an int is
  // undefined behaviour.
  static int index(float v, int count) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(count - 1))); }
  int col(float x) const { return index((x - lo_.x) / cell_, cols_); }
  int row(float y) const { return index((y - lo_.y) / cell_, rows_); }

  // Held by reference, not copied: the line must outlive this object and must not change while it
  // is in use, as the cells store indices into it.
  const std::vector<Vec2>& line_;
  std::size_t segments_ = 0;
  Vec2 lo_{}, hi_{};
  float cell_ = 1;
  int cols_ = 1, rows_ = 1;
  std::vector<std::vector<uint32_t>> cells_;
};

// Resamples a polyline to points about `step` metres apart, so walls and kerbs are even.
std::vector<Vec2> resample(const std::vector<Vec2>& p, float step, bool closed) {
  std::vector<Vec2> out;
  const std::size_t n = p.size();
  if (n < 2) return p;
  // A closed line has one more segment, from the last point back to the first. The first point is
  // not repeated at the end, so callers must keep passing `closed` along with the result.
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % n];
    const float len = (b - a).length();
    // Rounding up makes `step` the greatest spacing, and every original point is kept. A 10 m
    // segment with a step of 4 is cut into 3 pieces of 3.33 m. The minimum of 1 keeps a
    // zero-length segment's point and avoids dividing by zero below.
    const int k = std::max(1, int(std::ceil(len / step)));
    for (int j = 0; j < k; ++j) out.push_back(a + (b - a) * (float(j) / float(k)));
  }
  if (!closed) out.push_back(p.back());
  return out;
}

// --- styles -------------------------------------------------------------------------------------

enum class WallKind { brick, stone, concrete, railing, guard_rail, berm, hedge, steel_rail };

// Everything that sets one location apart from another in colour, light and wall. style_of fills
// it by position, so moving or inserting a field means changing every initialiser there.
struct Style {
  Color ground_a, ground_b;
  Color asphalt_a, asphalt_b;
  float asphalt_gloss;
  // The stripes of the kerb texture, in order; France has three colours where the other places
  // have two.
  std::vector<Color> kerb;
  Color line;
  WallKind wall;
  // How these are used depends on the wall kind: brick takes both for its texture and wall_b again
  // for the cap, a guard rail paints the rail with wall_a and the posts with wall_b, and a berm
  // blends between them.
  Color wall_a, wall_b;
  // Sky: upper, middle, lower, sun, ambient, fog; fog density, hour, sun strength, heading.
  Color sky_up, sky_mid, sky_low, sun, ambient, fog;
  // The hour runs from 0 to 24, with 17.2 meaning 17:12. Hour and heading are passed to the sky
  // through the kit.
  float fog_density, hour, sun_strength, heading;
  std::vector<Color> plaster;  // building wall colours
  Color facade_wall, facade_window, facade_lit;
  // Switches the plain, facade and marking materials to unlit ones, turns up the glow of signs and
  // gives the lit wall materials a faint emission.
  bool night;
};

// Returns a fresh copy on each call; build_location asks once and passes it on by reference.
Style style_of(Location l) {
  switch (l) {
    case Location::india:
      return {hex(0xB88A52), hex(0xA0703E), hex(0x4A4440), hex(0x5C5650), 0.05f, {hex(0xD02020), hex(0xF4F0E8)},
              hex(0xF0F0E0), WallKind::brick, hex(0x9A4A32), hex(0xC8B8A0),
              hex(0x4A5A88), hex(0xE8A060), hex(0xF4C47C), hex(0xFFB868), hex(0x8C7060), hex(0xD8A874),
              0.0065f, 17.2f, 1.0f, 200, {hex(0xE8C890), hex(0xE09070), hex(0xF0E0C8), hex(0xC8A0D0), hex(0xE8B060)},
              hex(0xE8D8C0), hex(0x3A3028), hex(0xFFD080), false};
    case Location::rome:
      return {hex(0xB07850), hex(0x986040), hex(0x5A5450), hex(0x6A625A), 0.05f, {hex(0x8A8478), hex(0xB8B0A0)},
              hex(0xF0F0F0), WallKind::stone, hex(0xC8B898), hex(0xA89878),
              hex(0x3A70C0), hex(0x98BCE0), hex(0xF4DCA8), hex(0xFFD898), hex(0x9A8A78), hex(0xE8D4AC),
              0.003f, 15.8f, 1.05f, 230, {hex(0xD89058), hex(0xE8B070), hex(0xC86A40), hex(0xE8D0A0)},
              hex(0xE8C898), hex(0x40302A), hex(0xFFD890), false};
    case Location::usa:
      return {hex(0xD8A868), hex(0xC89050), hex(0x3C3C3E), hex(0x4C4C50), 0.05f, {hex(0xF0C818), hex(0x181818)},
              hex(0xF0D020), WallKind::concrete, hex(0xC8C8C4), hex(0xA8A8A4),
              hex(0x1E5CCC), hex(0x62A2EA), hex(0xCCE0F2), hex(0xFFFFF0), hex(0x808894), hex(0xD8E2EC),
              0.0012f, 12.6f, 1.25f, 60, {hex(0xE8D8C0), hex(0xD86848), hex(0x78A8C8)},
              hex(0xE8E0D0), hex(0x283038), hex(0xFFE8A0), false};
    case Location::london:
      return {hex(0x3E4A36), hex(0x2E3A2A), hex(0x202224), hex(0x2C2E32), 0.55f, {hex(0xF0F0F0), hex(0xD8D8D8)},
              hex(0xF0F0F0), WallKind::railing, hex(0x181A1C), hex(0x2A2C30),
              hex(0x8A9098), hex(0xA2A8AE), hex(0xB6BABE), hex(0xD8DCE0), hex(0x9098A2), hex(0xA8ACB2),
              0.0085f, 13.0f, 0.45f, 30, {hex(0x8A4A38), hex(0x9A5A44), hex(0x7A4030)},
              hex(0xA85A40), hex(0x20262C), hex(0xF8E0A0), false};
    case Location::japan:
      return {hex(0x1A1C24), hex(0x24262E), hex(0x16161C), hex(0x22222A), 0.7f, {hex(0xE02030), hex(0xF0F0F0)},
              hex(0xF0F0F0), WallKind::guard_rail, hex(0xB0B4B8), hex(0x707478),
              hex(0x04061A), hex(0x141A40), hex(0x40285A), hex(0x6070A0), hex(0x56608A), hex(0x241C3C),
              0.006f, 21.5f, 0.0f, 120, {hex(0x303848), hex(0x283040), hex(0x404858)},
              hex(0x606878), hex(0x101418), hex(0xFFE0A0), true};
    case Location::dubai:
      return {hex(0xE8D4A8), hex(0xDCC494), hex(0x48464A), hex(0x58565A), 0.1f, {hex(0x2060D0), hex(0xF4F4F4)},
              hex(0xF4F4F4), WallKind::berm, hex(0xE0C898), hex(0xD0B480),
              hex(0x6A9AD2), hex(0xBCD4E4), hex(0xECE6D8), hex(0xFFF8E8), hex(0xA8A8A2), hex(0xE6E0D2),
              0.0052f, 13.5f, 1.15f, 100, {hex(0xF0E8D8), hex(0xE8DCC0)},
              hex(0xE8E0D0), hex(0x3A5068), hex(0xFFF0C0), false};
    case Location::france:
      return {hex(0x5A9040), hex(0x4A8034), hex(0x48484C), hex(0x56565A), 0.08f,
              {hex(0x2050C0), hex(0xF4F4F4), hex(0xE02828)}, hex(0xF4F4F4), WallKind::hedge, hex(0x3A7030),
              hex(0x2E5A26), hex(0x5A92DA), hex(0xAACAEE), hex(0xE2EEF6), hex(0xFFF4E0), hex(0x98A2AC),
              hex(0xD8E6EE), 0.0022f, 10.5f, 1.0f, 300, {hex(0xEEE4D0), hex(0xE8DCC4), hex(0xF2EADC)},
              hex(0xEEE2CC), hex(0x3A4450), hex(0xFFE8B0), false};
    // Shares its branch with default, so a value outside the enum still gets a complete style.
    case Location::ship:
    default:
      return {hex(0x6A6E70), hex(0x5A5E60), hex(0x3A3C40), hex(0x46484C), 0.2f, {hex(0xF0C818), hex(0x202020)},
              hex(0xF0D020), WallKind::steel_rail, hex(0xE0B020), hex(0x606468),
              hex(0x2A3A72), hex(0xDC7C52), hex(0xFFB468), hex(0xFF9A58), hex(0x806272), hex(0xE09472),
              0.0028f, 17.4f, 1.0f, 250, {hex(0xC03A28), hex(0x2A6AB0), hex(0x3A9A48), hex(0xE0A020), hex(0x8A8A8A)},
              hex(0xC8C8C8), hex(0x303438), hex(0xFFE0A0), false};
  }
}

// The list is indexed by slot, and both streets and landmarks use it, so a piece function such as
// kit_building can draw into either mesh. White base colours leave the tint to the colour each
// piece gives the builder.
std::vector<std::shared_ptr<Material>> street_materials(Location l, const Style& s, const char* prefix) {
  const std::string p = prefix;
  auto facade = tex("facade", "windows", 64, {s.facade_wall, s.facade_window, s.facade_lit}, uint32_t(l) + 3);
  std::vector<std::shared_ptr<Material>> m(kSlotCount);
  // The night style has a sun strength of 0, so plain walls and facades are drawn unlit in a dim
  // blue-grey instead of depending on that light.
  m[kPlain] = material(p + " plain", s.night ? "unlit" : "lit", s.night ? hex(0x5A6070) : Color::white());
  m[kFacade] = material(p + " facade", s.night ? "unlit" : "lit", s.night ? hex(0xB0B4C8) : Color::white(), 0, facade);
  m[kFacade]->main_texture_scale = {1, 1};
  m[kGlass] = material(p + " glass", "lit", Color::white(), 0.85f,
                       tex("tower glass", "panels", 64, {hex(0x46708E), hex(0xC8CCD0), hex(0xA8C8E0)}));
  m[kGlow] = material(p + " glow", "unlit", Color::white());
  // Signs and lamps bloom at night (on the quality levels that draw a glow); by day they are paint.
  m[kGlow]->set_float("_Glow", s.night ? 0.5f : 0.0f);
  m[kLeaves] = material(p + " leaves", "lit", Color::white(), 0, tex("leaves", "noise", 64, {hex(0xB0B0B0), hex(0xFFFFFF)}, 9));
  m[kMetal] = material(p + " metal", "lit", Color::white(), 0.5f);
  m[kWater] = material(p + " water", "lit", hex(0x1E4A6A), 0.95f, tex("water", "noise", 128, {hex(0x9AB0C0), hex(0xFFFFFF)}, 5));
  return m;
}

// --- street pieces -------------------------------------------------------------------------------

void building(MeshBuilder& b, Vec2 at, Quat yaw, float w, float d, float h, const Color& tint, bool textured) {
  // `at` is a spot on the ground. The builder's box is placed by its centre, hence the lift by
  // half the height; tapered_box, used for the roofs, is placed by its base.
  b.push(Vec3{at.x, 0, at.y}, yaw);
  b.slot(textured ? kFacade : kPlain).color(tint).uv_scale(1.0f / 12.0f);
  b.box({0, h * 0.5f, 0}, {w, h, d});
  // Slot, colour and UV scale stay set on the builder from one piece to the next, so the scale is
  // put back for whoever draws after this.
  b.uv_scale(0);
  b.pop();
}

// The lower crown spans 0.32 h to 0.92 h and so swallows the top of the trunk at 0.5 h. The
// smaller upper one is shifted at random to keep the trees from looking alike.
void tree(MeshBuilder& b, Vec3 at, float h, const Color& leaves, Rng& r) {
  b.slot(kPlain).color(hex(0x5A4030));
  b.cylinder(at, 0.18f, h * 0.5f, 6, false);
  b.slot(kLeaves).color(leaves);
  b.sphere(at + Vec3{0, h * 0.62f, 0}, h * 0.3f, 8, 5);
  b.sphere(at + Vec3{r.range(-0.6f, 0.6f), h * 0.8f, r.range(-0.6f, 0.6f)}, h * 0.22f, 7, 4);
}

// One storey-house of a location's kit, facing the road along `yaw`.
void kit_building(Location l, MeshBuilder& b, Vec2 at, Quat yaw, const Style& s, Rng& r) {
  // Drawn before the switch, so each building uses up this pick even where the branch sets colours
  // of its own, as the container stacks do.
  const Color tint = s.plaster[std::size_t(r.pick(int(s.plaster.size())))];
  switch (l) {
    case Location::india: {
      const float w = r.range(7, 12), d = r.range(7, 10), h = r.range(5, 10);
      building(b, at, yaw, w, d, h, tint, true);
      // A market awning over the pavement side.
      b.push(Vec3{at.x, 0, at.y}, yaw);
      const Color cloth[] = {hex(0xE04030), hex(0x30A050), hex(0xF0B020), hex(0x3060C0)};
      b.slot(kPlain).color(cloth[r.pick(4)]);
      // The cloth is 2.6 m deep and its centre stands 1.2 m out from the wall. Tilted by 15
      // degrees it still reaches 1.26 m back, so its rear edge ends inside the wall with no gap.
      b.push(Vec3{0, 3.2f, -d * 0.5f - 1.2f}, Quat::euler(-15, 0, 0));
      b.box({0, 0, 0}, {w * 0.8f, 0.08f, 2.6f});
      b.pop();
      b.pop();
      break;
    }
    case Location::rome: {
      const float w = r.range(9, 14), d = r.range(9, 12), h = r.range(10, 16);
      building(b, at, yaw, w, d, h, tint, true);
      b.push(Vec3{at.x, 0, at.y}, yaw);
      b.slot(kPlain).color(hex(0xB05A38));  // terracotta roof
      // Being 0.6 m larger than the house each way, the roof overhangs the walls by 0.3 m on every
      // side.
      b.tapered_box({0, h, 0}, {w + 0.6f, 2.0f, d + 0.6f}, 0.2f, 0.9f);
      b.pop();
      break;
    }
    case Location::usa: {
      if (r.next() < 0.5f) {
        // Cacti and rocks: the desert is mostly empty.
        b.slot(kLeaves).color(hex(0x4A8A40));
        const Vec3 c{at.x, 0, at.y};
        const float h = r.range(2.5f, 5);
        b.cylinder(c, 0.3f, h, 8);
        // The arm stands 0.5 m to the side, the sum of the two radii (0.3 and 0.2), so it just
        // touches the trunk. It runs from 0.4 h to 0.75 h.
        b.cylinder(c + Vec3{0.5f, h * 0.4f, 0}, 0.2f, h * 0.35f, 6);
        b.slot(kPlain).color(hex(0xA86A48));
        b.tapered_box(c + Vec3{r.range(3, 6), 0, r.range(-3, 3)}, {r.range(2, 5), r.range(1, 2.5f), r.range(2, 4)}, 0.6f, 0.7f);
      } else {
        building(b, at, yaw, r.range(8, 14), r.range(8, 12), r.range(4, 6), tint, false);
      }
      break;
    }
    case Location::london: {
      // A terrace: four narrow brick houses in a row, with white window frames from the texture.
      const float w = 5.5f, d = 9, h = r.range(10, 13);
      for (int i = 0; i < 3; ++i) {
        // The loop places houses at -5.5, 0 and 5.5 m along the row. The offset is turned by yaw
        // first, so the row runs along the road whatever its direction. Each house is 0.1 m
        // narrower than its share, which leaves a visible joint.
        const Vec3 off = yaw * Vec3{(float(i) - 1.0f) * w, 0, 0};
        building(b, {at.x + off.x, at.y + off.z}, yaw, w - 0.1f, d, h + (i == 1 ? 0.6f : 0.0f), tint, true);
        b.push(Vec3{at.x + off.x, 0, at.y + off.z}, yaw);
        b.slot(kPlain).color(hex(0x3A3E46));
        b.tapered_box({0, h, 0}, {w, 1.6f, d}, 1.0f, 0.5f);
        // The chimney spans h + 1.0 to h + 2.2 while the roof ends at h + 1.6, so its foot is
        // buried in the slope.
        b.box({w * 0.3f, h + 1.6f, 0}, {0.6f, 1.2f, 0.6f});  // chimney
        b.pop();
      }
      break;
    }
    case Location::japan: {
      const float w = r.range(9, 14), d = r.range(9, 12), h = r.range(14, 36);
      building(b, at, yaw, w, d, h, tint, true);
      // Glowing signs down the facade and across the top.
      const Color neon[] = {hex(0xFF3080), hex(0x30E0FF), hex(0xFFD020), hex(0x80FF40), hex(0xC040FF)};
      b.push(Vec3{at.x, 0, at.y}, yaw);
      b.slot(kGlow).color(neon[r.pick(5)]);
      // Local -Z is the side toward the road for buildings beside the course. This sign covers 0.3
      // h to 0.8 h and hangs 0.35 m clear of the wall, so the two surfaces never coincide.
      b.box({w * 0.35f, h * 0.55f, -d * 0.5f - 0.5f}, {1.0f, h * 0.5f, 0.3f});
      b.color(neon[r.pick(5)]);
      b.box({0, h + 1.2f, -d * 0.3f}, {w * 0.8f, 2.0f, 0.3f});
      b.color(neon[r.pick(5)]);
      b.box({-w * 0.2f, 4.0f, -d * 0.5f - 0.3f}, {w * 0.5f, 1.0f, 0.2f});
      b.pop();
      break;
    }
    case Location::dubai: {
      // Under half of the plots get a glass tower of 30 to 70 m; the rest get a low house with a
      // palm within 8 m of it along each axis.
      if (r.next() < 0.45f) {
        const float w = r.range(10, 16), h = r.range(30, 70);
        b.push(Vec3{at.x, 0, at.y}, yaw);
        b.slot(kGlass).color(Color::white()).uv_scale(1.0f / 20.0f);
        b.tapered_box({0, 0, 0}, {w, h, w}, r.range(0.6f, 1.0f), r.range(0.6f, 1.0f));
        b.uv_scale(0);
        b.pop();
      } else {
        building(b, at, yaw, r.range(10, 16), r.range(10, 14), r.range(6, 12), tint, true);
        palm(b, {at.x + r.range(-8, 8), 0, at.y + r.range(-8, 8)}, r.range(6, 9));
      }
      break;
    }
    case Location::france: {
      const float w = r.range(12, 18), d = r.range(10, 13), h = r.range(15, 19);
      building(b, at, yaw, w, d, h, tint, true);
      b.push(Vec3{at.x, 0, at.y}, yaw);
      b.slot(kPlain).color(hex(0x5A6878));  // slate mansard roof
      b.tapered_box({0, h, 0}, {w, 3.2f, d}, 0.9f, 0.6f);
      b.pop();
      break;
    }
    case Location::ship: {
      // Stacks of containers, in the shipping lines' colours.
      const int rows = 1 + r.pick(3);
      for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 2; ++j) {
          b.push(Vec3{at.x, 0, at.y}, yaw);
          b.slot(kMetal).color(s.plaster[std::size_t(r.pick(int(s.plaster.size())))]);
          // Centres lie at -1.3 and 1.3 m, so 2.44 m wide boxes leave a 0.16 m gap. Layers are 2.6
          // m apart for boxes 2.59 m high, a hair of space that keeps top and bottom faces from
          // coinciding.
          b.box({float(j) * 2.6f - 1.3f, 1.3f + 2.6f * float(k), 0}, {2.44f, 2.59f, 12.2f});
          b.pop();
        }
      break;
    }
  }
}

// --- landmarks ---------------------------------------------------------------------------------

void temple(MeshBuilder& b, Vec3 at, float s) {
  // All sizes scale with s, and each tier starts where the one below ends: the base to 8 s, the
  // tapered block to 13 s, the dome of radius 5 s to 18 s, then the spire.
  b.slot(kPlain).color(hex(0xE8D0B0));
  b.box(at + Vec3{0, 4 * s, 0}, {16 * s, 8 * s, 16 * s});
  b.tapered_box(at + Vec3{0, 8 * s, 0}, {12 * s, 5 * s, 12 * s}, 0.8f, 0.8f);
  b.color(hex(0xF4E8D8));
  b.sphere(at + Vec3{0, 13 * s, 0}, 5 * s, 16, 6, true);
  b.frustum(at + Vec3{0, 18 * s, 0}, 0.8f * s, 0.0f, 4 * s, 8);
  for (float dx : {-7.0f, 7.0f}) {
    b.cylinder(at + Vec3{dx * s, 0, -7 * s}, 1.2f * s, 14 * s, 10);
    b.sphere(at + Vec3{dx * s, 14 * s, -7 * s}, 1.6f * s, 10, 4, true);
  }
}

// `at` is the first pier, and the row grows from there along local +X. n openings need n + 1 piers
// 7 m apart: with n = 8 that makes nine piers under a 58 m beam. The six free columns in front do
// not depend on n.
void arches(MeshBuilder& b, Vec3 at, Quat yaw, int n) {
  b.push(at, yaw);
  b.slot(kPlain).color(hex(0xD8C4A0));
  for (int i = 0; i <= n; ++i) b.box({float(i) * 7.0f, 6, 0}, {2.0f, 12, 2.5f});
  b.box({float(n) * 3.5f, 13.5f, 0}, {float(n) * 7.0f + 2, 3, 2.5f});
  for (int i = 0; i < 6; ++i) b.cylinder({float(i) * 4.0f - 10, 0, 12}, 0.7f, 11, 10);
  b.pop();
}

// The lower block narrows to 0.75 w at its top, so the cap of 0.74 w sits just inside that edge.
void mesa(MeshBuilder& b, Vec3 at, float w, float h, Rng& r) {
  b.slot(kPlain).color(hex(0xB0603C));
  b.tapered_box(at, {w, h, w * r.range(0.5f, 0.9f)}, 0.75f, 0.7f);
  b.color(hex(0xC87850));
  b.tapered_box(at + Vec3{0, h, 0}, {w * 0.74f, 2.0f, w * 0.5f}, 0.95f, 0.95f);
}

void diner(MeshBuilder& b, Vec3 at, Quat yaw) {
  b.push(at, yaw);
  b.slot(kPlain).color(hex(0xE8E4DC));
  b.box({0, 2.2f, 0}, {16, 4.4f, 8});
  b.slot(kGlow).color(hex(0xFF3030));
  b.box({0, 4.5f, -4.1f}, {16, 0.6f, 0.2f});
  b.slot(kMetal).color(hex(0x8A8E92));
  // The pole stands 2 m beyond the end wall and is 12 m high; the upper sign spans 11.5 to 14.5 m,
  // so the pole ends inside it.
  b.cylinder({10, 0, 0}, 0.3f, 12, 8);
  b.slot(kGlow).color(hex(0xFFD040));
  b.box({10, 13, 0}, {7, 3, 0.5f});
  b.color(hex(0x30C0FF));
  b.box({10, 11, 0}, {5, 1.2f, 0.5f});
  b.pop();
}

void clock_tower(MeshBuilder& b, Vec3 at) {
  b.slot(kFacade).color(hex(0xD8C090)).uv_scale(1.0f / 10.0f);
  b.box(at + Vec3{0, 30, 0}, {12, 60, 12});
  b.uv_scale(0);
  b.slot(kGlow).color(hex(0xF8F0D8));
  for (int i = 0; i < 4; ++i) {
    b.push(at + Vec3{0, 52, 0}, Quat::euler(0, float(i) * 90.0f, 0));
    // The outer transform picks one of the four sides. This one lays the cylinder's axis level,
    // which turns it into a dial, and sets it 5 cm in front of the wall, whose surface is 6 m from
    // the centre.
    b.push(Vec3{0, 0, -6.05f}, Quat::euler(90, 0, 0));
    b.cylinder({0, 0, 0}, 4.0f, 0.1f, 20);
    b.pop();
    b.pop();
  }
  b.slot(kPlain).color(hex(0x3A4A40));
  b.tapered_box(at + Vec3{0, 60, 0}, {13, 8, 13}, 0.5f, 0.5f);
  b.frustum(at + Vec3{0, 68, 0}, 3.0f, 0.0f, 14, 8);
}

void tower(MeshBuilder& b, Vec3 at, float w, float h, bool glass) {
  b.slot(glass ? kGlass : kFacade).color(Color::white()).uv_scale(1.0f / 16.0f);
  b.box(at + Vec3{0, h * 0.5f, 0}, {w, h, w});
  b.uv_scale(0);
}

void needle_tower(MeshBuilder& b, Vec3 at) {
  // Stacked, tapering tiers and a long spire: the one needle on the skyline.
  b.slot(kGlass).color(Color::white()).uv_scale(1.0f / 20.0f);
  // Tier heights fall from 55 to 31 m and add up to 387 m; the 160 m spire brings the total to 547
  // m.
  float y = 0, r = 22;
  for (int i = 0; i < 9; ++i) {
    const float h = 55 - float(i) * 3;
    // A tier narrows to 0.86 r and the next one starts at 0.84 r, which leaves a thin ledge at
    // each joint.
    b.frustum(at + Vec3{0, y, 0}, r, r * 0.86f, h, 12);
    y += h;
    r *= 0.84f;
  }
  b.uv_scale(0);
  b.slot(kMetal).color(hex(0xD8DCE0));
  b.frustum(at + Vec3{0, y, 0}, r, 0.3f, 160, 8);
}

void lattice_tower(MeshBuilder& b, Vec3 at) {
  // Four legs that lean in and meet, with two platforms and cross bracing.
  b.slot(kMetal).color(hex(0x6A5A48));
  const float base = 36, height = 180;
  // Gives the point on a leg at height fraction t. Bit 0 of the leg number chooses the X side, bit
  // 1 the Z side. The distance from the axis falls along a curve: 19.2 m at the foot, 7.1 m
  // halfway and 1.2 m at the top, so the legs end close together without crossing.
  auto leg_point = [&](int leg, float t) {
    const float sx = (leg & 1) ? 1.0f : -1.0f, sz = (leg & 2) ? 1.0f : -1.0f;
    const float spread = base * 0.5f * plat::pow(1.0f - t, 1.6f) + 1.2f;
    return at + Vec3{sx * spread, t * height, sz * spread};
  };
  const int steps = 14;
  for (int leg = 0; leg < 4; ++leg)
    for (int i = 0; i < steps; ++i) {
      const Vec3 a = leg_point(leg, float(i) / steps), c = leg_point(leg, float(i + 1) / steps);
      const Vec3 d = c - a;
      // Turns the box's Z axis along the segment. The legs rise almost straight up, and an up
      // vector on that same line would leave the rotation undefined, so a level one is given.
      b.push(a + d * 0.5f, Quat::look_rotation(d.normalized(), Vec3{0, 0, 1}));
      // The extra 0.4 m makes neighbouring pieces overlap where the leg bends. The thickness
      // shrinks from 2.1 m at the foot to about 0.6 m at the top.
      b.box({0, 0, 0}, {1.6f * (1 - float(i) / steps) + 0.5f, 1.6f * (1 - float(i) / steps) + 0.5f, d.length() + 0.4f});
      b.pop();
    }
  // Cross bracing between neighbouring legs.
  const int order[4] = {0, 1, 3, 2};
  // Each brace climbs two steps. The last one ends at step 12 of 14, so the narrow top has none.
  for (int i = 0; i < steps - 2; i += 2)
    for (int k = 0; k < 4; ++k) {
      // Legs are numbered by sign bits, so 1 and 2 stand diagonally opposite. Walking them as 0,
      // 1, 3, 2 changes one bit at a time and keeps each brace on an outer face.
      const Vec3 a = leg_point(order[k], float(i) / steps), c = leg_point(order[(k + 1) % 4], float(i + 2) / steps);
      const Vec3 d = c - a;
      b.push(a + d * 0.5f, Quat::look_rotation(d.normalized()));
      b.box({0, 0, 0}, {0.4f, 0.4f, d.length()});
      b.pop();
    }
  for (float t : {0.2f, 0.45f}) {
    const Vec3 p = leg_point(0, t);
    // Leg 0 is on the negative side, hence the absolute value. The platform reaches 2 m past the
    // leg centres: at t = 0.2 they are 13.8 m out, so it is 31.6 m wide.
    const float half = std::fabs(p.x - at.x) + 2.0f;
    b.box(at + Vec3{0, t * height, 0}, {half * 2, 2.0f, half * 2});
  }
  b.frustum(at + Vec3{0, height, 0}, 1.4f, 0.2f, 20, 6);
}

void crane(MeshBuilder& b, Vec3 at, Quat yaw) {
  b.push(at, yaw);
  b.slot(kMetal).color(hex(0xD84020));
  for (float x : {-9.0f, 9.0f})
    for (float z : {-6.0f, 6.0f}) b.box({x, 22, z}, {1.4f, 44, 1.4f});
  b.box({0, 44, 0}, {22, 3, 14});
  // The boom runs from z = -20 to z = 60, overhanging toward local +Z, which the caller turns to
  // the middle of the course. Its underside at 45.5 m rests on the top of the cross beam.
  b.box({0, 47, 20}, {4, 3, 80});
  b.color(hex(0xE8E8E0));
  b.box({0, 41, 12}, {4, 3, 4});
  b.pop();
}

void cherry(MeshBuilder& b, Vec3 at, Rng& r) {
  b.slot(kPlain).color(hex(0x4A3028));
  b.frustum(at, 0.35f, 0.2f, 3.2f, 6, false);
  b.slot(kPlain).color(hex(0xF4A0C8));
  b.sphere(at + Vec3{0, 4.2f, 0}, 2.6f, 9, 5);
  // The second crown may shift 1.5 m on each axis, 2.1 m along the diagonal, and with its radius
  // of 1.8 m reaches up to 3.9 m from the trunk. Callers have to keep at least that distance from
  // the wall.
  b.sphere(at + Vec3{r.range(-1.5f, 1.5f), 5.2f, r.range(-1.5f, 1.5f)}, 1.8f, 8, 4);
}

// --- walls -----------------------------------------------------------------------------------------

// Draws the wall along `line`, leaving out pieces that come closer than `min_clear` to the
// course's centre line (where an offset line folds over itself at a tight bend).
void wall_line(MeshBuilder& b, const std::vector<Vec2>& line, bool closed, WallKind kind, const Style& s, Rng& r,
               const std::vector<Vec2>& centre, bool centre_closed, float min_clear,
               std::vector<LocationKit::WallPiece>& pieces) {
  const std::size_t n = line.size();
  const std::size_t segs = closed ? n : n - 1;
  const float half_thick = kind == WallKind::berm ? 1.6f : 0.5f;
  // The limit applies to the wall's near face, so half its thickness is added. On a 10 m road
  // min_clear is 7 and clear 7.5, while a normal wall stands at 8.5: straight stretches pass and
  // folded ones fail.
  const float clear = min_clear + half_thick;
  const NearLine near_centre(centre, centre_closed, clear);
  for (std::size_t i = 0; i < segs; ++i) {
    const Vec2 a = line[i], c = line[(i + 1) % n];
    const Vec2 d = c - a;
    const float len = d.length();
    // A piece this short has no usable direction to turn the boxes along.
    if (len < 1e-3f) continue;
    // The callers cut the line into pieces of at most 3 m, so testing both ends and the middle
    // leaves no point more than 0.75 m from a tested one.
    if (near_centre.within(a, clear) || near_centre.within(c, clear) || near_centre.within((a + c) * 0.5f, clear)) continue;
    // Recorded after the test, so this list matches the walls that are really drawn. Both sides of
    // the course are added to the same list.
    pieces.push_back({{a.x, 0, a.y}, {c.x, 0, c.y}});
    const Vec2 mid = (a + c) * 0.5f;
    // Local Z runs along the piece and X across it, so every box below has its length in Z. The
    // matching pop comes after the switch, so a case must break out and not return.
    b.push(Vec3{mid.x, 0, mid.y}, yaw_to(d));
    switch (kind) {
      case WallKind::brick:
        // The slot numbers in these cases are positions in the list from wall_materials; the two
        // functions have to change together.
        b.slot(1).color(Color::white()).uv_scale(0.5f);
        // The extra 5 cm lets neighbours overlap and hides the wedge that opens between them on a
        // curve.
        b.box({0, 0.45f, 0}, {0.4f, 0.9f, len + 0.05f});
        b.slot(0).color(s.wall_b).uv_scale(0);
        b.box({0, 0.95f, 0}, {0.5f, 0.1f, len + 0.05f});
        break;
      case WallKind::stone:
        b.slot(1).color(Color::white()).uv_scale(0.4f);
        b.box({0, 0.65f, 0}, {0.7f, 1.3f, len + 0.05f});
        b.uv_scale(0);
        break;
      case WallKind::concrete:
        b.slot(0).color(s.wall_a);
        // Barriers do the opposite of the other walls: each is 0.1 m short, which leaves a joint
        // between separate blocks.
        b.tapered_box({0, 0, 0}, {0.6f, 0.9f, len - 0.1f}, 0.35f, 1.0f);
        break;
      case WallKind::railing: {
        b.slot(0).color(s.wall_a);
        // About one post per 2 m and never fewer than one, which also keeps the division below
        // valid. Each stands in the middle of its share: a 5 m piece would have two, at -1.25 and
        // 1.25 m, while the pieces of up to 3 m used here get one in the centre.
        const int posts = std::max(1, int(len / 2.0f));
        for (int k = 0; k < posts; ++k) b.box({0, 0.6f, -len * 0.5f + (float(k) + 0.5f) * len / posts}, {0.06f, 1.2f, 0.06f});
        b.box({0, 1.15f, 0}, {0.05f, 0.06f, len});
        b.box({0, 0.35f, 0}, {0.05f, 0.06f, len});
        break;
      }
      case WallKind::guard_rail: {
        b.slot(0).color(s.wall_a);
        b.box({0, 0.62f, 0}, {0.08f, 0.34f, len + 0.05f});
        b.slot(0).color(s.wall_b);
        b.box({0.15f, 0.4f, 0}, {0.12f, 0.8f, 0.12f});
        b.slot(2).color(hex(0xFFE060));  // reflectors catch the head-lights
        b.box({-0.05f, 0.62f, 0}, {0.02f, 0.08f, 0.16f});
        break;
      }
      case WallKind::berm:
        // The one wall kind that draws from the generator. Where berms are used, the number of
        // pieces drawn therefore affects the streets and landmarks that follow.
        b.slot(0).color(lerp(s.wall_a, s.wall_b, r.next()));
        // The top is only 0.9 of the length, so the extra is larger here: a 3 m piece has a 3.42 m
        // long crest, and neighbouring crests still meet.
        b.tapered_box({0, 0, 0}, {3.2f, 1.1f, len + 0.8f}, 0.3f, 0.9f);
        break;
      case WallKind::hedge:
        b.slot(1).color(Color::white()).uv_scale(0.5f);
        b.box({0, 0.6f, 0}, {1.0f, 1.2f, len + 0.05f});
        b.uv_scale(0);
        break;
      case WallKind::steel_rail: {
        b.slot(0).color(s.wall_a);
        const int posts = std::max(1, int(len / 2.5f));
        for (int k = 0; k < posts; ++k) b.box({0, 0.55f, -len * 0.5f + (float(k) + 0.5f) * len / posts}, {0.1f, 1.1f, 0.1f});
        for (float y : {0.35f, 0.7f, 1.05f}) b.box({0, y, 0}, {0.08f, 0.08f, len});
        break;
      }
    }
    b.pop();
  }
}

// Returns at least one material. build_location needs that when it repeats the last one to fill
// the remaining submeshes.
std::vector<std::shared_ptr<Material>> wall_materials(WallKind k, const Style& s) {
  switch (k) {
    case WallKind::brick:
      return {material("wall cap", "lit", Color::white()),
              material("brick", "lit", Color::white(), 0, tex("wall bricks", "bricks", 64, {s.wall_a, s.wall_b}))};
    case WallKind::stone:
      return {material("stone", "lit", Color::white()),
              material("stone wall", "lit", Color::white(), 0, tex("stone", "cobbles", 64, {hex(0xC8B898), hex(0x8A7C68)}, 4))};
    case WallKind::hedge:
      return {material("hedge top", "lit", Color::white()),
              material("hedge", "lit", Color::white(), 0, tex("hedge", "noise", 64, {hex(0x2A5A22), hex(0x4A8A38)}, 8))};
    // The reflector must be the third entry, as wall_line draws it in slot 2; being unlit, it
    // shows at full brightness at night.
    case WallKind::guard_rail:
      return {material("rail", "lit", Color::white(), 0.6f), material("rail post", "lit", Color::white()),
              material("reflector", "unlit", Color::white())};
    default:
      return {material("barrier", "lit", Color::white(), k == WallKind::railing ? 0.4f : 0.1f)};
  }
}

}  // namespace

// The match is exact and case-sensitive, so "Rome" is found but "rome" is not. Unknown names, the
// empty one included, give India.
Location location_from_name(std::string_view n) {
  for (int i = 0; i < kLocationCount; ++i)
    if (location_name(Location(i)) == n) return Location(i);
  return Location::india;
}

// The table is indexed by the enum's value and has to keep the same order. Values out of range get
// the first name instead of reading past the end.
std::string_view location_name(Location l) {
  static constexpr std::string_view names[kLocationCount] = {"India", "Rome", "Usa", "London", "Japan", "Dubai", "France", "Ship"};
  const int i = int(l);
  return i >= 0 && i < kLocationCount ? names[i] : names[0];
}

std::vector<Vec2> sample_course(float size) {
  // A rounded rectangle driven clockwise seen from above (+x right, +z up there), so the
  // course's right is its inside; the top straight is pinched into a chicane.
  std::vector<Vec2> p;
  // A size of 100 gives a course 100 m by 64 m with corners of 12 m radius, and the pinch pulls
  // the middle of the top straight in by 7 m.
  const float hx = size * 0.5f, hz = size * 0.32f, r = size * 0.12f;
  auto arc = [&](Vec2 c, float a0) {
    for (int i = 0; i <= 6; ++i) {
      // The angle falls from a0 by a quarter turn, which is what makes the corner run clockwise.
      // Seven points include both ends, so the straights need none of their own.
      const float a = a0 - (kPi * 0.5f) * float(i) / 6.0f;
      p.push_back({c.x + plat::cos(a) * r, c.y + plat::sin(a) * r});
    }
  };
  arc({-hx + r, hz - r}, kPi);
  p.push_back({-size * 0.12f, hz});
  p.push_back({0, hz - size * 0.07f});
  p.push_back({size * 0.12f, hz});
  arc({hx - r, hz - r}, kPi * 0.5f);
  arc({hx - r, -hz + r}, 0);
  arc({-hx + r, -hz + r}, -kPi * 0.5f);
  // The left straight exists only as the step from the last point back to the first, so the result
  // has to be used as a closed line.
  return p;
}

// Parts are built in a fixed order because later ones need earlier results: the walls' offset
// feeds the prop site, and the shared generator carries on from part to part. `geometry` is handed
// to every builder through keep_geometry.
LocationKit build_location(Location loc, const std::vector<Vec2>& centre_in, float road_width, bool closed, uint32_t seed,
                           bool geometry) {
  const Style s = style_of(loc);
  LocationKit kit;
  kit.location = loc;
  // Mixes seed and location so that the same seed gives each place its own sequence. Unsigned
  // arithmetic wraps without harm, and the final 1 keeps the state from being 0 when the seed is
  // 0.
  Rng rng{seed * 2654435761u + uint32_t(loc) * 97u + 1u};
  // Without a segment there is nothing to build. The kit then has its location but no meshes,
  // which add_location copes with.
  if (centre_in.size() < 2) return kit;
  // Keeps the offsets below positive and in order even for a zero or negative width.
  const float w = std::max(road_width, 2.0f);
  // Everything below uses this resampled line, never centre_in. Its spacing of at most 4 m also
  // decides how often lamps, houses and dashes are considered.
  const std::vector<Vec2> centre = resample(centre_in, 4.0f, closed);
  const float kerb_w = 1.0f;
  // Sand berms are wide at the foot: they stand further out to leave the same run-off.
  const float wall_off = w * 0.5f + kerb_w + 2.5f + (s.wall == WallKind::berm ? 1.5f : 0.0f);

  // Extent of the course, for the ground and the skyline.
  Vec2 lo = centre[0], hi = centre[0];
  for (const Vec2& p : centre) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const Vec2 mid = (lo + hi) * 0.5f;
  // Half the diagonal of the bounds, so a circle of this radius about the middle holds all the
  // centre points. The floor gives a tiny course a skyline at a sensible distance.
  const float radius = std::max((hi - lo).length() * 0.5f, 30.0f);

  // --- ground.
  {
    MeshBuilder b(2);
    b.keep_geometry(geometry);
    b.slot(0).uv_scale(1.0f / 24.0f);
    // The ground reaches 450 m beyond the course's circle on each side.
    const float g = radius * 2 + 900;
    if (loc == Location::ship) {
      // The deck under the course, open water all round.
      b.box({mid.x, -0.5f, mid.y}, {hi.x - lo.x + 60, 1, hi.y - lo.y + 60});
      b.slot(1).uv_scale(1.0f / 40.0f);
      // The water's surface lies at -2.5 m, well below the deck's top at 0, so the deck hides it
      // wherever the two overlap.
      b.box({mid.x, -3.0f, mid.y}, {g, 1, g});
    } else {
      b.box({mid.x, -0.5f, mid.y}, {g, 1, g});
    }
    kit.ground.mesh = std::move(b).build(std::string(location_name(loc)) + " ground");
    const char* gen = loc == Location::ship ? "planks" : (loc == Location::rome ? "cobbles" : "noise");
    auto ground_tex = tex("ground", gen, 128, {s.ground_a, s.ground_b}, seed);
    kit.ground.materials = {material("ground", "lit", Color::white(), loc == Location::london ? 0.3f : 0.0f, ground_tex),
                            material("sea", "lit", hex(0x1A4060), 0.95f,
                                     tex("sea", "noise", 128, {hex(0x90A8B8), hex(0xFFFFFF)}, 11))};
  }

  // --- road: asphalt, kerbs, markings.
  {
    MeshBuilder b(3);
    b.keep_geometry(geometry);
    const auto left = offset_line(centre, -w * 0.5f, closed), right = offset_line(centre, w * 0.5f, closed);
    b.slot(0).uv_scale(1.0f / 8.0f);
    // The layers are stacked by small heights so they do not flicker against each other: ground at
    // 0, asphalt at 0.02, markings at 0.03 and kerbs at 0.05 m.
    b.ribbon(lift(left, 0.02f), lift(right, 0.02f), closed);
    b.slot(1).uv_scale(0.5f);
    const auto lk = offset_line(centre, -w * 0.5f - kerb_w, closed), rk = offset_line(centre, w * 0.5f + kerb_w, closed);
    b.ribbon(lift(lk, 0.05f), lift(left, 0.05f), closed);
    b.ribbon(lift(right, 0.05f), lift(rk, 0.05f), closed);
    // These edges are the outer sides of the kerbs, not of the asphalt: on a 10 m road they lie 6
    // m from the centre line.
    kit.left_edge = lift(lk, 0);
    kit.right_edge = lift(rk, 0);
    // Markings: edge lines, and a dashed centre line (3 m dashes every 9 m).
    b.slot(2).uv_scale(0);
    // On a 10 m road this line covers 4.65 to 4.5 m left of the centre. The side further left is
    // passed first here and in the other ribbons, so that they all face the same way.
    b.ribbon(lift(offset_line(centre, -w * 0.5f + 0.35f, closed), 0.03f),
             lift(offset_line(centre, -w * 0.5f + 0.5f, closed), 0.03f), closed);
    b.ribbon(lift(offset_line(centre, w * 0.5f - 0.5f, closed), 0.03f),
             lift(offset_line(centre, w * 0.5f - 0.35f, closed), 0.03f), closed);
    const auto dl = offset_line(centre, -0.08f, closed), dr = offset_line(centre, 0.08f, closed);
    float along = 0;
    // A dash is one whole segment, drawn when it starts within the first 3 m of a 9 m period. With
    // 4 m segments those at 0, 20 and 28 m are drawn, and the pattern starts again at 36 m.
    for (std::size_t i = 0; i + 1 < centre.size(); ++i) {
      const float len = (centre[i + 1] - centre[i]).length();
      if (std::fmod(along, 9.0f) < 3.0f)
        b.ribbon(lift({dl[i], dl[i + 1]}, 0.03f), lift({dr[i], dr[i + 1]}, 0.03f), false);
      along += len;
    }
    kit.road.mesh = std::move(b).build(std::string(location_name(loc)) + " road");
    kit.road.materials = {
        material("asphalt", "lit", Color::white(), s.asphalt_gloss, tex("asphalt", "noise", 128, {s.asphalt_a, s.asphalt_b}, seed + 1)),
        material("kerb", "lit", Color::white(), 0.1f, tex("kerb", "stripes", 16, s.kerb)),
        material("markings", s.night ? "unlit" : "lit", s.night ? Color{s.line.r * 0.8f, s.line.g * 0.8f, s.line.b * 0.8f, 1} : s.line)};
  }

  // --- walls.
  {
    MeshBuilder b(3);
    b.keep_geometry(geometry);
    // Resampled again after the offset, because the outside of a bend is longer than the centre
    // line and its pieces would stretch.
    const auto lw = resample(offset_line(centre, -wall_off, closed), 3.0f, closed);
    const auto rw = resample(offset_line(centre, wall_off, closed), 3.0f, closed);
    // A piece may come no nearer the centre line than the kerb's outer edge plus a metre.
    const float min_clear = w * 0.5f + kerb_w + 1.0f;
    wall_line(b, lw, closed, s.wall, s, rng, centre, closed, min_clear, kit.wall_pieces);
    wall_line(b, rw, closed, s.wall, s, rng, centre, closed, min_clear, kit.wall_pieces);
    // These keep the full offset lines, including stretches wall_line left out; wall_pieces holds
    // only what was drawn.
    kit.left_wall = lift(lw, 0);
    kit.right_wall = lift(rw, 0);
    // Berm, stone and hedge repeat the sizes drawn in wall_line and must follow any change there.
    // The other kinds share one height of 1 m and one thickness of 0.5 m.
    kit.wall_height = s.wall == WallKind::berm ? 1.1f : s.wall == WallKind::stone ? 1.3f : s.wall == WallKind::hedge ? 1.2f : 1.0f;
    kit.wall_thickness = s.wall == WallKind::berm ? 3.2f : s.wall == WallKind::hedge ? 1.0f : 0.5f;
    kit.walls.mesh = std::move(b).build(std::string(location_name(loc)) + " walls");
    // The builder was made with three slots but some wall kinds have one or two materials. The
    // loop below repeats the last one so that every submesh has an entry.
    kit.walls.materials = wall_materials(s.wall, s);
    while (kit.walls.materials.size() < kit.walls.mesh->submesh_count()) kit.walls.materials.push_back(kit.walls.materials.back());
    // A little emission keeps the walls from going black at night. Unlit materials such as the
    // reflectors are passed over.
    for (auto& m : kit.walls.materials)
      if (s.night && m->shader == "lit") m->set_color("_EmissionColor", hex(0x101218));
  }

  // Props ask whether they keep clear of the course many times over: a grid answers the near
  // questions from a few segments each.
  const CourseGrid grid(centre, closed, wall_off + 16.0f);
  // The site points at the local centre line and, below, at the local grid, so it is only valid
  // until this function returns. The half thickness repeats the one in wall_line.
  PropSite site{&centre, closed, wall_off, s.wall == WallKind::berm ? 1.6f : 0.5f, mid, radius};
  site.grid = &grid;

  // --- streets: buildings and props beside the course, never on it.
  {
    MeshBuilder b(kSlotCount);
    b.keep_geometry(geometry);
    // The inner limit for buildings, 4.5 m beyond a normal wall's line. On a 10 m road it is 13 m
    // from the centre.
    const float clear = w * 0.5f + kerb_w + 7.0f;
    float along = 0;
    for (std::size_t i = 0; i < centre.size(); ++i) {
      const Vec2 a = centre[i], c = centre[(i + 1) % centre.size()];
      const Vec2 d = c - a;
      along += d.length();
      if (d.length() < 1e-3f) continue;
      const Vec2 rn{d.y / d.length(), -d.x / d.length()};
      // Street lamps on the outside of the course every 24 m.
      if (int(along / 24.0f) != int((along - d.length()) / 24.0f) && loc != Location::usa) {
        // Reached when this segment carries the running length over a multiple of 24 m, for
        // instance from 22 to 26. Both sides then get a lamp, unless the spot lies too close to
        // another part of the course.
        for (float side : {-1.0f, 1.0f}) {
          const Vec2 p = a + rn * (side * (wall_off + 1.2f));
          if (grid.distance(p) < wall_off + 0.5f) continue;
          street_lamp(loc, b, {p.x, 0, p.y}, yaw_to(rn * -side), s.night);
        }
      }
      // Only every fourth point gets buildings, so plots on one side are up to 16 m apart.
      if (i % 4 != 0) continue;
      for (float side : {-1.0f, 1.0f}) {
        const float off = clear + 8.0f + rng.range(0, 10);
        const Vec2 p = a + rn * (side * off);
        // The point is far enough from its own segment by construction, so this rejects spots near
        // some other part of the course, such as the inside of a bend. The random offset has been
        // drawn by then, so a rejected plot still uses up a number.
        if (grid.distance(p) < clear + 6.0f) continue;
        // Local +Z points away from the road, which leaves the -Z side with its awnings and signs
        // facing the drivers.
        kit_building(loc, b, p, yaw_to(rn * side), s, rng);
        // The place is checked first, so the other locations draw no number here and their
        // sequence is not affected.
        if ((loc == Location::france || loc == Location::london) && rng.next() < 0.6f) {
          const Vec2 t = a + rn * (side * (clear - 2.0f));
          if (grid.distance(t) > wall_off + 1.5f) tree(b, {t.x, 0, t.y}, rng.range(6, 9), hex(0x4A8A3A), rng);
        }
        if (loc == Location::japan && rng.next() < 0.35f) {
          // Cherry crowns are wide: they stand back far enough not to hang over the wall.
          const Vec2 t = a + rn * (side * (clear + 1.5f));
          // The wall's face is 0.5 m nearer than wall_off would suggest, which leaves 4 m for a
          // crown that reaches 3.9 m.
          if (grid.distance(t) > wall_off + 4.5f) cherry(b, {t.x, 0, t.y}, rng);
        }
        if (loc == Location::india && rng.next() < 0.3f) {
          const Vec2 t = a + rn * (side * (clear - 2.5f));
          if (grid.distance(t) > wall_off + 2.0f) palm(b, {t.x, 0, t.y}, rng.range(6, 9));
        }
      }
    }
    // Takes the seed itself and not the running generator, so the number of draws made above has
    // no influence on what it is given.
    dress_streets(loc, b, site, s.night, seed);
    kit.streets.mesh = std::move(b).build(std::string(location_name(loc)) + " streets");
    kit.streets.materials = street_materials(loc, s, "street");
  }

  // --- landmarks on the skyline, spread round the course so every view has one.
  {
    MeshBuilder b(kSlotCount);
    b.keep_geometry(geometry);
    const float R = radius + 90;
    // Degrees run from +X toward +Z about the middle of the course. `extra` moves the spot out
    // from a circle 90 m beyond the course's own; a negative value brings it closer.
    auto around = [&](float deg, float extra) {
      const float a = deg * kDeg2Rad;
      return Vec3{mid.x + plat::cos(a) * (R + extra), 0, mid.y + plat::sin(a) * (R + extra)};
    };
    // The direction has no height in it, so landmarks turn toward the course without leaning.
    auto facing_centre = [&](const Vec3& p) { return Quat::look_rotation(Vec3{mid.x - p.x, 0, mid.y - p.y}); };
    switch (loc) {
      case Location::india:
        temple(b, around(20, 40), 2.2f);
        temple(b, around(150, 20), 1.6f);
        temple(b, around(260, 60), 2.6f);
        for (int i = 0; i < 10; ++i) kit_building(loc, b, {around(float(i) * 36, 0).x, around(float(i) * 36, 0).z}, facing_centre(around(float(i) * 36, 0)), s, rng);
        break;
      case Location::rome:
        arches(b, around(170, 0), facing_centre(around(170, 0)), 8);
        arches(b, around(290, 20), facing_centre(around(290, 20)), 6);
        break;
      case Location::usa:
        // Steps of 51 degrees take seven mesas almost once round, and the random 20 degrees break
        // up the even spacing. They stand 200 to 400 m beyond the skyline circle.
        for (int i = 0; i < 7; ++i) mesa(b, around(float(i) * 51 + rng.range(0, 20), 200 + rng.range(0, 200)), rng.range(60, 140), rng.range(30, 70), rng);
        diner(b, around(100, -30), facing_centre(around(100, -30)));
        break;
      case Location::london:
        {
          // Close in, behind the terraces, ahead of the start line.
          const Vec2 p = ahead_spot(site, 30, -(site.wall_off + 36), 90);
          clock_tower(b, {p.x, 0, p.y});
        }
        for (int i = 0; i < 8; ++i) {
          const Vec3 p = around(float(i) * 45 + 20, 10);
          kit_building(loc, b, {p.x, p.z}, facing_centre(p), s, rng);
        }
        break;
      case Location::japan:
        for (int i = 0; i < 14; ++i) {
          const Vec3 p = around(float(i) * 26, rng.range(0, 120));
          tower(b, p, rng.range(18, 30), rng.range(50, 140), false);
          b.slot(kGlow).color(i % 2 ? hex(0xFF3090) : hex(0x30D0FF));
          b.box(p + Vec3{0, rng.range(20, 45), 0}, {rng.range(8, 14), 6, rng.range(26, 32)});
        }
        break;
      case Location::dubai:
        {
          // The needle at the end of the first view down the course, where the haze still shows it.
          const Vec2 p = ahead_spot(site, 70, 0);
          needle_tower(b, {p.x, 0, p.y});
        }
        // The 10 degree start and 30 degree step share the circle among twelve towers, while the
        // random distance varies how tall they look.
        for (int i = 0; i < 12; ++i) tower(b, around(float(i) * 30 + 10, rng.range(40, 200)), rng.range(20, 34), rng.range(70, 180), true);
        break;
      case Location::france:
        {
          const Vec2 p = ahead_spot(site, 70, 0);
          lattice_tower(b, {p.x, 0, p.y});
        }
        for (int i = 0; i < 10; ++i) {
          const Vec3 p = around(float(i) * 36 + 15, rng.range(0, 40));
          kit_building(loc, b, {p.x, p.z}, facing_centre(p), s, rng);
        }
        break;
      case Location::ship:
        crane(b, around(30, -40), facing_centre(around(30, -40)));
        crane(b, around(210, -30), facing_centre(around(210, -30)));
        for (int i = 0; i < 6; ++i) {
          // At -70 the stacks stand only 20 m outside the course's circle, nearer than the cranes.
          const Vec3 p = around(float(i) * 60 + 100, -70);
          kit_building(loc, b, {p.x, p.z}, facing_centre(p), s, rng);
        }
        break;
    }
    // Like the street dressing, this receives the seed directly and draws into the same mesh, so
    // it must come before the build below.
    near_landmarks(loc, b, site, s.night, seed);
    kit.landmarks.mesh = std::move(b).build(std::string(location_name(loc)) + " landmarks");
    kit.landmarks.materials = street_materials(loc, s, "landmark");
  }

  // --- the sky.
  kit.sky = SkyProfile::fixed(s.sky_up, s.sky_mid, s.sky_low, s.sun, s.ambient, s.fog);
  kit.sky->name = std::string(location_name(loc));
  kit.sky->fog_density = s.fog_density;
  kit.sky->sun_intensity = s.sun_strength;
  kit.time_of_day = s.hour;
  kit.sun_heading = s.heading;
  return kit;
}

// Every part becomes a child of one root, which is returned so that the caller can move or remove
// the location as a whole.
Object& add_location(Engine& e, const LocationKit& kit, Object* parent) {
  Object& root = e.create("Location", parent);
  auto part = [&](const char* name, const MeshPart& p) {
    // A kit made from fewer than two points has no meshes; its parts are skipped and no empty
    // objects appear.
    if (!p.mesh) return;
    Object& o = e.create(name, &root);
    MeshRenderer& r = o.add<MeshRenderer>(p.mesh, nullptr);
    // The renderer is created without a material because the full list, in submesh order, replaces
    // it here.
    r.materials = p.materials;
  };
  part("Ground", kit.ground);
  part("Road", kit.road);
  part("Walls", kit.walls);
  part("Streets", kit.streets);
  part("Landmarks", kit.landmarks);
  Object& sky_obj = e.create("Sky", &root);
  Sky& sky = sky_obj.add<Sky>();
  // Without a profile in the kit the new Sky keeps whatever it started with.
  if (kit.sky) sky.profile = kit.sky;
  sky.time_of_day = kit.time_of_day;
  sky.sun_heading = kit.sun_heading;
  // Comes last so that the refresh works from the kit's profile, hour and heading and not from the
  // values the Sky was created with.
  sky.refresh();
  return root;
}

}  // namespace plat
