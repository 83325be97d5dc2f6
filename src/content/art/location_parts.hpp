// What the location builder and its street furniture share: the material slots of the streets
// and landmark meshes, a small seeded random source, distances to the course, and the props
// that stand along the course and the near landmarks of each place.
//
// Design note
// - Every prop goes into the streets or landmarks mesh of its location, into one of the slots
//   below, so a kerbside full of benches, lamps and signs costs no draw call of its own: the
//   props are batched by material with the buildings.
// - Props stand behind the walls, never on the run-off or the road, and carry no colliders:
//   the course drives exactly as it did without them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "content/art/location_model.hpp"
#include "engine/render/mesh_builder.hpp"

namespace plat::location_parts {

// Material slots of the streets and landmark meshes.
enum StreetSlot { kPlain = 0, kFacade = 1, kGlass = 2, kGlow = 3, kLeaves = 4, kMetal = 5, kWater = 6, kSlotCount = 7 };

struct Rng {
  uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(s >> 8) / 16777216.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
  int pick(int n) { return std::min(int(next() * float(n)), n - 1); }
};

inline float seg_dist(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float l2 = ab.x * ab.x + ab.y * ab.y;
  const float t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).length();
}

inline float dist_to_line(Vec2 p, const std::vector<Vec2>& line, bool closed) {
  float best = 1e30f;
  const std::size_t n = line.size();
  for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) best = std::min(best, seg_dist(p, line[i], line[(i + 1) % n]));
  return best;
}

// A rotation about +Y that turns local +Z to `dir` (x, z in the ground plane).
inline Quat yaw_to(Vec2 dir) { return Quat::look_rotation(Vec3{dir.x, 0, dir.y}); }

// The course's segments filed by square cells of the ground, each segment in every cell within
// `reach` of it: the distance from a point to the course, when under `reach`, from the few
// segments of its own cell instead of the whole lap.
class CourseGrid {
 public:
  CourseGrid(const std::vector<Vec2>& line, bool closed, float reach, float cell = 8.0f);
  float reach() const { return reach_; }
  // Distance to the course, exact when under reach(); otherwise some value at least reach().
  float distance(Vec2 p) const;

 private:
  static long long key(int x, int z) { return (long long)(x) * 2000003LL + z; }
  const std::vector<Vec2>* line_;
  float reach_, cell_;
  std::unordered_map<long long, std::vector<uint32_t>> cells_;
};

// The course the props are set round.
struct PropSite {
  const std::vector<Vec2>* centre = nullptr;  // resampled centre line
  bool closed = true;
  float wall_off = 0;   // centre line to the walls' centre line, m
  float wall_half = 0;  // half the walls' thickness, m
  Vec2 mid;             // middle of the course's extent
  float radius = 0;     // half the diagonal of that extent
  // Whether a prop `reach` metres across its middle, at `p`, keeps `margin` metres behind the walls
  // from every part of the course.
  bool clear(Vec2 p, float reach, float margin = 0.3f) const {
    const float need = wall_off + wall_half + margin + reach;
    if (grid && need <= grid->reach()) return grid->distance(p) >= need;
    return dist_to_line(p, *centre, closed) >= need;
  }
  const CourseGrid* grid = nullptr;  // when set, near questions go to it
};

// Where a ray from the course's middle at `deg` degrees (from +X toward +Z) first comes within
// `clearance` metres of the walls, coming in from outside: a spot just off the course.
Vec2 near_spot(const PropSite& site, float deg, float clearance);
// The first spot at least `from` metres straight ahead of the start line (moved `aside` metres
// to its right) that keeps `clearance` metres behind the walls: with no aside, the end of the
// first view down the course.
Vec2 ahead_spot(const PropSite& site, float clearance, float aside = 0, float from = 60);
// The bearing from the course's middle of a point ahead of the start line: a landmark there is
// in the first view of the course.
float start_bearing(const PropSite& site);

void palm(MeshBuilder& b, Vec3 at, float h);
// A street lamp in the location's own style, its arm reaching along local +Z (toward the road).
void street_lamp(Location l, MeshBuilder& b, Vec3 at, Quat yaw, bool night);
// Benches, signs, stands and the like along both sides of the course, and chevron boards on
// the outside of its bends.
void dress_streets(Location l, MeshBuilder& b, const PropSite& site, bool night, uint32_t seed);
// The big shapes that stand just behind the streets, where a driver sees them from the course.
void near_landmarks(Location l, MeshBuilder& b, const PropSite& site, bool night, uint32_t seed);

}  // namespace plat::location_parts
