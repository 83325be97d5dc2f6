#include "content/data/track.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/math/elementary.hpp"

namespace content {

namespace {

using Json = nlohmann::json;

struct Bad {
  std::string message;
};

[[noreturn]] void fail(std::string_view file, const std::string& entry, std::string_view field, std::string_view what) {
  throw Bad{std::string(file) + ": " + entry + (field.empty() ? "" : ", field \"" + std::string(field) + "\"") + ": " +
            std::string(what)};
}

float number(const Json& j, const char* key, float fallback, float lo, float hi, std::string_view file,
             const std::string& entry) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number()) fail(file, entry, key, "expected a number");
  const double v = it->get<double>();
  if (!(v >= lo && v <= hi)) fail(file, entry, key, "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  return static_cast<float>(v);
}

plat::Color colour(const Json& j, const char* key, plat::Color fallback, std::string_view file) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_string()) fail(file, "look", key, "expected a colour \"#RRGGBB\"");
  const std::string s = it->get<std::string>();
  if (s.size() != 7 || s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    fail(file, "look", key, "expected a colour \"#RRGGBB\"");
  return plat::Color::hex(static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16)));
}

plat::Vec2 catmull(const plat::Vec2& p0, const plat::Vec2& p1, const plat::Vec2& p2, const plat::Vec2& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  auto c = [&](float a, float b, float cc, float d) {
    return 0.5f * ((2 * b) + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
  };
  return {c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y)};
}

}  // namespace

bool parse_track(std::string_view text, std::string_view file, TrackDef& out, std::string& error) {
  TrackDef t;
  try {
    Json j;
    try {
      j = Json::parse(text);
    } catch (const Json::parse_error& e) {
      fail(file, "the file", "", std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object()) fail(file, "the file", "", "expected an object");
    auto sc = j.find("scene");
    if (sc == j.end() || !sc->is_string()) fail(file, "the file", "scene", "expected the scene name");
    t.scene = sc->get<std::string>();
    t.width = number(j, "width", t.width, 8, 40, file, "the file");
    t.kerb_curvature = number(j, "kerb_curvature", t.kerb_curvature, 0.001f, 1, file, "the file");
    t.checkpoints = static_cast<int>(number(j, "checkpoints", 8, 3, 40, file, "the file"));
    auto pts = j.find("points");
    if (pts == j.end() || !pts->is_array() || pts->size() < 4) fail(file, "the file", "points", "expected at least 4 points");
    int i = 0;
    for (const Json& p : *pts) {
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        fail(file, "point " + std::to_string(i), "", "expected [x, z]");
      const float x = p[0].get<float>(), z = p[1].get<float>();
      if (!(std::fabs(x) < 5000 && std::fabs(z) < 5000)) fail(file, "point " + std::to_string(i), "", "farther than 5 km");
      t.points.push_back({x, z});
      ++i;
    }
    if (auto w = j.find("walls"); w != j.end()) {
      if (!w->is_array()) fail(file, "the file", "walls", "expected a list");
      i = 0;
      for (const Json& r : *w) {
        const std::string entry = "wall " + std::to_string(i++);
        if (!r.is_object()) fail(file, entry, "", "expected an object");
        WallRun run;
        const float last = static_cast<float>(t.points.size() - 1);
        run.from = number(r, "from", 0, 0, last, file, entry);
        run.to = number(r, "to", 0, 0, last, file, entry);
        auto side = r.find("side");
        if (side == r.end() || !side->is_string() || (*side != "left" && *side != "right"))
          fail(file, entry, "side", "expected \"left\" or \"right\"");
        run.left = *side == "left";
        t.walls.push_back(run);
      }
    }
    if (auto l = j.find("landmarks"); l != j.end()) {
      if (!l->is_array()) fail(file, "the file", "landmarks", "expected a list");
      i = 0;
      for (const Json& r : *l) {
        const std::string entry = "landmark " + std::to_string(i++);
        if (!r.is_object() || !r.contains("kind") || !r["kind"].is_string()) fail(file, entry, "kind", "expected a kind");
        Landmark m;
        m.kind = r["kind"].get<std::string>();
        m.x = number(r, "x", 0, -5000, 5000, file, entry);
        m.z = number(r, "z", 0, -5000, 5000, file, entry);
        m.size = number(r, "size", 10, 0.5f, 500, file, entry);
        m.yaw = number(r, "yaw", 0, -360, 360, file, entry);
        t.landmarks.push_back(m);
      }
    }
    if (auto lk = j.find("look"); lk != j.end()) {
      if (!lk->is_object()) fail(file, "the file", "look", "expected an object");
      t.look.ground = colour(*lk, "ground", t.look.ground, file);
      t.look.road = colour(*lk, "road", t.look.road, file);
      t.look.kerb_a = colour(*lk, "kerb_a", t.look.kerb_a, file);
      t.look.kerb_b = colour(*lk, "kerb_b", t.look.kerb_b, file);
      t.look.wall = colour(*lk, "wall", t.look.wall, file);
      t.look.building = colour(*lk, "building", t.look.building, file);
      t.look.accent = colour(*lk, "accent", t.look.accent, file);
      if (auto sky = lk->find("sky"); sky != lk->end() && sky->is_string()) t.look.sky = sky->get<std::string>();
    }
  } catch (const Bad& b) {
    error = b.message;
    return false;
  }
  out = std::move(t);
  return true;
}

bool load_track(std::string_view scene, TrackDef& out) {
  std::string name(scene);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string rel = "tracks/" + name + ".json";
  std::string text, error;
  if (!plat::read_data_file(rel, text)) return false;
  if (!parse_track(text, rel, out, error)) {
    plat::log_error(error);
    return false;
  }
  return true;
}

// --- the sampled path -----------------------------------------------------------------------------

TrackPath::TrackPath(const TrackDef& def) {
  const auto& p = def.points;
  const std::size_t n = p.size();
  // A dense polyline through the spline, then resampled at even spacing.
  std::vector<plat::Vec2> dense;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p0 = p[(i + n - 1) % n];
    const auto& p1 = p[i];
    const auto& p2 = p[(i + 1) % n];
    const auto& p3 = p[(i + 2) % n];
    const int steps = 32;
    for (int k = 0; k < steps; ++k) dense.push_back(catmull(p0, p1, p2, p3, static_cast<float>(k) / steps));
  }
  std::vector<float> acc(dense.size() + 1, 0.0f);
  for (std::size_t i = 0; i < dense.size(); ++i) acc[i + 1] = acc[i] + (dense[(i + 1) % dense.size()] - dense[i]).length();
  length_ = acc.back();
  const int samples = std::max(8, static_cast<int>(std::round(length_ / kSampleSpacing)));
  std::size_t j = 0;
  for (int k = 0; k < samples; ++k) {
    const float s = length_ * static_cast<float>(k) / static_cast<float>(samples);
    while (j + 1 < acc.size() - 1 && acc[j + 1] < s) ++j;
    const float seg = acc[j + 1] - acc[j];
    const float t = seg > 0 ? (s - acc[j]) / seg : 0;
    const plat::Vec2 a = dense[j], b = dense[(j + 1) % dense.size()];
    const plat::Vec2 q = a + (b - a) * t;
    pos_.push_back({q.x, 0, q.y});
  }
  const std::size_t m = pos_.size();
  tan_.resize(m);
  curv_.resize(m);
  for (std::size_t i = 0; i < m; ++i) tan_[i] = (pos_[(i + 1) % m] - pos_[(i + m - 1) % m]).normalized();
  for (std::size_t i = 0; i < m; ++i) {
    const plat::Vec3 a = tan_[(i + m - 1) % m], b = tan_[(i + 1) % m];
    // Turning right means the tangent swings toward +x of the car: cross(a, b).y > 0 with Y up.
    const float turn = plat::asin(std::clamp(cross(a, b).y, -1.0f, 1.0f));
    curv_[i] = turn / (2 * kSampleSpacing);
  }
  length_ = static_cast<float>(m) * (length_ / static_cast<float>(samples));
}

float TrackPath::wrap(float s) const {
  if (length_ <= 0) return 0;
  s = std::fmod(s, length_);
  return s < 0 ? s + length_ : s;
}

std::size_t TrackPath::index(float s) const {
  if (pos_.empty()) return 0;
  const float step = length_ / static_cast<float>(pos_.size());
  return static_cast<std::size_t>(wrap(s) / step) % pos_.size();
}

plat::Vec3 TrackPath::position(float s) const {
  if (pos_.empty()) return {};
  const float step = length_ / static_cast<float>(pos_.size());
  const float w = wrap(s) / step;
  const std::size_t i = static_cast<std::size_t>(w) % pos_.size();
  const float t = w - std::floor(w);
  return plat::lerp(pos_[i], pos_[(i + 1) % pos_.size()], t);
}

plat::Vec3 TrackPath::tangent(float s) const { return pos_.empty() ? plat::Vec3::forward() : tan_[index(s)]; }

plat::Vec3 TrackPath::right(float s) const {
  const plat::Vec3 t = tangent(s);
  return {t.z, 0, -t.x};
}

float TrackPath::curvature(float s) const { return curv_.empty() ? 0 : curv_[index(s)]; }

float TrackPath::heading(float s) const {
  const plat::Vec3 t = tangent(s);
  return plat::atan2(t.x, t.z) * plat::kRad2Deg;
}

float TrackPath::nearest(const plat::Vec3& p, float hint) const {
  if (pos_.empty()) return 0;
  const std::size_t m = pos_.size();
  const float step = length_ / static_cast<float>(m);
  auto d2 = [&](std::size_t i) {
    const float dx = pos_[i].x - p.x, dz = pos_[i].z - p.z;
    return dx * dx + dz * dz;
  };
  std::size_t best = 0;
  if (hint >= 0) {
    // Local search: a car moves a few samples per frame at most.
    const std::size_t h = index(hint);
    best = h;
    for (int k = -20; k <= 40; ++k) {
      const long mi = static_cast<long>(m);
      const std::size_t i = static_cast<std::size_t>(((static_cast<long>(h) + k) % mi + mi) % mi);
      if (d2(i) < d2(best)) best = i;
    }
  } else {
    for (std::size_t i = 1; i < m; ++i)
      if (d2(i) < d2(best)) best = i;
  }
  return static_cast<float>(best) * step;
}

float TrackPath::offset(const plat::Vec3& p, float s) const {
  const plat::Vec3 d = p - position(s);
  return dot(plat::Vec3{d.x, 0, d.z}, right(s));
}

}  // namespace content
