#include "engine/math/elementary.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

// Only exact operations come from <cmath> here (floor, fabs, copysign, frexp, ldexp, fmod,
// sqrt, the classification tests): IEEE fixes their results on every platform.

namespace plat {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoOverPi = 0.636619772367581343076;
// pi/2 in three parts; the first two have their low 20 bits clear, so k * part is exact for
// |k| < 2^20 and the reduced angle keeps its last bits.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
// ln 2 in two parts, the first with its low bits clear, so k * part is exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLn2 = 0.693147180559945309417;
constexpr double kInvLn2 = 1.44269504088896340736;
constexpr double kSqrtHalf = 0.707106781186547524401;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// sin and cos on |r| <= pi/4 (Taylor series; the first term left out is below 1e-16).
double sin_kernel(double r) {
  const double z = r * r;
  const double p =
      -1.0 / 6 +
      z * (1.0 / 120 +
           z * (-1.0 / 5040 +
                z * (1.0 / 362880 + z * (-1.0 / 39916800 + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0))))));
  return r + r * z * p;
}

double cos_kernel(double r) {
  const double z = r * r;
  const double p =
      1.0 / 24 +
      z * (-1.0 / 720 +
           z * (1.0 / 40320 +
                z * (-1.0 / 3628800 +
                     z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0))))));
  return 1.0 - 0.5 * z + z * z * p;
}

// x = k * pi/2 + r with |r| <= pi/4 (about); returns r and the quadrant k mod 4.
double reduce(double x, int& quadrant) {
  if (std::fabs(x) > 1e9) x = std::fmod(x, 4 * kPiD);
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
  return r;
}

// atan on 0 <= a <= 1.
double atan_unit(double a) {
  // Two halvings, atan(a) = 2 atan(a / (1 + sqrt(1 + a^2))), bring a below tan(pi/16) ~ 0.199,
  // where the series' first left-out term is below 1e-17.
  a = a / (1.0 + std::sqrt(1.0 + a * a));
  a = a / (1.0 + std::sqrt(1.0 + a * a));
  const double z = a * a;
  double s = 0;
  for (int n = 10; n >= 1; --n) s = (n % 2 ? -1.0 : 1.0) / (2 * n + 1) + z * s;
  // s = sum over n >= 1 of (-1)^n z^(n-1) / (2n+1); atan(a) = a + a z s.
  return 4.0 * (a + a * z * s);
}

// e^r on |r| <= ln2 / 2 (Taylor series to r^13).
double exp_kernel(double r) {
  double p = 1.0 / 6227020800.0;  // 1/13!
  static constexpr double kInvFactorial[] = {1.0,
                                             1.0,
                                             1.0 / 2,
                                             1.0 / 6,
                                             1.0 / 24,
                                             1.0 / 120,
                                             1.0 / 720,
                                             1.0 / 5040,
                                             1.0 / 40320,
                                             1.0 / 362880,
                                             1.0 / 3628800,
                                             1.0 / 39916800,
                                             1.0 / 479001600};
  for (int n = 12; n >= 0; --n) p = kInvFactorial[n] + r * p;
  return p;
}

// ln m for sqrt(1/2) <= m < sqrt(2): 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
double log_kernel(double m) {
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double p = 0;
  for (int n = 10; n >= 1; --n) p = 1.0 / (2 * n + 1) + z * p;
  return 2.0 * (s + s * z * p);
}

// x = m * 2^e with sqrt(1/2) <= m < sqrt(2), for finite x > 0.
double split(double x, int& e) {
  double m = std::frexp(x, &e);  // 0.5 <= m < 1
  if (m < kSqrtHalf) {
    m *= 2;
    --e;
  }
  return m;
}

bool is_odd_integer(double y) {
  if (std::floor(y) != y || std::fabs(y) >= 9007199254740992.0) return false;
  return std::fmod(std::fabs(y), 2.0) == 1.0;
}

}  // namespace

double sin(double x) {
  if (!std::isfinite(x)) return x - x;  // NaN for NaN and both infinities
  if (x == 0) return x;                 // keeps the sign of zero
  int q = 0;
  const double r = reduce(x, q);
  switch (q) {
    case 0: return sin_kernel(r);
    case 1: return cos_kernel(r);
    case 2: return -sin_kernel(r);
    default: return -cos_kernel(r);
  }
}

double cos(double x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return 1.0;  // what the kernel gives there, without the reduction
  int q = 0;
  const double r = reduce(x, q);
  switch (q) {
    case 0: return cos_kernel(r);
    case 1: return -sin_kernel(r);
    case 2: return -cos_kernel(r);
    default: return sin_kernel(r);
  }
}

void sincos(double x, double& s, double& c) {
  if (!std::isfinite(x)) {
    s = c = x - x;
    return;
  }
  if (x == 0) {
    s = x;
    c = 1.0;
    return;
  }
  int q = 0;
  const double r = reduce(x, q);
  const double sk = sin_kernel(r), ck = cos_kernel(r);
  switch (q) {
    case 0: s = sk, c = ck; break;
    case 1: s = ck, c = -sk; break;
    case 2: s = -sk, c = -ck; break;
    default: s = -ck, c = sk; break;
  }
}

double tan(double x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return x;
  int q = 0;
  const double r = reduce(x, q);
  const double s = sin_kernel(r), c = cos_kernel(r);
  return (q & 1) ? -c / s : s / c;
}

double atan(double x) {
  if (std::isnan(x)) return x;
  if (x == 0) return x;
  const double a = std::fabs(x);
  const double r = a > 1 ? kHalfPi - atan_unit(1.0 / a) : atan_unit(a);
  return std::copysign(r, x);
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (y == 0) return (x > 0 || (x == 0 && !std::signbit(x))) ? y : std::copysign(kPiD, y);
  if (x == 0) return std::copysign(kHalfPi, y);
  if (std::isinf(x)) {
    if (std::isinf(y)) return std::copysign(x > 0 ? kPiD / 4 : 3 * kPiD / 4, y);
    return x > 0 ? std::copysign(0.0, y) : std::copysign(kPiD, y);
  }
  if (std::isinf(y)) return std::copysign(kHalfPi, y);
  const double ay = std::fabs(y), ax = std::fabs(x);
  // The smaller over the larger, so the argument stays in 0..1 and never overflows.
  double r = ay <= ax ? atan_unit(ay / ax) : kHalfPi - atan_unit(ax / ay);
  if (x < 0) r = kPiD - r;
  return std::copysign(r, y);
}

double asin(double x) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) > 1) return kNaN;
  if (x == 0) return x;
  return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double acos(double x) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) > 1) return kNaN;
  return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.782712893384) return kInf;
  if (x < -745.2) return 0.0;
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  return std::ldexp(exp_kernel(r), static_cast<int>(k));
}

double exp2(double x) {
  if (std::isnan(x)) return x;
  if (x >= 1024) return kInf;
  if (x < -1075) return 0.0;
  const double k = std::floor(x + 0.5);
  return std::ldexp(exp_kernel((x - k) * kLn2), static_cast<int>(k));
}

double log(double x) {
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (std::isinf(x)) return x;
  int e = 0;
  const double m = split(x, e);
  return e * kLn2Hi + (log_kernel(m) + e * kLn2Lo);
}

double log2(double x) {
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (std::isinf(x)) return x;
  int e = 0;
  const double m = split(x, e);
  return e + log_kernel(m) * kInvLn2;
}

double pow(double x, double y) {
  if (y == 0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (x == 1) return 1.0;
  if (x == 0) {
    const bool odd = is_odd_integer(y);
    if (y < 0) return odd ? std::copysign(kInf, x) : kInf;
    return odd ? x : 0.0;
  }
  if (std::isinf(y)) {
    const double ax = std::fabs(x);
    if (ax == 1) return 1.0;
    return (ax > 1) == (y > 0) ? kInf : 0.0;
  }
  if (std::isinf(x)) {
    if (x > 0) return y > 0 ? kInf : 0.0;
    const bool odd = is_odd_integer(y);
    if (y > 0) return odd ? -kInf : kInf;
    return odd ? -0.0 : 0.0;
  }
  double sign = 1;
  if (x < 0) {
    if (std::floor(y) != y) return kNaN;  // a negative base takes whole powers only
    if (is_odd_integer(y)) sign = -1;
    x = -x;
  }
  // x^y = 2^(y log2 x), with log2 x split into its exponent and the rest so large exponents
  // keep their precision.
  int e = 0;
  const double m = split(x, e);
  const double lm = log_kernel(m) * kInvLn2;  // |lm| <= 1/2
  const double ye = y * e;                    // exact unless huge
  const double whole = std::floor(ye + 0.5);
  const double t = (ye - whole) + y * lm;
  const double t_whole = std::floor(t + 0.5);
  const double k = whole + t_whole;
  if (k > 1100) return sign * kInf;
  if (k < -1100) return sign * 0.0;
  return sign * std::ldexp(exp_kernel((t - t_whole) * kLn2), static_cast<int>(k));
}

}  // namespace plat
