/*
 * Turns a course's JSON table into a TrackDef, then turns the definition's control points into
 * evenly spaced samples of position, tangent and signed curvature round a closed loop. Queries
 * take a distance s in metres and go through wrap, so s may be negative or past the lap's end.
 * Tangent, right, heading and curvature read the sample at or before s, while position blends
 * between two samples. A caller following a moving point feeds nearest its last answer as the
 * hint, then passes the result to offset.
 */
#include "content/data/track.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/data/table.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/math/elementary.hpp"

namespace content {

namespace {

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend. The y of
// these points is the world's z.
plat::Vec2 catmull(const plat::Vec2& p0, const plat::Vec2& p1, const plat::Vec2& p2, const plat::Vec2& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  auto c = [&](float a, float b, float cc, float d) {
    return 0.5f * ((2 * b) + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
  };
  return {c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y)};
}

plat::Color look_colour(const plat::data::Node& look, const char* key, plat::Color fallback) {
  const plat::data::Node v = look[key];
  return v.present() ? v.colour(fallback) : fallback;
}

}  // namespace

bool parse_track(std::string_view text, std::string_view file, TrackDef& out, std::string& error) {
  return plat::data::read_table(text, file, out, error, [](const plat::data::Node& j, TrackDef& t) {
    if (!j.is_object()) j.fail("expected an object");
    t.scene = j.required_text("scene");
    t.width = j.real("width", 8, 40, t.width);
    t.kerb_curvature = j.real("kerb_curvature", 0.001f, 1, t.kerb_curvature);
    // The fallback is a literal 8, equal to TrackDef's default, so a change to one needs the same
    // change to the other.
    t.checkpoints = static_cast<int>(j.number("checkpoints", 3, 40, 8));
    const auto points = j.list("points", 4);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const plat::data::Node p = points[i].as_entry("point " + std::to_string(i));
      const auto xz = p.items(2, 2);
      // Guards the two reads below, which need exactly two numbers; the loop ends here and keeps
      // the points already added.
      if (xz.size() != 2) break;
      const float x = static_cast<float>(xz[0].number(-5000, 5000));
      const float z = static_cast<float>(xz[1].number(-5000, 5000));
      t.points.push_back({x, z});
    }
    // Highest control point number, 11 for 12 points. The empty test stops the unsigned size() - 1
    // from wrapping to a huge value. Wall ends are reals, so they may fall between two points.
    const float last = static_cast<float>(t.points.empty() ? 0 : t.points.size() - 1);
    const auto walls = j.has("walls") ? j.list("walls") : std::vector<plat::data::Node>{};
    for (std::size_t i = 0; i < walls.size(); ++i) {
      const plat::data::Node r = walls[i].as_entry("wall " + std::to_string(i));
      if (!r.is_object()) r.fail("expected an object");
      WallRun run;
      run.from = r.real("from", 0, last, 0);
      run.to = r.real("to", 0, last, 0);
      // The answer is the position in the list of choices, so "left" must stay first.
      run.left = r["side"].choice({"left", "right"}) == 0;
      t.walls.push_back(run);
    }
    const auto landmarks = j.has("landmarks") ? j.list("landmarks") : std::vector<plat::data::Node>{};
    for (std::size_t i = 0; i < landmarks.size(); ++i) {
      const plat::data::Node r = landmarks[i].as_entry("landmark " + std::to_string(i));
      if (!r.is_object()) r.fail("expected an object");
      Landmark m;
      m.kind = r.required_text("kind");
      m.x = r.real("x", -5000, 5000, 0);
      m.z = r.real("z", -5000, 5000, 0);
      m.size = r.real("size", 0.5f, 500, 10);
      m.yaw = r.real("yaw", -360, 360, 0);
      t.landmarks.push_back(m);
    }
    if (j.has("look")) {
      const plat::data::Node lk = j["look"].as_entry("look");
      if (!lk.is_object()) lk.fail("expected an object");
      // Each colour falls back on its own, so a look may name just the ones it changes.
      t.look.ground = look_colour(lk, "ground", t.look.ground);
      t.look.road = look_colour(lk, "road", t.look.road);
      t.look.kerb_a = look_colour(lk, "kerb_a", t.look.kerb_a);
      t.look.kerb_b = look_colour(lk, "kerb_b", t.look.kerb_b);
      t.look.wall = look_colour(lk, "wall", t.look.wall);
      t.look.building = look_colour(lk, "building", t.look.building);
      t.look.accent = look_colour(lk, "accent", t.look.accent);
      t.look.sky = lk.text("sky", t.look.sky);
    }
  });
}

// --- the sampled path -----------------------------------------------------------------------------

TrackPath::TrackPath(const TrackDef& def) {
  const auto& p = def.points;
  const std::size_t n = p.size();
  // A dense polyline through the spline, then resampled at even spacing.
  std::vector<plat::Vec2> dense;
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting keeps the unsigned index from going below zero. With n = 4 and i
    // = 0 the four points are 3, 0, 1 and 2, which closes the loop.
    const auto& p0 = p[(i + n - 1) % n];
    const auto& p1 = p[i];
    const auto& p2 = p[(i + 1) % n];
    const auto& p3 = p[(i + 2) % n];
    const int steps = 32;
    // Stops at t = 31/32, because t = 1 is the next span's first point and would be stored twice.
    for (int k = 0; k < steps; ++k) dense.push_back(catmull(p0, p1, p2, p3, static_cast<float>(k) / steps));
  }
  // One entry longer than dense: acc[i] is the distance to dense[i], and the last entry adds the
  // closing segment, giving the whole lap.
  std::vector<float> acc(dense.size() + 1, 0.0f);
  for (std::size_t i = 0; i < dense.size(); ++i) acc[i + 1] = acc[i] + (dense[(i + 1) % dense.size()] - dense[i]).length();
  length_ = acc.back();
  // Rounding to a whole number of samples lets the loop close without a short last gap. A 1001 m
  // lap gets 501 samples about 1.998 m apart, so the true spacing is step_, not exactly
  // kSampleSpacing.
  const int samples = std::max(8, static_cast<int>(std::round(length_ / kSampleSpacing)));
  // Kept between samples: s only grows, so one pass over the polyline serves them all.
  std::size_t j = 0;
  for (int k = 0; k < samples; ++k) {
    const float s = length_ * static_cast<float>(k) / static_cast<float>(samples);
    while (j + 1 < acc.size() - 1 && acc[j + 1] < s) ++j;
    const float seg = acc[j + 1] - acc[j];
    // Share of the segment covered: between 10.0 and 10.5, s = 10.2 gives 0.4. Coinciding points
    // give a zero segment, hence the test before dividing.
    const float t = seg > 0 ? (s - acc[j]) / seg : 0;
    const plat::Vec2 a = dense[j], b = dense[(j + 1) % dense.size()];
    const plat::Vec2 q = a + (b - a) * t;
    pos_.push_back({q.x, 0, q.y});
  }
  const std::size_t m = pos_.size();
  tan_.resize(m);
  curv_.resize(m);
  // Taken across both neighbours. This loop must finish before the next, which reads tangents on
  // either side of each sample.
  for (std::size_t i = 0; i < m; ++i) tan_[i] = (pos_[(i + 1) % m] - pos_[(i + m - 1) % m]).normalized();
  for (std::size_t i = 0; i < m; ++i) {
    const plat::Vec3 a = tan_[(i + m - 1) % m], b = tan_[(i + 1) % m];
    // Turning right means the tangent swings toward +x of the car: cross(a, b).y > 0 with Y up.
    const float turn = plat::asin(std::clamp(cross(a, b).y, -1.0f, 1.0f));
    // The two tangents are two spacings apart. On a 50 m radius they differ by 0.08 rad over 4 m,
    // giving 0.02 per metre.
    curv_[i] = turn / (2 * kSampleSpacing);
  }
  length_ = static_cast<float>(m) * (length_ / static_cast<float>(samples));
  step_ = m > 0 ? length_ / static_cast<float>(m) : 0.0f;
}

float TrackPath::wrap(float s) const {
  if (length_ <= 0) return 0;
  // Already within the lap (the bot's look-ahead nearly always is), fmod would give s itself.
  if (s >= 0 && s < length_) return s;
  // fmod keeps the sign of s: on a 1000 m lap, -30 stays -30 and the next line makes it 970.
  s = std::fmod(s, length_);
  return s < 0 ? s + length_ : s;
}

namespace {
// i % n, without the division for an index already below n.
std::size_t within(std::size_t i, std::size_t n) { return i < n ? i : i % n; }
}  // namespace

std::size_t TrackPath::index(float s) const {
  if (pos_.empty()) return 0;
  // Rounding in the division can give an index equal to the sample count even for a wrapped s;
  // within then takes it back to sample 0.
  return within(static_cast<std::size_t>(wrap(s) / step_), pos_.size());
}

plat::Vec3 TrackPath::position(float s) const {
  if (pos_.empty()) return {};
  const float w = wrap(s) / step_;
  const std::size_t i = within(static_cast<std::size_t>(w), pos_.size());
  // With samples 2 m apart, s = 5 gives w = 2.5: halfway between samples 2 and 3. The last sample
  // blends into the first.
  const float t = w - std::floor(w);
  return plat::lerp(pos_[i], pos_[(i + 1) % pos_.size()], t);
}

// The fallback direction lets right and heading answer for a default-built path too.
plat::Vec3 TrackPath::tangent(float s) const { return pos_.empty() ? plat::Vec3::forward() : tan_[index(s)]; }

plat::Vec3 TrackPath::right(float s) const {
  const plat::Vec3 t = tangent(s);
  return {t.z, 0, -t.x};
}

float TrackPath::curvature(float s) const { return curv_.empty() ? 0 : curv_[index(s)]; }

float TrackPath::heading(float s) const {
  const plat::Vec3 t = tangent(s);
  // The arguments are x then z, so 0 degrees faces +Z and 90 faces +X.
  return plat::atan2(t.x, t.z) * plat::kRad2Deg;
}

// Returns a whole multiple of the sample step. With a hint, only the window around it is searched,
// so a point that has jumped farther along the lap needs a negative hint, which scans every
// sample.
float TrackPath::nearest(const plat::Vec3& p, float hint) const {
  if (pos_.empty()) return 0;
  const std::size_t m = pos_.size();
  const float step = length_ / static_cast<float>(m);
  auto d2 = [&](std::size_t i) {
    const float dx = pos_[i].x - p.x, dz = pos_[i].z - p.z;
    return dx * dx + dz * dz;
  };
  std::size_t best = 0;
  float best_d2 = d2(0);
  if (hint >= 0) {
    // Local search: a car moves a few samples per frame at most. From 20 samples back to 40
    // ahead, round the loop; the first of equally near samples wins.
    const std::size_t h = index(hint);
    best = h;
    best_d2 = d2(h);
    const long mi = static_cast<long>(m);
    // Signed arithmetic with a second modulo, since % keeps a negative sign: h = 5 of 500 samples
    // starts at 485.
    std::size_t i = static_cast<std::size_t>(((static_cast<long>(h) - 20) % mi + mi) % mi);
    // On a loop of fewer than 61 samples some are visited twice, which changes nothing because
    // only a strictly smaller distance replaces the best.
    for (int k = -20; k <= 40; ++k, i = i + 1 == m ? 0 : i + 1) {
      const float d = d2(i);
      if (d < best_d2) best = i, best_d2 = d;
    }
  } else {
    for (std::size_t i = 1; i < m; ++i) {
      const float d = d2(i);
      if (d < best_d2) best = i, best_d2 = d;
    }
  }
  return static_cast<float>(best) * step;
}

// Height is dropped, so a car in the air gets the same offset as one on the road below.
float TrackPath::offset(const plat::Vec3& p, float s) const {
  const plat::Vec3 d = p - position(s);
  return dot(plat::Vec3{d.x, 0, d.z}, right(s));
}

}  // namespace content
