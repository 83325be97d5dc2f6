/*
 * Checks materials, the asset registry and the draw list built from a scene, using a null backend
 * whose results can be read back. RenderScene owns the engine, one camera and that backend; its
 * draw ticks the engine, hands it to the backend and returns the frame's counts. Tests add
 * renderers or effects, draw, and then look at the counts or at the opaque and transparent items
 * of the camera's pass. Tests on materials, assets and lines that need no picture work on the
 * objects directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/core.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/render_backend.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"

using namespace plat;

namespace {

// A 2 by 2 square in the XY plane, made of two triangles over four corners. A new mesh is built on
// every call, so a test can damage one without touching the others.
std::shared_ptr<Mesh> quad(const std::string& name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  m->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  m->indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// A camera at the origin looking down +Z, and helpers to place things in front of it.
struct RenderScene {
  Engine engine;
  Camera* cam = nullptr;
  NullRenderBackend backend;
  RenderScene() {
    engine.register_scene("S", [this](Engine& e) { cam = &e.create("Cam").add<Camera>(); });
    engine.load_scene_now("S");
  }
  // The default mesh is built anew for each call that leaves it out, as C++ evaluates default
  // arguments at the call. The object is created straight in the engine, after the camera's scene
  // has loaded.
  MeshRenderer& renderer(const std::string& name, Vec3 at, std::shared_ptr<Material> mat,
                         std::shared_ptr<Mesh> mesh = quad("quad")) {
    Object& o = engine.create(name);
    o.set_position(at);
    return o.add<MeshRenderer>(std::move(mesh), std::move(mat));
  }
  // The tick comes first so that the drawn frame reflects changes made since the last one. Callers
  // read the returned summary before they draw again.
  const FrameSummary& draw() {
    engine.tick(1.0f / 60.0f);
    backend.draw(engine);
    return backend.last_frame();
  }
};

TEST(CatalogueMaterial, SharedMaterialColourChangesEveryRendererUsingIt) {
  RenderScene s;
  auto paint = std::make_shared<Material>("CarPaint", "lit", Color::hex(0xFF0000));
  MeshRenderer& body = s.renderer("Body", {0, 0, 10}, paint);
  MeshRenderer& door = s.renderer("Door", {1, 0, 10}, paint);
  MeshRenderer& own = s.renderer("Own", {-1, 0, 10}, paint);
  // The private copy is taken while the paint is still red, and the renderer uses it from then on,
  // so the later recolouring passes it by.
  auto mine = own.instance_material();
  ASSERT_NE(mine, paint);
  EXPECT_EQ(own.instance_material(), mine);  // the same private copy on later calls

  paint->set_color("_Color", Color::hex(0x2040FF));
  EXPECT_EQ(body.material()->color, Color::hex(0x2040FF));
  EXPECT_EQ(door.material()->get_color("_Color"), Color::hex(0x2040FF));
  EXPECT_EQ(own.material()->color, Color::hex(0xFF0000));

  // What gets drawn shows it too: both shared renderers draw the one recoloured material.
  s.draw();
  int shared = 0;
  for (const DrawItem& d : s.backend.last_draw_list().passes.at(0).opaque)
    if (d.material == paint.get()) ++shared;
  EXPECT_EQ(shared, 2);
}

TEST(CatalogueMaterial, NamedPropertiesTexturesAndShaderNames) {
  Material m("Glow", "_Color");
  EXPECT_EQ(m.shader, "_Color");  // kept as given
  // A shader string that names no blending style counts as opaque.
  EXPECT_EQ(m.blend(), Blend::opaque);
  // This property name and the color field are one value, so writing by name shows in the field.
  // The same holds for _MainTex and main_texture below.
  m.set_color("_Color", {0, 1, 0, 1});
  EXPECT_EQ(m.color, Color(0, 1, 0, 1));
  m.set_color("_EmissionColor", {1, 0.5f, 0, 1});
  EXPECT_TRUE(m.has_color("_EmissionColor"));
  EXPECT_EQ(m.get_color("_EmissionColor"), Color(1, 0.5f, 0, 1));
  EXPECT_FALSE(m.has_color("_Nothing"));
  EXPECT_EQ(m.get_color("_Nothing"), Color::clear());

  auto tex = Texture::solid("Helmet3", Color::hex(0x3366CC), 4, 2);
  m.set_texture("_MainTex", tex);
  EXPECT_EQ(m.main_texture, tex);
  // The texture is 4 by 2, so (3, 1) is its last pixel and x = 4 is one past the edge. The blue
  // byte 0xCC is 204, and 204 / 255 = 0.8; the tolerance allows one 8-bit step.
  EXPECT_NEAR(tex->pixel(3, 1).b, 0.8f, 1.0f / 255);
  EXPECT_EQ(tex->pixel(4, 0), Color::clear());  // outside reads clear
  m.main_texture_offset -= Vec2{0.25f, 0};
  EXPECT_FLOAT_EQ(m.main_texture_offset.x, -0.25f);

  EXPECT_EQ(Material("a", "additive").blend(), Blend::additive);
  EXPECT_EQ(Material("a", "transparent").blend(), Blend::alpha);
}

TEST(CatalogueAssets, RegistryNamesAssetsAndReportsAMissingNameOnce) {
  Assets a;
  auto m = a.make_material("Neon", "additive", Color::hex(0xFF00FF));
  a.add(Texture::generated("Road", "asphalt", 256, 256, {Color::hex(0x202020)}, 7));
  EXPECT_EQ(a.material("Neon"), m);
  EXPECT_EQ(a.texture("Road")->generator, "asphalt");

  // Replacing by name: the registry hands out the new one, holders keep the old.
  auto m2 = a.make_material("Neon", "additive", Color::hex(0x00FFFF));
  EXPECT_EQ(a.material("Neon"), m2);
  EXPECT_EQ(m->color, Color::hex(0xFF00FF));

  Log::get().clear();
  EXPECT_EQ(a.material("Nope"), nullptr);
  EXPECT_EQ(a.material("Nope"), nullptr);
  EXPECT_EQ(Log::get().count("missing material asset \"Nope\""), 1u);
  // The find form is the quiet lookup: it also returns null for an unknown name but logs nothing.
  EXPECT_EQ(a.find_mesh("Nope"), nullptr);
  EXPECT_FALSE(Log::get().contains("missing mesh"));
}

// Seven renderers are placed and six of them each fail one condition, so a count of one shows that
// every condition is applied.
TEST(CatalogueDrawList, OnlyLiveRenderersOnSeenLayersInsideTheViewAreDrawn) {
  RenderScene s;
  auto mat = std::make_shared<Material>("m");
  s.renderer("InView", {0, 0, 10}, mat);
  s.renderer("Behind", {0, 0, -10}, mat);
  s.renderer("FarLeft", {-200, 0, 10}, mat);
  s.renderer("Disabled", {0, 0, 10}, mat).set_enabled(false);
  s.renderer("Inactive", {0, 0, 10}, mat).object().set_active(false);
  MeshRenderer& hidden_layer = s.renderer("Layer9", {0, 0, 10}, mat);
  hidden_layer.object().layer = 9;
  s.renderer("NoMaterial", {0, 0, 10}, nullptr);
  // Clears bit 9 alone, leaving the other 31 layers visible.
  s.cam->culling_mask = ~(1u << 9);

  const FrameSummary& f = s.draw();
  EXPECT_EQ(f.cameras, 1);
  ASSERT_EQ(f.draw_items, 1);
  EXPECT_EQ(s.backend.last_draw_list().passes[0].opaque[0].renderer->object().name, "InView");
  EXPECT_EQ(f.triangles, 2);

  s.cam->culling_mask = 0xffffffffu;
  // Opening the mask brings back the layer 9 renderer only; the other five stay out for their own
  // reasons.
  EXPECT_EQ(s.draw().draw_items, 2);
}

TEST(CatalogueDrawList, TransparentDrawsFarToNearAfterOpaqueGroupedByMaterial) {
  RenderScene s;
  auto a = std::make_shared<Material>("a"), b = std::make_shared<Material>("b");
  auto glass = std::make_shared<Material>("glass", "transparent");
  // The depths 5, 6 and 7 alternate between materials a, b and a, so sorting by depth or by
  // creation order would split the pair.
  s.renderer("A1", {0, 0, 5}, a);
  s.renderer("B1", {0, 0, 6}, b);
  s.renderer("A2", {0, 0, 7}, a);
  // The near pane is created first, so creation order alone would give the wrong sequence;
  // blending needs the far one drawn before it.
  s.renderer("Near", {0, 0, 4}, glass);
  s.renderer("Far", {0, 0, 40}, glass);
  s.draw();
  const CameraPass& p = s.backend.last_draw_list().passes[0];
  ASSERT_EQ(p.opaque.size(), 3u);
  // The two items of one material sit together.
  EXPECT_TRUE(p.opaque[0].material == p.opaque[1].material || p.opaque[1].material == p.opaque[2].material);
  ASSERT_EQ(p.transparent.size(), 2u);
  EXPECT_EQ(p.transparent[0].renderer->object().name, "Far");
  EXPECT_EQ(p.transparent[1].renderer->object().name, "Near");
}

TEST(CatalogueDrawList, BrokenMeshIsLeftOutAndReportedOnce) {
  RenderScene s;
  auto bad = quad("bent");
  // Three indices are added so that the count, now 9, still makes whole triangles and only the
  // value 99 is at fault.
  bad->indices.push_back(0);
  bad->indices.push_back(1);
  bad->indices.push_back(99);  // past the four vertices
  s.renderer("Bent", {0, 0, 10}, std::make_shared<Material>("m"), bad);
  Log::get().clear();
  EXPECT_EQ(s.draw().draw_items, 0);
  // The mesh is left out again on the second frame, but the log must not gain a line per frame.
  EXPECT_EQ(s.draw().draw_items, 0);
  EXPECT_EQ(Log::get().count("mesh \"bent\" not drawn"), 1u);
  bad->indices.resize(6);
  // The indices were edited in place, behind the same pointer, so the version is raised to mark
  // the mesh as changed.
  ++bad->version;
  EXPECT_EQ(s.draw().draw_items, 1);
}

TEST(CatalogueDrawList, EffectsAndSkyReachTheList) {
  RenderScene s;
  auto neon = std::make_shared<Material>("neon", "additive", Color::hex(0xFF00FF));
  s.engine.create("Pool").add<Projector>().material = neon;
  s.engine.create("Flare").add<LensFlare>().brightness = 0.5f;
  // A flare with no brightness and a text with no characters would show nothing, so neither is
  // counted below.
  s.engine.create("DarkFlare").add<LensFlare>().brightness = 0;
  LineRenderer& line = s.engine.create("Line").add<LineRenderer>();
  line.set_position_count(1);
  s.engine.create("Text").add<TextMesh>().text = "+120";
  s.engine.create("EmptyText").add<TextMesh>();
  ParticleEmitter& smoke = s.engine.create("Smoke").add<ParticleEmitter>();
  smoke.object().set_position({0, 0, 5});
  // These three are emitted by hand, 5 m in front of the camera, and must survive the tick inside
  // draw to be counted.
  smoke.emit(3);
  s.engine.create("Sky").add<Sky>();

  const FrameSummary& f = s.draw();
  EXPECT_EQ(f.projectors, 1);
  EXPECT_EQ(f.flares, 1);
  EXPECT_EQ(f.lines, 0);  // one point is no line
  EXPECT_EQ(f.texts, 1);
  EXPECT_EQ(f.particles, 3);
  EXPECT_TRUE(f.has_sky);

  line.set_position_count(2);
  EXPECT_EQ(s.draw().lines, 1);
}

TEST(CatalogueLineRenderer, PointsOutsideTheListAreIgnoredAndLogged) {
  Engine e;
  LineRenderer& l = e.create("Edge").add<LineRenderer>();
  // A new line starts with two points, so indices 0 and 1 can be written without setting a count
  // first.
  EXPECT_EQ(l.position_count(), 2);
  l.set_position(0, {1, 2, 3});
  l.set_position(1, {4, 5, 6});
  Log::get().clear();
  l.set_position(2, {9, 9, 9});
  l.set_position(-1, {9, 9, 9});
  // Each bad write is logged, unlike the missing asset names, which are reported once.
  EXPECT_EQ(Log::get().count("outside 2 points"), 2u);
  EXPECT_EQ(l.get_position(1), Vec3(4, 5, 6));
  // Reading outside the list gives a zero vector and leaves the stored points alone.
  EXPECT_EQ(l.get_position(7), Vec3());
  l.use_world_space = false;
  l.object().set_position({10, 0, 0});
  // With world space off, the points are relative to the object: 1 + 10 = 11 in x, while the
  // stored point stays as it was.
  EXPECT_EQ(l.world_position(0), Vec3(11, 2, 3));
}

}  // namespace
