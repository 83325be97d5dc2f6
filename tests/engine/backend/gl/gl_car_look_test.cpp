// The cars as a player tells them apart: every pair differs in silhouette or in paint; and a
// head-light flare behind the car's own body does not shine through it.
#include <cmath>
#include <vector>

#include "content/art/car_look.hpp"
#include "content/data/car_catalogue.hpp"
#include "content/scenes/showroom_stage.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderers.hpp"
#include "support/gl_fixture.hpp"

namespace plat::gltest {
namespace {

std::shared_ptr<Material> flat(const char* name, uint32_t rgb) {
  return std::make_shared<Material>(name, "unlit", Color::hex(rgb));
}

const content::CarCatalogue& catalogue() {
  static const content::CarCatalogue cat = [] {
    content::CarCatalogueResult r = content::load_car_catalogue();
    return r.ok() ? r.catalogue : content::CarCatalogue{};
  }();
  return cat;
}

// A car in flat white on black, seen square from its right side through a long lens.
void side_view(Engine& e, int index) {
  Object& cam = e.create("Camera");
  cam.set_position({12, 0.7f, 0});
  cam.set_rotation(Quat::look_rotation(Vec3{-1, 0, 0}));
  Camera& c = cam.add<Camera>();
  c.orthographic = true;
  c.orthographic_size = 1.4f;
  c.clear = ClearMode::solid_color;
  c.background = Color::black();
  const CarModel& car = content::car_model(index, catalogue().cars[std::size_t(index)]);
  Object& root = e.create("Car");
  auto white = flat("white", 0xFFFFFF);
  root.add<MeshRenderer>(car.body, nullptr).materials.assign(kCarSlotCount, white);
  for (int w = 0; w < 4; ++w) {
    Object& wheel = e.create("Wheel", &root);
    wheel.set_local_position(car.wheels[w]);
    wheel.add<MeshRenderer>(w < 2 ? car.wheel : car.rear_wheel, nullptr).materials = {white, white};
  }
}

std::vector<bool> mask_of(const Image8& img) {
  std::vector<bool> m(std::size_t(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t p[4];
      img.pixel(x, y, p);
      m[std::size_t(y) * img.width + x] = p[0] > 128;
    }
  return m;
}

TEST_F(GlTest, EveryPairOfCarsDiffersInSilhouetteOrPaint) {
  const auto& looks = content::car_looks().cars;
  ASSERT_EQ(catalogue().cars.size(), 23u);
  ASSERT_EQ(looks.size(), catalogue().cars.size());
  std::vector<std::vector<bool>> masks;
  for (int i = 0; i < int(looks.size()); ++i) {
    Engine& e = engine;
    e.register_scene("side" + std::to_string(i), [i](Engine& en) { side_view(en, i); });
    ASSERT_TRUE(e.load_scene_now("side" + std::to_string(i)));
    const Image8 img = render(1);
    keep(img, "side-mask-" + std::to_string(i));
    masks.push_back(mask_of(img));
    std::size_t filled = 0;
    for (bool b : masks.back()) filled += b;
    EXPECT_GT(filled, masks.back().size() / 10) << "car " << i << " fills the frame";
  }
  for (std::size_t i = 0; i < masks.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) {
      std::size_t both = 0, any = 0;
      for (std::size_t p = 0; p < masks[i].size(); ++p) {
        both += masks[i][p] && masks[j][p];
        any += masks[i][p] || masks[j][p];
      }
      const float overlap = any ? float(both) / float(any) : 1.0f;
      const Color a = looks[i].paint, b = looks[j].paint;
      const float paint = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
      EXPECT_TRUE(overlap < 0.92f || paint > 0.25f)
          << "cars " << j << " and " << i << ": silhouettes overlap " << overlap << ", paints differ by " << paint;
    }
}

// The chase view of a car from behind, its head-light flares on the nose beyond the body; or
// the same lamps seen from ahead.
// `fade` is the flares' fade speed (the game's lamps keep the default).
void behind(Engine& e, bool with_body, bool from_ahead = false, float cone = 80, float fade = 0) {
  Object& cam = e.create("Camera");
  cam.set_position({0, 1.6f, from_ahead ? 6.0f : -6.0f});
  cam.set_rotation(Quat::look_rotation(Vec3{0, 0.8f, 0} - cam.position()));
  Camera& c = cam.add<Camera>();
  c.field_of_view = 50;
  c.clear = ClearMode::solid_color;
  c.background = Color::black();
  const CarModel car = build_car(CarFamily::coupe, 0);
  if (with_body) e.create("Body").add<MeshRenderer>(car.body, nullptr).materials.assign(kCarSlotCount, flat("grey", 0x404448));
  for (int side = 0; side < 2; ++side) {
    Object& f = e.create("Flare");
    f.set_position(car.head_lights[side]);
    LensFlare& l = f.add<LensFlare>();
    l.brightness = 0.8f;
    l.fade_speed = fade;
    l.cone = cone;
  }
}

float brightest(const Image8& img) {
  float best = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t p[4];
      img.pixel(x, y, p);
      best = std::max(best, (p[0] + p[1] + p[2]) / (3 * 255.0f));
    }
  return best;
}

TEST_F(GlTest, AFlareBehindTheCarBodyIsHidden) {
  engine.register_scene("ahead", [](Engine& e) { behind(e, true, true); });
  ASSERT_TRUE(engine.load_scene_now("ahead"));
  const Image8 ahead = render(10);
  keep(ahead, "flare-ahead");
  EXPECT_GT(brightest(ahead), 0.8f) << "seen from ahead the head-lamps glare";
  // Without the cone, only the depth test stands between the glow and the camera.
  engine.register_scene("open", [](Engine& e) { behind(e, false, false, 0); });
  engine.register_scene("hidden", [](Engine& e) { behind(e, true, false, 0); });
  engine.register_scene("behind", [](Engine& e) { behind(e, true); });
  ASSERT_TRUE(engine.load_scene_now("open"));
  const Image8 open = render(10);
  keep(open, "flare-open");
  EXPECT_GT(brightest(open), 0.8f) << "with nothing in the way the flares shine";
  ASSERT_TRUE(engine.load_scene_now("hidden"));
  const Image8 hidden = render(10);
  keep(hidden, "flare-hidden");
  // The grey body alone is no brighter than its own flat colour.
  EXPECT_LT(brightest(hidden), 0.35f) << "the glow must not sit on the roof";
  // A head-lamp's own cone keeps it dark from behind, even where its halo would reach past the roof.
  ASSERT_TRUE(engine.load_scene_now("behind"));
  const Image8 from_behind = render(10);
  keep(from_behind, "flare-behind");
  EXPECT_LT(brightest(from_behind), 0.35f);
}

// A screenshot or a photo is often the first frame a flare is drawn in: a lamp in plain view
// already shines in it, and one behind the body is already dark (no occlusion answer yet must
// not mean either "hidden" or "shown").
TEST_F(GlTest, AFlareShowsOrHidesInTheFirstFrameItIsDrawn) {
  const float fade = LensFlare{}.fade_speed;
  engine.register_scene("ahead", [fade](Engine& e) { behind(e, true, true, 80, fade); });
  engine.register_scene("hidden", [fade](Engine& e) { behind(e, true, false, 0, fade); });
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(engine.load_scene_now("ahead"));
    const Image8 ahead = render(1);
    keep(ahead, "flare-first-frame-ahead");
    EXPECT_GT(brightest(ahead), 0.8f) << "round " << round;
    ASSERT_TRUE(engine.load_scene_now("hidden"));
    const Image8 hidden = render(1);
    keep(hidden, "flare-first-frame-hidden");
    EXPECT_LT(brightest(hidden), 0.35f) << "round " << round;
  }
}

// A car on the showroom stage seen from above its right side, in one flat paint: the stage,
// the car's contact shadow and its mirror image under the see-through floor, as the garage
// builds them.
void on_stage(Engine& e, uint32_t paint) {
  content::build_showroom_stage(e, 1);
  Object& cam = e.create("Camera");
  cam.set_position({5, 4, 0});
  cam.set_rotation(Quat::look_rotation(Vec3{0, 0, 0} - cam.position()));
  Camera& c = cam.add<Camera>();
  c.field_of_view = 40;
  c.clear = ClearMode::solid_color;
  c.background = Color::black();
  c.shadow_distance = 4.5f;
  const CarModel& car = content::car_model(0, catalogue().cars[0]);
  auto mat = std::make_shared<Material>("paint", "lit", Color::hex(paint));
  for (float side : {1.0f, -1.0f}) {
    Object& root = e.create(side > 0 ? "Car" : "Reflection");
    root.set_local_scale({1, side, 1});
    root.add<MeshRenderer>(car.body, nullptr).materials.assign(kCarSlotCount, mat);
    for (int w = 0; w < 4; ++w) {
      Object& wheel = e.create("Wheel", &root);
      wheel.set_local_position(car.wheels[w]);
      wheel.add<MeshRenderer>(w < 2 ? car.wheel : car.rear_wheel, nullptr).materials = {mat, mat};
    }
  }
  e.create("Shadow").add<MeshRenderer>(content::stage_shadow_mesh(car), content::stage_shadow_material());
}

// The floor's brightness along the car's right side, a hand's width off its outline, and
// a couple of metres further out, where the stage's light pool is still bright.
TEST_F(GlTest, TheShowroomCarStandsOnAClearShadowInAnyPaintAndAtEveryQuality) {
  const RenderQuality before = renderer->quality();
  const RenderQuality levels[] = {{0, false}, {2048, true}};
  for (const RenderQuality& q : levels) {
    renderer->set_quality(q);
    for (uint32_t paint : {0xF4F4F4u, 0x141414u}) {
      SCOPED_TRACE(testing::Message() << "shadow map " << q.shadow_map << ", paint " << std::hex << paint);
      engine.register_scene("stage", [paint](Engine& e) { on_stage(e, paint); });
      ASSERT_TRUE(engine.load_scene_now("stage"));
      const Image8 img = render(2);
      keep(img, "stage-shadow-" + std::to_string(q.shadow_map) + "-" + std::to_string(paint));
      // Seen from +x looking at the origin: the near side of the car is the lower middle of the
      // frame; the floor just below the car's outline, and the floor near the frame's bottom.
      auto lum = [](const Color& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
      float outline = 1, open = 0;
      // The darkest strip just under the car among a few rows (the outline's row depends on
      // the car's height in the frame), against the open floor below it.
      for (float y = 0.62f; y < 0.80f; y += 0.02f) outline = std::min(outline, lum(mean(img, 0.35f, y, 0.65f, y + 0.02f)));
      open = lum(mean(img, 0.35f, 0.94f, 0.65f, 0.98f));
      EXPECT_GT(open, 0.15f) << "the stage floor is lit";
      EXPECT_LT(outline, open * 0.55f) << "the car's shadow reads against the floor";
    }
  }
  renderer->set_quality(before);
}

}  // namespace
}  // namespace plat::gltest
