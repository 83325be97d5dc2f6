// Contact manifolds and overlap tests.
//
// Boxes against boxes and triangles use the separating-axis test (face normals and edge cross
// products) and build the manifold by clipping the incident face against the reference face's
// side planes; edge-edge contacts give one point. Rounded shapes work on their core (point or
// segment): the closest points between the cores, minus the radii. A capsule adds a contact at
// each end so that it can lie still on a flat surface.
//
// Triangles belong to static meshes. A mesh made of many triangles has internal edges that a
// sliding box or sphere must not catch on, so against triangles the face normal is preferred: a
// box gets a contact along another axis only when it overlaps and that axis is clearly better,
// and contacts ahead of time (speculative, separation above zero) are only made through the
// face, never through an edge.
#include <algorithm>
#include <cmath>

#include "engine/physics/geometry.hpp"

namespace plat::phys {

namespace {

using Shape = Collider::Shape;

constexpr float kEps = 1e-6f;
// A triangle face is preferred over a better axis unless that axis is this much shallower (m).
constexpr float kTriangleFaceTolerance = 0.1f;

float sgn(float v) { return v < 0 ? -1.0f : 1.0f; }


// --- polygon clipping -------------------------------------------------------------------------

struct Poly {
  Vec3 v[12];
  int n = 0;
};

// Keeps the part of the polygon with dot(p, pn) <= pd.
void clip(const Poly& in, const Vec3& pn, float pd, Poly& out) {
  out.n = 0;
  if (in.n == 0) return;
  for (int i = 0; i < in.n; ++i) {
    const Vec3& a = in.v[i];
    const Vec3& b = in.v[(i + 1) % in.n];
    const float da = dot(a, pn) - pd;
    const float db = dot(b, pn) - pd;
    if (da <= 0 && out.n < 12) out.v[out.n++] = a;
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
      const float t = da / (da - db);
      if (out.n < 12) out.v[out.n++] = a + (b - a) * t;
    }
  }
}

// --- manifold building ------------------------------------------------------------------------

// Points of `poly` (on the incident surface) within `margin` of the reference plane through
// `plane_point` with normal `n` (pointing from the reference toward the incident shape).
int keep_near_plane(const Poly& poly, const Vec3& n, const Vec3& plane_point, float margin, ManifoldPoint* out) {
  int k = 0;
  for (int i = 0; i < poly.n; ++i) {
    const float s = dot(poly.v[i] - plane_point, n);
    if (s <= margin) out[k++] = {poly.v[i] - n * (0.5f * s), s};
  }
  return k;
}

// The box face most opposed to `n`, as a polygon.
void incident_box_face(const Geom& box, const Vec3& n, Poly& out) {
  int m = 0;
  float best = -1;
  for (int i = 0; i < 3; ++i) {
    const float d = std::fabs(dot(box.ax[i], n));
    if (d > best) best = d, m = i;
  }
  const Vec3 fn = box.ax[m] * -sgn(dot(box.ax[m], n));
  const Vec3 fc = box.c + fn * box.h[m];
  const int u = (m + 1) % 3, v = (m + 2) % 3;
  const Vec3 eu = box.ax[u] * box.h[u];
  const Vec3 ev = box.ax[v] * box.h[v];
  out.n = 4;
  out.v[0] = fc + eu + ev;
  out.v[1] = fc - eu + ev;
  out.v[2] = fc - eu - ev;
  out.v[3] = fc + eu - ev;
}

// Clips `poly` to the side planes of face `i` of `box` and keeps what lies within margin of it.
// `n` is the face's outward normal. Returns the number of points written to out (at most 12).
int clip_to_box_face(const Geom& box, int i, const Vec3& n, const Poly& poly, float margin, ManifoldPoint* out) {
  Poly a = poly, b;
  for (int k = 1; k <= 2; ++k) {
    const int j = (i + k) % 3;
    const float cj = dot(box.c, box.ax[j]);
    clip(a, box.ax[j], cj + box.h[j], b);
    clip(b, -box.ax[j], -cj + box.h[j], a);
  }
  return keep_near_plane(a, n, box.c + n * box.h[i], margin, out);
}

// Point of the box's edge along axis i that lies farthest in direction n.
void support_edge(const Geom& box, int i, const Vec3& n, Vec3& e0, Vec3& e1) {
  Vec3 c = box.c;
  for (int k = 0; k < 3; ++k)
    if (k != i) c += box.ax[k] * (box.h[k] * sgn(dot(box.ax[k], n)));
  e0 = c - box.ax[i] * box.h[i];
  e1 = c + box.ax[i] * box.h[i];
}

void single_point(const Vec3& n, const Vec3& p, float sep, Manifold& m) {
  m.normal = n;
  m.count = 1;
  m.pts[0] = {p, sep};
}

// --- box against box --------------------------------------------------------------------------

bool box_box(const Geom& A, const Geom& B, float margin, Manifold& m) {
  const Vec3 d = B.c - A.c;
  float R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = dot(A.ax[i], B.ax[j]);
      AR[i][j] = std::fabs(R[i][j]) + kEps;
    }
  float sep_a = -1e30f, sep_b = -1e30f, sep_e = -1e30f;
  int ia = 0, ib = 0, ea = 0, eb = 0;
  Vec3 edge_axis{};
  for (int i = 0; i < 3; ++i) {
    const float s = std::fabs(dot(d, A.ax[i])) - A.h[i] - (B.h[0] * AR[i][0] + B.h[1] * AR[i][1] + B.h[2] * AR[i][2]);
    if (s > margin) return false;
    if (s > sep_a) sep_a = s, ia = i;
  }
  for (int j = 0; j < 3; ++j) {
    const float s = std::fabs(dot(d, B.ax[j])) - B.h[j] - (A.h[0] * AR[0][j] + A.h[1] * AR[1][j] + A.h[2] * AR[2][j]);
    if (s > margin) return false;
    if (s > sep_b) sep_b = s, ib = j;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Vec3 L = cross(A.ax[i], B.ax[j]);
      const float len = L.length();
      if (len < 1e-4f) continue;
      L = L / len;
      float ra = 0, rb = 0;
      for (int k = 0; k < 3; ++k) {
        ra += A.h[k] * std::fabs(dot(A.ax[k], L));
        rb += B.h[k] * std::fabs(dot(B.ax[k], L));
      }
      const float s = std::fabs(dot(d, L)) - ra - rb;
      if (s > margin) return false;
      if (s > sep_e) sep_e = s, ea = i, eb = j, edge_axis = L;
    }

  const float face_sep = std::max(sep_a, sep_b);
  if (sep_e > face_sep + 0.01f) {
    Vec3 L = edge_axis;
    if (dot(d, L) < 0) L = -L;
    Vec3 a0, a1, b0, b1, ca, cb;
    support_edge(A, ea, L, a0, a1);
    support_edge(B, eb, -L, b0, b1);
    closest_segment_segment(a0, a1, b0, b1, ca, cb);
    single_point(L, (ca + cb) * 0.5f, sep_e, m);
    return true;
  }
  const bool ref_is_a = !(sep_b > sep_a + 0.005f);
  const Geom& ref = ref_is_a ? A : B;
  const Geom& inc = ref_is_a ? B : A;
  const int i = ref_is_a ? ia : ib;
  const Vec3 to_inc = inc.c - ref.c;
  const Vec3 n = ref.ax[i] * sgn(dot(to_inc, ref.ax[i]));
  Poly face;
  incident_box_face(inc, n, face);
  ManifoldPoint pts[12];
  const int k = clip_to_box_face(ref, i, n, face, margin, pts);
  if (k == 0) return false;
  reduce_points(pts, k, ref_is_a ? n : -n, m);
  return true;
}

bool box_box_overlap(const Geom& A, const Geom& B) {
  const Vec3 d = B.c - A.c;
  for (int i = 0; i < 3; ++i) {
    float rb = 0;
    for (int j = 0; j < 3; ++j) rb += B.h[j] * (std::fabs(dot(A.ax[i], B.ax[j])) + kEps);
    if (std::fabs(dot(d, A.ax[i])) > A.h[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = 0;
    for (int i = 0; i < 3; ++i) ra += A.h[i] * (std::fabs(dot(A.ax[i], B.ax[j])) + kEps);
    if (std::fabs(dot(d, B.ax[j])) > B.h[j] + ra) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Vec3 L = cross(A.ax[i], B.ax[j]);
      if (L.length_sq() < 1e-8f) continue;
      float ra = 0, rb = 0;
      for (int k = 0; k < 3; ++k) {
        ra += A.h[k] * std::fabs(dot(A.ax[k], L));
        rb += B.h[k] * std::fabs(dot(B.ax[k], L));
      }
      if (std::fabs(dot(d, L)) > ra + rb) return false;
    }
  return true;
}

// --- box against triangle ---------------------------------------------------------------------

struct TriAxes {
  Vec3 n_geo;      // geometric normal (winding)
  Vec3 n_face;     // face normal turned toward the box
  float sep_tri;   // separation along n_face
  float best;      // largest separation over all axes
  int best_kind;   // 0 face of triangle, 1 box face, 2 edge pair
  int best_i;      // box axis
  int best_e;      // triangle edge
  Vec3 best_axis;  // from box toward triangle
};

// Separating-axis test of a box against a triangle. Returns false when separated by more than margin.
bool box_tri_axes(const Geom& A, const Tri& t, float margin, TriAxes& out) {
  const Vec3 v[3] = {t.a, t.b, t.c};
  Vec3 n = cross(t.b - t.a, t.c - t.a);
  const float len = n.length();
  if (len < 1e-12f) return false;
  n = n / len;
  out.n_geo = n;
  out.n_face = dot(A.c - t.a, n) < 0 ? -n : n;
  {
    const float rb = A.h[0] * std::fabs(dot(A.ax[0], n)) + A.h[1] * std::fabs(dot(A.ax[1], n)) +
                     A.h[2] * std::fabs(dot(A.ax[2], n));
    out.sep_tri = std::fabs(dot(A.c - t.a, n)) - rb;
  }
  if (out.sep_tri > margin) return false;
  out.best = out.sep_tri;
  out.best_kind = 0;
  out.best_axis = -out.n_face;
  auto test = [&](const Vec3& L, float rb, int kind, int i, int e) {
    const float cb = dot(A.c, L);
    const float p0 = dot(v[0], L), p1 = dot(v[1], L), p2 = dot(v[2], L);
    const float tmin = std::min(p0, std::min(p1, p2)), tmax = std::max(p0, std::max(p1, p2));
    const float s_pos = tmin - (cb + rb);  // triangle on the + side
    const float s_neg = (cb - rb) - tmax;
    const float s = std::max(s_pos, s_neg);
    if (s > margin) return false;
    if (s > out.best) {
      out.best = s;
      out.best_kind = kind;
      out.best_i = i;
      out.best_e = e;
      out.best_axis = s_pos >= s_neg ? L : -L;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i)
    if (!test(A.ax[i], A.h[i], 1, i, 0)) return false;
  for (int i = 0; i < 3; ++i)
    for (int e = 0; e < 3; ++e) {
      Vec3 L = cross(A.ax[i], v[(e + 1) % 3] - v[e]);
      const float l = L.length();
      if (l < 1e-5f) continue;
      L = L / l;
      const float rb = A.h[0] * std::fabs(dot(A.ax[0], L)) + A.h[1] * std::fabs(dot(A.ax[1], L)) +
                       A.h[2] * std::fabs(dot(A.ax[2], L));
      if (!test(L, rb, 2, i, e)) return false;
    }
  return true;
}

bool box_tri_face_manifold(const Geom& A, const Tri& t, const TriAxes& ax, float margin, Manifold& m) {
  Poly face, a, b;
  incident_box_face(A, ax.n_face, face);
  const Vec3 v[3] = {t.a, t.b, t.c};
  a = face;
  for (int e = 0; e < 3; ++e) {
    const Vec3 side = cross(v[(e + 1) % 3] - v[e], ax.n_geo).normalized();
    clip(a, side, dot(side, v[e]), b);
    a = b;
  }
  ManifoldPoint pts[12];
  const int k = keep_near_plane(a, ax.n_face, t.a, margin, pts);
  if (k == 0) return false;
  reduce_points(pts, k, -ax.n_face, m);
  return true;
}

bool box_triangle(const Geom& A, const Tri& t, float margin, Manifold& m) {
  TriAxes ax;
  if (!box_tri_axes(A, t, margin, ax)) return false;
  const bool speculative = ax.best > 0;
  if (speculative || ax.sep_tri >= ax.best - kTriangleFaceTolerance) {
    if (box_tri_face_manifold(A, t, ax, margin, m)) return true;
    if (speculative) return false;
  }
  if (ax.best_kind == 1) {
    Poly tri;
    tri.n = 3;
    tri.v[0] = t.a, tri.v[1] = t.b, tri.v[2] = t.c;
    ManifoldPoint pts[12];
    const int k = clip_to_box_face(A, ax.best_i, ax.best_axis, tri, margin, pts);
    if (k == 0) return false;
    reduce_points(pts, k, ax.best_axis, m);
    return true;
  }
  if (ax.best_kind == 2) {
    const Vec3 v[3] = {t.a, t.b, t.c};
    Vec3 a0, a1, ca, cb;
    support_edge(A, ax.best_i, ax.best_axis, a0, a1);
    closest_segment_segment(a0, a1, v[ax.best_e], v[(ax.best_e + 1) % 3], ca, cb);
    single_point(ax.best_axis, (ca + cb) * 0.5f, ax.best, m);
    return true;
  }
  return false;
}

// --- rounded shapes ---------------------------------------------------------------------------

struct Candidate {
  Vec3 n;       // from A toward B
  float sep;    // between the surfaces
  Vec3 point;   // midway
  int region;   // triangles: 0 face, 1 edge, 2 corner
};

// From the closest points of the two cores.
void from_pair(const Vec3& ca, const Vec3& cb, float ra, float rb, const Vec3& fallback, Candidate& c) {
  const Vec3 d = cb - ca;
  const float dist = d.length();
  c.n = dist > kEps ? d / dist : fallback;
  c.sep = dist - ra - rb;
  c.point = (ca + cb) * 0.5f + c.n * (0.5f * (ra - rb));
  c.region = 0;
}

Vec3 fallback_normal(const Vec3& from, const Vec3& to) {
  const Vec3 d = to - from;
  return d.length_sq() > 1e-12f ? d.normalized() : Vec3{0, -1, 0};
}

// Point core of radius ra against each kind of B.
void point_vs_rounded(const Vec3& p, float ra, const Geom& B, Candidate& c) {
  from_pair(p, closest_on_segment(p, B.p0, B.p1), ra, B.r, fallback_normal(p, B.c), c);
}

void point_vs_box(const Vec3& p, float ra, const Geom& B, Candidate& c) {
  const Vec3 q = closest_on_box(B, p);
  const Vec3 d = q - p;
  if (d.length_sq() > kEps * kEps) {
    from_pair(p, q, ra, 0, {}, c);
    return;
  }
  // Inside: out through the nearest face.
  int best = 0;
  float best_d = 1e30f, best_l = 0;
  for (int i = 0; i < 3; ++i) {
    const float l = dot(p - B.c, B.ax[i]);
    const float dist = B.h[i] - std::fabs(l);
    if (dist < best_d) best_d = dist, best = i, best_l = l;
  }
  const Vec3 outward = B.ax[best] * sgn(best_l);
  c.n = -outward;
  c.sep = -best_d - ra;
  c.point = p;
  c.region = 0;
}

Vec3 tri_normal(const Tri& t) { return cross(t.b - t.a, t.c - t.a).normalized(); }

void point_vs_tri(const Vec3& p, float ra, const Vec3& side_ref, const Tri& t, Candidate& c) {
  int region = 0;
  const Vec3 q = closest_on_triangle(p, t.a, t.b, t.c, &region);
  if ((q - p).length_sq() > kEps * kEps) {
    from_pair(p, q, ra, 0, {}, c);
  } else {
    Vec3 n = tri_normal(t);
    if (dot(side_ref - t.a, n) < 0) n = -n;
    c.n = -n;
    c.sep = -ra;
    c.point = p;
  }
  c.region = region;
}

bool segment_hits_box(const Geom& B, const Vec3& p0, const Vec3& p1) {
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    const float o = dot(p0 - B.c, B.ax[i]);
    const float d = dot(p1 - p0, B.ax[i]);
    if (std::fabs(d) < 1e-9f) {
      if (std::fabs(o) > B.h[i]) return false;
      continue;
    }
    float ta = (-B.h[i] - o) / d, tb = (B.h[i] - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

void segment_vs_box(const Vec3& p0, const Vec3& p1, float ra, const Geom& B, Candidate& c) {
  if (segment_hits_box(B, p0, p1)) {
    // The core passes through the box: least overlap over the box axes and the crossings.
    const Vec3 sd = p1 - p0;
    Vec3 axes[6];
    int na = 0;
    for (int i = 0; i < 3; ++i) axes[na++] = B.ax[i];
    for (int i = 0; i < 3; ++i) {
      const Vec3 L = cross(sd, B.ax[i]);
      if (L.length_sq() > 1e-8f) axes[na++] = L.normalized();
    }
    float best = 1e30f;
    Vec3 bn{0, 1, 0};
    for (int k = 0; k < na; ++k) {
      const Vec3& L = axes[k];
      const float s0 = dot(p0, L), s1 = dot(p1, L);
      const float smin = std::min(s0, s1), smax = std::max(s0, s1);
      const float cb = dot(B.c, L);
      const float rb = B.h[0] * std::fabs(dot(B.ax[0], L)) + B.h[1] * std::fabs(dot(B.ax[1], L)) +
                       B.h[2] * std::fabs(dot(B.ax[2], L));
      const float push_pos = smax - (cb - rb);  // move B along +L by this much
      const float push_neg = (cb + rb) - smin;  // or along -L
      const float o = std::min(push_pos, push_neg);
      if (o < best) best = o, bn = push_pos <= push_neg ? L : -L;
    }
    c.n = bn;
    c.sep = -best - ra;
    c.point = closest_on_segment(B.c, p0, p1);
    c.region = 0;
    return;
  }
  // Closest pair: an end against the box, or the segment against one of the twelve edges.
  Vec3 best_a = p0, best_b = closest_on_box(B, p0);
  float best = (best_b - best_a).length_sq();
  {
    const Vec3 q = closest_on_box(B, p1);
    const float d = (q - p1).length_sq();
    if (d < best) best = d, best_a = p1, best_b = q;
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    for (int s = 0; s < 4; ++s) {
      const Vec3 mid = B.c + B.ax[j] * (B.h[j] * ((s & 1) ? 1.0f : -1.0f)) + B.ax[k] * (B.h[k] * ((s & 2) ? 1.0f : -1.0f));
      const Vec3 e0 = mid - B.ax[i] * B.h[i], e1 = mid + B.ax[i] * B.h[i];
      Vec3 ca, cb;
      closest_segment_segment(p0, p1, e0, e1, ca, cb);
      const float d = (cb - ca).length_sq();
      if (d < best) best = d, best_a = ca, best_b = cb;
    }
  }
  from_pair(best_a, best_b, ra, 0, fallback_normal(best_a, B.c), c);
}

void segment_vs_tri(const Vec3& p0, const Vec3& p1, float ra, const Vec3& side_ref, const Tri& t, Candidate& c) {
  const Vec3 n = tri_normal(t);
  const float d0 = dot(p0 - t.a, n), d1 = dot(p1 - t.a, n);
  if ((d0 < 0) != (d1 < 0)) {
    const float f = d0 / (d0 - d1);
    const Vec3 x = p0 + (p1 - p0) * f;
    int region = 0;
    const Vec3 q = closest_on_triangle(x, t.a, t.b, t.c, &region);
    if ((q - x).length_sq() < 1e-10f) {
      // Crossing the face: push back to the side of the reference point.
      const Vec3 nf = dot(side_ref - t.a, n) < 0 ? -n : n;
      const float depth = std::max(-dot(p0 - t.a, nf), -dot(p1 - t.a, nf));
      c.n = -nf;
      c.sep = -depth - ra;
      c.point = x;
      c.region = 0;
      return;
    }
  }
  Vec3 best_a, best_b;
  int best_region = 0;
  float best = 1e30f;
  for (const Vec3& p : {p0, p1}) {
    int region = 0;
    const Vec3 q = closest_on_triangle(p, t.a, t.b, t.c, &region);
    const float d = (q - p).length_sq();
    if (d < best) best = d, best_a = p, best_b = q, best_region = region;
  }
  const Vec3 v[3] = {t.a, t.b, t.c};
  for (int e = 0; e < 3; ++e) {
    Vec3 ca, cb;
    closest_segment_segment(p0, p1, v[e], v[(e + 1) % 3], ca, cb);
    const float d = (cb - ca).length_sq();
    if (d < best - 1e-9f) best = d, best_a = ca, best_b = cb, best_region = 1;
  }
  from_pair(best_a, best_b, ra, 0, -n, c);
  c.region = best_region;
}

// Up to three one-point manifolds for a rounded A against B: each end of a capsule, then the
// closest pair of the cores unless an end already covers it.
template <class PointQuery, class SegmentQuery>
int collide_rounded(const Geom& A, float margin, bool triangle, PointQuery pq, SegmentQuery sq, Manifold* out) {
  int k = 0;
  auto accept = [&](const Candidate& c) {
    if (c.sep > margin) return;
    // Ahead-of-time contacts through a mesh edge would catch on internal edges.
    if (triangle && c.region != 0 && c.sep > kLinearSlop) return;
    const float near = 0.1f * (A.p1 - A.p0).length() + 1e-4f;
    for (int i = 0; i < k; ++i)
      if ((out[i].pts[0].point - c.point).length_sq() < near * near) return;
    single_point(c.n, c.point, c.sep, out[k++]);
  };
  Candidate c;
  if (A.kind == Shape::capsule) {
    pq(A.p0, c);
    accept(c);
    pq(A.p1, c);
    accept(c);
    sq(A.p0, A.p1, c);
    accept(c);
  } else {
    pq(A.c, c);
    accept(c);
  }
  return k;
}

int rounded_vs(const Geom& A, const Geom& B, float margin, Manifold* out) {
  const float ra = A.r;
  if (B.rounded()) {
    return collide_rounded(
        A, margin, false, [&](const Vec3& p, Candidate& c) { point_vs_rounded(p, ra, B, c); },
        [&](const Vec3& p0, const Vec3& p1, Candidate& c) {
          Vec3 ca, cb;
          closest_segment_segment(p0, p1, B.p0, B.p1, ca, cb);
          from_pair(ca, cb, ra, B.r, fallback_normal(A.c, B.c), c);
        },
        out);
  }
  return collide_rounded(
      A, margin, false, [&](const Vec3& p, Candidate& c) { point_vs_box(p, ra, B, c); },
      [&](const Vec3& p0, const Vec3& p1, Candidate& c) { segment_vs_box(p0, p1, ra, B, c); }, out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

// Chooses at most four of the candidate points: the deepest, the farthest from it, then the two
// that span the largest area, so a box keeps its corners as its supports.
void reduce_points(const ManifoldPoint* in, int n, const Vec3& normal, Manifold& m) {
  m.normal = normal;
  if (n <= 4) {
    m.count = n;
    for (int i = 0; i < n; ++i) m.pts[i] = in[i];
    return;
  }
  int i0 = 0;
  for (int i = 1; i < n; ++i)
    if (in[i].separation < in[i0].separation) i0 = i;
  int i1 = -1;
  float best = -1;
  for (int i = 0; i < n; ++i) {
    if (i == i0) continue;
    const float d = (in[i].point - in[i0].point).length_sq();
    if (d > best) best = d, i1 = i;
  }
  int i2 = -1;
  best = -1;
  float orient = 1;
  const Vec3 e = in[i1].point - in[i0].point;
  for (int i = 0; i < n; ++i) {
    if (i == i0 || i == i1) continue;
    const float a = dot(cross(e, in[i].point - in[i0].point), normal);
    if (std::fabs(a) > best) best = std::fabs(a), i2 = i, orient = sgn(a);
  }
  int i3 = -1;
  best = -1e30f;
  const Vec3& p0 = in[i0].point;
  const Vec3& p1 = in[i1].point;
  const Vec3& p2 = in[i2].point;
  for (int i = 0; i < n; ++i) {
    if (i == i0 || i == i1 || i == i2) continue;
    const Vec3& p = in[i].point;
    const float a = orient * dot(cross(p1 - p0, p - p0), normal);
    const float b = orient * dot(cross(p2 - p1, p - p1), normal);
    const float c = orient * dot(cross(p0 - p2, p - p2), normal);
    const float outside = -std::min(a, std::min(b, c));
    if (outside > best) best = outside, i3 = i;
  }
  m.count = 0;
  for (int idx : {i0, i1, i2, i3})
    if (idx >= 0) m.pts[m.count++] = in[idx];
}

Mat3 Mat3::from_quat(const Quat& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
          {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
          {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
}

Mat3 Mat3::transposed() const {
  return {{r0.x, r1.x, r2.x}, {r0.y, r1.y, r2.y}, {r0.z, r1.z, r2.z}};
}

Mat3 Mat3::operator*(const Mat3& o) const {
  const Mat3 t = o.transposed();
  return {{dot(r0, t.r0), dot(r0, t.r1), dot(r0, t.r2)},
          {dot(r1, t.r0), dot(r1, t.r1), dot(r1, t.r2)},
          {dot(r2, t.r0), dot(r2, t.r1), dot(r2, t.r2)}};
}

Aabb geom_bounds(const Geom& g) {
  if (g.rounded()) {
    const Vec3 r{g.r, g.r, g.r};
    return {vmin(g.p0, g.p1) - r, vmax(g.p0, g.p1) + r};
  }
  Vec3 e;
  for (int k = 0; k < 3; ++k)
    e[k] = g.h[0] * std::fabs(g.ax[0][k]) + g.h[1] * std::fabs(g.ax[1][k]) + g.h[2] * std::fabs(g.ax[2][k]);
  return {g.c - e, g.c + e};
}

Aabb tri_bounds(const Tri& t) { return {vmin(t.a, vmin(t.b, t.c)), vmax(t.a, vmax(t.b, t.c))}; }

Vec3 closest_on_segment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float l2 = ab.length_sq();
  if (l2 < 1e-12f) return a;
  return a + ab * clamp01(dot(p - a, ab) / l2);
}

void closest_segment_segment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) {
    s = t = 0;
  } else if (a <= 1e-12f) {
    t = clamp01(f / e);
  } else {
    const float c = dot(d1, r);
    if (e <= 1e-12f) {
      s = clamp01(-c / a);
    } else {
      const float b = dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > 1e-12f ? clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = clamp01((b - c) / a);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

Vec3 closest_on_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, int* region) {
  auto set = [&](int r) {
    if (region) *region = r;
  };
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return set(2), a;
  const Vec3 bp = p - b;
  const float d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return set(2), b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return set(1), a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return set(2), c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return set(1), a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return set(1), b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = va + vb + vc;
  if (std::fabs(denom) < 1e-20f) return set(2), a;  // degenerate triangle
  const float inv = 1.0f / denom;
  set(0);
  return a + ab * (vb * inv) + ac * (vc * inv);
}

Vec3 closest_on_box(const Geom& box, const Vec3& p) {
  const Vec3 d = p - box.c;
  Vec3 q = box.c;
  for (int i = 0; i < 3; ++i) q += box.ax[i] * std::clamp(dot(d, box.ax[i]), -box.h[i], box.h[i]);
  return q;
}

int collide_multi(const Geom& a, const Geom& b, float margin, Manifold* out) {
  if (a.rounded()) return rounded_vs(a, b, margin, out);
  if (b.rounded()) {
    const int k = rounded_vs(b, a, margin, out);
    for (int i = 0; i < k; ++i) out[i].normal = -out[i].normal;
    return k;
  }
  return box_box(a, b, margin, out[0]) ? 1 : 0;
}

int collide_triangle_multi(const Geom& a, const Tri& t, float margin, Manifold* out) {
  if (!a.rounded()) return box_triangle(a, t, margin, out[0]) ? 1 : 0;
  const float ra = a.r;
  const Vec3 ref = a.c;
  return collide_rounded(
      a, margin, true, [&](const Vec3& p, Candidate& c) { point_vs_tri(p, ra, ref, t, c); },
      [&](const Vec3& p0, const Vec3& p1, Candidate& c) { segment_vs_tri(p0, p1, ra, ref, t, c); }, out);
}

bool collide(const Geom& a, const Geom& b, float margin, Manifold& out) {
  Manifold ms[3];
  const int k = collide_multi(a, b, margin, ms);
  if (k == 0) return false;
  out = ms[0];
  return true;
}

bool collide_triangle(const Geom& a, const Tri& t, float margin, Manifold& out) {
  Manifold ms[3];
  const int k = collide_triangle_multi(a, t, margin, ms);
  if (k == 0) return false;
  out = ms[0];
  return true;
}

bool overlap(const Geom& a, const Geom& b) {
  if (!a.rounded() && !b.rounded()) return box_box_overlap(a, b);
  Manifold ms[3];
  const int k = collide_multi(a, b, 0.0f, ms);
  return k > 0;
}

bool overlap_triangle(const Geom& a, const Tri& t) {
  if (!a.rounded()) {
    TriAxes ax;
    return box_tri_axes(a, t, 0.0f, ax);
  }
  const float ra = a.r;
  if (a.kind == Shape::sphere) return (closest_on_triangle(a.c, t.a, t.b, t.c) - a.c).length_sq() <= ra * ra;
  Candidate c;
  segment_vs_tri(a.p0, a.p1, ra, a.c, t, c);
  return c.sep <= 0;
}

bool overlap_sphere(const Geom& g, const Vec3& centre, float radius) {
  if (g.rounded()) {
    const Vec3 q = closest_on_segment(centre, g.p0, g.p1);
    const float r = g.r + radius;
    return (q - centre).length_sq() <= r * r;
  }
  return (closest_on_box(g, centre) - centre).length_sq() <= radius * radius;
}

bool overlap_sphere_triangle(const Tri& t, const Vec3& centre, float radius) {
  return (closest_on_triangle(centre, t.a, t.b, t.c) - centre).length_sq() <= radius * radius;
}

}  // namespace plat::phys
