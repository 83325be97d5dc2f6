/*
 * Runs position, scale and alpha tweens on widgets made by the fixture, steps the engine in frames
 * of 1/60 s and reads the widget's transform or label colour after a counted number of them.
 * Durations are therefore checked as frame counts: 0.5 s is 30 frames. Completion shows up in two
 * places, the shared journal that `on_finished` writes to and the tween's own enabled flag. The
 * easing curve is also sampled directly, without an engine frame.
 */
#include "support/ui_fixture.hpp"

namespace uitest {
namespace {

using TweenTest = UiTest;

TEST_F(TweenTest, AScaleTweenReachesItsTargetInTheTimeAsked) {
  Object& pop = widget("Popup", {});
  auto& tw = pop.add<TweenScale>();
  tw.from = {0.2f, 0.2f, 1};
  tw.to = {1.3f, 1.3f, 1};
  tw.duration = 0.5f;
  tw.on_finished.add(Binding::call(*journal, "Done"));

  frame(29);  // 29/60 s: not there yet
  EXPECT_LT(pop.local_scale().x, 1.3f);
  EXPECT_GT(pop.local_scale().x, 0.2f);
  EXPECT_TRUE(journal->calls.empty());
  frame();  // 30/60 s = 0.5 s
  EXPECT_EQ(pop.local_scale(), (Vec3{1.3f, 1.3f, 1}));  // exactly the target
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"Done"}));
  EXPECT_FALSE(tw.enabled());  // a finished one-shot switches itself off
  frame(10);
  EXPECT_EQ(pop.local_scale(), (Vec3{1.3f, 1.3f, 1}));
  EXPECT_EQ(journal->count("Done"), 1);

  // Enabling it again plays it again, from the start.
  tw.set_enabled(true);
  // One frame is 1/30 of the way, about 0.24, so a value under 0.5 proves the restart; resuming
  // from the end would read 1.3.
  frame();
  EXPECT_LT(pop.local_scale().x, 0.5f);
}

TEST_F(TweenTest, GameTimeTweensStandStillWhilePausedAndRealTimeTweensGoOn) {
  Object& a = widget("GameTime", {});
  auto& game = a.add<TweenPosition>();
  game.from = {0, 0, 0};
  game.to = {600, 0, 0};
  game.duration = 1;
  Object& b = widget("RealTime", {});
  auto& real = b.add<TweenPosition>();
  real.from = {0, 0, 0};
  real.to = {600, 0, 0};
  real.duration = 1;
  real.real_time = true;

  frame(15);
  const float before = a.local_position().x;
  // 15 of 60 frames cover a quarter of 600.
  EXPECT_NEAR(before, 150, 1e-2f);
  e.time().time_scale = 0;
  frame(30);
  EXPECT_EQ(a.local_position().x, before);
  // The real-time tween has counted all 45 frames: 600 * 45/60 = 450.
  EXPECT_NEAR(b.local_position().x, 450, 1e-2f);
  e.time().time_scale = 1;
  // Brings the game-time tween to 15 + 45 = 60 running frames. The other one ended earlier and
  // must hold its target.
  frame(45);
  EXPECT_EQ(a.local_position(), (Vec3{600, 0, 0}));
  EXPECT_EQ(b.local_position(), (Vec3{600, 0, 0}));
}

TEST_F(TweenTest, PingPongReverseAndDelay) {
  Object& tile = widget("Tile", {});
  auto& pulse = tile.add<TweenScale>();
  pulse.from = {1, 1, 1};
  pulse.to = {1.2f, 1.2f, 1};
  pulse.duration = 0.5f;
  pulse.loop = Loop::ping_pong;
  frame(30);
  EXPECT_NEAR(tile.local_scale().x, 1.2f, 1e-5f);
  frame(30);
  EXPECT_NEAR(tile.local_scale().x, 1.0f, 1e-5f);
  EXPECT_TRUE(pulse.enabled());  // a pulse never ends on its own

  Object& panel = widget("Panel", {});
  auto& slide = panel.add<TweenPosition>();
  slide.from = {0, 0, 0};
  slide.to = {0, 300, 0};
  slide.duration = 0.25f;
  slide.delay = 0.5f;
  frame(29);  // still waiting, holding the start
  EXPECT_EQ(panel.local_position(), (Vec3{0, 0, 0}));
  // 29 + 16 = 45 frames, or 0.75 s: 0.5 s of delay plus 0.25 s of movement.
  frame(16);  // the rest of the wait, then a quarter second
  EXPECT_EQ(panel.local_position(), (Vec3{0, 300, 0}));
  slide.delay = 0;
  slide.play_reverse();
  frame(15);
  EXPECT_EQ(panel.local_position(), (Vec3{0, 0, 0}));
}

TEST_F(TweenTest, OvershootPassesTheTargetThenSettlesOnIt) {
  float peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, ease_value(Ease::overshoot, i / 100.0f));
  EXPECT_GT(peak, 1.05f);
  EXPECT_EQ(ease_value(Ease::overshoot, 1), 1.0f);
  EXPECT_EQ(ease_value(Ease::overshoot, 0), 0.0f);

  Object& label = widget("Banked", {});
  label.add<Label>().text = "+500";
  auto& fade = label.add<TweenAlpha>();
  fade.duration = 0.2f;
  // 12 frames are the full 0.2 s. No end values are set here, so this also pins the default target
  // alpha at 0.
  frame(12);
  EXPECT_EQ(label.get<Label>()->color.a, 0.0f);
}

}  // namespace
}  // namespace uitest
