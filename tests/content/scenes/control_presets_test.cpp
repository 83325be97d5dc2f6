// Every way of driving, through the automation interface a QA script uses: the same scripted
// corner through the buttons, tilt, the steering strip and a gamepad gives the steering values
// expected of each, and all of them meet the control state's ramp and half-lock line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/automation.hpp"
#include "app/script.hpp"
#include "content/scenes/desktop_controls.hpp"
#include "game/driving/control_settings.hpp"
#include "game/driving/drive_controls.hpp"
#include "game/driving/edge.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/vehicle_input.hpp"
#include "support/game_rig.hpp"

namespace {

using testing_rig::GameRig;

// A quick-play level in free drive (no countdown clock to run out) with a script runner on it.
struct PresetRig {
  GameRig rig;
  std::unique_ptr<plat::ScriptRunner> runner;

  explicit PresetRig(const std::string& setup = "") {
    content::use_desktop_controls(rig.engine);
    rig.quick(0, true);
    EXPECT_TRUE(rig.load("India"));
    if (!setup.empty()) run(setup);
    rig.seconds(3.2f);  // past Go: the car is the player's
  }
  // Runs a script to its end, one frame per step, plus `extra` frames.
  void run(const std::string& script, int extra = 0) {
    plat::ScriptParse p = plat::parse_script(script);
    ASSERT_TRUE(p.ok()) << p.error;
    // One runner for the whole test: the devices it plays (the tilt sensor) keep going.
    if (!runner) runner = std::make_unique<plat::ScriptRunner>(rig.engine, rig.input, rig.prefs, std::vector<plat::ScriptCommand>{});
    runner->add_commands(std::move(p.commands));
    for (int guard = 0; !runner->finished() && guard < 100000; ++guard) {
      ASSERT_TRUE(runner->step()) << runner->error();
      rig.frames(1);
    }
    frames(extra);
  }
  // More frames with the runner still feeding its devices (the tilt sensor keeps reporting).
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (runner) runner->step();
      rig.frames(1);
    }
  }
  myscript& ms() { return *myscript::myscript_ref.get(); }
  driving::DriveControls& controls() { return *rig.engine.find_component<driving::DriveControls>(); }
  float steer() { return std::clamp(ms().AccelRat, -1.0f, 1.0f); }
};

struct Corner {
  const char* name;
  std::string setup;   // before the level starts
  std::string turn;    // into the corner: full right
  std::string half;    // half right
  std::string out;     // straight again
};

TEST(ControlPresets, TheSameCornerThroughEveryPresetMeetsTheRampAndTheHalfLockLine) {
  const Corner corners[] = {
      {"buttons", R"({"set": "ControlPreset", "value": 0})",
       R"({"press": "HUD/Driving/Accelerator"})" "\n" R"({"press": "HUD/Driving/SteerRight"})", "",
       R"({"release": "HUD/Driving/SteerRight"})"},
      // Normal sensitivity: 2.5 degrees of dead zone, then 22 degrees to full lock.
      {"tilt", R"({"set": "ControlPreset", "value": 1})",
       R"({"press": "HUD/Driving/Accelerator"})" "\n" R"({"tilt": 40})", R"({"tilt": 13.5})", R"({"tilt": 0})"},
      // The strip spans x 56..616 on a 1920x1080 screen: 95% along is full lock, 70% half.
      {"slider", R"({"set": "ControlPreset", "value": 2})",
       R"({"press": "HUD/Driving/Accelerator"})" "\n" R"({"touch_down": [588, 140], "id": 5})",
       R"({"touch_down": [448, 140], "id": 6})", R"({"touch_up": 5})"},
      {"gamepad", R"({"set": "ControlPreset", "value": 0})", R"({"gamepad": {"axes": [1, 0, 0, 0], "buttons": [0, 0, 0, 0, 0, 0, 0, 1]}})",
       R"({"gamepad": {"axes": [0.575, 0, 0, 0], "buttons": [0, 0, 0, 0, 0, 0, 0, 1]}})",
       R"({"gamepad": {"axes": [0, 0, 0, 0], "buttons": [0, 0, 0, 0, 0, 0, 0, 1]}})"},
  };
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.name);
    PresetRig p(c.setup);
    p.run(R"({"tilt": 0})" "\n" R"({"wait_frames": 10})");  // a tilt sensor at rest for every preset
    EXPECT_EQ(p.steer(), 0.0f);
    p.run(c.turn);
    p.frames(1);  // a press is routed at the next frame
    // The buttons' ramp, 0.2 a step, from the frame the input arrives: three steps in. Tilt's
    // smoothing makes it a little slower, never faster.
    p.frames(1);
    EXPECT_LE(p.steer(), 0.6f + 1e-5f);
    EXPECT_GT(p.steer(), 0.4f);
    p.frames(28);
    EXPECT_NEAR(p.steer(), 1.0f, 1e-5f) << "full lock";
    p.run(c.out);
    p.frames(30);
    EXPECT_EQ(p.steer(), 0.0f) << "straight again";
    if (!c.half.empty()) {
      p.run(c.half);
      p.frames(40);
      EXPECT_NEAR(p.steer(), 0.5f, 2e-3f) << "half lock";
    }
  }
}

TEST(ControlPresets, TiltHasADeadZoneACalibrationAndASensorThatStopsHandsBackTheButtons) {
  PresetRig p(R"({"set": "ControlPreset", "value": 1})");
  // No reading yet: nothing steers and the steering buttons are offered.
  EXPECT_FALSE(p.controls().tilt_live());
  EXPECT_TRUE(p.rig.shown("HUD/Driving/SteerLeft"));
  p.run(R"({"tilt": 2.4})", 30);
  EXPECT_TRUE(p.controls().tilt_live());
  EXPECT_FALSE(p.rig.shown("HUD/Driving/SteerLeft")) << "a live sensor steers instead";
  EXPECT_FALSE(p.rig.shown("HUD/Driving/SteerRight"));
  EXPECT_EQ(p.steer(), 0.0f) << "inside the dead zone";
  p.run(R"({"tilt": -24.5})", 40);
  EXPECT_NEAR(p.steer(), -1.0f, 1e-5f) << "turned left past full lock";

  // Held at 10 degrees and calibrated: that is straight now.
  p.run(R"({"tilt": 10})" "\n" R"({"wait_frames": 5})" "\n" R"({"call": "HUD/Driving", "op": "CalibrateTilt"})", 40);
  EXPECT_FLOAT_EQ(p.rig.prefs.get_float("TiltNeutral"), 10.0f);
  EXPECT_EQ(p.steer(), 0.0f);
  p.run(R"({"tilt": 23.5})", 40);
  EXPECT_NEAR(p.steer(), 0.5f, 2e-3f) << "13.5 degrees past the new neutral is half lock";
  // High sensitivity: full lock 14 degrees past the dead zone.
  p.run(R"({"set": "TiltSensitivity", "value": 2})", 40);
  EXPECT_NEAR(p.steer(), 11.0f / 14.0f, 2e-3f);

  // The sensor stops while turned: within half a second the car steers straight and the buttons
  // come back, and they work.
  p.run(R"({"tilt": null})", 20);
  EXPECT_GT(p.steer(), 0.5f) << "a short gap between readings is not a lost sensor";
  p.frames(20);
  EXPECT_FALSE(p.controls().tilt_live());
  EXPECT_TRUE(p.rig.shown("HUD/Driving/SteerLeft"));
  p.frames(6);
  EXPECT_EQ(p.steer(), 0.0f);
  p.run(R"({"press": "HUD/Driving/SteerLeft"})", 10);
  EXPECT_NEAR(p.steer(), -1.0f, 1e-5f);
  p.run(R"({"release": "HUD/Driving/SteerLeft"})" "\n" R"({"tilt": 10})", 30);
  EXPECT_FALSE(p.rig.shown("HUD/Driving/SteerLeft")) << "readings again: the buttons go";
  EXPECT_EQ(p.steer(), 0.0f);
}

TEST(ControlPresets, TheStripMapsWhereTheFingerIsAndOnlyTakesFingersThatLandOnIt) {
  PresetRig p(R"({"set": "ControlPreset", "value": 2})");
  EXPECT_TRUE(p.rig.shown("HUD/Driving/SteerStrip"));
  EXPECT_FALSE(p.rig.shown("HUD/Driving/SteerLeft")) << "the strip replaces the steering buttons";
  const auto rect = plat::ui::screen_rect(p.rig.engine, "HUD/Driving/SteerStrip");
  ASSERT_TRUE(rect);
  struct Case {
    float along, steer;
  };
  for (const Case c : {Case{0.5f, 0.0f}, Case{0.7f, 0.5f}, Case{0.2f, -0.75f}, Case{0.95f, 1.0f}, Case{0.02f, -1.0f}}) {
    SCOPED_TRACE(c.along);
    const float x = rect->x + rect->w * c.along, y = rect->y + rect->h * 0.5f;
    p.run("{\"touch_down\": [" + std::to_string(x) + ", " + std::to_string(y) + "], \"id\": 3}", 20);
    EXPECT_NEAR(p.controls().slider_value(), c.steer, 1e-4f);
    EXPECT_NEAR(p.steer(), c.steer, 1e-4f);
    p.run(R"({"touch_up": 3})", 10);
    EXPECT_EQ(p.steer(), 0.0f) << "let go: straight";
  }
  // A thumb that slides up off the strip keeps steering by its x; one that lands elsewhere and
  // slides onto the strip does not steer.
  p.run("{\"touch_down\": [" + std::to_string(rect->x + rect->w * 0.9f) + ", 140], \"id\": 4}", 2);
  p.run(R"({"drag": [560, 140, 560, 500], "frames": 5})", 1);
  p.run(R"({"touch_up": 4})", 10);
  p.run(R"({"drag": [900, 600, 500, 140], "frames": 5})");
  EXPECT_EQ(p.controls().slider_value(), 0.0f);
}

TEST(ControlPresets, AutoAccelerateHoldsTheAcceleratorUntilTheBrakeIsPressed) {
  PresetRig p(R"({"set": "AutoAccel", "value": 1})");
  EXPECT_FALSE(p.rig.shown("HUD/Driving/Accelerator")) << "no accelerator to hold";
  EXPECT_GT(p.ms().SteerRat, 0.9f) << "held from the start";
  p.run(R"({"press": "HUD/Driving/Brake"})", 20);
  EXPECT_LT(p.ms().SteerRat, 0.0f) << "the brake brakes";
  auto* car_input = p.rig.engine.find_with_tag("CAR")->get<VehicleStandardInput>();
  EXPECT_FALSE(car_input->added);
  p.run(R"({"release": "HUD/Driving/Brake"})", 20);
  EXPECT_GT(p.ms().SteerRat, 0.9f) << "and letting go of it accelerates again";
  // Off again, at once.
  p.run(R"({"set": "AutoAccel", "value": 0})", 20);
  EXPECT_TRUE(p.rig.shown("HUD/Driving/Accelerator"));
  EXPECT_EQ(p.ms().SteerRat, 0.0f);
}

TEST(ControlPresets, AGamepadDrivesWithAnalogueTriggersAHandbrakeAndPausesWithStart) {
  PresetRig p;
  // Right trigger half down: the accelerator eases to half, at the pedal's own rate.
  p.run(R"({"gamepad": {"buttons": [0, 0, 0, 0, 0, 0, 0, 0.525]}})", 3);
  EXPECT_NEAR(p.ms().SteerRat, 0.32f, 1e-4f) << "four steps of 0.08";
  p.frames(30);
  EXPECT_NEAR(p.ms().SteerRat, 0.5f, 1e-4f);
  p.run(R"({"gamepad": {"buttons": [true, 0, 0, 0, 0, 0, 1, 0]}})", 30);
  EXPECT_NEAR(p.ms().SteerRat, -1.0f, 1e-4f) << "the left trigger brakes";
  EXPECT_EQ(p.ms().HandBrake_Down, 1.0f) << "A is the handbrake";
  p.run(R"({"gamepad": {"axes": [0, 0, 0, 0], "buttons": []}})", 20);
  EXPECT_EQ(p.ms().SteerRat, 0.0f);
  EXPECT_EQ(p.ms().HandBrake_Down, 0.0f);
  // A touch still works beside an idle pad.
  p.run(R"({"press": "HUD/Driving/Accelerator"})", 20);
  EXPECT_GT(p.ms().SteerRat, 0.9f);
  p.run(R"({"release": "HUD/Driving/Accelerator"})");
  // Start pauses and resumes.
  const char* start = R"({"gamepad": {"buttons": [0, 0, 0, 0, 0, 0, 0, 0, 0, 1]}})" "\n" R"({"wait_frames": 1})" "\n" R"({"gamepad": {}})";
  p.run(start, 2);
  EXPECT_EQ(p.rig.engine.time().time_scale, 0.0f);
  EXPECT_TRUE(p.rig.shown("HUD/PausePanel"));
  p.run(start, 2);
  EXPECT_EQ(p.rig.engine.time().time_scale, 1.0f);
}

TEST(ControlPresets, ASettingsChangeInALevelAppliesAtOnce) {
  PresetRig p;
  EXPECT_TRUE(p.rig.shown("HUD/Driving/SteerLeft"));
  p.run(R"({"set": "ControlPreset", "value": 2})", 1);
  EXPECT_TRUE(p.rig.shown("HUD/Driving/SteerStrip"));
  EXPECT_FALSE(p.rig.shown("HUD/Driving/SteerLeft"));
  const auto right_handed = plat::ui::screen_rect(p.rig.engine, "HUD/Driving/SteerStrip");
  p.run(R"({"set": "LeftHanded", "value": 1})", 1);
  const auto left_handed = plat::ui::screen_rect(p.rig.engine, "HUD/Driving/SteerStrip");
  ASSERT_TRUE(right_handed && left_handed);
  EXPECT_NEAR(left_handed->x + left_handed->w, 1920 - right_handed->x, 0.5f) << "mirrored";
  // A stored value out of range is clamped, not used as an index.
  p.run(R"({"set": "ControlPreset", "value": 7})" "\n" R"({"set": "ControlSize", "value": -3})", 1);
  EXPECT_EQ(p.controls().settings().preset, driving::Preset::slider);
  EXPECT_EQ(p.controls().settings().size, driving::Size::small);
}

}  // namespace

namespace {

TEST(ControlPresets, ThePausePanelExplainsTheKeysUntilTheScreenIsTouched) {
  PresetRig p;
  p.run(R"({"key": 27})", 2);
  ASSERT_TRUE(p.rig.shown("HUD/PausePanel"));
  EXPECT_TRUE(p.rig.shown("HUD/PausePanel/ControlsHelp"));
  EXPECT_EQ(plat::ui::label_text(p.rig.engine, "HUD/PausePanel/ControlsHelp/Does4").value_or(""), "Esc");
  p.run(R"({"key": 27})", 2);
  // A phone: the first touch, and the panel is its buttons alone.
  p.run(R"({"touch": [960, 700]})", 2);
  p.run(R"({"key": 27})", 2);
  EXPECT_FALSE(p.rig.shown("HUD/PausePanel/ControlsHelp"));
  const auto panel = plat::ui::screen_rect(p.rig.engine, "HUD/PausePanel");
  const auto resume = plat::ui::screen_rect(p.rig.engine, "HUD/PausePanel/Resume");
  EXPECT_NEAR(panel->x + panel->w / 2, resume->x + resume->w / 2, 0.5f) << "the buttons centred";
}

}  // namespace

namespace {

TEST(ControlPresets, TiltPlayersCalibrateFromThePausePanel) {
  PresetRig p(R"({"set": "ControlPreset", "value": 1})");
  p.run(R"({"key": 27})", 2);
  EXPECT_TRUE(p.rig.shown("HUD/PausePanel/CalibrateTilt"));
  p.run(R"({"tilt": -6})" "\n" R"({"wait_frames": 3})" "\n" R"({"tap": "HUD/PausePanel/CalibrateTilt"})", 3);
  EXPECT_FLOAT_EQ(p.rig.prefs.get_float("TiltNeutral"), -6.0f);
  EXPECT_EQ(plat::ui::label_text(p.rig.engine, "HUD/PausePanel/CalibrateTilt").value_or(""), "STRAIGHT AHEAD SET");
  p.frames(100);
  EXPECT_EQ(plat::ui::label_text(p.rig.engine, "HUD/PausePanel/CalibrateTilt").value_or(""), "CALIBRATE TILT");
  const auto home = plat::ui::screen_rect(p.rig.engine, "HUD/PausePanel/Home");
  const auto cal = plat::ui::screen_rect(p.rig.engine, "HUD/PausePanel/CalibrateTilt");
  const auto panel = plat::ui::screen_rect(p.rig.engine, "HUD/PausePanel");
  EXPECT_GE(home->y - (cal->y + cal->h), 8 * 1080.0f / 390.0f) << "a thumb's gap on the smallest phone";
  EXPECT_GT(cal->y, panel->y);
  // Other presets have nothing to calibrate.
  p.run(R"({"key": 27})" "\n" R"({"set": "ControlPreset", "value": 0})" "\n" R"({"wait_frames": 2})" "\n" R"({"key": 27})", 2);
  EXPECT_TRUE(p.rig.shown("HUD/PausePanel"));
  EXPECT_FALSE(p.rig.shown("HUD/PausePanel/CalibrateTilt"));
}

}  // namespace
