/*
 * Checks the math helpers through small tables of inputs and expected results: float-to-text
 * conversion, rounding to integers, quaternion rotations, blends, angles between vectors and
 * colour conversion. The rotation tests mostly compare what a quaternion does to a direction, or
 * the angle between two quaternions, rather than their components, since different numbers can
 * stand for the same rotation. Angles are in degrees throughout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/math/math.hpp"

using namespace plat;

namespace {

TEST(MathText, FloatsPrintAsThePlatformShowsThem) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {5.0f, "5"},       {120.0f, "120"},     {1.1f, "1.1"},         {2.8f - 0.0000008f, "2.799999"},
      {0.0f, "0"},       {-3.5f, "-3.5"},     {1234567.0f, "1234567"}, {0.25f, "0.25"},
      {1e-5f, "1E-05"},  {1e8f, "1E+08"},     {100000.0f, "100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_to_text(c.v), c.text) << c.v;
}

TEST(MathText, WholeNumbersPrintAsTheGeneralFormatPrintsThem) {
  // Whole numbers take a short cut: it must print what the general format does, up to where
  // that switches to an exponent.
  auto general = [](float v) {
    // The G format turns to an exponent once the decimal exponent reaches the precision, here 7:
    // 9999999 prints in full, while 16777215 has eight digits and does not.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
    return std::string(buf);
  };
  std::vector<float> vs = {1.0f, -1.0f, 9.0f, 10.0f, 99.0f, 1000.0f, 65536.0f, 999999.0f, 1000000.0f, 9999999.0f,
                           -9999999.0f, 8388608.0f, 8388607.0f, -4194304.0f, 16777215.0f};
  // Reaches 740000 either way. These integers are below 2^24, so the conversion to float is exact.
  for (int i = -20000; i <= 20000; ++i) vs.push_back(static_cast<float>(i * 37));
  for (float v : vs) EXPECT_EQ(float_to_text(v), general(v)) << v;
  EXPECT_EQ(float_to_text(1e7f), "1E+07");
  EXPECT_EQ(float_to_text(-3e7f), "-3E+07");
  // Kept apart from the comparison because printf writes -0 for negative zero.
  EXPECT_EQ(float_to_text(-0.0f), "0");
}

// A tie goes to the even neighbour, so 1.5 and 2.5 both give 2. Values beyond the int32 range
// saturate: 1e10 gives INT32_MAX.
TEST(MathRounding, HalvesGoToEven) {
  struct Case {
    float v;
    int32_t r;
  } cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2},    {3.5f, 4},   {-0.5f, 0},  {-1.5f, -2},
               {-2.5f, -2}, {2.49f, 2},  {2.51f, 3},   {7.0f, 7},   {-7.2f, -7}, {1e10f, INT32_MAX},
               {-1e10f, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.v), c.r) << c.v;
}

// Compares by component, with an absolute tolerance. A failure is reported at these lines, not at
// the caller's.
void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathRotation, EulerAxesFollowTheLeftHandedYUpConvention) {
  expect_near(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());  // yaw right
  expect_near(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});     // pitch nose down
  expect_near(Quat::euler(0, 0, 90) * Vec3::up(), {-1, 0, 0});          // roll
}

TEST(MathRotation, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{10, 20, 30}, {350, 45, 5}, {0, 270, 0}, {80, 10, 200}, {0, 0, 0}};
  for (const Vec3& c : cases) {
    const Quat q = Quat::euler(c);
    // Goes back to a quaternion before comparing, because one rotation has several sets of Euler
    // angles: 350 degrees may return as -10.
    const Quat back = Quat::euler(q.euler_angles());
    EXPECT_LT(angle_between(q, back), 0.01f) << c.x << "," << c.y << "," << c.z;
  }
}

TEST(MathRotation, LookRotationFacesTheDirection) {
  // The directions need not have unit length. {0, 1, 0} is parallel to the usual up vector, where
  // a plain cross product with up would be zero.
  const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0.2f, -0.9f, 0.1f}};
  for (const Vec3& d : dirs) {
    const Quat q = Quat::look_rotation(d);
    expect_near(q * Vec3::forward(), d.normalized());
  }
  // Up stays up when looking level.
  expect_near(Quat::look_rotation({1, 0, 0}) * Vec3::up(), Vec3::up());
  // No direction to face: the result is exactly the identity, not NaN.
  EXPECT_EQ(Quat::look_rotation({0, 0, 0}), Quat::identity());
}

TEST(MathRotation, BlendsAreClampedAndTakeTheShortArc) {
  // Yaws of 10 and 350 are 20 degrees apart through 0, so halfway is the identity; the long way
  // round would pass 180. A blend factor of 2 is clamped to 1 and lands on b.
  const Quat a = Quat::euler(0, 10, 0), b = Quat::euler(0, 350, 0);
  EXPECT_NEAR(angle_between(slerp(a, b, 0.5f), Quat::identity()), 0.0f, 0.05f);
  EXPECT_NEAR(angle_between(nlerp(a, b, 2.0f), b), 0.0f, 0.05f);
  EXPECT_NEAR(angle_between(a, b), 20.0f, 0.01f);
  EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 1.5f), 10.0f);
  EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, -1.0f), 0.0f);
}

TEST(MathVectors, UnsignedAngleBetween) {
  EXPECT_NEAR(angle_between(Vec3{1, 0, 0}, Vec3{0, 0, 1}), 90.0f, 1e-4);
  EXPECT_NEAR(angle_between(Vec3{1, 0, 0}, Vec3{-1, 0, 0}), 180.0f, 1e-3);
  EXPECT_NEAR(angle_between(Vec3{1, 0, 0}, Vec3{2, 0, 0}), 0.0f, 1e-3);
  // A zero vector has no direction; the answer is 0 rather than a NaN from dividing by its length.
  EXPECT_EQ(angle_between(Vec3{0, 0, 0}, Vec3{1, 0, 0}), 0.0f);
}

// Hue counts in whole turns and wraps: 1.0 is red again and 1.5 is the cyan of 0.5.
TEST(MathColour, HueSaturationValue) {
  struct Case {
    float h, s, v;
    Color c;
  } cases[] = {{0, 1, 1, {1, 0, 0}},           {1.0f / 3, 1, 1, {0, 1, 0}}, {2.0f / 3, 1, 1, {0, 0, 1}},
               {0.5f, 0, 0.5f, {0.5f, 0.5f, 0.5f}}, {1.0f, 1, 1, {1, 0, 0}}, {1.5f, 1, 1, {0, 1, 1}}};
  for (const auto& k : cases) {
    const Color c = hsv_to_rgb(k.h, k.s, k.v);
    EXPECT_NEAR(c.r, k.c.r, 1e-4) << k.h;
    EXPECT_NEAR(c.g, k.c.g, 1e-4) << k.h;
    EXPECT_NEAR(c.b, k.c.b, 1e-4) << k.h;
    float h, s, v;
    rgb_to_hsv(c, h, s, v);
    // Compares the colour after the round trip, not the hue: grey has no hue of its own, and hues
    // 0 and 1 are the same red.
    EXPECT_NEAR(hsv_to_rgb(h, s, v).g, c.g, 1e-4);
  }
}

}  // namespace
