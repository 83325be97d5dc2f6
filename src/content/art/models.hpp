// The seated driver of the gameplay cars (the render package's driver stands, for the garage),
// built with the mesh builder and kept in the asset registry by name, so it is made once.
#pragma once

#include <memory>
#include <string>

#include "engine/render/assets.hpp"

namespace content {

// A seated driver from the hips up, facing +z; the head is a separate mesh so the neck can turn.
// From the hips (the origin) to the top of the helmet, with the neck joint 0.6 m up (m).
inline constexpr float kSeatedDriverHeight = 0.89f;
std::shared_ptr<plat::Mesh> driver_body_mesh();
std::shared_ptr<plat::Mesh> driver_head_mesh();
// A material from the registry, made on first use.
std::shared_ptr<plat::Material> material(const std::string& name, const plat::Color& c, const std::string& shader = "lit");

}  // namespace content
