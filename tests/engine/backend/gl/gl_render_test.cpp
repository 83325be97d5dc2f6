#include "support/gl_fixture.hpp"

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_builder.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"

namespace plat::gltest {
namespace {

std::shared_ptr<Mesh> ground_mesh() {
  MeshBuilder b;
  b.box({0, -0.5f, 0}, {400, 1, 400});
  return b.build("ground");
}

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
  const Color middle = mean(img, 0.46f, 0.45f, 0.54f, 0.6f);
  EXPECT_GT(middle.r, middle.g + 0.3f) << "the box is red in the middle";
  EXPECT_LE(renderer->stats().draw_calls, 4);
}

}  // namespace
}  // namespace plat::gltest
