/*
 * Builds the meshes of cars, wheels and the driver from a few dimensions. build_car looks up a
 * side profile, works out a Body with its two height curves, then samples cross-sections along the
 * car and stitches them into a painted lower body and a glasshouse. Trim, lights, wings and
 * stripes are placed afterwards by asking the same Body for heights and widths, so it must be
 * complete before the first section is taken. The family overload fills in a shape and calls the
 * main one, which also gets its wheels from build_wheel; build_driver stands alone. Throughout, x
 * runs to the right, y up from the ground and z toward the nose.
 */
#include "content/art/car_model.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/elementary.hpp"
#include "engine/render/mesh_builder.hpp"

namespace plat {

namespace {

// A side profile. Heights in metres above the ground; z stations as fractions of the half
// length, + toward the nose.
struct Silhouette {
  // The key that silhouette_of and is_car_silhouette match exactly, case included.
  const char* name;
  float nose_y, hood_y, cowl_y, deck_y, tail_y, roof_y;
  // Rows keep rw < rr < rf < ws. The roof curve and the glass zones in build_car rely on that
  // order. Multiplied by the half length they become metres: 0.48 on a car 4 m long puts the
  // windscreen base 0.96 m ahead of the middle.
  float ws, rf, rr, rw;    // windscreen base, roof front, roof rear, rear window base
  float tumble;            // how far the sides lean in toward the top, m each side
  float glass_taper;       // how much narrower the roof is than the beltline, m each side
  float nose_round;        // plan-view corner radius at the nose, m
  float tail_round;        // and at the tail
  bool glass_quarter;      // a window behind the rear door (hatches, wagons)
  int pipes;               // exhaust pipes
};

// Row order matters: silhouette_of falls back to the third row by number, so a row inserted above
// the coupe would change what unknown names look like.
constexpr Silhouette kSilhouettes[] = {
    // name        nose  hood  cowl  deck  tail  roof   ws     rf     rr     rw   tumble taper nose tail  quarter pipes
    {"hatch",      0.62f, 0.82f, 0.94f, 1.00f, 0.98f, 1.42f, 0.48f, 0.14f, -0.58f, -0.93f, 0.05f, 0.16f, 0.42f, 0.30f, true, 1},
    {"hot_hatch",  0.58f, 0.78f, 0.90f, 0.96f, 0.95f, 1.36f, 0.50f, 0.18f, -0.52f, -0.90f, 0.05f, 0.17f, 0.38f, 0.26f, true, 2},
    {"coupe",      0.58f, 0.74f, 0.87f, 0.92f, 0.91f, 1.30f, 0.44f, 0.08f, -0.36f, -0.70f, 0.06f, 0.19f, 0.46f, 0.36f, false, 2},
    {"fastback",   0.54f, 0.70f, 0.85f, 0.88f, 0.90f, 1.25f, 0.40f, 0.02f, -0.18f, -0.93f, 0.06f, 0.21f, 0.46f, 0.34f, false, 2},
    {"sedan",      0.64f, 0.80f, 0.92f, 0.99f, 0.97f, 1.44f, 0.48f, 0.20f, -0.40f, -0.64f, 0.05f, 0.15f, 0.44f, 0.34f, false, 2},
    {"sport_sedan", 0.60f, 0.77f, 0.90f, 0.96f, 0.95f, 1.38f, 0.46f, 0.16f, -0.44f, -0.76f, 0.06f, 0.18f, 0.46f, 0.36f, false, 2},
    {"wagon",      0.63f, 0.80f, 0.92f, 0.99f, 0.98f, 1.45f, 0.48f, 0.20f, -0.88f, -0.97f, 0.05f, 0.14f, 0.44f, 0.24f, true, 2},
    {"muscle",     0.70f, 0.90f, 0.95f, 0.97f, 0.96f, 1.34f, 0.26f, -0.06f, -0.44f, -0.66f, 0.04f, 0.17f, 0.30f, 0.22f, false, 2},
    {"muscle_fastback", 0.70f, 0.88f, 0.94f, 0.95f, 0.95f, 1.31f, 0.26f, -0.06f, -0.36f, -0.88f, 0.04f, 0.18f, 0.30f, 0.22f, false, 2},
    {"wedge",      0.44f, 0.60f, 0.72f, 0.94f, 0.96f, 1.13f, 0.46f, 0.06f, -0.26f, -0.66f, 0.08f, 0.24f, 0.52f, 0.34f, false, 2},
    {"grand_tourer", 0.50f, 0.68f, 0.79f, 0.90f, 0.92f, 1.20f, 0.30f, -0.06f, -0.42f, -0.82f, 0.07f, 0.22f, 0.50f, 0.38f, false, 2},
};

const Silhouette& silhouette_of(const std::string& name) {
  for (const Silhouette& s : kSilhouettes)
    if (name == s.name) return s;
  // An unknown name gets the coupe, so build_car works with whatever string the shape holds.
  return kSilhouettes[2];
}

// Eases from 0 at a to 1 at b and stays flat beyond both; halfway gives 0.5. The two edges must
// differ, as their distance is the divisor.
float smoothstep(float a, float b, float x) {
  const float t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// Monotone cubic interpolation through (x, y) points sorted by x: smooth, and it never
// overshoots (a hood never bulges above its own nose).
struct Spline {
  // Knot positions, heights and slopes, with one entry of each per knot. x rises strictly, which
  // the interval search and the divisions depend on.
  std::vector<float> x, y, m;
  explicit Spline(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    // A knot less than 0.1 mm past the previous one is dropped, the earlier one staying, so no
    // interval has a width near zero to divide by.
    for (const Vec2& p : pts)
      if (x.empty() || p.x > x.back() + 1e-4f) x.push_back(p.x), y.push_back(p.y);
    const std::size_t n = x.size();
    m.assign(n, 0);
    if (n < 2) return;
    std::vector<float> d(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // Where the neighbouring slopes change sign or one is flat, the knot gets slope 0. A peak or
    // dip then sits on the knot itself instead of overshooting beside it.
    for (std::size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) * 0.5f;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // Two knots at the same height need a level stretch between them, so both end slopes are
      // zeroed; this also avoids dividing by zero below.
      if (d[i] == 0) {
        m[i] = m[i + 1] = 0;
        continue;
      }
      const float a = m[i] / d[i], b = m[i + 1] / d[i], h = a * a + b * b;
      // Keeps both slopes inside the limit that makes a cubic monotone: the squares of their
      // ratios to the interval's slope may add up to 9. Ratios of 4 and 3 give 25, so t is 0.6 and
      // they shrink to 2.4 and 1.8, whose squares add up to 9.
      if (h > 9) {
        const float t = 3 / std::sqrt(h);
        m[i] = t * a * d[i];
        m[i + 1] = t * b * d[i];
      }
    }
  }
  // Outside the knots the end height is held, not extrapolated, and a curve without knots reads 0.
  float operator()(float v) const {
    if (x.empty()) return 0;
    if (v <= x.front()) return y.front();
    if (v >= x.back()) return y.back();
    // upper_bound finds the first knot beyond v. The early returns above guarantee a knot on
    // either side, so both i and i + 1 are valid.
    std::size_t i = std::size_t(std::upper_bound(x.begin(), x.end(), v) - x.begin()) - 1;
    const float h = x[i + 1] - x[i], t = (v - x[i]) / h;
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * m[i] + (-2 * t3 + 3 * t2) * y[i + 1] +
           (t3 - t2) * h * m[i + 1];
  }
};

// A maximum with a rounded join. Once the inputs differ by k or more it returns the larger one
// exactly; when they are equal it lies k/4 above them, or 15 mm for the 0.06 used on the fenders.
float smooth_max(float a, float b, float k) {
  const float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return a + (b - a) * h + k * h * (1 - h);
}

// Everything the loft needs to know about the car, worked out once.
struct Body {
  CarBodyShape shape;
  Silhouette sil;
  // Half length and half width, in metres. In the arrays that follow, index 0 is the front axle
  // and 1 the rear.
  float hl = 2.2f, hw = 0.9f;
  float axle[2] = {1.3f, -1.3f};
  float wr[2] = {0.33f, 0.33f};
  float ra[2] = {0.38f, 0.38f};  // arch radius
  float half_track_out[2] = {0.9f, 0.9f};  // wheel's outer face from the centre line
  // Ground clearance, the height of the underside between the bumpers.
  float cl = 0.14f;
  // The silhouette's glass stations in metres: windscreen base, roof front, roof rear and rear
  // window base.
  float zws = 0, zrf = 0, zrr = 0, zrw = 0;
  // Both curves are empty until build_car assigns them. top is the body's upper edge over the full
  // length; roof covers just the cabin.
  Spline top{{}};
  Spline roof{{}};

  float arch_bottom(float z) const {
    // Stays below ground when no arch covers z, so the maximum taken in bottom() ignores it. Right
    // over an axle with a 0.33 wheel and a 0.375 arch, the result is 0.33 + 0.375 * 0.97, about
    // 0.69 m.
    float y = -1;
    for (int a = 0; a < 2; ++a) {
      const float dz = z - axle[a];
      if (std::fabs(dz) < ra[a]) y = std::max(y, wr[a] + std::sqrt(ra[a] * ra[a] - dz * dz) * 0.97f);
    }
    return y;
  }
  float bottom(float z) const {
    // The bumpers tuck up at both ends; the arches cut in over the wheels.
    float y = cl + 0.16f * smoothstep(hl - 0.55f, hl, std::fabs(z));
    return std::max(y, arch_bottom(z));
  }
  float top_of(float z) const {
    float y = top(z);
    for (int a = 0; a < 2; ++a) {
      // The fender is a wider circle over the same axle, scaled so that its crown lies 0.07 m
      // above the arch radius. With a 0.33 wheel and a 0.375 arch it reaches 0.775 m against an
      // opening at about 0.69 m, which leaves metal above the wheel even under a low hood.
      const float dz = z - axle[a], r = ra[a] + 0.16f;
      if (std::fabs(dz) < r) {
        const float fender = wr[a] + std::sqrt(r * r - dz * dz) * (ra[a] + 0.07f) / r;
        y = smooth_max(y, fender, 0.06f);
      }
    }
    return y;
  }
  float half_width(float z) const {
    float w = hw;
    for (int a = 0; a < 2; ++a) {
      // A bell curve that is 1 at the axle and fades along the car. It swells the side until it
      // covers the tyre's outer face plus 25 mm and the flare; where the body is already wide
      // enough, max leaves the width alone.
      const float dz = (z - axle[a]) / (ra[a] * 1.25f);
      const float need = half_track_out[a] + 0.025f + shape.flare;
      w = std::max(w, hw + (need - hw) * plat::exp(-dz * dz));
    }
    const float rc = z > 0 ? sil.nose_round : sil.tail_round;
    // How far z lies inside the rounded corner zone. The width follows a quarter ellipse there and
    // ends at half its value, leaving a blunt bumper face for the end caps to close.
    const float into = std::fabs(z) - (hl - rc);
    if (into > 0) {
      const float t = std::min(into / rc, 1.0f);
      w *= 0.5f + 0.5f * std::sqrt(std::max(0.0f, 1 - t * t));
    }
    return w;
  }
};

// One cross-section of the lower body: half a ring from the bottom centre up the right side
// to the top centre. Rounded-box (superellipse) shape, widest low down, leaning in on top.
constexpr int kRing = 16;
void lower_ring(const Body& b, float z, Vec3 out[kRing + 1], float* yc_out = nullptr) {
  // The section is kept at least 4 cm tall. Without that, an arch rising above the body's top
  // would turn the ring inside out.
  const float yb = b.bottom(z), yt = std::max(b.top_of(z), yb + 0.04f), w = b.half_width(z);
  // yc is the widest height, 40% of the way up. A section from 0.14 to 0.90 m has it at 0.444 m,
  // and the parts above and below are scaled separately.
  const float h = yt - yb, yc = yb + h * 0.40f, ht = yt - yc, hb = yc - yb;
  const float tumble = b.sil.tumble + 0.02f;
  if (yc_out) *yc_out = yc;
  for (int k = 0; k <= kRing; ++k) {
    const float th = -kPi * 0.5f + kPi * float(k) / float(kRing);
    const float c = plat::cos(th), s = plat::sin(th);
    const float up = s >= 0 ? 1.0f : 0.0f;
    // A smaller exponent gives a squarer corner, so the part below the widest line is boxier than
    // the shoulders above it.
    const float e = up > 0 ? 2.0f / 3.2f : 2.0f / 6.0f;
    float x = w * plat::pow(std::fabs(c), e);
    const float y = yc + (up > 0 ? ht : hb) * (s < 0 ? -1.0f : 1.0f) * plat::pow(std::fabs(s), e);
    if (y > yc) x -= tumble * plat::pow((y - yc) / std::max(ht, 1e-3f), 1.5f);
    // Pinned to the centre line: the cosine at the ends may be a hair off zero, and the fractional
    // power would enlarge that into a visible gap between the mirrored halves.
    if (k == 0 || k == kRing) x = 0;
    out[k] = {std::max(x, 0.0f), y, z};
  }
}

// A cross-section of the glasshouse: from the beltline on the right up to the roof centre.
constexpr int kGlassSide = 4, kGlassRing = 10;
void glass_ring(const Body& b, float z, Vec3 out[kGlassRing + 1]) {
  // The glass starts 15 mm below the body's top so the two surfaces overlap. The roof is held just
  // above that base because the roof curve drops to the deck and cowl at the cabin's ends.
  const float base = b.top_of(z) - 0.015f;
  const float roof = std::max(b.roof(z), base + 0.005f);
  const float wb = b.half_width(z) - b.sil.tumble - 0.06f, wt = std::max(wb - b.sil.glass_taper, 0.2f);
  // The roof corner's radius is limited to 45% of the height, so low sections near the cabin's
  // ends keep some straight side under the curve.
  const float h = roof - base, rc = std::min(0.11f, h * 0.45f);
  for (int k = 0; k <= kGlassSide; ++k) {
    const float t = float(k) / float(kGlassSide);
    out[k] = {lerp(wb, wt, t), lerp(base, roof - rc, t), z};
  }
  // Continues from the last side point, where the angle would be 0, through a squared-off quarter
  // turn to the roof centre at 90 degrees.
  for (int k = kGlassSide + 1; k <= kGlassRing; ++k) {
    const float ph = kPi * 0.5f * float(k - kGlassSide) / float(kGlassRing - kGlassSide);
    out[k] = {wt * plat::pow(plat::cos(ph), 0.5f), roof - rc + rc * plat::pow(plat::sin(ph), 0.5f), z};
    if (k == kGlassRing) out[k].x = 0;
  }
}

// A grid of points (stations × ring, ring running right side up then left side down) and
// its smooth normals.
struct Grid {
  int stations = 0, ring = 0;
  bool closed = false;  // the ring wraps round (bottom centre to bottom centre)
  std::vector<Vec3> p, n;
  Vec3& at(int i, int k) { return p[std::size_t(i * ring + k)]; }
  const Vec3& at(int i, int k) const { return p[std::size_t(i * ring + k)]; }
  void normals() {
    n.resize(p.size());
    for (int i = 0; i < stations; ++i)
      for (int k = 0; k < ring; ++k) {
        int k0 = k - 1, k1 = k + 1;
        // In a closed ring the last point repeats the first, so neighbours wrap over ring - 1
        // points. With 33 points, both k = 0 and k = 32 get neighbours 31 and 1, and the seam
        // under the car is shaded without a crease.
        if (closed) k0 = (k0 + ring - 1) % (ring - 1), k1 = k1 % (ring - 1);
        k0 = std::clamp(k0, 0, ring - 1);
        k1 = std::clamp(k1, 0, ring - 1);
        // The first and last stations have one neighbour along the car, so the slope is taken from
        // that side.
        const int i0 = std::max(i - 1, 0), i1 = std::min(i + 1, stations - 1);
        // Up the right side crossed with forward points to the right, which is outward. Swapping
        // the operands would turn the shading inside out.
        Vec3 nn = cross(at(i, k1) - at(i, k0), at(i1, k) - at(i0, k));
        // Points that coincide give no direction, and normalising a zero vector would be
        // meaningless, so up is used.
        if (nn.length_sq() < 1e-12f) nn = {0, 1, 0};
        n[std::size_t(i * ring + k)] = nn.normalized();
      }
  }
};

// Full ring from a half ring: right side as given, then the mirror image back down.
template <int N>
void mirror_ring(const Vec3 (&half)[N], std::vector<Vec3>& out) {
  for (int k = 0; k < N; ++k) out.push_back(half[k]);
  // Starts one short of the end so the top centre appears once: a half ring of 17 points becomes
  // 33.
  for (int k = N - 2; k >= 0; --k) out.push_back({-half[k].x, half[k].y, half[k].z});
}

// Stations along the car: every few centimetres, denser round the arches so their edges stay crisp.
std::vector<float> stations(const Body& b, float z0, float z1, float step) {
  std::vector<float> z;
  const int n = std::max(2, int(std::ceil((z1 - z0) / step)));
  for (int i = 0; i <= n; ++i) z.push_back(z0 + (z1 - z0) * float(i) / float(n));
  for (int a = 0; a < 2; ++a) {
    // Cosine spacing crowds the 13 samples toward both ends of the arch, where its outline is
    // steepest.
    for (int i = 0; i <= 12; ++i) z.push_back(b.axle[a] + b.ra[a] * plat::cos(kPi * float(i) / 12.0f));
    // Stations just outside each arch edge. The body's bottom jumps there, and the extra sample
    // confines that jump to 4 mm instead of a full step.
    z.push_back(b.axle[a] + b.ra[a] + 0.004f);
    z.push_back(b.axle[a] - b.ra[a] - 0.004f);
  }
  z.erase(std::remove_if(z.begin(), z.end(), [&](float v) { return v < z0 || v > z1; }), z.end());
  std::sort(z.begin(), z.end());
  std::vector<float> out;
  // Merges stations within 3 mm of each other to avoid sliver quads. The limit must stay below the
  // 4 mm used above, or the arch edge samples would be swallowed.
  for (float v : z)
    if (out.empty() || v - out.back() > 0.003f) out.push_back(v);
  return out;
}

}  // namespace

const std::vector<std::string>& car_silhouettes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Silhouette& s : kSilhouettes) v.push_back(s.name);
    return v;
  }();
  return names;
}

bool is_car_silhouette(const std::string& name) {
  for (const Silhouette& s : kSilhouettes)
    if (name == s.name) return true;
  return false;
}

// The names returned must match rows of kSilhouettes; a misspelt one would not fail but quietly
// become a coupe in silhouette_of.
const char* default_silhouette(CarFamily family) {
  switch (family) {
    case CarFamily::hatch: return "hatch";
    case CarFamily::muscle: return "muscle";
    case CarFamily::sedan: return "sedan";
    case CarFamily::supercar: return "wedge";
    case CarFamily::coupe:
    default: return "coupe";
  }
}

CarModel build_car(const CarBodyShape& shape) {
  Body b;
  b.shape = shape;
  b.sil = silhouette_of(shape.silhouette);
  // A reference to the Body's own copy, so the height changes below reach the section functions
  // and leave the constant table untouched.
  Silhouette& s = b.sil;
  s.roof_y += shape.roof;
  // Small or zero dimensions are raised to a minimum from here on, so the curves and arches always
  // have some size to work with.
  b.hl = std::max(shape.length, 2.5f) * 0.5f;
  b.hw = std::max(shape.width, 1.3f) * 0.5f - 0.02f;
  b.cl = std::clamp(shape.ride_height, 0.04f, 0.4f);
  b.axle[0] = shape.front_z;
  b.axle[1] = shape.rear_z;
  b.wr[0] = std::max(shape.front_wheel_radius, 0.15f);
  b.wr[1] = std::max(shape.rear_wheel_radius, 0.15f);
  // Leaves 45 mm between the tyre and the arch all round.
  for (int a = 0; a < 2; ++a) b.ra[a] = b.wr[a] + 0.045f;
  b.half_track_out[0] = shape.front_track * 0.5f + shape.front_wheel_width * 0.5f;
  b.half_track_out[1] = shape.rear_track * 0.5f + shape.rear_wheel_width * 0.5f;
  const float hl = b.hl;
  // Heights are drawn for wheels of 0.33 m: bigger wheels lift the whole waist with them.
  const float lift = (std::max(b.wr[0], b.wr[1]) - 0.33f) * 0.8f + (b.cl - 0.14f) * 0.5f;
  // The roof is left out, so larger wheels make the cabin look shallower. Wheels of 0.36 m at a
  // clearance of 0.14 m raise the other five heights by 0.024 m.
  s.nose_y += lift, s.hood_y += lift, s.cowl_y += lift, s.deck_y += lift, s.tail_y += lift;
  b.zws = s.ws * hl, b.zrf = s.rf * hl, b.zrr = s.rr * hl, b.zrw = s.rw * hl;
  // The duck tail is shaped into the top curve, which is why the wing branches further down have
  // no case for it.
  const bool duck = shape.wing == "duck";
  const float tail_y = s.tail_y + (duck ? 0.06f : 0.0f);
  // Nose and tail knots sit at fixed distances in metres from the ends, the others at the
  // silhouette's stations. Their written order is not important because Spline sorts them: on a
  // wagon with a half length of 2.35 the rear window base lands at -2.28, between the first two
  // tail knots.
  b.top = Spline({{-hl, tail_y - 0.17f}, {-hl + 0.10f, tail_y - 0.02f}, {-hl + 0.24f, tail_y},
                  {b.zrw, s.deck_y}, {b.zws, s.cowl_y}, {hl - 0.36f, s.hood_y}, {hl - 0.10f, s.nose_y},
                  {hl, s.nose_y - 0.15f}});
  const float zmid = (b.zrf + b.zrr) * 0.5f;
  // Begins and ends at the deck and cowl heights, so the cabin runs into the body at both ends. It
  // peaks midway along the roof and falls 20 to 25 mm toward its edges.
  b.roof = Spline({{b.zrw, s.deck_y}, {lerp(b.zrw, b.zrr, 0.55f), lerp(s.deck_y, s.roof_y, 0.78f)},
                   {b.zrr, s.roof_y - 0.025f}, {zmid, s.roof_y}, {b.zrf, s.roof_y - 0.02f},
                   {lerp(b.zrf, b.zws, 0.45f), lerp(s.roof_y, s.cowl_y, 0.56f)}, {b.zws, s.cowl_y}});

  CarModel out;
  out.length = hl * 2;
  // Measured from the sections below, so that it includes the swelling over the wheels. The shadow
  // needs the final value.
  out.width = 0;
  out.wheelbase = shape.front_z - shape.rear_z;
  out.track = shape.front_track;
  out.wheel_radius = shape.front_wheel_radius;
  out.wheel_width = shape.front_wheel_width;
  out.ride_height = b.cl;
  out.roof_height = s.roof_y;
  out.height = s.roof_y + 0.02f;
  // Left before right and front before rear. Each centre is as high as its wheel's radius, which
  // rests the tyre on y = 0.
  out.wheels[0] = {-shape.front_track * 0.5f, b.wr[0], shape.front_z};
  out.wheels[1] = {shape.front_track * 0.5f, b.wr[0], shape.front_z};
  out.wheels[2] = {-shape.rear_track * 0.5f, b.wr[1], shape.rear_z};
  out.wheels[3] = {shape.rear_track * 0.5f, b.wr[1], shape.rear_z};

  MeshBuilder mb(kCarSlotCount);
  mb.color(Color::white());
  const std::string& livery = shape.livery;

  // --- The lower body.
  {
    const std::vector<float> zs = stations(b, -hl, hl, 0.07f);
    Grid g;
    g.stations = int(zs.size());
    g.ring = 2 * kRing + 1;
    g.closed = true;
    std::vector<float> ycs;
    for (float z : zs) {
      Vec3 half[kRing + 1];
      float yc = 0;
      lower_ring(b, z, half, &yc);
      ycs.push_back(yc);
      mirror_ring(half, g.p);
      out.width = std::max(out.width, half[kRing / 2].x * 2);
    }
    g.normals();
    for (int i = 0; i + 1 < g.stations; ++i)
      for (int k = 0; k + 1 < g.ring; ++k) {
        const Vec3 &a = g.at(i, k), &bb = g.at(i, k + 1), &c = g.at(i + 1, k + 1), &d = g.at(i + 1, k);
        const float ym = (a.y + bb.y + c.y + d.y) * 0.25f, zm = (a.z + c.z) * 0.5f;
        const float yb = std::min(a.y, d.y), yc = ycs[std::size_t(i)];
        // Folds the ring so both sides pick the same slot: k = 16 maps to 15 and k = 31 to 0. Low
        // values are near the underside and high ones near the top centre, so the hood livery's
        // test covers three strips on either side of the middle.
        const int kh = k < kRing ? k : 2 * kRing - 1 - k;  // index on the half ring
        int slot = kCarPaint;
        if (kh == 0) slot = kCarTrim;  // the flat underside
        else if (livery == "twotone" && ym < yc - 0.02f && kh < kRing / 2) slot = kCarAccent;
        else if (livery == "hood" && zm > b.zws && kh >= kRing - 3) slot = kCarAccent;
        (void)yb;
        mb.slot(slot);
        const std::size_t r = std::size_t(g.ring);
        mb.quad_smooth(a, bb, c, d, g.n[std::size_t(i) * r + std::size_t(k)], g.n[std::size_t(i) * r + std::size_t(k + 1)],
                       g.n[std::size_t(i + 1) * r + std::size_t(k + 1)], g.n[std::size_t(i + 1) * r + std::size_t(k)]);
      }
    // End caps: the bumper faces.
    for (int end = 0; end < 2; ++end) {
      const int i = end == 0 ? 0 : g.stations - 1;
      Vec3 c{0, 0, zs[std::size_t(i)]};
      // The average height of the ring gives the fan a centre inside the outline.
      for (int k = 0; k < g.ring; ++k) c.y += g.at(i, k).y / float(g.ring);
      mb.slot(kCarPaint);
      for (int k = 0; k + 1 < g.ring; ++k) {
        // The two ends face opposite ways, so the triangle order is reversed at the tail to keep
        // both caps facing outward.
        if (end == 1) mb.tri(c, g.at(i, k), g.at(i, k + 1));
        else mb.tri(c, g.at(i, k + 1), g.at(i, k));
      }
    }
  }

  // --- The glasshouse: glass, with the roof and pillars in paint.
  {
    const std::vector<float> zs = stations(b, b.zrw, b.zws, 0.06f);
    Grid g;
    g.stations = int(zs.size());
    // Left open, unlike the lower body: the ring begins and ends at the beltline, and its
    // underside would be hidden inside the car.
    g.ring = 2 * kGlassRing + 1;
    for (float z : zs) {
      Vec3 half[kGlassRing + 1];
      glass_ring(b, z, half);
      mirror_ring(half, g.p);
    }
    g.normals();
    const float zb = lerp(b.zrr, b.zrf, 0.48f);
    const float c_pillar = s.glass_quarter ? 0.10f : 0.34f;
    for (int i = 0; i + 1 < g.stations; ++i)
      for (int k = 0; k + 1 < g.ring; ++k) {
        const Vec3 &a = g.at(i, k), &bb = g.at(i, k + 1), &c = g.at(i + 1, k + 1), &d = g.at(i + 1, k);
        const float zm = (a.z + c.z) * 0.5f;
        // Folded as on the lower body: 0 to 3 are the side, 4 the rounded corner and 5 to 9 the
        // roof.
        const int kh = k < kGlassRing ? k : 2 * kGlassRing - 1 - k;
        const bool side = kh < kGlassSide, corner = kh == kGlassSide, top = kh > kGlassSide;
        int slot = kCarGlass;
        // The order of these tests decides. The seal is taken first along the whole cabin, then
        // the zones follow from windscreen to roof to rear window, and whatever no test claims
        // stays glass.
        if (kh == 0) slot = kCarTrim;  // the window's lower seal
        else if (zm > b.zrf) slot = corner ? kCarPaint : kCarGlass;                      // windscreen, A pillar
        else if (zm >= b.zrr) {
          if (top || corner) slot = livery == "hood" ? kCarAccent : kCarPaint;           // roof
          else if (std::fabs(zm - zb) < 0.05f) slot = kCarPaint;                         // B pillar
          else if (zm < b.zrr + c_pillar * 0.5f && !s.glass_quarter) slot = kCarPaint;   // C pillar
        } else {
          if (corner) slot = kCarPaint;
          else if (side && (!s.glass_quarter || zm < b.zrw + 0.12f)) slot = kCarPaint;  // sail panel
        }
        (void)side;
        mb.slot(slot);
        const std::size_t r = std::size_t(g.ring);
        mb.quad_smooth(a, bb, c, d, g.n[std::size_t(i) * r + std::size_t(k)], g.n[std::size_t(i) * r + std::size_t(k + 1)],
                       g.n[std::size_t(i + 1) * r + std::size_t(k + 1)], g.n[std::size_t(i + 1) * r + std::size_t(k)]);
      }
  }

  // --- Racing stripes: two bands over bonnet, roof and boot, a hair proud of the paint.
  if (livery == "stripes") {
    mb.slot(kCarAccent);
    auto surface_y = [&](float z, float x) {
      Vec3 half[kRing + 1];
      lower_ring(b, z, half);
      // The top centre is the highest point; the crown falls off gently toward the sides.
      float y = half[kRing].y;
      // Walks outward from the top centre to the first segment that spans x and interpolates its
      // height. If none reaches that far out, the centre height stands.
      for (int k = kRing; k > 0; --k)
        if (half[k - 1].x >= x) {
          const float t = (x - half[k].x) / std::max(half[k - 1].x - half[k].x, 1e-4f);
          y = lerp(half[k].y, half[k - 1].y, t);
          break;
        }
      return y;
    };
    auto roof_y = [&](float z, float x) {
      Vec3 half[kGlassRing + 1];
      glass_ring(b, z, half);
      float y = half[kGlassRing].y;
      for (int k = kGlassRing; k > 0; --k)
        if (half[k - 1].x >= x) {
          const float t = (x - half[k].x) / std::max(half[k - 1].x - half[k].x, 1e-4f);
          y = lerp(half[k].y, half[k - 1].y, t);
          break;
        }
      return y;
    };
    // Each band runs from 5 to 19 cm off the centre line, leaving a 10 cm gap of paint in the
    // middle.
    const float x0 = 0.05f, x1 = 0.19f;
    const std::vector<float> zs = stations(b, -hl + 0.12f, hl - 0.12f, 0.08f);
    for (std::size_t i = 0; i + 1 < zs.size(); ++i) {
      const float za = zs[i], zb = zs[i + 1], zm = (za + zb) * 0.5f;
      // The midpoint decides for the whole strip, so both its ends are read from the same surface,
      // either roof or body.
      const bool over_glass = zm > b.zrw && zm < b.zws;
      if (over_glass && (zm > b.zrf || zm < b.zrr)) continue;  // not over the windscreen or rear window
      // The 6 mm lift keeps the stripe from flickering against the paint beneath it.
      auto y = [&](float z, float x) { return (over_glass ? roof_y(z, x) : surface_y(z, x)) + 0.006f; };
      for (float side : {-1.0f, 1.0f}) {
        const float xa = side * x0, xb = side * x1;
        const Vec3 p0{xa, y(za, x0), za}, p1{xb, y(za, x1), za}, p2{xb, y(zb, x1), zb}, p3{xa, y(zb, x0), zb};
        const Vec3 up{0, 1, 0};
        // Mirroring a quad reverses its winding, so the vertex order changes with the side to keep
        // both bands facing up.
        if (side > 0) mb.quad_smooth(p0, p3, p2, p1, up, up, up, up);
        else mb.quad_smooth(p0, p1, p2, p3, up, up, up, up);
      }
    }
  }

  // --- A side stripe at one height from nose to tail, broken by the arches.
  if (livery == "side") {
    mb.slot(kCarAccent);
    const std::vector<float> zs = stations(b, -hl + 0.2f, hl - 0.25f, 0.06f);
    // band is half the stripe's height. With a clearance of 0.14 and a cowl at 0.87 the middle
    // lies near 0.59 m, and the stripe covers about 0.55 to 0.64 m.
    const float band_mid = lerp(b.cl, s.cowl_y, 0.62f), band = 0.045f;
    // The body's half width at height y of the section at z, and the outward normal there.
    auto side_at = [&](float z, float y, Vec3& n) -> float {
      Vec3 half[kRing + 1];
      lower_ring(b, z, half);
      for (int k = 0; k < kRing; ++k)
        if (half[k].y <= y && half[k + 1].y >= y && half[k + 1].y > half[k].y) {
          const float t = (y - half[k].y) / (half[k + 1].y - half[k].y);
          const Vec3 d = half[k + 1] - half[k];
          // The segment's direction turned a quarter: an edge going straight up gives a normal
          // pointing straight out to the right.
          n = Vec3{d.y, -d.x, 0}.normalized();
          return lerp(half[k].x, half[k + 1].x, t);
        }
      return -1;
    };
    for (std::size_t i = 0; i + 1 < zs.size(); ++i) {
      const float za = zs[i], zb = zs[i + 1];
      // Drops a strip when the body's lower edge comes within 2 cm of the stripe at either end.
      // This makes the gaps at the wheels.
      if (b.bottom(za) > band_mid - band - 0.02f || b.bottom(zb) > band_mid - band - 0.02f) continue;
      Vec3 n00, n01, n10, n11;
      const float x00 = side_at(za, band_mid - band, n00), x01 = side_at(za, band_mid + band, n01);
      const float x10 = side_at(zb, band_mid - band, n10), x11 = side_at(zb, band_mid + band, n11);
      // side_at returns -1 when the section does not reach the height asked for; such a strip has
      // no surface to lie on.
      if (x00 < 0 || x01 < 0 || x10 < 0 || x11 < 0) continue;
      const float o = 0.006f;
      for (float sd : {-1.0f, 1.0f}) {
        // Pushes a point 6 mm out along its normal and then mirrors it by sd. N does the same for
        // the normal, so the left side is lit correctly.
        auto P = [&](float x, float y, float z, const Vec3& nn) { return Vec3{sd * (x + nn.x * o), y + nn.y * o, z}; };
        auto N = [&](const Vec3& nn) { return Vec3{sd * nn.x, nn.y, 0}; };
        const Vec3 a = P(x00, band_mid - band, za, n00), bq = P(x01, band_mid + band, za, n01);
        const Vec3 c = P(x11, band_mid + band, zb, n11), d = P(x10, band_mid - band, zb, n10);
        if (sd > 0) mb.quad_smooth(a, bq, c, d, N(n00), N(n01), N(n11), N(n10));
        else mb.quad_smooth(a, d, c, bq, N(n00), N(n10), N(n11), N(n01));
      }
    }
  }

  auto top_at = [&](float z) { return b.top_of(z); };
  auto width_at = [&](float z) { return b.half_width(z); };
  const float zf = shape.front_z, zr = shape.rear_z;

  // --- Wheel wells: dark boxes across the car, so nothing shows through an arch.
  mb.slot(kCarTrim);
  for (int a = 0; a < 2; ++a) {
    // The space between the inner faces of the tyres, less 3 cm on each side. A track of 1.66 with
    // wheels 0.255 wide gives 1.345 m, so the box does not cut into the wheels.
    const float inner = (a == 0 ? shape.front_track : shape.rear_track) -
                        (a == 0 ? shape.front_wheel_width : shape.rear_wheel_width) - 0.06f;
    const float y0 = b.cl + 0.02f, y1 = b.wr[a] + b.ra[a] + 0.02f;
    mb.box({0, (y0 + y1) * 0.5f, b.axle[a]}, {std::max(inner, 0.3f), y1 - y0, b.ra[a] * 1.7f});
  }

  // --- Bumpers, grille, skirts.
  {
    const float nose_bot = b.bottom(hl - 0.01f), nose_top = top_at(hl - 0.01f);
    const float zs = hl - 0.3f;
    mb.box({0, b.bottom(zs) + 0.01f, zs}, {width_at(zs) * 1.6f, 0.045f, 0.26f});  // splitter
    mb.box({0, lerp(nose_bot, nose_top, 0.42f), hl - 0.015f}, {width_at(hl) * 1.15f, (nose_top - nose_bot) * 0.38f, 0.05f});  // grille
    mb.box({0, b.cl + 0.11f, -hl + 0.08f}, {width_at(-hl + 0.1f) * 1.4f, 0.13f, 0.16f});  // diffuser
    // The skirts fill the stretch between the two arches with 4 cm to spare at each end, and keep
    // at least 0.1 m of length on a very short wheelbase.
    const float zs0 = zr + b.ra[1] + 0.04f, zs1 = zf - b.ra[0] - 0.04f;
    for (float side : {-1.0f, 1.0f})
      mb.box({side * (width_at((zs0 + zs1) * 0.5f) - 0.02f), b.cl + 0.05f, (zs0 + zs1) * 0.5f},
             {0.06f, 0.09f, std::max(zs1 - zs0, 0.1f)});
  }

  // --- Mirrors on short stalks at the windscreen's foot.
  {
    const float zm = b.zws - 0.14f;
    const float x = width_at(zm) - s.tumble - 0.1f, y = top_at(zm) + 0.035f;
    for (float side : {-1.0f, 1.0f}) {
      mb.slot(kCarPaint);
      mb.tapered_box({side * (x + 0.1f), y, zm}, {0.12f, 0.08f, 0.13f}, 0.85f, 0.7f);
      mb.slot(kCarTrim);
      mb.box({side * (x + 0.03f), y + 0.02f, zm + 0.01f}, {0.08f, 0.03f, 0.05f});
    }
  }

  // --- Lights: lenses set into the nose and tail.
  mb.slot(kCarHeadLights);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    const float z = hl - 0.13f;
    const Vec3 c{side * (width_at(z) - 0.26f), top_at(z) - 0.05f, z};
    // The scale squashes a unit sphere into a flat lens, and the pop below must follow before the
    // next part is placed.
    mb.push(c, Quat::euler(8, 0, 0), {0.21f, 0.055f, 0.13f});
    mb.sphere({0, 0, 0}, 1.0f, 12, 6);
    mb.pop();
    out.head_lights[i] = c + Vec3{0, 0, 0.12f};
  }
  mb.slot(kCarTailLights);
  // Compared through std::string because name is a plain character pointer, and == on two pointers
  // would compare addresses rather than text.
  const bool light_bar = s.name == std::string("wedge") || s.name == std::string("grand_tourer") ||
                         s.name == std::string("sport_sedan");
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    const float z = -hl + 0.05f;
    const float y = top_at(-hl + 0.04f) - 0.05f;
    const Vec3 c{side * (width_at(z) - 0.24f), y, z};
    mb.box(c, {0.36f, 0.08f, 0.11f});
    out.tail_lights[i] = c - Vec3{0, 0, 0.05f};
    // The bar spans both lamps, so it is added on the first pass and not twice.
    if (light_bar && i == 0) mb.box({0, y, z - 0.004f}, {width_at(z) * 2 - 0.8f, 0.035f, 0.07f});
  }

  // --- Exhausts.
  mb.slot(kCarChrome);
  for (int i = 0; i < 2; ++i) {
    // A single pipe gives both passes the same position, so both exhaust entries are filled with
    // one point while the cylinder is drawn once.
    const float side = s.pipes == 1 ? 0.45f : (i == 0 ? -0.42f : 0.42f);
    const Vec3 end{side * b.hw, b.cl + 0.12f, -hl - 0.04f};
    out.exhausts[i] = end;
    if (s.pipes == 1 && i == 1) continue;
    mb.push(end, Quat::euler(90, 0, 0));  // the pipe's axis along -z
    mb.cylinder({0, -0.02f, 0}, 0.045f, 0.22f, 12);
    mb.pop();
  }

  // --- Wings and scoops.
  const float deck_z = -hl + 0.32f, deck_top = top_at(deck_z);
  if (shape.wing == "gt") {
    mb.slot(kCarTrim);
    for (float side : {-0.58f, 0.58f}) mb.box({side * b.hw, deck_top + 0.1f, deck_z}, {0.05f, 0.22f, 0.14f});
    mb.slot(kCarAccent);
    mb.push(Vec3{0, deck_top + 0.23f, deck_z - 0.02f}, Quat::euler(-8, 0, 0));
    mb.tapered_box({0, -0.02f, 0}, {b.hw * 2 - 0.06f, 0.04f, 0.34f}, 1.0f, 0.7f);
    for (float side : {-1.0f, 1.0f}) mb.box({side * (b.hw - 0.03f), 0.0f, 0}, {0.02f, 0.12f, 0.38f});
    mb.pop();
  } else if (shape.wing == "lip") {
    mb.slot(kCarPaint);
    mb.box({0, deck_top + 0.02f, -hl + 0.2f}, {b.hw * 2 - 0.3f, 0.04f, 0.12f});
  } else if (shape.wing == "roof") {
    mb.slot(kCarAccent);
    mb.push(Vec3{0, s.roof_y - 0.01f, b.zrr - 0.02f}, Quat::euler(8, 0, 0));
    mb.tapered_box({0, 0, -0.1f}, {std::max(width_at(b.zrr) * 2 - 0.5f, 0.6f), 0.035f, 0.26f}, 0.95f, 0.8f);
    mb.pop();
  }
  if (shape.scoop) {
    // The hood livery already paints the bonnet in the accent colour, so the scoop turns to trim
    // there and still stands out.
    mb.slot(livery == "hood" ? kCarTrim : kCarAccent);
    const float z = lerp(b.zws, hl - 0.3f, 0.45f);
    mb.push(Vec3{0, top_at(z) - 0.03f, z}, Quat::euler(-4, 0, 0));
    mb.tapered_box({0, 0, 0}, {0.5f, 0.1f, 0.62f}, 0.82f, 0.75f);
    mb.pop();
    mb.slot(kCarTrim);
    mb.box({0, top_at(z) + 0.035f, z + 0.3f}, {0.34f, 0.05f, 0.03f});  // its dark mouth
  }

  out.underglow = {0, b.cl + 0.05f, 0};
  // Hips about half a metre behind the windscreen top, never behind the middle of the cabin.
  const float seat_z = std::max(std::min(b.zrf - 0.5f, lerp(b.zrr, b.zrf, 0.45f)), lerp(b.zrr, b.zrf, 0.25f));
  // The seat is left of centre and moves inward on narrow cars: a half width of 0.84 gives -0.336
  // instead of -0.36.
  out.seat = {-0.36f * std::min(1.0f, b.hw / 0.9f), b.cl + 0.14f, seat_z};
  // The builder is moved from here, so body parts must be added before this line.
  out.body = std::move(mb).build("car body");

  MeshBuilder sh;
  // The quad reaches past the body by 22 cm at the sides and 30 cm at the ends, room for the
  // texture's soft edge, and lies 2 cm up to stay clear of the road surface.
  const float sx = out.width * 0.5f + 0.22f, sz = hl + 0.3f;
  sh.quad_uv({-sx, 0.02f, -sz}, {-sx, 0.02f, sz}, {sx, 0.02f, sz}, {sx, 0.02f, -sz}, {0, 0}, {0, 1}, {1, 1}, {1, 0});
  out.shadow = sh.build("car shadow");
  out.wheel = build_wheel(shape.front_wheel_radius, shape.front_wheel_width, shape.rims);
  const bool same = std::fabs(shape.front_wheel_radius - shape.rear_wheel_radius) < 1e-4f &&
                    std::fabs(shape.front_wheel_width - shape.rear_wheel_width) < 1e-4f;
  // Equal sizes share one mesh instead of building the same wheel twice.
  out.rear_wheel = same ? out.wheel : build_wheel(shape.rear_wheel_radius, shape.rear_wheel_width, shape.rims);
  return out;
}

// The variant sets the rim design and, by being odd or even, some of the wings: coupe 3 gets
// design 3 and a lip, supercar 2 gets the gt wing. A coupe keeps the default dimensions of
// CarBodyShape.
CarModel build_car(CarFamily family, uint32_t variant) {
  CarBodyShape shape;
  switch (family) {
    case CarFamily::hatch:
      shape.length = 3.95f, shape.width = 1.72f, shape.front_z = 1.2f, shape.rear_z = -1.2f;
      shape.front_track = shape.rear_track = 1.5f;
      shape.front_wheel_radius = shape.rear_wheel_radius = 0.31f;
      break;
    case CarFamily::muscle:
      shape.length = 4.8f, shape.width = 1.9f, shape.front_z = 1.45f, shape.rear_z = -1.4f;
      shape.front_track = shape.rear_track = 1.6f;
      shape.front_wheel_radius = 0.34f, shape.rear_wheel_radius = 0.35f;
      break;
    case CarFamily::sedan:
      shape.length = 4.7f, shape.width = 1.82f, shape.front_z = 1.42f, shape.rear_z = -1.38f;
      shape.front_track = shape.rear_track = 1.56f;
      break;
    case CarFamily::supercar:
      shape.length = 4.5f, shape.width = 1.95f, shape.front_z = 1.38f, shape.rear_z = -1.32f;
      shape.front_track = 1.66f, shape.rear_track = 1.64f;
      shape.front_wheel_radius = 0.34f, shape.rear_wheel_radius = 0.35f;
      shape.front_wheel_width = 0.255f, shape.rear_wheel_width = 0.305f;
      shape.ride_height = 0.11f;
      break;
    case CarFamily::coupe:
    default: break;
  }
  shape.silhouette = default_silhouette(family);
  shape.rims = variant;
  if (family == CarFamily::supercar && variant % 2 == 0) shape.wing = "gt";
  if (family == CarFamily::coupe && variant % 2 == 1) shape.wing = "lip";
  if (family == CarFamily::muscle) shape.scoop = true;
  CarModel m = build_car(shape);
  m.family = family;
  return m;
}

std::shared_ptr<Material> car_shadow_material() {
  // Made on the first call and shared by all callers, so changing it for one car would change it
  // for the others.
  static const std::shared_ptr<Material> m = [] {
    auto mat = std::make_shared<Material>("car shadow", "transparent", Color(0, 0, 0, 1));
    auto tex = Texture::generated("car shadow", "softbox", 64, 64, {Color(0, 0, 0, 0.75f)});
    // Clamped so that filtering at the border does not bring in the opposite edge of the texture.
    tex->wrap = TextureWrap::clamp;
    mat->main_texture = tex;
    mat->set_float("_Cull", 0);
    return mat;
  }();
  return m;
}

std::shared_ptr<Mesh> build_wheel(float radius, float width, uint32_t style) {
  // Tiny or zero sizes are raised so the profiles below keep some thickness.
  radius = std::max(radius, 0.05f);
  width = std::max(width, 0.02f);
  MeshBuilder b(2);
  const float hw = width * 0.5f;
  const float rim_r = radius * 0.66f;
  // Limited to half of the half width, so the two bevels of a narrow tyre leave a flat tread
  // between them. At radius 0.33 and width 0.24 the bevel is 0.0396 m.
  const float bevel = std::min(radius * 0.12f, hw * 0.5f);
  // Built about +Y, then laid on its side so the axle runs along X with the face toward +X.
  b.push(Vec3{}, Quat::euler(0, 0, -90));

  b.slot(kWheelTyre).color(Color::white());
  // Profile points are pairs of radius and height along the axle, traced from the inner sidewall
  // over the tread to the outer one.
  b.lathe({{rim_r, -hw}, {radius - bevel, -hw}, {radius, -hw + bevel}, {radius, hw - bevel}, {radius - bevel, hw},
           {rim_r, hw}},
          28);
  // The dark inside of the wheel, seen between the spokes.
  b.lathe({{rim_r, hw - 0.06f}, {0.0f, hw - 0.06f}}, 20);

  b.slot(kWheelRim);
  const float face = hw - 0.015f;
  // The rim's lip, a bright ring inside the tyre.
  b.lathe({{rim_r, face + 0.005f}, {rim_r * 0.9f, face}, {rim_r * 0.86f, face - 0.03f}}, 24);
  // Wraps large values, so a style number of any size picks a design.
  const uint32_t kind = style % kRimStyles;
  if (kind == 2 || kind == 6) {
    // A solid dish with a raised centre; the deep dish sets its face back behind a wide lip.
    const float back = kind == 6 ? 0.05f : 0.0f;
    // Bridges from the lip down to the recessed dish; without it the 5 cm step would be an open
    // gap.
    if (kind == 6) b.lathe({{rim_r * 0.86f, face - 0.03f}, {rim_r * 0.8f, face - 0.03f - back}}, 24);
    b.lathe({{rim_r * 0.8f, face - 0.03f - back}, {rim_r * 0.55f, face - 0.01f - back}, {rim_r * 0.3f, face + 0.01f - back},
             {0.0f, face + 0.015f - back}},
            24);
    if (kind == 6)
      for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPi * float(i) / 8.0f;
        b.sphere({rim_r * 0.62f * plat::cos(a), face - 0.02f - back, rim_r * 0.62f * plat::sin(a)}, rim_r * 0.06f, 6, 3);
      }
  } else if (kind == 5) {
    // A turbine: many thin curved blades round a big hub.
    for (int i = 0; i < 14; ++i) {
      const float a = 360.0f * float(i) / 14.0f;
      // Two boxes make one blade, the outer turned 9 degrees further than the inner, so straight
      // pieces read as a curve.
      for (int seg = 0; seg < 2; ++seg) {
        b.push(Vec3{}, Quat::euler(0, a + float(seg) * 9.0f, 0));
        b.box({rim_r * (0.42f + 0.26f * float(seg)), face - 0.012f, 0}, {rim_r * 0.3f, 0.026f, rim_r * 0.07f});
        b.pop();
      }
    }
    b.cylinder({0, face - 0.03f, 0}, rim_r * 0.32f, 0.045f, 16);
  } else {
    const bool twin = kind == 7;
    // Kind 4 has no test of its own for the count and takes the final 12, while in the next line
    // kind 0 takes the final thickness. A new design has to be checked against both chains.
    const int spokes = kind == 0 ? 5 : kind == 1 ? 10 : kind == 3 ? 6 : kind == 7 ? 7 : 12;
    const float sw = kind == 1 ? rim_r * 0.09f : kind == 3 ? rim_r * 0.28f : kind == 4 ? rim_r * 0.07f
                   : twin ? rim_r * 0.08f : rim_r * 0.18f;
    for (int i = 0; i < spokes; ++i) {
      const float a = 360.0f * float(i) / float(spokes);
      // Cross-laced mesh spokes lean alternately; split spokes come in pairs.
      const float lean = kind == 4 ? (i % 2 ? 20.0f : -20.0f) : 0.0f;
      for (int pair = 0; pair < (twin ? 2 : 1); ++pair) {
        // Split spokes sit 6 degrees to either side of their angle, so 7 pairs make 14 bars.
        const float offset = twin ? (pair == 0 ? -6.0f : 6.0f) : 0.0f;
        b.push(Vec3{}, Quat::euler(0, a + offset, 0) * Quat::euler(0, lean, 0));
        b.box({rim_r * 0.5f, face - 0.01f, 0}, {rim_r * 0.78f, 0.03f, sw});
        b.pop();
      }
    }
    b.cylinder({0, face - 0.03f, 0}, rim_r * 0.24f, 0.045f, 14);  // hub
  }
  // Undoes the turn onto the axle pushed at the start, leaving the transform stack balanced before
  // the build.
  b.pop();
  return std::move(b).build("wheel");
}

// A standing figure with its soles at y = 0 and its face toward +z, about 1.8 m tall: the helmet's
// centre at 1.65 plus its radius of 0.155. Submeshes follow the driver slots, so a mesh user needs
// a material for each of the five.
std::shared_ptr<Mesh> build_driver() {
  MeshBuilder b(5);
  b.color(Color::white());
  // Boots and legs.
  for (float side : {-1.0f, 1.0f}) {
    b.slot(kDriverDark);
    b.box({side * 0.11f, 0.06f, 0.04f}, {0.12f, 0.12f, 0.28f});
    b.slot(kDriverSuit);
    b.frustum({side * 0.11f, 0.11f, 0}, 0.07f, 0.09f, 0.82f, 10);
  }
  b.box({0, 0.93f, 0}, {0.36f, 0.16f, 0.22f});  // hips
  // Torso in the jersey, wider at the shoulders.
  b.slot(kDriverJersey);
  b.tapered_box({0, 0.96f, 0}, {0.42f, 0.5f, 0.25f}, 1.12f, 1.0f);
  b.sphere({-0.235f, 1.4f, 0}, 0.075f, 10, 5);
  b.sphere({0.235f, 1.4f, 0}, 0.075f, 10, 5);
  // Arms hang a little away from the body.
  for (float side : {-1.0f, 1.0f}) {
    // The origin moves to the shoulder and the arm is drawn downward from it, so the tilt swings
    // the whole arm, glove included. Multiplying the angle by side mirrors it.
    b.push(Vec3{side * 0.25f, 1.42f, 0}, Quat::euler(0, 0, side * -8.0f));
    b.slot(kDriverJersey);
    b.frustum({0, -0.56f, 0}, 0.048f, 0.06f, 0.56f, 10);
    b.slot(kDriverGloves);
    b.sphere({0, -0.62f, 0}, 0.062f, 10, 6);
    b.pop();
  }
  // Neck and the helmet with its dark visor.
  b.slot(kDriverSuit);
  b.cylinder({0, 1.45f, 0}, 0.055f, 0.09f, 10);
  b.slot(kDriverHelmet);
  b.sphere({0, 1.65f, 0}, 0.155f, 16, 8);
  b.frustum({0, 1.5f, 0}, 0.13f, 0.155f, 0.12f, 16, false);
  b.slot(kDriverDark);
  b.push(Vec3{0, 1.66f, 0.1f}, Quat::euler(-8, 0, 0));
  b.tapered_box({0, -0.045f, 0}, {0.24f, 0.09f, 0.1f}, 0.9f, 0.8f);
  b.pop();
  return std::move(b).build("driver");
}

}  // namespace plat
