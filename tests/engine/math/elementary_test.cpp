/*
 * Checks the plat elementary functions for accuracy, edge values and repeatable bits. The accuracy
 * test takes double libm results rounded to float as the truth and measures the distance in
 * representable floats through float_ulps. The next one covers signed zeros, infinities and NaN,
 * another holds the joint sincos to the separate calls, and the last pins a few results to fixed
 * bit patterns. The tests share no state. A changed approximation can stay within the accuracy
 * bound and still fail the pinned bits.
 */
#include "engine/math/elementary.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Units in the last place of a float between two floats (both finite).
int64_t float_ulps(float a, float b) {
  // Maps the bits to an integer that rises with the float's value, so neighbouring floats differ
  // by 1. Negative floats have bit patterns that run backwards and are mirrored: -0.0 is INT32_MIN
  // and gives 0, the same as +0.0, and the smallest negative subnormal gives -1.
  auto key = [](float f) {
    const int32_t i = std::bit_cast<int32_t>(f);
    return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
  };
  // Needs 64 bits: the keys of the largest negative and the largest positive float lie almost 2^32
  // apart.
  const int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// One function to sweep over [lo, hi]. The lambdas in the table pick the float overload for ours
// and the double one for reference.
struct Sweep {
  const char* name;
  std::function<float(float)> ours;
  std::function<double(double)> reference;  // libm in double, rounded once: the float truth
  float lo, hi;
};

TEST(Elementary, FloatResultsAreWithinOneUlpOfTheRoundedTrueValue) {
  const Sweep sweeps[] = {
      {"sin", [](float x) { return plat::sin(x); }, [](double x) { return std::sin(x); }, -40, 40},
      {"cos", [](float x) { return plat::cos(x); }, [](double x) { return std::cos(x); }, -40, 40},
      {"tan", [](float x) { return plat::tan(x); }, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
      {"asin", [](float x) { return plat::asin(x); }, [](double x) { return std::asin(x); }, -1, 1},
      {"acos", [](float x) { return plat::acos(x); }, [](double x) { return std::acos(x); }, -1, 1},
      {"atan", [](float x) { return plat::atan(x); }, [](double x) { return std::atan(x); }, -300, 300},
      {"exp", [](float x) { return plat::exp(x); }, [](double x) { return std::exp(x); }, -80, 80},
      {"exp2", [](float x) { return plat::exp2(x); }, [](double x) { return std::exp2(x); }, -120, 120},
      {"log", [](float x) { return plat::log(x); }, [](double x) { return std::log(x); }, 1e-6f, 1e6f},
      {"log2", [](float x) { return plat::log2(x); }, [](double x) { return std::log2(x); }, 1e-6f, 1e6f},
  };
  constexpr int kSteps = 20011;  // odd, so the sweep does not land on round values only
  for (const Sweep& s : sweeps) {
    int64_t worst = 0;
    float worst_at = 0;
    for (int i = 0; i <= kSteps; ++i) {
      // Step 0 gives lo and the last step gives hi, so asin and acos are tried at exactly -1 and 1
      // and never outside their domain.
      const float x = s.lo + (s.hi - s.lo) * static_cast<float>(i) / kSteps;
      const float want = static_cast<float>(s.reference(x));
      const float got = s.ours(x);
      // Near a zero of the function the relative measure means nothing: compare absolutely.
      if (std::fabs(want) < 1e-6f) {
        // Small results of exp and exp2 come here too, not just zero crossings: exp drops below
        // 1e-6 at about x = -13.8.
        EXPECT_NEAR(got, want, 1e-7f) << s.name << "(" << x << ")";
        continue;
      }
      const int64_t u = float_ulps(got, want);
      // Keeping just the worst point gives one failure per function, with the argument to
      // reproduce it, instead of thousands.
      if (u > worst) {
        worst = u;
        worst_at = x;
      }
    }
    EXPECT_LE(worst, 1) << s.name << " at " << worst_at;
  }
  // Two-argument functions over every quadrant.
  for (int i = -60; i <= 60; ++i)
    for (int j = -60; j <= 60; ++j) {
      const float y = i * 0.37f, x = j * 0.53f;
      // The floats are widened, not recomputed in double, so both sides see the same arguments.
      // The grid includes the axes and the origin.
      EXPECT_LE(float_ulps(plat::atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))), 1)
          << "atan2(" << y << ", " << x << ")";
      // A negative base with a fractional exponent gives NaN, which float_ulps cannot measure.
      if (x > 0) {
        EXPECT_LE(float_ulps(plat::pow(x, y * 0.1f), static_cast<float>(std::pow(double(x), double(y * 0.1f)))), 1)
            << "pow(" << x << ", " << y * 0.1f << ")";
      }
    }
}

// Expected values are exact, with no tolerance: pi is the nearest double, and its fractions are
// computed in double as well.
TEST(Elementary, EdgesBehaveAsInC) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double pi = 3.14159265358979323846;
  struct Case {
    std::string what;
    double got, want;
  };
  const Case cases[] = {
      {"sin(-0)", plat::sin(-0.0), -0.0},      {"tan(-0)", plat::tan(-0.0), -0.0},
      {"atan(-0)", plat::atan(-0.0), -0.0},    {"asin(-0)", plat::asin(-0.0), -0.0},
      {"cos(0)", plat::cos(0.0), 1.0},         {"atan(inf)", plat::atan(inf), pi / 2},
      {"atan2(0, -0)", plat::atan2(0.0, -0.0), pi},
      {"atan2(-0, -0)", plat::atan2(-0.0, -0.0), -pi},
      {"atan2(-0, 0)", plat::atan2(-0.0, 0.0), -0.0},
      {"atan2(1, 0)", plat::atan2(1.0, 0.0), pi / 2},
      {"atan2(-1, -inf)", plat::atan2(-1.0, -inf), -pi},
      {"atan2(inf, -inf)", plat::atan2(inf, -inf), 3 * pi / 4},
      {"atan2(2, inf)", plat::atan2(2.0, inf), 0.0},
      {"acos(-1)", plat::acos(-1.0), pi},      {"asin(1)", plat::asin(1.0), pi / 2},
      {"exp(-inf)", plat::exp(-inf), 0.0},     {"exp(1000)", plat::exp(1000.0), inf},
      {"exp(0)", plat::exp(0.0), 1.0},         {"exp2(10)", plat::exp2(10.0), 1024.0},
      {"log(0)", plat::log(0.0), -inf},        {"log2(1024)", plat::log2(1024.0), 10.0},
      {"log(inf)", plat::log(inf), inf},       {"pow(2, 10)", plat::pow(2.0, 10.0), 1024.0},
      {"pow(-2, 3)", plat::pow(-2.0, 3.0), -8.0},
      {"pow(0, -1)", plat::pow(0.0, -1.0), inf},
      {"pow(-0, -1)", plat::pow(-0.0, -1.0), -inf},
      {"pow(nan, 0)", plat::pow(nan, 0.0), 1.0},
      {"pow(0.5, inf)", plat::pow(0.5, inf), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what;
    // -0.0 == 0.0 holds, so the comparison above cannot tell the zeros apart; atan2(-0, 0) must
    // give -0.
    EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what << ": the sign of zero";
  }
  // NaN is unequal even to itself and needs its own check. pow(-8, 1.0 / 3) belongs here because
  // the exponent is not a whole number, although -8 has a real cube root.
  for (double bad : {plat::sin(inf), plat::cos(-inf), plat::tan(nan), plat::asin(1.5), plat::acos(-2.0), plat::log(-1.0),
                     plat::log2(nan), plat::pow(-8.0, 1.0 / 3), plat::atan2(nan, 1.0), plat::exp(nan)})
    EXPECT_TRUE(std::isnan(bad));
}

TEST(Elementary, SincosGivesTheBitsOfSinAndCos) {
  // The joint call is there to be cheaper, never different: every quadrant, both signs, the
  // zeros, the far arguments that are reduced by fmod first, and what is not a number.
  const double inf = std::numeric_limits<double>::infinity();
  // -0.785398 and 0.785399 lie just inside and just outside pi/4 in magnitude. Narrowed to float
  // further down, 5e-324 becomes 0, -1e-300 becomes -0 and 1e300 becomes infinity, so the float
  // overload meets its edges too.
  std::vector<double> xs = {0.0, -0.0, 5e-324, -1e-300, 1e-8, 0.5, -0.785398, 0.785399, 1.0, 2.0, -2.5, 3.14159265358979,
                            4.0, -5.5, 100.25, -12345.678, 1e6, 999999999.0, 1.5e9, -3e12, 1e300, inf, -inf,
                            std::numeric_limits<double>::quiet_NaN()};
  for (int i = -400; i <= 400; ++i) xs.push_back(i * 0.0437);
  // Compares bits, so 0 and -0 count as different. NaN matches any NaN, whatever its payload.
  auto same = [](double a, double b) {
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  };
  auto same_f = [](float a, float b) {
    return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  for (double x : xs) {
    double s = 0, c = 0;
    plat::sincos(x, s, c);
    EXPECT_TRUE(same(s, plat::sin(x))) << "sin(" << x << ")";
    EXPECT_TRUE(same(c, plat::cos(x))) << "cos(" << x << ")";
    const float xf = static_cast<float>(x);
    float sf = 0, cf = 0;
    plat::sincos(xf, sf, cf);
    EXPECT_TRUE(same_f(sf, plat::sin(xf))) << "sin(" << xf << "f)";
    EXPECT_TRUE(same_f(cf, plat::cos(xf))) << "cos(" << xf << "f)";
  }
}

TEST(Elementary, ResultsAreTheSameBitsOnEveryPlatform) {
  // A few results, bit for bit, as this code computes them anywhere; a platform whose rounding
  // differed would fail here before it failed a replay.
  struct Case {
    const char* what;
    float got;
    uint32_t bits;
  };
  const Case cases[] = {
      {"sin(1)", plat::sin(1.0f), 0x3f576aa4u},        {"cos(2.5)", plat::cos(2.5f), 0xbf4d17bfu},
      {"atan2(3, -4)", plat::atan2(3.0f, -4.0f), 0x401fe0bbu},
      {"exp(-1.5)", plat::exp(-1.5f), 0x3e647c3cu},    {"asin(0.3)", plat::asin(0.3f), 0x3e9c00adu},
      {"tan(1.2)", plat::tan(1.2f), 0x40249e23u},
  };
  // Here even the one ulp that the sweep above tolerates is a failure.
  for (const Case& c : cases) EXPECT_EQ(std::bit_cast<uint32_t>(c.got), c.bits) << c.what << " = " << c.got;
}

}  // namespace
