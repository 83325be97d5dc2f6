// Internal to the physics module: world-space shapes, contact manifolds, overlap and ray tests.
//
// Shapes are kept in world space and rebuilt once per step from the colliders' poses. A rounded
// shape (sphere, capsule) is its core (a point or a segment) plus a radius; a box is a centre,
// three unit axes and half extents; a triangle is three corners. Contact manifolds carry at most
// four points and one normal pointing from shape A toward shape B (the direction B is pushed).
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"

namespace plat::phys {

inline constexpr float kLinearSlop = 0.005f;  // penetration we live with (m)

// 3x3 matrix stored as rows.
struct Mat3 {
  Vec3 r0{1, 0, 0}, r1{0, 1, 0}, r2{0, 0, 1};
  Vec3 operator*(const Vec3& v) const { return {dot(r0, v), dot(r1, v), dot(r2, v)}; }
  static Mat3 from_quat(const Quat& q);
  Mat3 transposed() const;
  Mat3 operator*(const Mat3& o) const;
  static Mat3 diagonal(const Vec3& d) { return {{d.x, 0, 0}, {0, d.y, 0}, {0, 0, d.z}}; }
};

struct Geom {
  Collider::Shape kind = Collider::Shape::box;
  Vec3 c{};                    // centre (m)
  Vec3 ax[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box axes (unit)
  Vec3 h{};                    // box half extents (m)
  float r = 0;                 // sphere / capsule radius (m)
  Vec3 p0{}, p1{};             // capsule core segment; both equal c for a sphere
  bool rounded() const { return kind == Collider::Shape::sphere || kind == Collider::Shape::capsule; }
};

struct Tri {
  Vec3 a, b, c;
  uint32_t index;  // triangle number in the source mesh
};

struct ManifoldPoint {
  Vec3 point{};          // world, midway between the surfaces (m)
  float separation = 0;  // negative when penetrating (m)
};

struct Manifold {
  Vec3 normal{};  // unit, from A toward B
  int count = 0;
  ManifoldPoint pts[4];
};

// Keeps at most four of n candidate points (the deepest, then those spanning the largest area).
void reduce_points(const ManifoldPoint* in, int n, const Vec3& normal, Manifold& m);

// World bounds of a convex shape.
Aabb geom_bounds(const Geom& g);
Aabb tri_bounds(const Tri& t);

// Contact manifolds between two convex shapes, or a convex shape and a triangle of a static mesh.
// Points farther apart than `margin` are left out. `out` holds kMaxManifolds; returns how many
// were written (boxes give one, a capsule up to three single-point ones).
inline constexpr int kMaxManifolds = 3;
int collide_multi(const Geom& a, const Geom& b, float margin, Manifold* out);
int collide_triangle_multi(const Geom& a, const Tri& t, float margin, Manifold* out);
// The first manifold only (tests and simple callers).
bool collide(const Geom& a, const Geom& b, float margin, Manifold& out);
bool collide_triangle(const Geom& a, const Tri& t, float margin, Manifold& out);

// True when the shapes touch or overlap.
bool overlap(const Geom& a, const Geom& b);
bool overlap_triangle(const Geom& a, const Tri& t);
bool overlap_sphere(const Geom& g, const Vec3& centre, float radius);
bool overlap_sphere_triangle(const Tri& t, const Vec3& centre, float radius);

// Ray tests; `dir` is unit length. A ray starting inside a convex shape misses it.
// On a hit, t is the distance and n the surface normal facing the ray.
bool ray_geom(const Geom& g, const Vec3& o, const Vec3& dir, float max_t, float& t, Vec3& n);
bool ray_triangle(const Tri& tri, const Vec3& o, const Vec3& dir, float max_t, float& t, Vec3& n);
// Swept sphere of `radius` (centre moving along the ray) against a shape.
bool sphere_cast_geom(const Geom& g, const Vec3& o, float radius, const Vec3& dir, float max_t, float& t, Vec3& n);
bool sphere_cast_triangle(const Tri& tri, const Vec3& o, float radius, const Vec3& dir, float max_t, float& t,
                          Vec3& n);
// Slab test of a ray against a box; inv_dir = 1/dir per axis (infinite for zero components).
// Inline: tree walks run it at every node. An axis whose slab distances are not numbers (the ray
// lies in a face) narrows nothing, so such a box is entered.
inline bool ray_aabb(const Vec3& o, const Vec3& inv_dir, const Vec3& bmin, const Vec3& bmax, float max_t,
                     float& t_enter) {
  float t0 = 0, t1 = max_t;
  for (int i = 0; i < 3; ++i) {
    const float ta = (bmin[i] - o[i]) * inv_dir[i];
    const float tb = (bmax[i] - o[i]) * inv_dir[i];
    const float lo = tb < ta ? tb : ta;
    const float hi = ta > tb ? ta : tb;
    // Never NaN and only ever closing in, so one check after the three axes decides as a check
    // after each would.
    t0 = lo > t0 ? lo : t0;
    t1 = hi < t1 ? hi : t1;
  }
  if (t0 > t1) return false;
  t_enter = t0;
  return true;
}

// A ray made ready for many slab tests, as a tree walk runs them: the same answers and entry
// distances as ray_aabb, bit for bit. Where the CPU has four-wide floats the three axes go at
// once; the corners are then read as four floats each, so a box given to enters() must keep a
// readable word after each corner (the trees' nodes do).
class SlabRay {
 public:
  SlabRay(const Vec3& o, const Vec3& inv_dir) : o_(o), inv_(inv_dir) {
#if defined(__SSE2__)
    o4_ = _mm_set_ps(0.0f, o.z, o.y, o.x);
    inv4_ = _mm_set_ps(0.0f, inv_dir.z, inv_dir.y, inv_dir.x);
#endif
  }

  bool enters(const Vec3& bmin, const Vec3& bmax, float max_t, float& t_enter) const {
#if defined(__SSE2__)
    return enters4(load(bmin), load(bmax), max_t, t_enter);
#else
    return ray_aabb(o_, inv_, bmin, bmax, max_t, t_enter);
#endif
  }
  // The box grown by g on every side, as ray_aabb(o, inv, bmin - g, bmax + g, ...) would see it.
  bool enters_grown(const Vec3& bmin, const Vec3& bmax, const Vec3& g, float max_t, float& t_enter) const {
#if defined(__SSE2__)
    const __m128 g4 = _mm_set_ps(0.0f, g.z, g.y, g.x);
    return enters4(_mm_sub_ps(load(bmin), g4), _mm_add_ps(load(bmax), g4), max_t, t_enter);
#else
    return ray_aabb(o_, inv_, bmin - g, bmax + g, max_t, t_enter);
#endif
  }

 private:
#if defined(__SSE2__)
  // Lane by lane as ray_aabb: minps/maxps keep their second operand on NaN exactly as its
  // `a < b ? a : b` forms do. Clamping the near ends at 0 and the far ends at max_t first leaves
  // no NaN and no negative zero in what the three lanes then reduce over, so their order does
  // not show. The fourth lane is ignored.
  // The word after the corner is often a small integer, which read as a float is denormal, and
  // arithmetic on denormals is very slow: it is zeroed first.
  static __m128 load(const Vec3& v) {
    return _mm_and_ps(_mm_loadu_ps(&v.x), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
  }
  bool enters4(__m128 bmin, __m128 bmax, float max_t, float& t_enter) const {
    const __m128 ta = _mm_mul_ps(_mm_sub_ps(bmin, o4_), inv4_);
    const __m128 tb = _mm_mul_ps(_mm_sub_ps(bmax, o4_), inv4_);
    const __m128 lo = _mm_max_ps(_mm_min_ps(tb, ta), _mm_setzero_ps());
    const __m128 hi = _mm_min_ps(_mm_max_ps(ta, tb), _mm_set1_ps(max_t));
    const __m128 t0 = _mm_max_ss(_mm_max_ss(lo, _mm_shuffle_ps(lo, lo, 1)), _mm_movehl_ps(lo, lo));
    const __m128 t1 = _mm_min_ss(_mm_min_ss(hi, _mm_shuffle_ps(hi, hi, 1)), _mm_movehl_ps(hi, hi));
    if (_mm_comigt_ss(t0, t1)) return false;
    t_enter = _mm_cvtss_f32(t0);
    return true;
  }
  __m128 o4_, inv4_;
#endif
  Vec3 o_, inv_;
};

// Closest points
Vec3 closest_on_segment(const Vec3& p, const Vec3& a, const Vec3& b);
void closest_segment_segment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2);
// `region` is 0 for the face interior, 1 for an edge, 2 for a corner.
Vec3 closest_on_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, int* region = nullptr);
Vec3 closest_on_box(const Geom& box, const Vec3& p);

}  // namespace plat::phys
