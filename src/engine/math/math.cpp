/*
 * Turns angles, rotations, colours and floats from one form into another. The trigonometry goes
 * through the plat functions, so rotations come out the same on each platform. Quaternions are
 * built either from half-angle turns about an axis or from three basis axes, and euler_angles
 * reads the matrix terms of the yaw * pitch * roll product back out. The functions share no state.
 * Degenerate input such as a zero axis or a zero quaternion gives the identity, not a NaN.
 */
#include "engine/math/math.hpp"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/math/elementary.hpp"

namespace plat {

float angle_between(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(a.length_sq() * b.length_sq());
  // Zero or tiny vectors have no direction, and dividing by their lengths would give NaN or noise.
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN.
  const float c = std::clamp(dot(a, b) / denom, -1.0f, 1.0f);
  return plat::acos(c) * kRad2Deg;
}

float delta_angle(float current, float target) {
  // fmod keeps the sign of the difference, so d lies in (-360, 360) and one correction either way
  // is enough. From 350 to 10 it is -340, which becomes 20.
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  // The test includes -180 itself, so a half turn comes out as +180 whichever way it was asked.
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// The result is not wrapped: going from 350 to 10 with t = 1 gives 370.
float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * clamp01(t); }

namespace {
// A turn about a unit axis.
Quat turn(float degrees, const Vec3& n) {
  // A quaternion acts on a vector from both sides, so it carries half the angle. The axis must
  // already be unit length, or the result is not a unit quaternion.
  const float half = degrees * kDeg2Rad * 0.5f;
  float s = 0, c = 1;
  plat::sincos(half, s, c);
  return {n.x * s, n.y * s, n.z * s, c};
}
}  // namespace

Quat Quat::angle_axis(float degrees, const Vec3& axis) {
  const Vec3 n = axis.normalized();
  // normalized() gives zero for an axis too short to have a direction.
  if (n.length_sq() == 0.0f) return {};
  return turn(degrees, n);
}

Quat Quat::euler(float x_deg, float y_deg, float z_deg) {
  // The basis axes are their own normalisation: the same turns as angle_axis gives.
  return (turn(y_deg, Vec3::up()) * turn(x_deg, Vec3::right()) * turn(z_deg, Vec3::forward())).normalized();
}

Quat Quat::normalized() const {
  const float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-20f) return {};
  return {x / l, y / l, z / l, w / l};
}

namespace {
float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  // -90 becomes 270. A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added, and
  // the next test brings that back to 0.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// Rotation from a basis given by its three unit axes (columns).
Quat from_basis(const Vec3& r, const Vec3& u, const Vec3& f) {
  // Matrix m[row][col] with columns r, u, f.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  // The trace equals 4w² - 1. Each branch solves first for a component that is well away from
  // zero, so that s, four times that component, is a good divisor. A half turn about Y has trace
  // -1 and takes the m11 branch: s = 4, giving (0, 1, 0, 0).
  const float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}
}  // namespace

Quat Quat::look_rotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = forward.normalized();
  if (f.length_sq() == 0.0f) return {};
  // Left-handed: right = up x forward.
  Vec3 r = cross(up, f);
  // A zero up vector lands here too. World up serves unless forward is nearly vertical itself,
  // when X is used.
  if (r.length_sq() < 1e-12f) {
    // Up parallel to forward: pick any perpendicular right.
    r = cross(std::fabs(f.y) < 0.99f ? Vec3::up() : Vec3::right(), f);
  }
  r = r.normalized();
  // f and r are unit and perpendicular, so u needs no normalising. The caller's up only steers the
  // choice of r.
  const Vec3 u = cross(f, r);
  return from_basis(r, u, f);
}

Vec3 Quat::euler_angles() const {
  // Inverse of q = Ry * Rx * Rz. Rotation matrix terms we need:
  const Quat q = normalized();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const float m12 = 2 * (yz - wx);  // row 1 col 2
  // In this rotation order m12 is minus the sine of the pitch. asin limits pitch to -90..90, so a
  // pitch of 120 given to euler() comes back as 60 with yaw and roll each turned by 180: the same
  // rotation in other numbers.
  const float sx = std::clamp(-m12, -1.0f, 1.0f);
  const float pitch = plat::asin(sx);
  float yaw, roll;
  // Past about 89.2 degrees of pitch, the terms used for yaw and roll shrink towards zero and
  // their ratio loses its meaning.
  if (std::fabs(sx) < 0.9999f) {
    const float m02 = 2 * (xz + wy), m22 = 1 - 2 * (xx + yy);
    const float m10 = 2 * (xy + wz), m11 = 1 - 2 * (xx + zz);
    yaw = plat::atan2(m02, m22);
    roll = plat::atan2(m10, m11);
  } else {
    // Gimbal lock: fold roll into yaw.
    const float m20 = 2 * (xz - wy), m00 = 1 - 2 * (yy + zz);
    // Only a combination of yaw and roll is left here: pitch 90, yaw 30, roll 10 comes back as yaw
    // 20, roll 0.
    yaw = plat::atan2(-m20, m00);
    roll = 0;
  }
  return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // q and -q are the same rotation, so b is flipped to the side of a to avoid the long way round.
  const float sign = dot(a, b) < 0 ? -1.0f : 1.0f;
  return Quat{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
              a.w + (b.w * sign - a.w) * t}
      .normalized();
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  float d = dot(a, b);
  Quat bb = b;
  if (d < 0) {
    d = -d;
    bb = {-b.x, -b.y, -b.z, -b.w};
  }
  // Dividing by the sine of a tiny angle loses precision, and a straight blend is nearly the same
  // there. This also keeps a dot product rounded above 1 away from acos.
  if (d > 0.9995f) return nlerp(a, bb, t);
  const float theta = plat::acos(d);
  const float s = plat::sin(theta);
  const float wa = plat::sin((1 - t) * theta) / s, wb = plat::sin(t * theta) / s;
  return Quat{a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb, a.w * wa + bb.w * wb}.normalized();
}

float angle_between(const Quat& a, const Quat& b) {
  // The absolute value treats q and -q as one rotation. The dot product is the cosine of half the
  // angle, hence the doubling below.
  const float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return 2.0f * plat::acos(d) * kRad2Deg;
}

Color hsv_to_rgb(float h, float s, float v) {
  h = h - std::floor(h);
  s = clamp01(s);
  v = clamp01(v);
  const float h6 = h * 6.0f;
  // A tiny negative hue can wrap to exactly 1, making h6 equal 6; the remainder sends it back to
  // the red sector.
  const int i = static_cast<int>(h6) % 6;
  const float f = h6 - std::floor(h6);
  // p is the lowest channel, q falls across the sector and t rises. Hue 0.5 at full s and v gives
  // sector 3 with f = 0, so (0, 1, 1), cyan.
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

void rgb_to_hsv(const Color& c, float& h, float& s, float& v) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  const float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  // Greys have no hue; 0 is reported and the division by d is avoided.
  if (d <= 0) {
    h = 0;
    return;
  }
  // Adding 6 keeps the hue positive when blue exceeds green: (1, 0, 0.5) gives -0.5 + 6 = 5.5, or
  // about 0.917 after the division.
  if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
  else if (mx == c.g) h = (c.b - c.r) / d + 2.0f;
  else h = (c.r - c.g) / d + 4.0f;
  h /= 6.0f;
}

int32_t round_half_even(float v) {
  if (std::isnan(v)) return 0;
  // This is the largest float below 2^31. Casting anything beyond the int range would be
  // undefined, so both ends are settled before the cast.
  if (v >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  // Exact in float arithmetic: find the floor, then decide ties by parity.
  const float fl = std::floor(v);
  const float diff = v - fl;
  auto i = static_cast<int64_t>(fl);
  // For -2.5 the floor is -3 and the difference 0.5; -3 is odd, so it steps up to -2.
  if (diff > 0.5f || (diff == 0.5f && (i & 1) != 0)) ++i;
  return static_cast<int32_t>(i);
}

std::string float_to_text(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0.0f) return "0";
  // A whole number below ten million is its digits, as %.7G prints it (scores on the display
  // every frame), without the cost of the general formatter.
  if (std::fabs(v) < 1e7f && std::floor(v) == v) return std::to_string(static_cast<int32_t>(v));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  std::string s = buf;
  // %G gives E+08 / E-05 style exponents already; keep two exponent digits as the platform does.
  const auto e = s.find('E');
  // The exponent is set aside so that trimming zeros cannot touch one like E+10.
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  std::string exp = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  return mant + exp;
}

}  // namespace plat
