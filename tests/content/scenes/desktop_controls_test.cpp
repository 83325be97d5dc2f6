/*
 * Runs the driving controls alone in a small scene and feeds them key events, one engine tick
 * after each batch. Keys held down must set the same state as the on-screen buttons, and letting
 * go must clear it. The last part presses through the control's own call instead, with no key
 * touched.
 */
#include <gtest/gtest.h>

#include "content/scenes/desktop_controls.hpp"
#include "game/driving/myscript.hpp"
#include "engine/input/input.hpp"

namespace {

TEST(DesktopControls, KeysWorkTheOnScreenControlsAndLetFingersBe) {
  plat::Engine engine;
  plat::Input input;
  engine.set_input(&input);
  engine.provide<plat::Input>(&input);
  engine.register_scene("Drive", [](plat::Engine& e) { e.create("Controls").add<myscript>(); });
  content::use_desktop_controls(engine);
  engine.load_scene_now("Drive");
  myscript* ms = myscript::myscript_ref.get();
  ASSERT_NE(ms, nullptr);
  auto frame = [&] { engine.tick(1.0f / 60.0f); };
  frame();

  input.inject_key(plat::key::up, true);
  input.inject_key(plat::key::letter('a'), true);
  input.inject_key(plat::key::space, true);
  frame();
  EXPECT_TRUE(ms->Down_Steer);  // accelerator
  EXPECT_TRUE(ms->Up_Accel);    // steering toward negative
  EXPECT_EQ(ms->HandBrake_Down, 1.0f);

  input.inject_key(plat::key::up, false);
  input.inject_key(plat::key::letter('a'), false);
  input.inject_key(plat::key::space, false);
  frame();
  EXPECT_FALSE(ms->Down_Steer);
  EXPECT_FALSE(ms->Up_Accel);
  EXPECT_EQ(ms->HandBrake_Down, 0.0f);

  // A finger's press is not undone by keys that stay up.
  ms->call("SteerDown");
  // Several ticks, because a key handler that wrote its released state every frame would clear the
  // press here.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(ms->Down_Steer);
}

}  // namespace
