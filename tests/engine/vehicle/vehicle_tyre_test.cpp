#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/elementary.hpp"
#include "engine/vehicle/powertrain.hpp"
#include "engine/vehicle/tyre.hpp"

using namespace plat;

namespace {

TyreModel default_tyre() { return TyreModel::from(TyreSettings{}); }

TEST(TyreModel, EachCurvePeaksAtItsPeakSlipAndFallsToItsSlidingValue) {
  const TyreSettings s{};
  const TyreModel t = TyreModel::from(s);
  const float load = s.reference_load;
  struct Case {
    const char* name;
    float peak_slip;  // slip ratio, or radians
    float peak_mu, sliding_mu;
    bool lateral;
  } cases[] = {
      {"longitudinal", s.longitudinal.peak_slip, s.longitudinal.peak_mu, s.longitudinal.sliding_mu, false},
      {"lateral", s.lateral.peak_slip * kDeg2Rad, s.lateral.peak_mu, s.lateral.sliding_mu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = [&](float slip) {
      const auto r = c.lateral ? t.force(load, 0, slip) : t.force(load, slip, 0);
      return std::fabs(c.lateral ? r.lateral : r.longitudinal);
    };
    const float peak = f(c.peak_slip);
    EXPECT_NEAR(peak, c.peak_mu * load, c.peak_mu * load * 0.01f);
    EXPECT_LT(f(c.peak_slip * 0.7f), peak);
    EXPECT_LT(f(c.peak_slip * 1.4f), peak);
    // Far past the peak only the sliding friction is left (the curve approaches it from above).
    const float far = f(c.lateral ? 1.5f : 40.0f * c.peak_slip);
    EXPECT_GT(far, c.sliding_mu * load * 0.99f);
    EXPECT_LT(far, c.sliding_mu * load * 1.06f);
  }
}

TEST(TyreModel, ACurveWithoutCurvatureKeepsTheFullFormulasBits) {
  // A curve with E = 0 leaves out the inner arc tangent, whose term vanishes: the forces (and so
  // every recorded run) must not move by a bit, whatever the slip.
  const float inf = std::numeric_limits<float>::infinity();
  const TyreModel t = default_tyre();
  for (TyreCurve k : {t.longitudinal, t.lateral}) {
    for (float e : {0.0f, -0.0f}) {
      k.e = e;
      for (float r : {0.0f, -0.0f, 1e-40f, 1e-7f, 0.01f, 0.3f, 1.0f, 1.7f, 4.0f, 55.5f, 1e6f, 3e38f, -0.8f, inf,
                      std::numeric_limits<float>::quiet_NaN()}) {
        const float br = k.b * r;
        const float full = plat::sin(k.c * plat::atan(br - k.e * (br - plat::atan(br))));
        const float got = k.shape(r);
        if (std::isnan(full)) {
          EXPECT_TRUE(std::isnan(got)) << "r = " << r;
        } else {
          EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(full)) << "r = " << r << ", e = " << e;
        }
      }
    }
  }
}

TEST(TyreModel, ForcesOpposeTheSlip) {
  const TyreModel t = default_tyre();
  EXPECT_GT(t.force(3000, 0.05f, 0).longitudinal, 0);   // spinning: pushes forward
  EXPECT_LT(t.force(3000, -0.05f, 0).longitudinal, 0);  // braking: pulls back
  EXPECT_LT(t.force(3000, 0, 0.05f).lateral, 0);        // patch slides right: force to the left
  EXPECT_GT(t.force(3000, 0, -0.05f).lateral, 0);
  EXPECT_EQ(t.force(0, 0.1f, 0.1f).longitudinal, 0);    // no load, no force
}

TEST(TyreModel, CombinedSlipStaysInsideTheFrictionEllipse) {
  const TyreSettings s{};
  const TyreModel t = TyreModel::from(s);
  const float load = 4000;
  const float mx = s.longitudinal.peak_mu * t.load_factor(load) * load;
  const float my = s.lateral.peak_mu * t.load_factor(load) * load;
  for (float kappa : {0.0f, 0.03f, 0.1f, 0.3f, 1.0f})
    for (float alpha_deg : {0.0f, 3.0f, 8.0f, 20.0f, 60.0f}) {
      const auto f = t.force(load, kappa, alpha_deg * kDeg2Rad);
      const float e = (f.longitudinal / mx) * (f.longitudinal / mx) + (f.lateral / my) * (f.lateral / my);
      EXPECT_LE(e, 1.0f + 1e-4f) << "kappa " << kappa << " alpha " << alpha_deg;
    }
  // The point of it: a locked or spinning wheel has little side grip left.
  const float side_rolling = std::fabs(t.force(load, 0, 6 * kDeg2Rad).lateral);
  const float side_locked = std::fabs(t.force(load, -1.0f, 6 * kDeg2Rad).lateral);
  const float side_spinning = std::fabs(t.force(load, 0.5f, 6 * kDeg2Rad).lateral);
  EXPECT_LT(side_locked, side_rolling * 0.2f);
  EXPECT_LT(side_spinning, side_rolling * 0.4f);
}

TEST(TyreModel, MoreLoadGivesLessThanProportionallyMoreGrip) {
  const TyreModel t = default_tyre();
  const float alpha = 8 * kDeg2Rad;
  const float one = std::fabs(t.force(3000, 0, alpha).lateral);
  const float two = std::fabs(t.force(6000, 0, alpha).lateral);
  EXPECT_GT(two, one * 1.5f);
  EXPECT_LT(two, one * 1.95f);
  EXPECT_GT(t.cornering_stiffness(3000), 0);
  EXPECT_LT(t.cornering_stiffness(6000), 2 * t.cornering_stiffness(3000));
}

TEST(Engine, TorqueFollowsTheCurveAndTheLimiterCutsIt) {
  EngineSettings e;
  e.torque_curve = {{1000, 100}, {3000, 300}, {6000, 200}};
  e.max_rpm = 6500;
  e.friction_torque = 50;
  EXPECT_FLOAT_EQ(engine_full_torque(e, 500), 100);   // flat before the first point
  EXPECT_FLOAT_EQ(engine_full_torque(e, 2000), 200);  // linear between points
  EXPECT_FLOAT_EQ(engine_full_torque(e, 4500), 250);
  EXPECT_FLOAT_EQ(engine_full_torque(e, 7000), 200);  // flat after the last
  EXPECT_FLOAT_EQ(engine_torque(e, 3000, 1), 300);
  EXPECT_LT(engine_torque(e, 3000, 0), 0);            // shut throttle brakes
  EXPECT_LT(engine_torque(e, 6600, 1), 0);            // limiter
  e.torque_scale = 1.5f;
  EXPECT_FLOAT_EQ(engine_full_torque(e, 3000), 450);
}

struct GearboxRun {
  GearboxSettings s{};
  Gearbox box{};
  float dt = 1.0f / 60.0f;
  // Drives the box with the wheels turning at road speed.
  void at(float speed_ms, float throttle, float seconds = 1.0f, bool sliding = false, float wheel_factor = 1.0f) {
    const float road = speed_ms / 0.33f;
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i)
      box.update(s, dt, {throttle, speed_ms, road * wheel_factor, road, 7200, sliding});
  }
};

TEST(Gearbox, AutomaticSequence) {
  GearboxRun g;
  g.at(0, 0);
  EXPECT_EQ(g.box.gear(), 0) << "neutral at rest with the pedals off";
  g.at(0, 1);
  EXPECT_EQ(g.box.gear(), 1);
  EXPECT_FALSE(g.box.shifting()) << "engaging first from neutral does not cut the drive";
  g.at(0, -1);
  EXPECT_EQ(g.box.gear(), -1);
  EXPECT_LT(g.box.total_ratio(g.s), 0);
  g.at(0, 1);
  EXPECT_EQ(g.box.gear(), 1);

  // Accelerating: one gear at a time, each shift cuts the drive briefly.
  int last = 1, shifts = 0;
  for (float v = 1; v < 80; v += 0.25f) {
    g.at(v, 1, 0.05f);
    if (g.box.gear() != last) {
      EXPECT_EQ(g.box.gear(), last + 1) << "at " << v << " m/s";
      last = g.box.gear();
      ++shifts;
    }
  }
  EXPECT_EQ(g.box.gear(), g.box.forward_gears(g.s));
  EXPECT_EQ(shifts, g.box.forward_gears(g.s) - 1);

  // Slowing down comes back down the gears, without hunting on the way.
  last = g.box.gear();
  int changes = 0;
  for (float v = 80; v > 2; v -= 0.1f) {
    g.at(v, 0.3f, 0.02f);
    if (g.box.gear() != last) {
      EXPECT_EQ(g.box.gear(), last - 1);
      last = g.box.gear();
      ++changes;
    }
  }
  EXPECT_EQ(g.box.gear(), 1);
  EXPECT_EQ(changes, g.box.forward_gears(g.s) - 1);
}

TEST(Gearbox, WheelspinAndSlidesHoldTheGear) {
  GearboxRun g;
  g.at(0, 1);
  // Launch with the wheels spinning three times faster than the road: stays in first.
  g.at(5, 1, 2.0f, false, 3.0f);
  EXPECT_EQ(g.box.gear(), 1);
  // Second gear, sliding and slowing: no shift down.
  g.box.reset();
  g.at(0, 1, 0.1f);
  g.at(25, 1, 2.0f);
  const int gear = g.box.gear();
  ASSERT_GE(gear, 2);
  g.at(8, 1, 2.0f, true, 1.6f);
  EXPECT_EQ(g.box.gear(), gear);
}

}  // namespace
