// Ray and swept-sphere tests against single shapes. A ray that starts inside a convex shape does
// not hit it, so a query from inside the car's own volumes sees the world beyond them.
#include <algorithm>
#include <cmath>

#include "engine/physics/geometry.hpp"

namespace plat::phys {

namespace {

// Solves t² + 2bt + cc = 0, which holds only for a unit d. From x = -5 toward a unit sphere at the
// origin, b = -5 and cc = 24, so disc = 1 and th = 5 - 1 = 4, the near side. On a miss t and n
// keep their old values.
bool ray_sphere(const Vec3& o, const Vec3& d, const Vec3& c, float r, float max_t, float& t, Vec3& n) {
  const Vec3 m = o - c;
  const float b = dot(m, d);
  const float cc = dot(m, m) - r * r;
  if (cc <= 0) return false;  // starts inside
  if (b > 0) return false;    // pointing away
  const float disc = b * b - cc;
  if (disc < 0) return false;
  const float th = -b - std::sqrt(disc);
  if (th < 0 || th > max_t) return false;
  t = th;
  n = (o + d * th - c).normalized();
  return true;
}

// Tests the cylindrical side first, then a sphere at each end, and keeps the nearest hit. best
// shrinks as hits are found, so a later part can only replace an earlier one by being at least as
// near.
bool ray_capsule(const Vec3& o, const Vec3& d, const Vec3& p0, const Vec3& p1, float r, float max_t, float& t,
                 Vec3& n) {
  if ((closest_on_segment(o, p0, p1) - o).length_sq() <= r * r) return false;
  const Vec3 axis = p1 - p0;
  const float len = axis.length();
  bool hit = false;
  float best = max_t;
  // A segment this short has no usable axis direction, so the two end spheres alone stand for the
  // shape.
  if (len > 1e-6f) {
    const Vec3 u = axis / len;
    const Vec3 m = o - p0;
    // Removing the part along the axis reduces the side to a circle test in the plane across it. A
    // is no longer 1, and it nears 0 for a ray parallel to the axis, which can enter only through
    // a cap.
    const Vec3 dp = d - u * dot(d, u);
    const Vec3 mp = m - u * dot(m, u);
    const float A = dot(dp, dp);
    if (A > 1e-12f) {
      const float B = dot(mp, dp);
      const float C = dot(mp, mp) - r * r;
      const float disc = B * B - A * C;
      if (disc >= 0) {
        const float th = (-B - std::sqrt(disc)) / A;
        if (th >= 0 && th <= best) {
          // The quadratic describes an endless cylinder, so the hit counts only if it lies between
          // the segment's ends. For a segment from y = 0 to y = 2 with r = 0.5, a ray from (-3, 1,
          // 0) along +X gives th = 2.5 and s = 1, which is accepted.
          const float s = dot(m + d * th, u);
          if (s >= 0 && s <= len) {
            best = th;
            const Vec3 x = o + d * th;
            n = (x - (p0 + u * s)).normalized();
            hit = true;
          }
        }
      }
    }
  }
  float ts;
  Vec3 ns;
  if (ray_sphere(o, d, p0, r, best, ts, ns) && ts <= best) best = ts, n = ns, hit = true;
  if (ray_sphere(o, d, p1, r, best, ts, ns) && ts <= best) best = ts, n = ns, hit = true;
  if (hit) t = best;
  return hit;
}

// Ray against a box grown by `grow` on every side (square edges); local-space slab test.
bool ray_box_local(const Geom& b, const Vec3& o, const Vec3& d, float grow, float max_t, float& t, int& axis,
                   float& side, bool& inside) {
  // t0 is the latest entry into a slab and t1 the earliest exit; the ray meets the box only while
  // t0 <= t1.
  float t0 = -1e30f, t1 = 1e30f;
  axis = -1;
  inside = true;
  side = 1;
  for (int i = 0; i < 3; ++i) {
    const float lo = dot(o - b.c, b.ax[i]);
    const float ld = dot(d, b.ax[i]);
    const float h = b.h[i] + grow;
    if (std::fabs(lo) > h) inside = false;
    // A ray parallel to this pair of faces is either outside them for good or not limited by them,
    // and dividing by ld would blow up.
    if (std::fabs(ld) < 1e-12f) {
      if (std::fabs(lo) > h) return false;
      continue;
    }
    const float inv = 1.0f / ld;
    float ta = (-h - lo) * inv, tb = (h - lo) * inv;
    // side is the sign of the entered face's outward normal. With h = 1, lo = -5 and ld = 1 the
    // entry is at 4 on the negative face; with lo = 5 and ld = -1 the two distances swap and it is
    // the positive face.
    float s = -1;
    if (ta > tb) std::swap(ta, tb), s = 1;
    if (ta > t0) t0 = ta, axis = i, side = s;
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  if (inside || axis < 0) return false;
  // A negative entry distance here means the box lies behind the origin.
  if (t0 < 0 || t0 > max_t) return false;
  t = t0;
  return true;
}

}  // namespace

// u and v are the hit's weights for corners b and c, so both must be non-negative with a sum of at
// most 1, give or take kEdge. The determinant is tested by magnitude, so either winding can be
// hit; it is near zero for a ray in the triangle's plane or a triangle without area.
bool ray_triangle(const Tri& tri, const Vec3& o, const Vec3& d, float max_t, float& t, Vec3& n) {
  const Vec3 e1 = tri.b - tri.a, e2 = tri.c - tri.a;
  const Vec3 p = cross(d, e2);
  const float det = dot(e1, p);
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const Vec3 s = o - tri.a;
  // A hair of overlap along the edges, so that a ray through an edge shared by two triangles
  // finds at least one of them.
  constexpr float kEdge = 1e-6f;
  const float u = dot(s, p) * inv;
  if (u < -kEdge || u > 1 + kEdge) return false;
  const Vec3 q = cross(s, e1);
  const float v = dot(d, q) * inv;
  if (v < -kEdge || u + v > 1 + kEdge) return false;
  const float th = dot(e2, q) * inv;
  if (th < 0 || th > max_t) return false;
  t = th;
  n = cross(e1, e2).normalized();
  // Turns the normal against the ray, whichever way the triangle is wound.
  if (dot(n, d) > 0) n = -n;
  return true;
}

bool ray_geom(const Geom& g, const Vec3& o, const Vec3& d, float max_t, float& t, Vec3& n) {
  switch (g.kind) {
    case Collider::Shape::sphere: return ray_sphere(o, d, g.c, g.r, max_t, t, n);
    case Collider::Shape::capsule: return ray_capsule(o, d, g.p0, g.p1, g.r, max_t, t, n);
    case Collider::Shape::box: {
      int axis;
      float side;
      bool inside;
      if (!ray_box_local(g, o, d, 0, max_t, t, axis, side, inside)) return false;
      n = g.ax[axis] * side;
      return true;
    }
    case Collider::Shape::mesh: return false;
  }
  return false;
}

// Sweeping a sphere is the same as casting its centre as a ray against the shape grown by the
// radius. Spheres and capsules grow into larger ones exactly; a box grows rounded edges and needs
// extra work.
bool sphere_cast_geom(const Geom& g, const Vec3& o, float radius, const Vec3& d, float max_t, float& t, Vec3& n) {
  switch (g.kind) {
    case Collider::Shape::sphere: return ray_sphere(o, d, g.c, g.r + radius, max_t, t, n);
    case Collider::Shape::capsule: return ray_capsule(o, d, g.p0, g.p1, g.r + radius, max_t, t, n);
    case Collider::Shape::box: {
      if ((closest_on_box(g, o) - o).length_sq() <= radius * radius) return false;  // starts touching
      int axis;
      float side;
      bool inside;
      float tb;
      if (!ray_box_local(g, o, d, radius, max_t, tb, axis, side, inside)) return false;
      // On a face of the grown box the hit is exact; near an edge or a corner the rounded
      // Minkowski sum is the union of the edge capsules.
      const Vec3 x = o + d * tb;
      int outside = 0;
      // Counts the axes on which the point lies beyond the original box. With half size 1 and
      // radius 0.5, (-1.5, 0.3, 0) gives 1, a true face contact, but (-1.5, 1.2, 0) gives 2: the
      // centre is still about 0.54 from the edge. The small tolerance absorbs rounding.
      for (int i = 0; i < 3; ++i)
        if (std::fabs(dot(x - g.c, g.ax[i])) > g.h[i] + 1e-5f) ++outside;
      if (outside <= 1) {
        t = tb;
        n = g.ax[axis] * side;
        return true;
      }
      bool hit = false;
      float best = max_t;
      for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (int s = 0; s < 4; ++s) {
          // i is the edge's direction and the two bits of s pick the signs along the other axes,
          // which covers all twelve edges. For s = 1 the edge lies at +j and -k.
          const Vec3 mid = g.c + g.ax[j] * (g.h[j] * ((s & 1) ? 1.0f : -1.0f)) + g.ax[k] * (g.h[k] * ((s & 2) ? 1.0f : -1.0f));
          float te;
          Vec3 ne;
          if (ray_capsule(o, d, mid - g.ax[i] * g.h[i], mid + g.ax[i] * g.h[i], radius, best, te, ne) && te <= best)
            best = te, n = ne, hit = true;
        }
      }
      if (hit) t = best;
      return hit;
    }
    case Collider::Shape::mesh: return false;
  }
  return false;
}

bool sphere_cast_triangle(const Tri& tri, const Vec3& o, float radius, const Vec3& d, float max_t, float& t,
                          Vec3& n) {
  if ((closest_on_triangle(o, tri.a, tri.b, tri.c) - o).length_sq() <= radius * radius) return false;
  Vec3 nf = cross(tri.b - tri.a, tri.c - tri.a);
  // The cross product's length is twice the area, so this drops slivers whose normal could not be
  // normalised reliably.
  if (nf.length_sq() < 1e-20f) return false;
  nf = nf.normalized();
  // The normal must face the starting side, as the plane distance below is taken to be positive.
  if (dot(o - tri.a, nf) < 0) nf = -nf;
  bool hit = false;
  float best = max_t;
  const float denom = dot(d, nf);
  if (denom < -1e-9f) {
    // Finds when the centre is one radius from the plane. Starting 5 above it with radius 1 and
    // moving straight down gives (1 - 5) / -1 = 4. A centre already nearer the plane than the
    // radius gives a negative th, leaving only the edges to hit.
    const float th = (radius - dot(o - tri.a, nf)) / denom;
    if (th >= 0 && th <= best) {
      const Vec3 touch = o + d * th - nf * radius;
      int region = 0;
      const Vec3 q = closest_on_triangle(touch, tri.a, tri.b, tri.c, &region);
      // The touch point lies in the plane, so it is within the triangle exactly when its closest
      // point is itself, here to within 1e-5 m.
      if ((q - touch).length_sq() < 1e-10f) best = th, n = nf, hit = true;
    }
  }
  const Vec3 v[3] = {tri.a, tri.b, tri.c};
  for (int e = 0; e < 3; ++e) {
    float te;
    Vec3 ne;
    // Edge capsules also cover the corners through their round ends. The strict comparison keeps
    // the face normal when an edge is reached at the same distance.
    if (ray_capsule(o, d, v[e], v[(e + 1) % 3], radius, best, te, ne) && te < best) best = te, n = ne, hit = true;
  }
  if (hit) t = best;
  return hit;
}

}  // namespace plat::phys
