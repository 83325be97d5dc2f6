// 4x4 matrices for drawing and picking: one set of conventions shared by the cameras, the
// renderer and anything that turns a screen point into a world point.
//
// - Column-major storage, m[col * 4 + row], as GL uniforms expect; vectors are columns (M * v).
// - Left-handed world (see math.hpp): the camera looks down its +Z, +Y up, +X right.
// - Projections map view depth near..far to clip z -1..1 (GL convention) and put the view depth
//   in clip w, so a point behind the camera has w < 0.
#pragma once

#include "engine/math/math.hpp"

namespace plat {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  static Mat4 identity() { return {}; }
  static Mat4 translation(const Vec3& t);
  static Mat4 scaling(const Vec3& s);
  static Mat4 rotation(const Quat& q);
  // Translation * rotation * scale: the local-to-world matrix of a transform.
  static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
  // Vertical field of view in degrees; aspect = width / height; near, far in metres (> 0).
  static Mat4 perspective(float fov_y_deg, float aspect, float near_m, float far_m);
  // half_height in metres (the camera's orthographic size); aspect = width / height.
  static Mat4 orthographic(float half_height, float aspect, float near_m, float far_m);
  // World-to-view of a camera at `position` with rotation `rotation` (scale ignored).
  static Mat4 view(const Vec3& position, const Quat& rotation);

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& v) const;
  // Point with w = 1, divided by the resulting w when it is not 0.
  Vec3 transform_point(const Vec3& p) const;
  // Direction with w = 0 (no translation).
  Vec3 transform_vector(const Vec3& v) const;
  Mat4 transposed() const;
  // General inverse; a singular matrix gives identity.
  Mat4 inverse() const;
};

// Inline: mesh building and picking call these for every vertex.
inline Vec4 Mat4::operator*(const Vec4& v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

inline Vec3 Mat4::transform_point(const Vec3& p) const {
  const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
  if (r.w != 0.0f && r.w != 1.0f) return {r.x / r.w, r.y / r.w, r.z / r.w};
  return {r.x, r.y, r.z};
}

inline Vec3 Mat4::transform_vector(const Vec3& v) const {
  const Vec4 r = *this * Vec4{v.x, v.y, v.z, 0.0f};
  return {r.x, r.y, r.z};
}

}  // namespace plat
