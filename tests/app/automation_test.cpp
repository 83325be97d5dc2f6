// The automation runner's own touches, as a finger makes them.
#include "app/automation.hpp"

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"

namespace {

TEST(ScriptTouches, ATapAndADragLiftTheFingerTheyPressedWith) {
  // The counts include the frame that lifts the finger, so a drag over 5 frames needs 6.
  const struct {
    const char* line;
    int frames;  // frames until the finger is up again
  } cases[] = {{R"({"touch": [300, 200]})", 2}, {R"({"drag": [100, 100, 400, 100], "frames": 5})", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    plat::Engine e;
    plat::Input in;
    plat::PrefStore prefs;
    e.set_input(&in);
    e.provide<plat::Input>(&in);
    plat::ScriptParse parsed = plat::parse_script(c.line);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    plat::ScriptRunner runner(e, in, prefs, std::move(parsed.commands));
    bool was_down = false;
    // Two frames beyond the expected end show that step() still succeeds once the script has run
    // out and that the finger stays up.
    for (int f = 0; f < c.frames + 2; ++f) {
      ASSERT_TRUE(runner.step());
      e.tick(1.0f / 60);
      // Remembers a touch seen on any frame; without it, a script that never pressed would also
      // end with a touch count of 0.
      was_down = was_down || in.touch_count() > 0;
    }
    EXPECT_TRUE(was_down);
    EXPECT_EQ(in.touch_count(), 0) << "no finger is left down";
    EXPECT_TRUE(runner.finished());
  }
}

}  // namespace
