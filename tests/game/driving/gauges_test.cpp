/*
 * Checks the dashboard and menu effects by ticking an engine and reading the rotations, fill, text
 * and positions they leave on their objects. Display holds the scene shared by the rev counter
 * tests, in which the pedal value of myscript reaches RPMMeterScript and from there a needle and a
 * fill bar; the other tests build their own. Component pointers are set inside the scene function,
 * so they can be used only once load_scene_now has run. Needle rotations are compared by the angle
 * between quaternions, because one rotation can have several Euler forms. The screen layout test
 * needs no ticks and calls layout directly.
 */
#include "game/driving/gauges.hpp"

#include <gtest/gtest.h>

#include "game/driving/myscript.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ui/ui.hpp"

using namespace plat;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Display {
  Engine engine;
  myscript* ms = nullptr;
  RPMMeterScript* meter = nullptr;
  Object *needle = nullptr, *boost = nullptr, *accel = nullptr, *fill = nullptr;

  Display() {
    // The stored function captures this, so a Display must stay where it was constructed.
    engine.register_scene("S", [this](Engine& e) {
      ms = &e.create("Controls").add<myscript>();
      Object& root = e.create("RevCounter");
      needle = &e.create("Needle", &root);
      boost = &e.create("Boost", &root);
      accel = &e.create("Accel", &root);
      fill = &e.create("Fill", &root);
      // Starts empty, so a full bar later can only be the meter's doing.
      fill->add<ui::Image>().set_fill_amount(0);
      meter = &root.add<RPMMeterScript>();
      meter->needle = needle;
      meter->boostneedle = boost;
      meter->Nitroneedle = accel;
      meter->Fillbar = fill;
      meter->Meter = &root;
    });
    engine.load_scene_now("S");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.tick(kFrame);
  }
  float fill_amount() const { return fill->get<ui::Image>()->fill_amount(); }
};

// Compares orientations and not numbers, so a full turn makes no difference: -244 and 116 degrees
// are the same needle position.
float degrees_from(const Quat& q, float z_deg) { return angle_between(q, Quat::euler(0, 0, z_deg)); }

TEST(RPMMeterScript, AcceleratorFillsTheBarAndSweepsItsNeedleBrakingShowsNothing) {
  Display d;
  // Despite its name this presses the accelerator, and SteerRat is the pedal's value. Twenty
  // frames are enough for it to reach its peak.
  d.ms->SteerDown();
  d.frames(20);
  ASSERT_NEAR(d.ms->SteerRat, 1.04f, 1e-4f);  // the pedal's peak
  // The bar stops at 1 although the pedal goes to 1.04. The needle uses the value as it is and so
  // turns past -235, to -235 * 1.04 = -244.4 degrees.
  EXPECT_EQ(d.fill_amount(), 1.0f);
  EXPECT_NEAR(d.meter->nitrovalue, 1.04f, 1e-4f);
  EXPECT_LT(degrees_from(d.accel->local_rotation(), -235.0f * 1.04f), 0.05f);  // about -244
  d.ms->SteerUp();
  d.frames(40);
  // The released pedal runs on below zero, which counts as braking. The meter then reads exactly 0
  // instead of following it down.
  ASSERT_LT(d.ms->SteerRat, 0);
  EXPECT_EQ(d.meter->nitrovalue, 0);
  EXPECT_EQ(d.fill_amount(), 0);
  EXPECT_LT(angle_between(d.accel->local_rotation(), Quat::identity()), 0.01f);
}

TEST(RPMMeterScript, RevNeedleJumpsTheSecondNeedleEasesInAtThreePercentAFrame) {
  Display d;
  d.frames(1);
  EXPECT_EQ(RPMMeterScript::rmp.get(), d.meter);
  // Until the car's sound writes the targets, the needles rest where the scene put them.
  d.needle->set_local_euler({0, 0, 5});
  d.frames(3);
  EXPECT_LT(degrees_from(d.needle->local_rotation(), 5), 0.01f);
  // Maximum engine speed, as the sound component writes it.
  d.meter->rpmvalue = Quat::euler(0, 0, -272);
  d.meter->boostvalue = Quat::euler(0, 0, -250);
  d.frames(1);
  EXPECT_LT(degrees_from(d.needle->local_rotation(), -272), 0.01f);
  float gap = angle_between(d.boost->local_rotation(), d.meter->boostvalue);
  const float first_gap = angle_between(Quat::identity(), d.meter->boostvalue);
  // Each frame closes 3% of the gap that is left, so 97% remains after the first. The gap is the
  // short way round, 110 degrees for a target of -250.
  EXPECT_NEAR(gap / first_gap, 0.97f, 0.01f);
  for (int i = 0; i < 50; ++i) {
    d.frames(1);
    const float g = angle_between(d.boost->local_rotation(), d.meter->boostvalue);
    EXPECT_LT(g, gap);
    gap = g;
  }
  d.frames(200);
  // After 251 frames about 0.97^251 = 0.0005 of the 110 degrees is left, roughly 0.05, well inside
  // the limit.
  EXPECT_LT(angle_between(d.boost->local_rotation(), d.meter->boostvalue), 0.5f);
}

TEST(RPMMeterScript, HiddenAndShownAsAWhole) {
  Display d;
  d.frames(1);
  d.meter->meterdisable();
  EXPECT_FALSE(d.meter->object().active_self());
  d.meter->meterenable();
  EXPECT_TRUE(d.meter->object().active_self());
}

TEST(Accel_Brake_effect, TiltsFourDegreesAFrameToFortyFourAndBack) {
  Engine e;
  Accel_Brake_effect* tilt = nullptr;
  e.register_scene("S", [&](Engine& en) { tilt = &en.create("Pedal").add<Accel_Brake_effect>(); });
  e.load_scene_now("S");
  tilt->AnimDown();
  std::vector<float> seen;
  // Eleven steps of 4 reach 44 at index 10; the two further frames show that it goes no higher.
  for (int i = 0; i < 13; ++i) {
    e.tick(kFrame);
    seen.push_back(tilt->addval);
  }
  EXPECT_EQ(seen.front(), 4);
  EXPECT_EQ(seen[10], 44);
  EXPECT_EQ(seen.back(), 44) << "it stops at 44";
  EXPECT_NEAR(tilt->object().local_euler().x, 44, 1e-3f);
  tilt->AnimUp();
  e.tick(kFrame);
  EXPECT_EQ(tilt->addval, 40);
  // Ten frames would bring 40 down to 0. The other ten show that it does not go negative.
  for (int i = 0; i < 20; ++i) e.tick(kFrame);
  EXPECT_EQ(tilt->addval, 0);
  // The side-to-side variant turns about the vertical axis.
  tilt->forleftright = true;
  tilt->AnimDown();
  e.tick(kFrame);
  EXPECT_NEAR(tilt->object().local_euler().y, 4, 1e-3f);
  EXPECT_NEAR(tilt->object().local_euler().x, 0, 1e-3f);
}

TEST(Calculation_Effect, NumbersRollEveryFrameAndTheCountingSoundStarts) {
  Engine e;
  Calculation_Effect* fx = nullptr;
  AudioSource* count = nullptr;
  std::vector<ui::Label*> labels;
  e.register_scene("S", [&](Engine& en) {
    Object& c = en.create("CountSound");
    c.tag = "Count";
    count = &c.add<AudioSource>();
    // Off at first, so finding it enabled after one tick shows that the effect found it by its tag
    // and started it.
    count->set_enabled(false);
    Object& panel = en.create("Results");
    fx = &panel.add<Calculation_Effect>();
    for (int i = 0; i < 4; ++i) {
      Object& l = en.create("L" + std::to_string(i), &panel);
      labels.push_back(&l.add<ui::Label>());
      fx->Alltexts.push_back(&l);
    }
  });
  e.load_scene_now("S");
  e.tick(kFrame);
  EXPECT_TRUE(count->enabled());
  // Both totals start at zero, so after one frame they equal that frame's additions and the same
  // bounds hold: 2 * 1 to 2 * 19 for even labels, 2 * 1 to 2 * 4 for odd ones.
  float even = fx->randomcal, odd = fx->randomcal2;
  // Two even labels add 1..19 each, two odd ones 1..4 each, every frame.
  EXPECT_GE(even, 2);
  EXPECT_LE(even, 38);
  EXPECT_GE(odd, 2);
  EXPECT_LE(odd, 8);
  for (int i = 0; i < 100; ++i) {
    e.tick(kFrame);
    EXPECT_GE(fx->randomcal - even, 2);
    EXPECT_LE(fx->randomcal - even, 38);
    EXPECT_GE(fx->randomcal2 - odd, 2);
    EXPECT_LE(fx->randomcal2 - odd, 8);
    even = fx->randomcal;
    odd = fx->randomcal2;
  }
  // The last even and the last odd label are compared, as each shows its running total after the
  // frame's final addition.
  EXPECT_EQ(labels[2]->text, float_to_text(fx->randomcal));
  EXPECT_EQ(labels[3]->text, float_to_text(fx->randomcal2));
}

TEST(Placement_Wheel, KeepsItsTwinMirrored) {
  Engine e;
  Object *wheel = nullptr, *twin = nullptr;
  e.register_scene("S", [&](Engine& en) {
    Object& car = en.create("Car");
    wheel = &en.create("WheelL", &car);
    twin = &en.create("WheelR", &car);
    wheel->add<Placement_Wheel>()._Gob = twin;
  });
  e.load_scene_now("S");
  wheel->set_local_position({-0.8f, 0.3f, 1.4f});
  wheel->set_euler({30, 15, 10});
  e.tick(kFrame);
  // Only x changes sign, which mirrors the wheel across the car's centre line.
  EXPECT_EQ(twin->local_position(), Vec3(0.8f, 0.3f, 1.4f));
  const Vec3 want = wheel->euler();
  // The twin takes pitch and roll from the wheel but not its turn about the vertical axis, hence
  // the 0 in place of y.
  EXPECT_LT(angle_between(twin->rotation(), Quat::euler(want.x, 0, want.z)), 0.01f);
}

TEST(TireScriptLeft, TurnsWithItsSliderInRadiansAndLogsItsRotation) {
  Engine e;
  Object* dial = nullptr;
  ui::Slider* slider = nullptr;
  e.register_scene("S", [&](Engine& en) {
    Object& s = en.create("Slider");
    slider = &s.add<ui::Slider>();
    dial = &en.create("Dial");
    dial->add<TireScriptLeft>().slider = &s;
  });
  e.load_scene_now("S");
  // Empties the shared log, so the identity rotation found below was written by this tick.
  Log::get().clear();
  slider->set_value(0.57f);
  e.tick(kFrame);
  EXPECT_TRUE(Log::get().contains("(0.0, 0.0, 0.0, 1.0)")) << "the rotation before the change";
  // The component's figures are radians: 0.57 / 57 * 18 = 0.18, about 10.3 degrees about z. The
  // fixed 180 is also in radians, about 10313 degrees, which comes to 233 after whole turns.
  const Quat want = Quat::euler(0, 180 * kRad2Deg, 0.57f / 57 * 18 * kRad2Deg);
  EXPECT_LT(angle_between(dial->local_rotation(), want), 0.05f);
}

TEST(RotatableGuiItem, PlacedAgainstItsAnchorAndScaledWithTheScreen) {
  Engine e;
  Dial* dial = nullptr;
  e.register_scene("S", [&](Engine& en) { dial = &en.create("Dial").add<Dial>(); });
  e.load_scene_now("S");
  dial->size = {100, 50};
  dial->offset = {-10, -20};
  struct Case {
    RotatableGuiItem::Anchor anchor;
    int w, h;
    Vec2 top_left;
  };
  // 960x640 doubles the 480x320 layout; 1920x640 is height-bound, so it doubles too.
  const Case cases[] = {{RotatableGuiItem::Anchor::BottomRight, 960, 640, {960 - 20 - 200, 640 - 40 - 100}},
                        {RotatableGuiItem::Anchor::TopLeft, 960, 640, {-20, -40}},
                        {RotatableGuiItem::Anchor::BottomMiddle, 1920, 640, {960 - 20 - 100, 640 - 40 - 100}}};
  for (const Case& k : cases) {
    dial->anchor = k.anchor;
    const auto p = dial->layout(k.w, k.h);
    EXPECT_EQ(p.size, Vec2(200, 100));
    EXPECT_NEAR(p.top_left.x, k.top_left.x, 1e-3f);
    EXPECT_NEAR(p.top_left.y, k.top_left.y, 1e-3f);
    EXPECT_EQ(p.pivot, p.top_left + Vec2(100, 50));
    EXPECT_EQ(p.angle, 0) << "nothing turns it";
  }
}

}  // namespace
