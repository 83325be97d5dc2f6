/*
 * Renders simple scenes built in code and compares mean colours of image regions with what should
 * be seen there. The first test checks sky, ground and box in one picture. The second draws the
 * same scene with and without sun shadows and compares patches on both sides of the box. Regions
 * are given as fractions of the image, with y running down from the top.
 */
#include "support/gl_fixture.hpp"

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_builder.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"

namespace plat::gltest {
namespace {

// The slab's top lies at height 0, so objects can be placed by their height above the ground.
std::shared_ptr<Mesh> ground_mesh() {
  MeshBuilder b;
  b.box({0, -0.5f, 0}, {400, 1, 400});
  return b.build("ground");
}

// A cube of side 2 around its own origin: it stands on the ground when placed at height 1.
std::shared_ptr<Mesh> box_mesh() {
  MeshBuilder b;
  b.box({0, 0, 0}, {2, 2, 2});
  return b.build("box");
}

void basic_scene(Engine& e) {
  Object& sky = e.create("Sky");
  Sky& s = sky.add<Sky>();
  s.profile = SkyProfile::fixed(Color::hex(0x2050C0), Color::hex(0x70A0E0), Color::hex(0xC0D8F0), Color::white(),
                                Color::hex(0x606870), Color::hex(0xC0D8F0));
  s.profile->fog_density = 0.002f;
  s.time_of_day = 12;
  s.refresh();

  Object& cam = e.create("Camera");
  cam.tag = "MainCamera";
  cam.set_position({0, 2, -10});
  // Tilts the view down 5 degrees. The box's centre is 1 lower and 10 away, about 5.7 degrees
  // down, so it appears close to the middle of the image.
  cam.set_euler({5, 0, 0});
  cam.add<Camera>().field_of_view = 60;

  e.create("Ground").add<MeshRenderer>(ground_mesh(), std::make_shared<Material>("grass", "lit", Color::hex(0x40A040)));
  Object& box = e.create("Box");
  box.set_position({0, 1, 0});
  box.add<MeshRenderer>(box_mesh(), std::make_shared<Material>("red", "lit", Color::hex(0xE02020)));
}

TEST_F(GlTest, SkyGroundAndABoxLandWhereTheyShould) {
  engine.register_scene("basic", basic_scene);
  ASSERT_TRUE(engine.load_scene_now("basic"));
  // Cleared after loading, so the search for errors below sees only what is logged from the
  // rendering on.
  Log::get().clear();
  const Image8 img = render(2);
  keep(img, "basic");
  EXPECT_EQ(renderer->stats().gl_errors, 0) << "see the log for the pass";
  EXPECT_FALSE(Log::get().contains("gl: error"));

  const Color top = mean(img, 0.0f, 0.0f, 1.0f, 0.15f);
  EXPECT_GT(top.b, top.r + 0.2f) << "the sky is blue at the top";
  const Color bottom = mean(img, 0.0f, 0.85f, 1.0f, 1.0f);
  EXPECT_GT(bottom.g, bottom.r + 0.1f) << "the ground is green at the bottom";
  EXPECT_GT(bottom.g, bottom.b + 0.1f);
  // With the 60 degrees taken vertically, the box's front face, 9 away, covers about 0.42 to 0.61
  // of the image height, so this region lies inside it.
  const Color middle = mean(img, 0.46f, 0.45f, 0.54f, 0.6f);
  EXPECT_GT(middle.r, middle.g + 0.3f) << "the box is red in the middle";
  // Sky, ground and box account for three draws, which leaves one to spare.
  EXPECT_LE(renderer->stats().draw_calls, 4);
}

}  // namespace
}  // namespace plat::gltest

namespace plat::gltest {
namespace {

// A tall box at noon-ish on a plain: with a shadow map its shadow falls on the ground on the
// side away from the sun; without one the ground there is as bright as anywhere.
void shadow_scene(Engine& e) {
  Object& sky = e.create("Sky");
  Sky& s = sky.add<Sky>();
  s.profile = SkyProfile::fixed(Color::hex(0x2050C0), Color::hex(0x70A0E0), Color::hex(0xC0D8F0), Color::white(),
                                Color::hex(0x303438), Color::hex(0xC0D8F0));
  s.profile->fog_density = 0;
  s.time_of_day = 12;
  s.sun_heading = 0;  // the sun stands over +X
  // With the sun no higher than 45 degrees, the shadow is at least as long as the box is tall, so
  // it shows beyond the box when seen from above.
  s.sun_max_elevation = 45;
  s.refresh();
  Object& cam = e.create("Camera");
  cam.tag = "MainCamera";
  cam.set_position({0, 14, -0.01f});
  cam.set_euler({89, 0, 0});
  cam.add<Camera>().field_of_view = 60;
  e.create("Ground").add<MeshRenderer>(ground_mesh(), std::make_shared<Material>("grass", "lit", Color::hex(0xC0C0C0)));
  Object& box = e.create("Box");
  box.set_position({0, 2, 0});
  // The scale makes the cube 4 high, and its centre at height 2 keeps the base on the ground.
  box.set_local_scale({1, 2, 1});
  box.add<MeshRenderer>(box_mesh(), std::make_shared<Material>("red", "lit", Color::hex(0xE02020)));
}

TEST_F(GlTest, SunShadowsFallAwayFromTheSunWhenTheQualityAsksForThem) {
  engine.register_scene("shadow", shadow_scene);
  ASSERT_TRUE(engine.load_scene_now("shadow"));
  const Vec3 sun = Sky::current(engine)->state().sun_direction;
  // A sun close to the horizon or below it would make the comparison meaningless, so the test
  // stops here in that case.
  ASSERT_GT(sun.y, 0.3f);
  renderer->set_quality({0, false});
  const Image8 off = render(2);
  renderer->set_quality({1024, false});
  const Image8 on = render(2);
  renderer->set_quality({});
  keep(on, "shadow-on");
  EXPECT_EQ(renderer->stats().gl_errors, 0);
  // Seen from straight above (+X to the right, +Z up the image): the shadow lies on the
  // ground beyond the box on the side away from the sun; the sunny side stays bright.
  const Vec3 away = Vec3{-sun.x, 0, -sun.z}.normalized();
  // A quarter of the image height is about 4 units on the ground: from 14 up, 60 degrees cover
  // about 16.2. With the sun at 45 degrees the shadow runs from 1 to 5, so the sample falls inside
  // it. The horizontal step is scaled by height over width to cover the same ground distance.
  const float kx = 0.25f * float(on.height) / float(on.width), ky = 0.25f;
  // Takes the mean of a small patch, on the shadow side for 1 and on the sunny side for -1. The z
  // part is subtracted because image y grows downwards while +Z points up.
  auto at = [&](const Image8& img, float side) {
    const float x = 0.5f + side * away.x * kx, y = 0.5f - side * away.z * ky;
    return mean(img, x - 0.03f, y - 0.03f, x + 0.03f, y + 0.03f);
  };
  const Color shade_on = at(on, 1), shade_off = at(off, 1), lit_on = at(on, -1);
  EXPECT_LT(shade_on.g, shade_off.g - 0.15f) << "the box's shadow darkens the ground";
  // Two different spots can be compared here because the ground has one plain colour.
  EXPECT_NEAR(lit_on.g, shade_off.g, 0.08f) << "the sunny side is as bright as with no shadows";
}

}  // namespace
}  // namespace plat::gltest
