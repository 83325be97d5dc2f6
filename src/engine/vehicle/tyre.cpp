#include "engine/vehicle/tyre.hpp"

#include <cmath>
#include <limits>

#include "engine/math/elementary.hpp"

namespace plat {

TyreCurve TyreCurve::from(const TyreCurveSettings& s, bool angle_in_degrees) {
  TyreCurve k;
  k.peak_slip = std::max(1e-4f, angle_in_degrees ? s.peak_slip * kDeg2Rad : s.peak_slip);
  k.peak_mu = std::max(0.05f, s.peak_mu);
  k.sliding_mu = std::clamp(s.sliding_mu, 0.05f, k.peak_mu);
  k.e = std::clamp(s.curvature, -2.0f, 0.95f);
  // The far end of the curve is sin(C·pi/2); the sliding ratio fixes C in [1, 2).
  const float ratio = std::min(k.sliding_mu / k.peak_mu, 0.98f);
  k.c = 2.0f - 2.0f / kPi * plat::asin(ratio);
  // The peak sits where the atan argument reaches tan(pi / 2C); solve for B with E in the way.
  const float target = plat::tan(kPi / (2.0f * k.c));
  float lo = 1e-3f, hi = 100.0f;
  for (int i = 0; i < 60; ++i) {
    const float mid = 0.5f * (lo + hi);
    const float g = (1.0f - k.e) * mid + k.e * plat::atan(mid) - target;
    (g < 0 ? lo : hi) = mid;
  }
  k.b = 0.5f * (lo + hi);
  return k;
}

float TyreCurve::shape(float r) const {
  const float br = b * r;
  // With no curvature (every car as shipped) the E term is a zero and br minus it is br itself,
  // so the inner arc tangent, half the cost of a tyre force, can be left out. Only for E = +0
  // and a finite br: with E = -0 a br of -0 comes out +0, and an infinite br makes 0 × inf, a
  // NaN, in the full formula.
  if (e == 0.0f && !std::signbit(e) && std::fabs(br) <= std::numeric_limits<float>::max())
    return plat::sin(c * plat::atan(br));
  return plat::sin(c * plat::atan(br - e * (br - plat::atan(br))));
}

TyreModel TyreModel::from(const TyreSettings& s) {
  TyreModel m;
  m.longitudinal = TyreCurve::from(s.longitudinal, false);
  m.lateral = TyreCurve::from(s.lateral, true);
  m.reference_load = std::max(1.0f, s.reference_load);
  m.load_sensitivity = std::clamp(s.load_sensitivity, 0.0f, 0.5f);
  m.rolling_resistance = std::max(0.0f, s.rolling_resistance);
  return m;
}

float TyreModel::load_factor(float load_n) const {
  const float f = 1.0f - load_sensitivity * (load_n / reference_load - 1.0f);
  return std::clamp(f, 0.6f, 1.25f);
}

TyreModel::Force TyreModel::force(float load_n, float slip_ratio, float slip_angle_rad, float lateral_grip) const {
  Force out;
  if (!(load_n > 0)) return out;
  const float sx = slip_ratio / longitudinal.peak_slip;
  const float sy = slip_angle_rad / lateral.peak_slip;
  const float r = std::sqrt(sx * sx + sy * sy);
  out.combined_slip = r;
  if (r < 1e-7f) return out;
  const float lf = load_factor(load_n) * load_n;
  out.longitudinal = longitudinal.peak_mu * lf * longitudinal.shape(r) * (sx / r);
  out.lateral = -lateral.peak_mu * lateral_grip * lf * lateral.shape(r) * (sy / r);
  return out;
}

float TyreModel::longitudinal_stiffness(float load_n) const {
  return longitudinal.peak_mu * load_factor(load_n) * load_n * longitudinal.initial_slope() / longitudinal.peak_slip;
}

float TyreModel::cornering_stiffness(float load_n) const {
  return lateral.peak_mu * load_factor(load_n) * load_n * lateral.initial_slope() / lateral.peak_slip;
}

}  // namespace plat
