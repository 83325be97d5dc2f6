// The tyre model: steady-state forces from slip, with combined slip and load sensitivity.
//
// Design note
// - Each direction has its own magic-formula-shaped curve (tyre settings: peak slip, peak and
//   sliding friction). Slips are normalised by their peak slip, sx = slip_ratio / peak_ratio and
//   sy = slip_angle / peak_angle, and the combined normalised slip r = |(sx, sy)| is fed to both
//   curves; each direction gets its share sx/r, sy/r. Below the peaks this is a friction ellipse
//   with axes mu_x·load and mu_y·load; past them both forces fall to their sliding values. A
//   locked or spinning wheel therefore loses most of its side grip, which is what starts a drift.
// - Load sensitivity: the friction coefficients fall linearly with load above the reference load
//   (and rise below it, within limits), so moving weight onto one tyre gains less than the other
//   loses, which is what makes weight transfer matter.
// - This header is the steady-state part only. Transient behaviour (relaxation length) and the
//   stable integration at low speed live in the vehicle, which owns the wheel state.
#pragma once

#include "engine/vehicle/car_settings.hpp"

namespace plat {

// Normalised curve constants derived once from the settings: f(1) = 1 is the peak, f(inf) the
// sliding ratio.
struct TyreCurve {
  float b = 1, c = 1.4f, e = 0;
  float peak_slip = 0.1f;  // in the curve's own unit (slip ratio, or radians for the lateral curve)
  float peak_mu = 1, sliding_mu = 0.9f;

  static TyreCurve from(const TyreCurveSettings& s, bool angle_in_degrees);
  // Force ratio to the peak at a normalised slip r >= 0 (r = 1 is the peak), 0..1.
  float shape(float r) const;
  // Slope of shape() at r = 0, per unit of normalised slip.
  float initial_slope() const { return b * c; }
};

struct TyreModel {
  TyreCurve longitudinal;
  TyreCurve lateral;
  float reference_load = 3500;
  float load_sensitivity = 0.12f;
  float rolling_resistance = 0.012f;

  static TyreModel from(const TyreSettings& s);

  // Friction coefficient scale at a load (1 at the reference load), kept within 0.6..1.25.
  float load_factor(float load_n) const;

  struct Force {
    float longitudinal = 0;  // along the wheel's heading, + forward (N)
    float lateral = 0;       // along the wheel's right, + right (N)
    float combined_slip = 0; // normalised combined slip r: below 1 gripping, above 1 sliding (1)
  };
  // slip_ratio: (wheel surface speed - ground speed) / ground speed, + when the wheel spins faster.
  // slip_angle: radians, + when the contact patch moves to the wheel's right.
  // lateral_grip scales the side friction (the drift helps trim the rear's), 1 for the tyre as is.
  Force force(float load_n, float slip_ratio, float slip_angle_rad, float lateral_grip = 1.0f) const;

  // Force per unit of slip ratio / slip angle at zero slip, at a load (N per 1, N per radian).
  float longitudinal_stiffness(float load_n) const;
  float cornering_stiffness(float load_n) const;
};

}  // namespace plat
