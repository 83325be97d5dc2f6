/*
 * Builds the garage's stage meshes and outfit textures in code. Each public function first asks
 * the asset registry for its name and returns what it finds; on a miss it builds the asset, adds
 * it and returns the registry's result.
 */
#include "content/art/menu_models.hpp"

#include <cmath>

#include "engine/render/mesh_builder.hpp"

namespace content::models {

namespace {

std::shared_ptr<plat::Mesh> cached(const std::string& name) { return plat::Assets::get().find_mesh(name); }

}  // namespace

std::shared_ptr<plat::Mesh> turntable() {
  if (auto m = cached("garage_turntable")) return m;
  plat::MeshBuilder b(1);
  b.color(plat::Color::hex(0x2A3038));
  b.cylinder({0, -0.06f, 0}, 3.4f, 0.06f, 48);
  b.color(plat::Color::hex(0xFFB000));
  b.frustum({0, -0.062f, 0}, 3.5f, 3.42f, 0.06f, 48, false);
  return plat::Assets::get().add(b.build("garage_turntable"));
}

std::shared_ptr<plat::Mesh> floor() {
  if (auto m = cached("garage_floor")) return m;
  plat::MeshBuilder b(1);
  b.color(plat::Color::hex(0x14181E));
  b.box({0, -0.1f, 0}, {40, 0.1f, 40});
  return plat::Assets::get().add(b.build("garage_floor"));
}

// Only the name is looked up, so a second call with the same name but another item gets the first
// item's texture.
std::shared_ptr<plat::Texture> outfit_texture(const std::string& name, const OutfitItem& item) {
  if (auto t = plat::Assets::get().find_texture(name)) return t;
  auto t = std::make_shared<plat::Texture>();
  t->name = name;
  t->width = t->height = 64;
  t->pixels.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A pattern that matches no branch leaves the whole texture in colour a.
      bool second = false;
      // x / 8 runs from 0 to 7, so the stripes fall at x 8-15 and 40-47.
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
