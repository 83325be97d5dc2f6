/*
 * Returns the driver's meshes and named materials from the asset registry, making and registering
 * those it does not find.
 */
#include "content/art/models.hpp"

#include <cmath>

#include "engine/render/mesh_builder.hpp"

namespace content {

namespace {

template <class F>
std::shared_ptr<plat::Mesh> cached(const std::string& name, F make) {
  auto& assets = plat::Assets::get();
  if (auto m = assets.find_mesh(name)) return m;
  auto m = make();
  // Replaces the name given to build(), such as "helmet", so that the next lookup of "driver/head"
  // finds this mesh.
  m->name = name;
  return assets.add(m);
}

}  // namespace

// Colour and shader count only when the name is new.
std::shared_ptr<plat::Material> material(const std::string& name, const plat::Color& c, const std::string& shader) {
  auto& assets = plat::Assets::get();
  if (auto m = assets.find_material(name)) return m;
  return assets.make_material(name, shader, c);
}

std::shared_ptr<plat::Mesh> driver_body_mesh() {
  return cached("driver/body", [] {
    plat::MeshBuilder b(1);
    b.color({0.15f, 0.3f, 0.8f});
    b.box({0, 0.3f, 0}, {0.42f, 0.55f, 0.26f});
    b.color({0.1f, 0.1f, 0.12f});
    b.box({0.26f, 0.35f, 0.12f}, {0.1f, 0.1f, 0.36f});
    b.box({-0.26f, 0.35f, 0.12f}, {0.1f, 0.1f, 0.36f});
    return b.build("driver");
  });
}

std::shared_ptr<plat::Mesh> driver_head_mesh() {
  return cached("driver/head", [] {
    plat::MeshBuilder b(1);
    b.color({0.9f, 0.9f, 0.92f});
    b.sphere({0, 0.14f, 0}, 0.15f, 12, 8);
    b.color({0.1f, 0.1f, 0.1f});
    b.box({0, 0.15f, 0.12f}, {0.2f, 0.07f, 0.06f});
    return b.build("helmet");
  });
}

}  // namespace content
