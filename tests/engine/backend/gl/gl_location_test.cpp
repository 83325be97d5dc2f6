/*
 * Draws every location with a car and a chase camera, then judges the pictures by average colours.
 * Each location gets an engine of its own, while the renderer, window and screen come from the
 * fixture and are shared. Sky and ground colours are gathered in the first loop and compared pair
 * by pair once all locations are drawn.
 */
#include "support/gl_fixture.hpp"

#include <cmath>

#include "engine/render/camera.hpp"
#include "content/art/car_model.hpp"
#include "content/art/location_model.hpp"
#include "engine/render/renderers.hpp"

namespace plat::gltest {
namespace {

// A gloss of 0 leaves the property unset instead of writing a zero.
std::shared_ptr<Material> mat(const char* name, const char* shader, uint32_t rgb, float gloss = 0) {
  auto m = std::make_shared<Material>(name, shader, Color::hex(rgb));
  if (gloss > 0) m->set_float("_Glossiness", gloss);
  return m;
}

// The location round the sample course, a car on the start straight and a chase view of it.
void level(Engine& e, Location loc) {
  const std::vector<Vec2> course = sample_course(160);
  const LocationKit kit = build_location(loc, course, 12);
  add_location(e, kit);
  // On the bottom straight, heading toward -x.
  const Vec2 a = course[23], b = course[24];
  // The two course points must differ, or this divides by zero. A course point's y becomes the
  // world's z below.
  const Vec2 dir = (b - a) / (b - a).length();
  const Vec3 at{(a.x + b.x) * 0.5f, 0, (a.y + b.y) * 0.5f};
  const CarModel car = build_car(CarFamily::coupe, 0);
  Object& root = e.create("Car");
  root.set_position(at);
  // The extra 18 degrees turn the car about its own upright axis. The camera follows the course
  // direction instead, so it sees a little of the car's side.
  root.set_rotation(Quat::look_rotation({dir.x, 0, dir.y}) * Quat::euler(0, 18, 0));
  root.add<MeshRenderer>(car.body, nullptr).materials = {
      mat("paint", "lit", 0x2A6AE0, 0.8f), mat("glass", "lit", 0x10161C, 0.9f), mat("trim", "lit", 0x1A1C1E, 0.2f),
      mat("head", "unlit", 0xFFF6D8), mat("tail", "unlit", 0xFF2020), mat("chrome", "lit", 0xC8CCD0, 0.7f)};
  e.create("Shadow", &root).add<MeshRenderer>(car.shadow, car_shadow_material());
  const std::vector<std::shared_ptr<Material>> wm = {mat("tyre", "lit", 0x141414, 0.1f), mat("rim", "lit", 0xD0D4D8, 0.6f)};
  for (int i = 0; i < 4; ++i) {
    Object& w = e.create("Wheel", &root);
    w.set_local_position(car.wheels[i]);
    // One wheel mesh serves both sides, so the even-numbered wheels are turned half round.
    if (i % 2 == 0) w.set_local_euler({0, 180, 0});
    w.add<MeshRenderer>(car.wheel, nullptr).materials = wm;
  }
  Object& cam = e.create("Camera");
  cam.tag = "MainCamera";
  const Vec3 eye = at - Vec3{dir.x, 0, dir.y} * 7.0f + Vec3{0, 2.4f, 0};
  cam.set_position(eye);
  // Aiming at a point just above the car's origin keeps it in mid-frame, where the test samples
  // its paint.
  cam.set_rotation(Quat::look_rotation(at + Vec3{0, 0.8f, 0} - eye));
  Camera& c = cam.add<Camera>();
  c.field_of_view = 60;
  c.far_clip = 1200;
}

TEST_F(GlTest, EveryLocationReadsAsItsOwnPlace) {
  std::vector<Color> skies, grounds;
  for (int i = 0; i < kLocationCount; ++i) {
    const Location loc = Location(i);
    SCOPED_TRACE(std::string(location_name(loc)));
    Engine e;
    e.provide<Screen>(&screen);
    e.register_scene("level", [loc](Engine& en) { level(en, loc); });
    ASSERT_TRUE(e.load_scene_now("level"));
    e.tick(1.0f / 60.0f);
    renderer->draw(e);
    // Read before the swap, after which the back buffer's contents are no longer defined.
    const Image8 img = renderer->read_pixels();
    window->swap();
    keep(img, std::string("location_") + std::string(location_name(loc)));
    EXPECT_EQ(renderer->stats().gl_errors, 0);
    EXPECT_LE(renderer->stats().draw_calls, 60) << "a location is a handful of merged meshes";
    // Patches are given as fractions of the frame, counted from the top: the first 12% is taken as
    // sky, the last 12% as ground.
    skies.push_back(mean(img, 0.0f, 0.0f, 1.0f, 0.12f));
    grounds.push_back(mean(img, 0.0f, 0.88f, 1.0f, 1.0f));
    // The car sits in the middle of the frame: its blue paint is there.
    const Color car = mean(img, 0.42f, 0.5f, 0.58f, 0.7f);
    EXPECT_GT(car.b, car.r) << "the car is in the middle";
  }
  // No two locations share both their sky and their ground colour.
  for (int i = 0; i < kLocationCount; ++i)
    for (int j = i + 1; j < kLocationCount; ++j) {
      // Sums the differences of the three channels. Two locations with the same sky still pass if
      // their grounds differ by 0.05 in each channel, as 0.15 is above 0.12.
      auto d = [](const Color& a, const Color& b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); };
      EXPECT_GT(d(skies[size_t(i)], skies[size_t(j)]) + d(grounds[size_t(i)], grounds[size_t(j)]), 0.12f)
          << location_name(Location(i)) << " and " << location_name(Location(j)) << " look alike";
    }
}

}  // namespace
}  // namespace plat::gltest
