// How tilt and the strip turn into steering targets, and how the control state ramps toward
// an analogue target and holds the accelerator for auto-accelerate.
#include <gtest/gtest.h>

#include "game/driving/control_settings.hpp"
#include "game/driving/drive_controls.hpp"
#include "support/level_rig.hpp"

namespace {

TEST(TiltSteer, DeadZoneSensitivityNeutralAndWrapAround) {
  struct Case {
    float roll, neutral;
    int sensitivity;
    float want;
  };
  const Case cases[] = {
      {0, 0, 1, 0},       {2.5f, 0, 1, 0},     {-2.5f, 0, 1, 0},   {13.5f, 0, 1, 0.5f}, {-13.5f, 0, 1, -0.5f},
      {40, 0, 1, 1},      {-90, 0, 1, -1},     {18.5f, 0, 0, 0.5f}, {9.5f, 0, 2, 0.5f}, {23.5f, 10, 1, 0.5f},
      {12, 10, 1, 0},     {179, -179, 1, 0},   {13.5f, 0, 9, 11.0f / 14.0f},  // a stored sensitivity out of range is clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.roll << " " << c.neutral << " " << c.sensitivity);
    EXPECT_NEAR(driving::tilt_steer(c.roll, c.neutral, c.sensitivity), c.want, 1e-5f);
  }
}

TEST(StripSteer, MiddleIsStraightAndTheLastTenthIsFullLock) {
  struct Case {
    float u, want;
  };
  for (const Case c : {Case{0.5f, 0}, Case{0.7f, 0.5f}, Case{0.3f, -0.5f}, Case{0.9f, 1}, Case{1.0f, 1}, Case{-3, -1},
                       Case{0.05f, -1}}) {
    SCOPED_TRACE(c.u);
    EXPECT_NEAR(driving::DriveControls::slider_steer(c.u), c.want, 1e-5f);
  }
}

TEST(ControlState, AnalogueTargetsRampAtTheButtonsRatesAndButtonsWin) {
  testing_rig::LevelRig rig;
  rig.build();
  myscript& ms = *rig.ms;
  ms.set_steer_target(0.5f);
  rig.step(1);
  EXPECT_FLOAT_EQ(ms.AccelRat, 0.2f);
  rig.step(5);
  EXPECT_FLOAT_EQ(ms.AccelRat, 0.5f) << "stops at the target";
  ms.AccelUp();  // a held button wins over the target
  rig.step(3);
  EXPECT_LT(ms.AccelRat, 0.0f);
  ms.release();
  ms.clear_steer_target();
  rig.step(10);
  EXPECT_EQ(ms.AccelRat, 0.0f);

  // Pedals: pressing further at 0.08 a step, letting off at 0.2.
  ms.set_pedal_target(0.4f);
  rig.step(3);
  EXPECT_NEAR(ms.SteerRat, 0.24f, 1e-5f);
  rig.step(5);
  EXPECT_NEAR(ms.SteerRat, 0.4f, 1e-5f);
  ms.set_pedal_target(-1);
  rig.step(1);
  EXPECT_NEAR(ms.SteerRat, 0.2f, 1e-5f);
  rig.step(1);
  EXPECT_NEAR(ms.SteerRat, 0.0f, 1e-5f);
  rig.step(1);
  EXPECT_NEAR(ms.SteerRat, -0.08f, 1e-5f);
  EXPECT_NEAR(ms.AnimBrake, 0.08f, 1e-5f);
  ms.clear_pedal_target();

  // Auto-accelerate: with no pedal worked the accelerator is held; the brake brakes.
  rig.step(20);
  ms.auto_accel = true;
  rig.step(15);
  EXPECT_GT(ms.SteerRat, 1.0f);
  ms.SteerUp();
  rig.step(20);
  EXPECT_LT(ms.SteerRat, 0.0f);
  ms.releaseSteer();
  rig.step(20);
  EXPECT_GT(ms.SteerRat, 1.0f);
  // A non-finite target is no target at all.
  ms.set_steer_target(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ms.steer_target, 0.0f);
}

}  // namespace
