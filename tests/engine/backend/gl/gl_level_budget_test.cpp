// The eight gameplay scenes as a player sees them on the strongest quality level: every pass
// (sun shadows, the view, the glow) together stays within the draw-call budget of a phone, at
// the start line and out on the course.
#include <cstdio>
#include <string>

#include "content/art/location_model.hpp"
#include "content/scenes/quality.hpp"
#include "support/game_rig.hpp"
#include "support/gl_fixture.hpp"

namespace plat::gltest {
namespace {

constexpr int kDrawCallBudget = 150;

TEST(GlLevelBudget, EveryLocationDrawsWithinTheBudgetOnHigh) {
  Gl& gl = Gl::get();
  if (!gl.renderer) GTEST_SKIP() << "no GLES 3 context (no display?)";
  const RenderQuality before = gl.renderer->quality();
  const content::QualitySettings high = content::quality_settings(content::QualityLevel::high);
  gl.renderer->set_quality({high.shadow_map, high.glow});
  for (int i = 0; i < kLocationCount; ++i) {
    const std::string name(location_name(Location(i)));
    SCOPED_TRACE(name);
    testing_rig::GameRig rig;
    rig.screen = Screen{gl.window->framebuffer_width(), gl.window->framebuffer_height()};
    rig.quick(i, true);
    ASSERT_TRUE(rig.load(name));
    int most = 0, triangles = 0;
    // The start line, then a few seconds on (the camera settles behind the car).
    for (int shot = 0; shot < 2; ++shot) {
      rig.seconds(shot == 0 ? 0.5f : 3.0f);
      gl.renderer->draw(rig.engine);
      gl.window->swap();
      most = std::max(most, gl.renderer->stats().draw_calls);
      triangles = std::max(triangles, gl.renderer->stats().triangles);
    }
    std::printf("[ draw calls ] %-7s %d (%d triangles)\n", name.c_str(), most, triangles);
    EXPECT_LE(most, kDrawCallBudget);
    EXPECT_GT(most, 10) << "the level drew next to nothing";
  }
  gl.renderer->set_quality(before);
}

}  // namespace
}  // namespace plat::gltest
