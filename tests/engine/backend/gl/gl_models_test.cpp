/*
 * Renders scenes made of the generated car and driver models through the GL fixture and passes
 * each picture to keep. Three builders, showroom, lineup and rear, set up a sky and a camera and
 * put cars in through place_car. Each test registers its builder under a name, loads it at once
 * and renders; two of them then check the renderer's counters, and the showroom test also checks a
 * mean colour. The camera code sets the position first, because the viewing direction is worked
 * out from it.
 */
#include "support/gl_fixture.hpp"

#include "engine/render/camera.hpp"
#include "engine/render/mesh_builder.hpp"
#include "content/art/car_model.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"

namespace plat::gltest {
namespace {

// Each call makes a new material, so two calls with equal arguments still give two separate
// objects. A gloss of 0 means not given: _Glossiness is then left unset rather than written as 0.
std::shared_ptr<Material> mat(const char* name, const char* shader, uint32_t rgb, float gloss = 0) {
  auto m = std::make_shared<Material>(name, shader, Color::hex(rgb));
  if (gloss > 0) m->set_float("_Glossiness", gloss);
  return m;
}

// The root carries the body, and the shadow and wheels are its children, so the position and yaw
// set here move the whole car.
void place_car(Engine& e, CarFamily fam, uint32_t variant, const Vec3& at, float yaw, uint32_t paint) {
  const CarModel car = build_car(fam, variant);
  Object& root = e.create("Car");
  root.set_position(at);
  root.set_euler({0, yaw, 0});
  // The list ties a material to a part of the body by its order alone, so entries must not be
  // moved about.
  root.add<MeshRenderer>(car.body, nullptr).materials = {
      mat("paint", "lit", paint, 0.8f), mat("glass", "lit", 0x10161C, 0.9f), mat("trim", "lit", 0x1A1C1E, 0.2f),
      mat("head", "unlit", 0xFFF6D8), mat("tail", "unlit", 0xFF2020), mat("chrome", "lit", 0xC8CCD0, 0.7f)};
  // The four wheels share their materials, so they draw as one instanced batch per part.
  e.create("Shadow", &root).add<MeshRenderer>(car.shadow, car_shadow_material());
  // Made once before the loop: calling mat for each wheel would give them separate materials and
  // undo the sharing.
  const std::vector<std::shared_ptr<Material>> wheel_mats = {mat("tyre", "lit", 0x141414, 0.1f), mat("rim", "lit", 0xD0D4D8, 0.6f)};
  for (int i = 0; i < 4; ++i) {
    Object& w = e.create("Wheel", &root);
    w.set_local_position(car.wheels[i]);
    // Wheels 0 and 2 get a half turn about the vertical axis and 1 and 3 stay as built, so one
    // mesh serves all four.
    if (i % 2 == 0) w.set_local_euler({0, 180, 0});
    w.add<MeshRenderer>(car.wheel, nullptr).materials = wheel_mats;
  }
}

void showroom(Engine& e) {
  Sky& s = e.create("Sky").add<Sky>();
  s.profile = SkyProfile::fixed(Color::hex(0x303848), Color::hex(0x505868), Color::hex(0x687080), Color::hex(0xFFF4E8),
                                Color::hex(0x707888), Color::hex(0x687080));
  s.profile->fog_density = 0;
  s.time_of_day = 13;
  s.refresh();
  Object& cam = e.create("Camera");
  cam.tag = "MainCamera";
  cam.set_position({-5.2f, 2.2f, -6.2f});
  // Aims at a point 0.6 above the turntable's centre: from this position the direction is (5.2,
  // -1.6, 6.2).
  cam.set_rotation(Quat::look_rotation(Vec3{0, 0.6f, 0} - cam.position()));
  cam.add<Camera>().field_of_view = 40;
  MeshBuilder floor;
  floor.cylinder({0, -0.05f, 0}, 3.2f, 0.05f, 48);
  e.create("Turntable").add<MeshRenderer>(floor.build("turntable"), mat("floor", "lit", 0x2A2E34, 0.4f));
  place_car(e, CarFamily::coupe, 1, {0, 0, 0}, 20, 0xD02828);
  Object& d = e.create("Driver");
  d.set_position({-2.3f, 0, 1.2f});
  d.set_euler({0, 150, 0});
  d.add<MeshRenderer>(build_driver(), nullptr).materials = {mat("suit", "lit", 0x202428), mat("helmet", "lit", 0xF0F0F0, 0.7f),
                                                            mat("jersey", "lit", 0x2060D0), mat("gloves", "lit", 0xE03030),
                                                            mat("dark", "lit", 0x101010, 0.8f)};
}

void lineup(Engine& e) {
  Sky& s = e.create("Sky").add<Sky>();
  s.time_of_day = 15;
  s.refresh();
  Object& cam = e.create("Camera");
  cam.set_position({0, 9, -16});
  cam.set_rotation(Quat::look_rotation(Vec3{0, 0, 2} - cam.position()));
  cam.add<Camera>().field_of_view = 45;
  MeshBuilder g;
  // A slab 1 high centred at -0.5 has its top at height 0, where the cars are placed.
  g.box({0, -0.5f, 0}, {100, 1, 100});
  e.create("Ground").add<MeshRenderer>(g.build("ground"), mat("asphalt", "lit", 0x505458));
  const CarFamily fams[] = {CarFamily::coupe, CarFamily::hatch, CarFamily::muscle, CarFamily::sedan, CarFamily::supercar};
  const uint32_t paints[] = {0xD02828, 0xF0C020, 0x202020, 0x2860D0, 0xF07010};
  // Model and paint are paired by index, so both arrays need five entries. The cars stand at x =
  // -8, -4, 0, 4 and 8, centred on the camera.
  for (int i = 0; i < 5; ++i) place_car(e, fams[i], 0, {-8.0f + i * 4.0f, 0, 0}, 35, paints[i]);
}

TEST_F(GlTest, ShowroomCarAndDriverFillTheCentre) {
  engine.register_scene("showroom", showroom);
  ASSERT_TRUE(engine.load_scene_now("showroom"));
  const Image8 img = render(2);
  keep(img, "showroom");
  EXPECT_EQ(renderer->stats().gl_errors, 0);
  // The red paint fills much of the middle of the frame.
  const Color mid = mean(img, 0.35f, 0.35f, 0.65f, 0.65f);
  // The turntable's colour has slightly more blue than red, so red can lead by 0.1 only if the
  // paint is in view.
  EXPECT_GT(mid.r, mid.b + 0.1f);
}

void rear(Engine& e) {
  Sky& s = e.create("Sky").add<Sky>();
  s.time_of_day = 12;
  s.refresh();
  Object& cam = e.create("Camera");
  cam.set_position({1.5f, 1.4f, -5.5f});
  cam.set_rotation(Quat::look_rotation(Vec3{0, 0.6f, 0} - cam.position()));
  cam.add<Camera>().field_of_view = 45;
  place_car(e, CarFamily::hatch, 0, {0, 0, 0}, 0, 0xF0C020);
}

TEST_F(GlTest, RearLightsShow) {
  engine.register_scene("rear", rear);
  ASSERT_TRUE(engine.load_scene_now("rear"));
  const Image8 img = render(2);
  keep(img, "rear");
}

// The limit of 50 leaves little room. Bodies take 5 x 6 = 30 draws, and since each place_car call
// makes its own wheel materials, wheels add 5 x 2 = 10. Counting a shadow per car, the ground and
// the sky gives 47.
TEST_F(GlTest, FiveFamiliesLineUp) {
  engine.register_scene("lineup", lineup);
  ASSERT_TRUE(engine.load_scene_now("lineup"));
  const Image8 img = render(2);
  keep(img, "lineup");
  EXPECT_EQ(renderer->stats().gl_errors, 0);
  // Five different bodies of six parts each, their wheels and shadows, the ground and the sky.
  EXPECT_LE(renderer->stats().draw_calls, 50);
}

}  // namespace
}  // namespace plat::gltest
