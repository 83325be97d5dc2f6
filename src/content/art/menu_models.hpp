// The garage's own procedural pieces: the stage (turntable and floor) and the outfit textures.
// The cars, wheels and the driver come from the render package's models.
#pragma once

#include <memory>
#include <string>

#include "content/data/menu_data.hpp"
#include "engine/render/assets.hpp"

namespace content::models {

// The turntable disc and the garage floor.
std::shared_ptr<plat::Mesh> turntable();
std::shared_ptr<plat::Mesh> floor();

// A small texture of an outfit item: its two colours in its pattern.
std::shared_ptr<plat::Texture> outfit_texture(const std::string& name, const OutfitItem& item);

}  // namespace content::models
