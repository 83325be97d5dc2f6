/*
 * Builds the garage's meshes and outfit textures from code on first request and keeps them in the
 * asset registry. Each function looks its name up first and returns early on a hit; otherwise it
 * shapes the parts, builds under that same name and adds the result. Lookup and build names must
 * therefore match, or the asset would be made again at each call. Callers share one object per
 * name, so altering it alters it for all of them.
 */
#include "content/menu_models.hpp"

#include <cmath>

#include "platform/render/mesh_builder.hpp"

namespace content::models {

namespace {

// Sizes in metres. The car faces +Z, so a negative roof_shift moves the cabin toward the tail.
struct Family {
  float length, width, body_height, roof_height, roof_length, roof_shift, nose_drop;
};

Family family_of(const std::string& f) {
  if (f == "hatch") return {3.95f, 1.72f, 0.62f, 0.56f, 1.9f, -0.35f, 0.10f};
  if (f == "muscle") return {4.8f, 1.9f, 0.66f, 0.46f, 1.7f, -0.25f, 0.04f};
  if (f == "sedan") return {4.6f, 1.8f, 0.62f, 0.5f, 2.2f, -0.1f, 0.08f};
  if (f == "supercar") return {4.4f, 1.98f, 0.5f, 0.38f, 1.5f, -0.1f, 0.16f};
  // The coupe's sizes, also used for any unknown family name.
  return {4.3f, 1.78f, 0.56f, 0.46f, 1.8f, -0.2f, 0.10f};
}

std::shared_ptr<plat::Mesh> cached(const std::string& name) { return plat::Assets::get().find_mesh(name); }

}  // namespace

std::shared_ptr<plat::Mesh> car_body(const std::string& family) {
  const std::string name = "garage_car_" + family;
  if (auto m = cached(name)) return m;
  const Family f = family_of(family);
  plat::MeshBuilder b(3);
  const float base = 0.28f;  // underside above the ground (m)
  // Lower body: a low wedge, the nose a little lower than the tail.
  b.slot(0);
  // Profile points are (z, y), swept to half the width on each side. A hatch has its tail top at
  // 0.90 m and its nose at 0.80 m.
  b.extrude_profile({{-f.length / 2, base},
                     {-f.length / 2, base + f.body_height},
                     {f.length / 2 - 0.5f, base + f.body_height - f.nose_drop * 0.5f},
                     {f.length / 2, base + f.body_height - f.nose_drop},
                     {f.length / 2, base}},
                    f.width / 2);
  // Greenhouse: glass, narrower at the top.
  b.slot(1);
  // The glass starts 2 cm inside the body so that no gap shows at the joint.
  const float y0 = base + f.body_height - 0.02f, y1 = y0 + f.roof_height;
  // Rear and front edge of the roof: for the muscle car, -1.1 and 0.6.
  const float z0 = f.roof_shift - f.roof_length / 2, z1 = f.roof_shift + f.roof_length / 2;
  // The foot reaches 0.45 m behind the roof but 0.6 m ahead, making the windscreen shallower than
  // the rear window.
  b.extrude_profile({{z0 - 0.45f, y0}, {z0, y1}, {z1, y1}, {z1 + 0.6f, y0}}, f.width / 2 - 0.12f, f.width / 2 - 0.28f);
  // Trim: head-lamps, tail-lights, grille and sills.
  b.slot(2);
  b.color(plat::Color::hex(0xFFF6E0));
  // Boxes take a centre and full size. The lamp's front face ends 1 cm beyond the nose; flush
  // faces would flicker against the paint. The tail-lights and grille stand out likewise, and the
  // sills by 2 cm a side.
  b.box({-f.width / 2 + 0.3f, base + f.body_height - f.nose_drop - 0.12f, f.length / 2 - 0.02f}, {0.42f, 0.12f, 0.06f});
  b.box({f.width / 2 - 0.3f, base + f.body_height - f.nose_drop - 0.12f, f.length / 2 - 0.02f}, {0.42f, 0.12f, 0.06f});
  b.color(plat::Color::hex(0xFF2020));
  b.box({0, base + f.body_height - 0.16f, -f.length / 2 + 0.02f}, {f.width - 0.2f, 0.1f, 0.06f});
  b.color(plat::Color::hex(0x15181C));
  b.box({0, base + 0.16f, f.length / 2 - 0.01f}, {f.width * 0.55f, 0.16f, 0.05f});
  b.box({0, base + 0.04f, 0}, {f.width + 0.04f, 0.08f, f.length - 0.9f});
  auto m = b.build(name);
  return plat::Assets::get().add(m);
}

std::shared_ptr<plat::Mesh> wheel() {
  if (auto m = cached("garage_wheel")) return m;
  plat::MeshBuilder b(2);
  // Built along +Y and turned so the axle is X.
  const plat::Quat axle = plat::Quat::euler(0, 0, 90);
  // Applies to both cylinders until the pop.
  b.push({0, 0, 0}, axle);
  b.slot(0).color(plat::Color::hex(0x18191B));
  b.cylinder({0, -0.12f, 0}, 0.33f, 0.24f, 20);
  b.slot(1).color(plat::Color::hex(0xD8DCE0));
  // Starts 5 mm before the tyre and is 1 cm longer, so the rim shows on both faces.
  b.cylinder({0, -0.125f, 0}, 0.22f, 0.25f, 12);
  b.pop();
  return plat::Assets::get().add(b.build("garage_wheel"));
}

std::shared_ptr<plat::Mesh> driver() {
  if (auto m = cached("garage_driver")) return m;
  plat::MeshBuilder b(4);
  // Parts may come in any slot order; the slot number alone decides which material they take.
  b.slot(1);  // suit: torso, arms, legs
  b.box({0, 1.22f, 0}, {0.46f, 0.62f, 0.26f});
  b.box({-0.32f, 1.2f, 0}, {0.14f, 0.56f, 0.16f});
  b.box({0.32f, 1.2f, 0}, {0.14f, 0.56f, 0.16f});
  b.box({-0.12f, 0.5f, 0}, {0.18f, 0.84f, 0.2f});
  b.box({0.12f, 0.5f, 0}, {0.18f, 0.84f, 0.2f});
  b.slot(2);  // gloves
  // Slightly thicker than the arm and overlapping its end by 1 cm, so the sleeve doesn't show
  // through.
  b.box({-0.32f, 0.86f, 0}, {0.15f, 0.14f, 0.17f});
  b.box({0.32f, 0.86f, 0}, {0.15f, 0.14f, 0.17f});
  b.slot(0);  // helmet
  b.sphere({0, 1.72f, 0}, 0.19f, 16, 10);
  b.slot(3);  // visor and boots
  b.box({0, 1.73f, 0.14f}, {0.26f, 0.09f, 0.1f});
  b.box({-0.12f, 0.05f, 0.03f}, {0.2f, 0.1f, 0.3f});
  b.box({0.12f, 0.05f, 0.03f}, {0.2f, 0.1f, 0.3f});
  return plat::Assets::get().add(b.build("garage_driver"));
}

std::shared_ptr<plat::Mesh> turntable() {
  if (auto m = cached("garage_turntable")) return m;
  plat::MeshBuilder b(1);
  b.color(plat::Color::hex(0x2A3038));
  // The base is at -0.06 and the disc 0.06 high, so its top lies at y = 0, the ground level the
  // car and driver are built from.
  b.cylinder({0, -0.06f, 0}, 3.4f, 0.06f, 48);
  b.color(plat::Color::hex(0xFFB000));
  // The rim ends 2 mm below the disc's top and lies outside its radius, so the two surfaces never
  // coincide.
  b.frustum({0, -0.062f, 0}, 3.5f, 3.42f, 0.06f, 48, false);
  return plat::Assets::get().add(b.build("garage_turntable"));
}

std::shared_ptr<plat::Mesh> floor() {
  if (auto m = cached("garage_floor")) return m;
  plat::MeshBuilder b(1);
  b.color(plat::Color::hex(0x14181E));
  // Top face at -0.05, leaving the disc 5 cm proud with its foot sunk 1 cm into the floor.
  b.box({0, -0.1f, 0}, {40, 0.1f, 40});
  return plat::Assets::get().add(b.build("garage_floor"));
}

std::shared_ptr<plat::Texture> outfit_texture(const std::string& name, const OutfitItem& item) {
  // The name alone is the key: another item under a used name gets the earlier picture, so a name
  // must stand for one pattern and colour pair.
  if (auto t = plat::Assets::get().find_texture(name)) return t;
  auto t = std::make_shared<plat::Texture>();
  t->name = name;
  t->width = t->height = 64;
  // Four bytes for each pixel.
  t->pixels.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Stays false for "plain" and for unknown patterns, which fill the texture with colour a.
      bool second = false;
      // Bands of 8 pixels, every fourth one coloured: x from 8 to 15 and from 40 to 47.
      if (item.pattern == "stripe") second = (x / 8) % 4 == 1;
      else if (item.pattern == "checker") second = ((x / 8) + (y / 8)) % 2 == 1;
      else if (item.pattern == "flame") second = y < 20 + static_cast<int>(10 * std::sin(x * 0.4f));
      else if (item.pattern == "star") second = std::abs(x - 32) + std::abs(y - 32) < 14 ||
                                                (std::abs(x - 32) < 3 || std::abs(y - 32) < 3);
      t->set_pixel(x, y, second ? item.b : item.a);
    }
  return plat::Assets::get().add(t);
}

}  // namespace content::models
