#include "content/scenes/showroom_stage.hpp"

#include <algorithm>
#include <cmath>

#include "content/art/menu_models.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_builder.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"
#include "game/menu/controller_menu.hpp"
#include "game/presentation/orbit_cameras.hpp"

namespace content {

using plat::Color;
using plat::Object;
using plat::Vec3;

StagePhoto::StagePhoto() {
  op("PhotoSide", [this] { photo(90, 4); });
  op("PhotoThreeQuarter", [this] { photo(38, 13); });
}

void StagePhoto::photo(float yaw, float pitch) {
  if (Object* c = canvas.get()) c->set_active(false);
  if (Object* d = driver.get()) d->set_active(false);
  Object* cam = camera.get();
  Object* list = cars.get();
  if (!cam || !list) return;
  // The car the menu controller shows; while a popup holds the controller back, that car may
  // not be out yet, so the photo puts it out itself.
  Object* car = nullptr;
  if (Object* main = engine().find("Main"))
    if (auto* cm = main->get<ControllerMenu>(); cm && !cm->All_Cars.empty()) {
      const int n = static_cast<int>(cm->All_Cars.size());
      const int shown = std::clamp(cm->presentcarid, 0, n - 1);
      for (int i = 0; i < n; ++i)
        if (Object* c = cm->All_Cars[static_cast<std::size_t>(i)].get()) c->set_active(i == shown);
      car = cm->All_Cars[static_cast<std::size_t>(shown)].get();
    }
  if (!car)
    for (Object* c : list->children())
      if (c->active_self()) car = c;
  if (!car) return;
  for (const auto& comp : cam->components())
    if (auto* orbit = dynamic_cast<OrbitCamera*>(comp.get())) orbit->set_enabled(false);
  auto* lens = cam->get<plat::Camera>();
  if (lens) lens->field_of_view = field_of_view;

  // The car's length in the world (the showroom is built at less than full size).
  const float scale = car->lossy_scale().z;
  const float length = 4.6f * scale;
  const Vec3 centre = car->position() + Vec3{0, 0.55f * scale, 0};
  const Vec3 nose = car->forward(), right = car->right();
  const float a = yaw * plat::kDeg2Rad, p = pitch * plat::kDeg2Rad;
  const Vec3 dir = (nose * std::cos(a) + right * std::sin(a)) * std::cos(p) + Vec3{0, std::sin(p), 0};
  // Far enough that the car's length takes about three quarters of the frame's width.
  const float aspect = 16.0f / 9.0f;
  const float half_h = std::tan(field_of_view * 0.5f * plat::kDeg2Rad);
  const float distance = (length * 0.5f / 0.8f) / (half_h * aspect) + length * 0.1f;
  cam->set_position(centre + dir * distance);
  cam->set_rotation(plat::Quat::look_rotation(centre - cam->position()));
}

namespace {

std::shared_ptr<plat::Material> stage_material(const std::string& name, const char* shader, const Color& c) {
  auto& assets = plat::Assets::get();
  if (auto m = assets.find_material(name)) return m;
  return assets.make_material(name, shader, c);
}

// The backdrop: a cyclorama round the stage, dark at the floor line and brightening upward
// into a soft glow, so a dark car stands out against it and a light one still has contrast.
std::shared_ptr<plat::Mesh> backdrop_mesh() {
  if (auto m = plat::Assets::get().find_mesh("stage_backdrop")) return m;
  plat::MeshBuilder b(1);
  const float r = 9.0f, h = 7.0f;
  const int segments = 48, bands = 14;
  for (int band = 0; band < bands; ++band) {
    const float t0 = float(band) / float(bands), t1 = float(band + 1) / float(bands);
    const float y0 = h * t0 * t0, y1 = h * t1 * t1;  // finer bands low down, where it shows
    auto tone = [](float t) {
      const Color low = Color::hex(0x1C222B), mid = Color::hex(0x4A5666), high = Color::hex(0x28303C);
      return t < 0.35f ? plat::lerp(low, mid, t / 0.35f) : plat::lerp(mid, high, (t - 0.35f) / 0.65f);
    };
    b.color(tone((t0 + t1) * 0.5f));
    for (int s = 0; s < segments; ++s) {
      const float a0 = 2 * plat::kPi * float(s) / float(segments), a1 = 2 * plat::kPi * float(s + 1) / float(segments);
      const Vec3 p00{r * std::cos(a0), y0, r * std::sin(a0)}, p01{r * std::cos(a0), y1, r * std::sin(a0)};
      const Vec3 p10{r * std::cos(a1), y0, r * std::sin(a1)}, p11{r * std::cos(a1), y1, r * std::sin(a1)};
      b.quad(p00, p01, p11, p10);  // faces inward
    }
  }
  return plat::Assets::get().add(b.build("stage_backdrop"));
}

// The floor: a dark polished disc. It is drawn see-through, so the cars' mirror images below it
// show as a reflection; its gloss catches the overhead light toward the back.
std::shared_ptr<plat::Mesh> floor_mesh() {
  if (auto m = plat::Assets::get().find_mesh("stage_floor")) return m;
  plat::MeshBuilder b(1);
  b.cylinder({0, -0.02f, 0}, 9.0f, 0.02f, 48, true);
  return plat::Assets::get().add(b.build("stage_floor"));
}

// A soft pool of light on the floor round the turntable.
std::shared_ptr<plat::Mesh> pool_mesh() {
  if (auto m = plat::Assets::get().find_mesh("stage_pool")) return m;
  plat::MeshBuilder b(1);
  const float s = 3.2f;
  b.quad_uv({-s, 0.004f, -s}, {-s, 0.004f, s}, {s, 0.004f, s}, {s, 0.004f, -s}, {0, 0}, {0, 1}, {1, 1}, {1, 0});
  return plat::Assets::get().add(b.build("stage_pool"));
}

// The shadow's quad reaches this far past the car's outline, in fractions of its half size.
constexpr float kShadowMargin = 0.4f;

}  // namespace

std::shared_ptr<plat::Mesh> stage_shadow_mesh(const plat::CarModel& car) {
  const float sx = car.width * 0.5f * (1 + kShadowMargin), sz = car.length * 0.5f * (1 + kShadowMargin);
  plat::MeshBuilder b(1);
  b.quad_uv({-sx, 0.006f, -sz}, {-sx, 0.006f, sz}, {sx, 0.006f, sz}, {sx, 0.006f, -sz}, {0, 0}, {0, 1}, {1, 1}, {1, 0});
  return b.build("stage car shadow");
}

std::shared_ptr<plat::Material> stage_shadow_material() {
  auto& assets = plat::Assets::get();
  if (auto m = assets.find_material("stage_car_shadow")) return m;
  // A rounded box as dark as it gets inside the car's outline, falling off softly outside it
  // (more under the car's ends, where the wheels stand, than past its sides).
  const int n = 64;
  auto tex = plat::Texture::solid("stage car shadow", Color(0, 0, 0, 0), n, n);
  const float core = 1.0f / (1 + kShadowMargin);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = std::fabs((float(x) + 0.5f) / float(n) * 2 - 1), v = std::fabs((float(y) + 0.5f) / float(n) * 2 - 1);
      // How far outside the outline, 0 at it and 1 at the quad's edge.
      const float du = std::max(u - core, 0.0f) / (1 - core), dv = std::max(v - core, 0.0f) / (1 - core);
      const float out = std::min(std::sqrt(du * du + dv * dv), 1.0f);
      const float fall = (1 - out) * (1 - out);
      tex->set_pixel(x, y, Color(0, 0, 0, 0.82f * fall));
    }
  tex->wrap = plat::TextureWrap::clamp;
  auto mat = assets.make_material("stage_car_shadow", "transparent", Color(0, 0, 0, 1));
  mat->main_texture = tex;
  mat->set_float("_Cull", 0);
  return mat;
}

void build_showroom_stage(plat::Engine& e, float scale) {
  Object& stage = e.create("Stage");
  // Studio light: a big soft box overhead (the bright "sky" the paint mirrors), a warm key light
  // from the front left, and enough fill that a black car's shape still reads.
  auto& sky = stage.add<plat::Sky>();
  sky.profile = plat::SkyProfile::fixed(Color::hex(0xDCE0E8), Color::hex(0x9AA4B4), Color::hex(0x3A424E),
                                        Color::hex(0xFFF2E0), Color::hex(0x8C96A8), Color::hex(0x20262E));
  sky.profile->fog_density = 0;
  sky.profile->sun_intensity = 0.95f;
  sky.time_of_day = 10.5f;
  sky.sun_heading = 235;
  sky.sun_max_elevation = 70;
  sky.refresh();

  Object& backdrop = e.create("Backdrop", &stage);
  auto backdrop_mat = stage_material("stage_backdrop", "unlit", Color::white());
  backdrop_mat->set_float("_Cull", 0);
  backdrop_mat->set_float("_Glow", 0);  // a wall, not a lamp
  backdrop.add<plat::MeshRenderer>(backdrop_mesh(), backdrop_mat);

  Object& floor = e.create("StageFloor", &stage);
  auto floor_mat = stage_material("stage_floor", "transparent", Color(0.07f, 0.08f, 0.10f, 0.78f));
  floor_mat->set_float("_Glossiness", 0.6f);
  // The stage's layers go down floor, turntable, light pool, and only then the car's contact
  // shadow (blended like them, at the same height): drawn before them, they would wash it out.
  floor_mat->render_queue = -3;
  floor.add<plat::MeshRenderer>(floor_mesh(), floor_mat);

  Object& pool = e.create("LightPool", &stage);
  pool.set_local_scale({scale, 1, scale});
  auto pool_mat = stage_material("stage_pool", "additive", Color(0.55f, 0.6f, 0.7f, 0.35f));
  auto tex = plat::Texture::generated("stage pool", "radial", 64, 64, {Color::white()});
  tex->wrap = plat::TextureWrap::clamp;
  pool_mat->main_texture = tex;
  pool_mat->render_queue = -1;
  pool.add<plat::MeshRenderer>(pool_mesh(), pool_mat);

  Object& table = e.create("Turntable");
  table.set_local_scale({scale, 1, scale});
  // Polished like the floor: the car's reflection shows through it.
  auto table_mat = stage_material("garage_turntable", "transparent", Color(1, 1, 1, 0.72f));
  table_mat->set_float("_Glossiness", 0.7f);
  table_mat->render_queue = -2;  // over the stage floor, under the light pool and the car's shadow
  table.add<plat::MeshRenderer>(models::turntable(), table_mat);
}

}  // namespace content
