/*
 * Checks how a scene is turned into a frame plan, with no graphics device involved. Each test
 * fills an engine with objects, gathers them into a draw list and plans a 1920 by 1080 frame, then
 * inspects the first camera's batches, effect vertices and lights. Flare brightness depends on
 * earlier frames, so the fixture keeps one effects memory across its calls, and the flare test
 * relies on the order and time step of those calls. The tyre mark test plans its frames itself,
 * since it also hands the engine to the planner.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame_plan.hpp"
#include "engine/render/mesh_builder.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"

namespace plat {
namespace {

class FramePlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Object& cam = e.create("Camera");
    cam.tag = "MainCamera";
    cam.set_position({0, 2, -20});
    camera = &cam.add<Camera>();
    MeshBuilder b;
    b.box({0, 0, 0}, {1, 1, 1});
    box = b.build("box");
  }
  // Runs both steps in their needed order: the list is gathered afresh, then planned. The returned
  // reference is to the one `out` member, which the next call fills again, so values wanted from
  // an earlier frame must be read before it.
  const FramePlan& plan(float dt = 1.0f / 60.0f) {
    build_draw_list(e, list);
    plan_frame(list, 1920, 1080, dt, &memory, out);
    return out;
  }
  // All boxes share the fixture's one mesh, which is what lets them be drawn as instances of a
  // single batch.
  MeshRenderer& add_box(Vec3 at, std::shared_ptr<Material> m, Vec3 scale = {1, 1, 1}) {
    Object& o = e.create("Box");
    o.set_position(at);
    o.set_local_scale(scale);
    return o.add<MeshRenderer>(box, std::move(m));
  }

  Engine e;
  Camera* camera = nullptr;
  std::shared_ptr<Mesh> box;
  DrawList list;
  FramePlan out;
  FxMemory memory;
};

TEST_F(FramePlanTest, RepeatedMeshesBatchIntoInstancedDrawsSplitByMaterialAndHandedness) {
  auto stone = std::make_shared<Material>("stone", "lit");
  auto brick = std::make_shared<Material>("brick", "lit");
  for (int i = 0; i < 50; ++i) add_box({float(i % 10) - 5, 0, float(i / 10) * 2}, stone);
  for (int i = 0; i < 5; ++i) add_box({float(i), 3, 0}, brick);
  // A negative scale on one axis turns the triangles' winding round. As culling goes by winding,
  // this box can't share a draw with the other stone ones.
  add_box({0, 5, 0}, stone, {-1, 1, 1});  // mirrored
  const FramePlan& p = plan();
  ASSERT_EQ(p.cameras.size(), 1u);
  const CameraPlan& c = p.cameras[0];
  ASSERT_EQ(c.opaque.size(), 3u);
  int stones = 0, mirrored = 0;
  for (const MeshBatch& b : c.opaque) {
    // Materials are matched by address, so the two plain batches are told apart by object and not
    // by name.
    if (b.item->material == stone.get() && !b.mirrored) stones = int(b.instance_count);
    if (b.mirrored) mirrored = int(b.instance_count);
  }
  EXPECT_EQ(stones, 50);
  EXPECT_EQ(mirrored, 1);
  // 50 stones, 5 bricks and the mirrored one.
  EXPECT_EQ(c.instances.size(), 56u);
  EXPECT_EQ(p.draw_calls, 1 + 3);  // the sky and three batches
}

TEST_F(FramePlanTest, TransparentItemsKeepFarToNearOrder) {
  auto glass = std::make_shared<Material>("glass", "transparent");
  auto smoke = std::make_shared<Material>("smoke", "transparent");
  // The camera stands at z = -20, so the boxes are 50, 40 and 30 ahead of it. The smoke lies
  // between the two glass ones: merging those by material would break the blending order, hence
  // three batches.
  add_box({0, 0, 30}, glass);
  add_box({0, 0, 20}, smoke);
  add_box({0, 0, 10}, glass);
  const CameraPlan& c = plan().cameras[0];
  ASSERT_EQ(c.transparent.size(), 3u);
  EXPECT_GT(c.transparent[0].item->view_depth, c.transparent[1].item->view_depth);
  EXPECT_GT(c.transparent[1].item->view_depth, c.transparent[2].item->view_depth);
}

TEST_F(FramePlanTest, EffectsBecomeQuadsInFewBatchesSmokeBeforeGlow) {
  Object& s = e.create("Smoke");
  s.set_position({0, 0, 5});
  ParticleEmitter& smoke = s.add<ParticleEmitter>();
  smoke.material = std::make_shared<Material>("smoke", "transparent", Color(0.8f, 0.8f, 0.8f, 0.6f));
  // With emission off, the explicit burst is the only source of particles, which makes the quad
  // count exact.
  smoke.emission = false;
  smoke.emit(40);
  Object& f = e.create("Flame");
  f.set_position({1, 0, 5});
  ParticleEmitter& flame = f.add<ParticleEmitter>();  // no material: soft additive glow
  flame.emission = false;
  flame.emit(10);
  Object& l = e.create("Line");
  LineRenderer& line = l.add<LineRenderer>();
  line.set_positions({{0, 0, 0}, {0, 0, 5}, {2, 0, 8}});
  line.start_color = Color(1, 0, 0, 1);
  line.end_color = Color(0, 0, 1, 1);
  const CameraPlan& c = plan().cameras[0];
  ASSERT_EQ(c.fx.size() % 4, 0u);
  // Four vertices make a quad: 40 smoke particles, 10 flame particles and the two segments between
  // the line's three points.
  EXPECT_EQ(c.fx.size() / 4, 40u + 10u + 2u);
  ASSERT_EQ(c.fx_batches.size(), 3u);  // line strip, smoke, glow
  EXPECT_EQ(c.fx_batches[0].mode, FxMode::flat);
  EXPECT_EQ(c.fx_batches[0].quad_count, 2u);
  EXPECT_EQ(c.fx_batches[1].blend, Blend::alpha);
  EXPECT_EQ(c.fx_batches[1].quad_count, 40u);
  EXPECT_EQ(c.fx_batches[2].blend, Blend::additive);
  EXPECT_EQ(c.fx_batches[2].mode, FxMode::soft_disc);
  // The first segment's colour is two thirds red: the colour at its middle.
  const uint32_t rgba = c.fx[0].rgba;
  // Red is in the lowest byte and blue in the third.
  EXPECT_GT(int(rgba & 0xff), int((rgba >> 16) & 0xff));
  // Billboards face the camera: their corners share the depth of their centre.
  const FxVertex* q = &c.fx[8];
  EXPECT_NEAR(q[0].position.z, q[2].position.z, 1e-4f);
}

TEST_F(FramePlanTest, FlaresShowAtOnceThenFadeAtTheirSpeedTestDepthAndSkipWhatIsBehind) {
  Object& o = e.create("Flare");
  o.set_position({0, 2, 0});
  LensFlare& flare = o.add<LensFlare>();
  flare.brightness = 1;
  flare.fade_speed = 2;
  Object& back = e.create("Behind");
  // The camera is at z = -20 and looks towards +z, so this flare is behind it and must add no
  // quads.
  back.set_position({0, 2, -40});
  back.add<LensFlare>().brightness = 1;

  const CameraPlan& c1 = plan(0.1f).cameras[0];
  ASSERT_EQ(c1.fx_batches.size(), 1u);
  EXPECT_TRUE(c1.fx_batches[0].depth_test) << "a flare behind a car body must stay hidden";
  EXPECT_EQ(c1.fx_batches[0].quad_count, 2u);  // glow and streak of the one in front
  // Alpha is the top byte. The lambda reads `out` anew at each call, so it shows the frame planned
  // last.
  auto glow = [this] { return float((out.cameras[0].fx[0].rgba >> 24) & 0xff) / 255.0f; };
  EXPECT_NEAR(glow(), 1.0f, 0.01f) << "a lamp that is on shines in the first frame that shows it";
  // Dimmed while in view, it follows at its fade speed: 2/s.
  flare.brightness = 0.2f;
  plan(0.1f);
  // One frame of 0.1 s at 2 per second takes off 0.2: from 1.0 to 0.8.
  EXPECT_NEAR(glow(), 0.8f, 0.02f);
  // Ten more frames have time for a change of 2.0, so the fade must stop at the target of 0.2 and
  // not run past it.
  for (int i = 0; i < 10; ++i) plan(0.1f);
  EXPECT_NEAR(glow(), 0.2f, 0.01f);
  // Out of view for a while and back, it shows its brightness at once again.
  flare.brightness = 1;
  o.set_active(false);
  plan(0.1f);
  plan(0.1f);
  plan(0.1f);
  o.set_active(true);
  plan(0.1f);
  // A fade resumed from 0.2 would reach only 0.4 in this one frame, so a full glow shows that the
  // old level was dropped while the flare was hidden.
  EXPECT_NEAR(glow(), 1.0f, 0.01f);
  // Dark flares are not drawn at all.
  flare.brightness = 0;
  EXPECT_TRUE(plan(0.1f).cameras[0].fx_batches.empty());
}

TEST_F(FramePlanTest, TextMeshesAnchorOnTheirObjectAndProjectorsBecomeTheNearestLights) {
  Object& t = e.create("Text");
  t.set_position({3, 1, 0});
  TextMesh& text = t.add<TextMesh>();
  text.text = "+250";
  text.size = 1;
  text.anchor = TextAnchor::middle_center;
  auto neon = std::make_shared<Material>("neon", "additive", Color(1, 0, 1, 1));
  for (int i = 0; i < 10; ++i) {
    Object& p = e.create("Neon");
    p.set_position({0, 1, float(i) * 10});
    // A pitch of 90 degrees turns the forward direction straight down, giving the y of -1 expected
    // below.
    p.set_rotation(Quat::euler(90, 0, 0));
    p.add<Projector>().material = neon;
  }
  const CameraPlan& c = plan().cameras[0];
  Vec3 sum{};
  // The mean of all effect vertices serves as the text's centre; this holds only while the text is
  // the scene's sole source of them.
  for (const FxVertex& v : c.fx) sum += v.position;
  const Vec3 centre = sum / float(c.fx.size());
  EXPECT_NEAR(centre.x, 3, 0.15f);
  EXPECT_NEAR(centre.y, 1, 0.15f);
  EXPECT_EQ(c.fx_batches.at(0).mode, FxMode::font);
  ASSERT_EQ(c.lights.size(), std::size_t(kMaxProjectedLights));
  for (const ProjectedLight& l : c.lights) {
    // The projectors stand at z = 0, 10 and so on up to 90; those at 80 and 90 must not be among
    // the lights kept.
    EXPECT_LE(l.position.z, 70.0f) << "the far ones are dropped";
    EXPECT_NEAR(l.direction.y, -1, 1e-4f) << "looking down";
  }
}

}  // namespace
}  // namespace plat

#include "engine/vehicle/tyre_effects.hpp"

namespace plat {
namespace {

TEST_F(FramePlanTest, TyreMarksDrawAsFadingStripsEvenWhileSwitchedOff) {
  Object& skid = e.create("Skid");
  skid.tag = "Skid";
  TyreMarks& marks = skid.add<TyreMarks>();
  marks.fade_time = 10;
  uint32_t prev = 0;
  // Each point is linked to the one before through the returned value, and 0 starts a new strip.
  // Five linked points give four quads, or 16 vertices.
  for (int i = 0; i < 5; ++i) prev = marks.add_point({0, 0.02f, float(i)}, {0, 1, 0}, {1, 0, 0}, 0.25f, 1, prev);
  marks.add_point({3, 0.02f, 0}, {0, 1, 0}, {1, 0, 0}, 0.25f, 1, 0);  // a strip of one point: nothing to join
  build_draw_list(e, list);
  plan_frame(list, 1920, 1080, 0, nullptr, out, &e);
  ASSERT_FALSE(out.cameras[0].fx_batches.empty());
  EXPECT_EQ(out.cameras[0].fx_batches[0].quad_count, 4u);
  EXPECT_EQ(out.cameras[0].fx.size(), 16u);
  const FxVertex& v = out.cameras[0].fx[0];
  // A mark 0.25 wide centred on x = 0 has its edge at half that width.
  EXPECT_NEAR(v.position.x, -0.125f, 1e-5f);

  marks.set_enabled(false);
  build_draw_list(e, list);
  plan_frame(list, 1920, 1080, 0, nullptr, out, &e);
  EXPECT_EQ(out.cameras[0].fx.size(), 16u) << "switched off, the marks already laid stay";
}

}  // namespace
}  // namespace plat
