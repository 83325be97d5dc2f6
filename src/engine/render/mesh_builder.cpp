/*
 * Turns calls for shapes into shared vertex arrays and one index list per material slot, then
 * joins them into a mesh. Shapes break down into vertex_at, which stores a corner already
 * transformed by the top of stack_, and emit, which adds a triangle to the current slot. The
 * current transform, colour, slot and uv scale are read as a shape is added, so changing them
 * affects only what follows. frames_ holds facts worked out from each matrix in stack_, and the
 * two must grow and shrink together.
 */
#include "engine/render/mesh_builder.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/elementary.hpp"

namespace plat {

namespace {

// Determinant of the upper-left 3x3 part, leaving translation out. Its sign tells whether the
// transform mirrors: a scale of (-1, 1, 1) gives -1, and two mirrored axes cancel out to +1.
float det3(const Mat4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

Vec3 face_normal(const Vec3& a, const Vec3& b, const Vec3& c) { return cross(b - a, c - a).normalized(); }

// Twice the signed area of triangle o, a, b, positive when they run counter-clockwise with x right
// and y up: (0,0), (1,0), (0,1) gives 1.
float cross2(const Vec2& o, const Vec2& a, const Vec2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

// Cuts off one convex corner at a time, as long as no other remaining corner lies in its triangle,
// and restarts the scan after each cut. The triples keep the polygon's own winding, so a caller
// that needs a certain facing has to turn them itself. A polygon of n points that clips fully
// gives n - 2 triangles.
std::vector<std::array<uint32_t, 3>> triangulate_polygon(const std::vector<Vec2>& poly) {
  // Ear clipping: fine for the few dozen points of a car's side or a building's footprint.
  std::vector<std::array<uint32_t, 3>> out;
  const std::size_t n = poly.size();
  if (n < 3) return out;
  float area = 0;
  // Shoelace sum, twice the signed area, with % n closing the last edge. The square (0,0), (1,0),
  // (1,1), (0,1) sums to 2, so it counts as counter-clockwise.
  for (std::size_t i = 0; i < n; ++i) area += poly[i].x * poly[(i + 1) % n].y - poly[(i + 1) % n].x * poly[i].y;
  const bool ccw = area > 0;
  std::vector<uint32_t> idx(n);
  for (std::size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
  auto convex = [&](uint32_t a, uint32_t b, uint32_t c) {
    const float k = cross2(poly[a], poly[b], poly[c]);
    // The small threshold rejects corners on a straight line, which would make ears without area.
    // Such a corner can still be cut later, once a neighbour has gone and the angle there has
    // changed.
    return ccw ? k > 1e-9f : k < -1e-9f;
  };
  auto inside = [&](const Vec2& p, uint32_t a, uint32_t b, uint32_t c) {
    const float d1 = cross2(poly[a], poly[b], p), d2 = cross2(poly[b], poly[c], p), d3 = cross2(poly[c], poly[a], p);
    // Only a point with both signs among its three sides is outside. A zero counts as neither
    // sign, so a point exactly on an edge is inside and blocks the ear.
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
  };
  std::size_t guard = 0;
  // Each pass either removes one corner or breaks out, so the loop ends after at most n - 3 cuts;
  // the guard is a second bound on top of that.
  while (idx.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (std::size_t i = 0; i < idx.size(); ++i) {
      const uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
      if (!convex(a, b, c)) continue;
      bool ear = true;
      for (uint32_t k : idx)
        if (k != a && k != b && k != c && inside(poly[k], a, b, c)) {
          ear = false;
          break;
        }
      if (!ear) continue;
      out.push_back({a, b, c});
      // Only the list of remaining corners shrinks. Its entries are indices into poly, which stays
      // as it is, so triples already stored remain valid.
      idx.erase(idx.begin() + std::ptrdiff_t(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // degenerate input: leave the rest open rather than loop
  }
  if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
  return out;
}

// There is at least one slot, and the stack starts with an identity that pop() never removes, so
// back() is valid on both stacks.
MeshBuilder::MeshBuilder(int slots)
    : slots_(std::size_t(std::max(slots, 1))), stack_{Mat4::identity()}, frames_{frame_info(Mat4::identity())} {}

// The columns are the images of the x, y and z axes, so for a rotation with scale their squared
// lengths are the squared scales: scaling x by 2 gives 4. The floor of 1e-12 keeps world_normal
// from dividing by zero when an axis is flattened.
MeshBuilder::FrameInfo MeshBuilder::frame_info(const Mat4& m) {
  const Vec3 c0{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, c1{m.at(0, 1), m.at(1, 1), m.at(2, 1)},
      c2{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
  return {{std::max(c0.length_sq(), 1e-12f), std::max(c1.length_sq(), 1e-12f), std::max(c2.length_sq(), 1e-12f)},
          det3(m) < 0};
}

// Slots passed over while growing stay as empty lists, and build still gives each a submesh, so
// submesh numbers match slot numbers.
MeshBuilder& MeshBuilder::slot(int s) {
  slot_ = std::max(s, 0);
  if (std::size_t(slot_) >= slots_.size()) slots_.resize(std::size_t(slot_) + 1);
  return *this;
}

MeshBuilder& MeshBuilder::color(const Color& c) {
  color_ = c;
  return *this;
}

MeshBuilder& MeshBuilder::uv_scale(float per_metre) {
  uv_per_metre_ = std::max(per_metre, 0.0f);
  return *this;
}

// The new matrix goes on the right, so a point passes through m first and through the enclosing
// transforms after it.
MeshBuilder& MeshBuilder::push(const Mat4& m) {
  stack_.push_back(stack_.back() * m);
  frames_.push_back(frame_info(stack_.back()));
  return *this;
}

MeshBuilder& MeshBuilder::push(const Vec3& t, const Quat& r, const Vec3& s) { return push(Mat4::trs(t, r, s)); }

// A pop without a matching push does nothing, which keeps the base identity in place.
MeshBuilder& MeshBuilder::pop() {
  if (stack_.size() > 1) {
    stack_.pop_back();
    frames_.pop_back();
  }
  return *this;
}

uint32_t MeshBuilder::vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
  return vertex_at(stack_.back().transform_point(p), world_normal(n), uv);
}

// With x scaled by 2, the normal (1, 1, 0) is divided to (0.25, 1, 0) and transformed to (0.5, 1,
// 0). That is perpendicular to (2, -1, 0), the stretched form of the surface direction (1, -1, 0).
// This relies on the matrix's axes staying perpendicular, as trs leaves them.
Vec3 MeshBuilder::world_normal(const Vec3& n) const {
  // Inverse transpose of rotation-and-scale: rotate, then divide by the squared axis scales.
  const Vec3& s2 = frames_.back().scale_sq;
  return stack_.back().transform_vector({n.x / s2.x, n.y / s2.y, n.z / s2.z}).normalized();
}

// The four arrays grow in step, so one index names the same vertex in each of them. The returned
// index is what emit expects.
uint32_t MeshBuilder::vertex_at(const Vec3& world_pos, const Vec3& world_norm, const Vec2& uv) {
  positions_.push_back(world_pos);
  normals_.push_back(world_norm);
  uvs_.push_back(uv);
  colors_.push_back(color_);
  return uint32_t(positions_.size() - 1);
}

void MeshBuilder::emit(uint32_t a, uint32_t b, uint32_t c) {
  auto& idx = slots_[std::size_t(slot_)];
  // Mirroring turns a clockwise triangle counter-clockwise; swapping two corners turns it back, so
  // shapes can always wind their corners as if there were no mirror.
  if (frames_.back().mirrors) std::swap(b, c);
  idx.insert(idx.end(), {a, b, c});
}

// The flat primitives below transform each corner and the face normal once and use the results
// for both the vertex and its planar uv, where a corner at a time would do it twice or more.

void MeshBuilder::quad_smooth(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& na,
                              const Vec3& nb, const Vec3& nc, const Vec3& nd) {
  if (!geometry_) return;
  const Mat4& m = stack_.back();
  // Only used to choose the uv projection, which compares sizes and signs, so it needs no
  // normalizing. All four corners share it, so the patch is projected along a single axis.
  const Vec3 wn = m.transform_vector(cross(b - a, c - a));
  const Vec3 wa = m.transform_point(a), wb = m.transform_point(b), wc = m.transform_point(c), wd = m.transform_point(d);
  const uint32_t ia = vertex_at(wa, world_normal(na), face_uv_at(wa, wn));
  const uint32_t ib = vertex_at(wb, world_normal(nb), face_uv_at(wb, wn));
  const uint32_t ic = vertex_at(wc, world_normal(nc), face_uv_at(wc, wn));
  const uint32_t id = vertex_at(wd, world_normal(nd), face_uv_at(wd, wn));
  emit(ia, ib, ic);
  emit(ia, ic, id);
}

Vec2 MeshBuilder::face_uv(const Vec3& p, const Vec3& n) const {
  const Mat4& m = stack_.back();
  return face_uv_at(m.transform_point(p), m.transform_vector(n));
}

Vec2 MeshBuilder::face_uv_at(const Vec3& w, const Vec3& wn) const {
  // Planar projection along the face's main axis, in the mesh's own metres.
  const float ax = std::fabs(wn.x), ay = std::fabs(wn.y), az = std::fabs(wn.z);
  const float k = uv_per_metre_;
  // Ties go to the horizontal projection first, then to x. On the sides u changes sign with the
  // facing, so it grows to the viewer's right from either side and the texture isn't mirrored.
  // With k = 0.5, the point (4, 3, 0) on a face toward -z gets (2, 1.5).
  if (ay >= ax && ay >= az) return {w.x * k, w.z * k};
  if (ax >= az) return {(wn.x > 0 ? w.z : -w.z) * k, w.y * k};
  return {(wn.z > 0 ? -w.x : w.x) * k, w.y * k};
}

void MeshBuilder::tri(const Vec3& a, const Vec3& b, const Vec3& c) {
  if (!geometry_) return;
  const Vec3 n = face_normal(a, b, c);
  const Mat4& m = stack_.back();
  const Vec3 wa = m.transform_point(a), wb = m.transform_point(b), wc = m.transform_point(c);
  Vec2 ua{0, 0}, ub{0, 1}, uc{1, 1};
  if (uv_per_metre_ > 0) {
    const Vec3 wn = m.transform_vector(n);
    ua = face_uv_at(wa, wn);
    ub = face_uv_at(wb, wn);
    uc = face_uv_at(wc, wn);
  }
  // One normal for all three corners, on vertices shared with no other face, is what makes the
  // triangle look flat.
  const Vec3 nn = world_normal(n);
  const uint32_t ia = vertex_at(wa, nn, ua), ib = vertex_at(wb, nn, ub), ic = vertex_at(wc, nn, uc);
  emit(ia, ib, ic);
}

void MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  if (uv_per_metre_ > 0) {
    flat_quad(a, b, c, d, nullptr);
  } else {
    // Clockwise from the lower left: a lower left, b upper left, c upper right, d lower right.
    // Callers that want an upright texture pass their corners in that order.
    const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    flat_quad(a, b, c, d, uvs);
  }
}

void MeshBuilder::quad_uv(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec2 ua, Vec2 ub, Vec2 uc,
                          Vec2 ud) {
  const Vec2 uvs[4] = {ua, ub, uc, ud};
  flat_quad(a, b, c, d, uvs);
}

void MeshBuilder::flat_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec2* uvs) {
  if (!geometry_) return;
  Vec3 n = face_normal(a, b, c);
  // A proper normal has squared length 1, so less than 0.5 means a, b and c span no area. That
  // happens on the sides of a tapered_box with top scales of 0, where b and c meet at the tip; the
  // other triangle still gives the direction.
  if (n.length_sq() < 0.5f) n = face_normal(a, c, d);
  const Mat4& m = stack_.back();
  const Vec3 w[4] = {m.transform_point(a), m.transform_point(b), m.transform_point(c), m.transform_point(d)};
  Vec2 uv[4];
  if (uvs) {
    for (int i = 0; i < 4; ++i) uv[i] = uvs[i];
  } else {
    const Vec3 wn = m.transform_vector(n);
    for (int i = 0; i < 4; ++i) uv[i] = face_uv_at(w[i], wn);
  }
  const Vec3 nn = world_normal(n);
  const uint32_t ia = vertex_at(w[0], nn, uv[0]), ib = vertex_at(w[1], nn, uv[1]), ic = vertex_at(w[2], nn, uv[2]),
                 id = vertex_at(w[3], nn, uv[3]);
  emit(ia, ib, ic);
  emit(ia, ic, id);
}

// tapered_box measures from the centre of the bottom face, so the centre is lowered by half the
// height: a box 2 high centred at y = 1 starts at y = 0.
void MeshBuilder::box(const Vec3& c, const Vec3& size) { tapered_box(c - Vec3{0, size.y * 0.5f, 0}, size, 1, 1); }

void MeshBuilder::tapered_box(const Vec3& base, const Vec3& size, float tx, float tz) {
  if (!geometry_) return;
  const float hx = size.x * 0.5f, hz = size.z * 0.5f, h = size.y;
  // tx and tz are ratios of top to bottom, not distances: a size.x of 4 with tx = 0.5 leaves a top
  // 2 wide.
  const float ux = hx * tx, uz = hz * tz;
  // Bottom corners b*, top corners t*: 0 (-x,-z), 1 (+x,-z), 2 (+x,+z), 3 (-x,+z).
  const Vec3 b0 = base + Vec3{-hx, 0, -hz}, b1 = base + Vec3{hx, 0, -hz}, b2 = base + Vec3{hx, 0, hz},
             b3 = base + Vec3{-hx, 0, hz};
  const Vec3 t0 = base + Vec3{-ux, h, -uz}, t1 = base + Vec3{ux, h, -uz}, t2 = base + Vec3{ux, h, uz},
             t3 = base + Vec3{-ux, h, uz};
  quad(b0, t0, t1, b1);  // -z face, seen from -z: x to the right
  quad(b1, t1, t2, b2);  // +x
  quad(b2, t2, t3, b3);  // +z
  quad(b3, t3, t0, b0);  // -x
  quad(t0, t3, t2, t1);  // top, seen from above: +x right, +z up
  quad(b3, b0, b1, b2);  // bottom
}

void MeshBuilder::frustum(const Vec3& base, float rb, float rt, float h, int segments, bool caps) {
  if (!geometry_) return;
  segments = std::max(segments, 3);
  // The normal's y for an outward part of 1, which makes it perpendicular to the side. With rb =
  // 2, rt = 1 and h = 2 it is 0.5: the side runs along (-1, 2), and (1, 0.5) dotted with that is
  // 0. A height near zero falls back to a level normal.
  const float slope = h > 1e-6f ? (rb - rt) / h : 0.0f;
  auto ring = [&](int i, float r, float y) {
    const float a = 2 * kPi * float(i) / float(segments);
    return base + Vec3{plat::cos(a) * r, y, plat::sin(a) * r};
  };
  auto normal = [&](int i) {
    const float a = 2 * kPi * float(i) / float(segments);
    return Vec3{plat::cos(a), slope, plat::sin(a)}.normalized();
  };
  for (int i = 0; i < segments; ++i) {
    const float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
    // Each segment gets its own four vertices. Neighbours repeat the same normals, so the side
    // still shades smoothly, and the last segment can end at u = 1 where the first starts at 0.
    const uint32_t bl = vertex(ring(i, rb, 0), normal(i), {u0, 0}), tl = vertex(ring(i, rt, h), normal(i), {u0, 1});
    const uint32_t tr = vertex(ring(i + 1, rt, h), normal(i + 1), {u1, 1}),
                   br = vertex(ring(i + 1, rb, 0), normal(i + 1), {u1, 0});
    emit(bl, tl, tr);
    emit(bl, tr, br);
  }
  if (!caps) return;
  for (int i = 0; i < segments; ++i) {
    // The caps are fans of flat triangles, separate from the smooth side vertices, so the rim
    // stays a hard edge. The two fans run round the ring in opposite directions to face up and
    // down, and an end with no radius, such as a cone's tip, gets none.
    if (rt > 1e-6f) tri(base + Vec3{0, h, 0}, ring(i + 1, rt, h), ring(i, rt, h));
    if (rb > 1e-6f) tri(base, ring(i, rb, 0), ring(i + 1, rb, 0));
  }
}

void MeshBuilder::sphere(const Vec3& c, float r, int segments, int rings, bool upper) {
  if (!geometry_) return;
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  // Elevation runs from here to straight up in equal steps: four rings on a full sphere fall at
  // -90, -45, 0, 45 and 90 degrees. The upper half starts at the equator and is left open
  // underneath.
  const float lo = upper ? 0.0f : -kPi * 0.5f;
  // Gives a unit direction, which serves both as the normal and, times r, as the offset from the
  // centre.
  auto at = [&](int i, int j) {
    const float a = 2 * kPi * float(i) / float(segments);
    const float e = lo + (kPi * 0.5f - lo) * float(j) / float(rings);
    return Vec3{plat::cos(a) * plat::cos(e), plat::sin(e), plat::sin(a) * plat::cos(e)};
  };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      const Vec3 n0 = at(i, j), n1 = at(i, j + 1), n2 = at(i + 1, j + 1), n3 = at(i + 1, j);
      const float u0 = float(i) / segments, u1 = float(i + 1) / segments;
      const float v0 = float(j) / rings, v1 = float(j + 1) / rings;
      const uint32_t a = vertex(c + n0 * r, n0, {u0, v0}), b = vertex(c + n1 * r, n1, {u0, v1});
      const uint32_t d = vertex(c + n2 * r, n2, {u1, v1}), e = vertex(c + n3 * r, n3, {u1, v0});
      // At a pole two of the four corners fall together, so one of these two triangles has no area
      // there and the other closes the surface.
      emit(a, b, d);
      emit(a, d, e);
    }
}

void MeshBuilder::lathe(const std::vector<Vec2>& profile, int segments, const Vec3& base) {
  if (!geometry_) return;
  if (profile.size() < 2) return;
  segments = std::max(segments, 3);
  // Smooth normals: perpendicular to the profile, averaged at its joints.
  std::vector<Vec2> pn(profile.size());
  for (std::size_t k = 0; k < profile.size(); ++k) {
    // The direction at a point runs from its previous to its next neighbour; at the ends the index
    // is clamped, so only the one adjoining segment counts.
    const Vec2 a = profile[k == 0 ? 0 : k - 1], b = profile[std::min(k + 1, profile.size() - 1)];
    const Vec2 t = b - a;
    // The direction turned a quarter clockwise, which points away from the axis when the profile
    // runs bottom to top: straight up (0, 1) gives (1, 0). If the neighbours coincide there is no
    // direction, and the normal simply points outward.
    Vec2 n{t.y, -t.x};
    const float l = n.length();
    pn[k] = l > 1e-9f ? n / l : Vec2{1, 0};
  }
  auto pos = [&](int i, std::size_t k) {
    const float a = 2 * kPi * float(i) / float(segments);
    return base + Vec3{plat::cos(a) * profile[k].x, profile[k].y, plat::sin(a) * profile[k].x};
  };
  auto nrm = [&](int i, std::size_t k) {
    const float a = 2 * kPi * float(i) / float(segments);
    return Vec3{plat::cos(a) * pn[k].x, pn[k].y, plat::sin(a) * pn[k].x};
  };
  for (std::size_t k = 0; k + 1 < profile.size(); ++k)
    for (int i = 0; i < segments; ++i) {
      const float u0 = float(i) / segments, u1 = float(i + 1) / segments;
      // v follows the point's number, not the distance along the profile: with five points each
      // band covers 0.25, however long it is.
      const float v0 = float(k) / float(profile.size() - 1), v1 = float(k + 1) / float(profile.size() - 1);
      const uint32_t bl = vertex(pos(i, k), nrm(i, k), {u0, v0}), tl = vertex(pos(i, k + 1), nrm(i, k + 1), {u0, v1});
      const uint32_t tr = vertex(pos(i + 1, k + 1), nrm(i + 1, k + 1), {u1, v1}),
                     br = vertex(pos(i + 1, k), nrm(i + 1, k), {u1, v0});
      emit(bl, tl, tr);
      emit(bl, tr, br);
    }
}

void MeshBuilder::extrude_profile(const std::vector<Vec2>& profile, float half_width, float top_half_width) {
  if (!geometry_) return;
  const std::size_t n = profile.size();
  if (n < 3) return;
  if (top_half_width < 0) top_half_width = half_width;
  float y0 = profile[0].y, y1 = profile[0].y;
  for (const Vec2& p : profile) {
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // Blends the half width by height within the profile. From 1 at the bottom to 0.6 at the top,
  // over y = 0 to 2, it is 0.8 at y = 1. A profile without height keeps half_width, which avoids
  // dividing by zero.
  auto hw = [&](float y) { return y1 > y0 ? lerp(half_width, top_half_width, (y - y0) / (y1 - y0)) : half_width; };
  auto side = [&](const Vec2& p, float sign) { return Vec3{sign * hw(p.y), p.y, p.x}; };
  float area = 0;
  for (std::size_t i = 0; i < n; ++i)
    area += profile[i].x * profile[(i + 1) % n].y - profile[(i + 1) % n].x * profile[i].y;
  // Caps: the profile's triangles, wound to face +x on the right and -x on the left.
  for (const auto& t : triangulate_polygon(profile)) {
    Vec3 a = side(profile[t[0]], 1), b = side(profile[t[1]], 1), c = side(profile[t[2]], 1);
    // The triangles carry the profile's winding, which may be either, so the facing is read from
    // the real normal. Only the sign of x is tested, as a narrowing top tilts the caps.
    if (face_normal(a, b, c).x < 0) std::swap(b, c);
    tri(a, b, c);
    Vec3 la = side(profile[t[0]], -1), lb = side(profile[t[1]], -1), lc = side(profile[t[2]], -1);
    if (face_normal(la, lb, lc).x > 0) std::swap(lb, lc);
    tri(la, lb, lc);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2& a = profile[i];
    const Vec2& b = profile[(i + 1) % n];
    // The band between the caps along this edge, turned to face out.
    Vec3 q0 = side(a, -1), q1 = side(a, 1), q2 = side(b, 1), q3 = side(b, -1);
    // Outward is to the left of travel round a clockwise profile, to the right of a
    // counter-clockwise one (profile x is z, profile y is y).
    const Vec2 d = b - a;
    // For a clockwise profile, travelling along the top toward +z gives d = (1, 0) and an outward
    // direction of +y. Using the edge itself rather than a centre point keeps this right in
    // notches such as wheel arches.
    const Vec3 out = area < 0 ? Vec3{0, d.x, -d.y} : Vec3{0, -d.x, d.y};
    Vec3 nn = face_normal(q0, q1, q2);
    if (dot(nn, out) < 0) {
      std::swap(q0, q1);
      std::swap(q2, q3);
    }
    quad(q0, q1, q2, q3);
  }
}

void MeshBuilder::prism(const std::vector<Vec2>& fp, float y0, float y1, bool cap_bottom) {
  if (!geometry_) return;
  const std::size_t n = fp.size();
  if (n < 3) return;
  Vec2 c{0, 0};
  for (const Vec2& p : fp) c += p;
  // The average corner is the hub of both cap fans and the reference for which way is out, so the
  // footprint must be one whose corners and edges can all be seen from it, as with a convex shape.
  c = c / float(n);
  const Vec3 top{c.x, y1, c.y}, bot{c.x, y0, c.y};
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = fp[i], b = fp[(i + 1) % n];
    // The caps aren't turned like the walls below, so they depend on the footprint being clockwise
    // from above. The bottom takes b before a to face down.
    tri(top, Vec3{a.x, y1, a.y}, Vec3{b.x, y1, b.y});
    if (cap_bottom) tri(bot, Vec3{b.x, y0, b.y}, Vec3{a.x, y0, a.y});
    Vec3 q0{a.x, y0, a.y}, q1{a.x, y1, a.y}, q2{b.x, y1, b.y}, q3{b.x, y0, b.y};
    const Vec3 nn = face_normal(q0, q1, q2);
    const Vec3 out{(a.x + b.x) * 0.5f - c.x, 0, (a.y + b.y) * 0.5f - c.y};
    if (dot(nn, out) < 0) {
      // Swapping along the edge reverses the winding yet keeps q0 and q3 at the bottom, so a
      // texture spanning the wall stays upright.
      std::swap(q0, q3);
      std::swap(q1, q2);
    }
    quad(q0, q1, q2, q3);
  }
}

void MeshBuilder::ribbon(const std::vector<Vec3>& left, const std::vector<Vec3>& right, bool closed) {
  if (!geometry_) return;
  // Extra points in the longer edge are ignored.
  const std::size_t n = std::min(left.size(), right.size());
  if (n < 2) return;
  float dist = 0;
  // A closed strip has one more segment, joining the last pair of points to the first.
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const std::size_t j = (i + 1) % n;
    // Length is measured along the middle of the strip, so both edges share the same v even in a
    // bend where one is longer. With a uv scale of 0.5, segments of 4 m and 6 m give v = 0, 2 and
    // 5.
    const float len = ((left[j] + right[j]) * 0.5f - (left[i] + right[i]) * 0.5f).length();
    const float v0 = uv_per_metre_ > 0 ? dist * uv_per_metre_ : float(i);
    const float v1 = uv_per_metre_ > 0 ? (dist + len) * uv_per_metre_ : float(i + 1);
    dist += len;
    Vec3 a = left[i], b = left[j], c = right[j], d = right[i];
    Vec2 ua{0, v0}, ub{0, v1}, uc{1, v1}, ud{1, v0};
    // Facing up whichever side the caller called left.
    if (face_normal(a, b, c).y < 0) {
      std::swap(a, d);
      std::swap(b, c);
      std::swap(ua, ud);
      std::swap(ub, uc);
    }
    quad_uv(a, b, c, d, ua, ub, uc, ud);
  }
}

// Afterwards the builder is replaced by a new one with the same number of slots, so its
// transforms, colour, current slot, uv scale and geometry switch are back at their defaults.
std::shared_ptr<Mesh> MeshBuilder::build(std::string name) && {
  auto m = std::make_shared<Mesh>();
  m->name = std::move(name);
  m->positions = std::move(positions_);
  m->normals = std::move(normals_);
  m->uvs = std::move(uvs_);
  m->colors = std::move(colors_);
  // A single slot's list can be moved whole; several have to be copied one after another into the
  // mesh's one index list.
  if (slots_.size() == 1) {
    m->indices = std::move(slots_[0]);
    m->submeshes.push_back({0, uint32_t(m->indices.size())});
  } else {
    std::size_t total = 0;
    for (const auto& s : slots_) total += s.size();
    m->indices.reserve(total);
    for (const auto& s : slots_) {
      m->submeshes.push_back({uint32_t(m->indices.size()), uint32_t(s.size())});
      m->indices.insert(m->indices.end(), s.begin(), s.end());
    }
  }
  *this = MeshBuilder(int(slots_.size()));
  return m;
}

// Copies everything, so the builder can go on adding shapes and build again.
std::shared_ptr<Mesh> MeshBuilder::build(std::string name) const& {
  auto m = std::make_shared<Mesh>();
  m->name = std::move(name);
  m->positions = positions_;
  m->normals = normals_;
  m->uvs = uvs_;
  m->colors = colors_;
  for (const auto& s : slots_) {
    Submesh r;
    r.first_index = uint32_t(m->indices.size());
    r.index_count = uint32_t(s.size());
    // The indices need no shifting when joined, since all slots refer to the same vertex arrays.
    m->indices.insert(m->indices.end(), s.begin(), s.end());
    m->submeshes.push_back(r);
  }
  return m;
}

}  // namespace plat
