// The garage's procedural models and textures: the showroom cars by family, a wheel, the standing
// driver with helmet, suit and glove material slots, the stage, and the outfit textures.
#pragma once

#include <memory>
#include <string>

#include "content/menu_data.hpp"
#include "platform/render/assets.hpp"

namespace content::models {

// A car body of one family ("coupe", "hatch", "muscle", "sedan", "supercar"; others read as
// coupé): slot 0 paint, slot 1 glass, slot 2 trim (lights, grille, sills), facing +Z, the
// car's forward, wheels left out. Cached in the asset registry by name.
std::shared_ptr<plat::Mesh> car_body(const std::string& family);
// A wheel about its local X axle: slot 0 tyre, slot 1 rim.
std::shared_ptr<plat::Mesh> wheel();
// The driver, standing, facing +Z: slot 0 helmet, 1 suit, 2 gloves, 3 boots and visor.
std::shared_ptr<plat::Mesh> driver();
// The turntable disc and the garage floor.
std::shared_ptr<plat::Mesh> turntable();
std::shared_ptr<plat::Mesh> floor();

// A small texture of an outfit item: its two colours in its pattern.
std::shared_ptr<plat::Texture> outfit_texture(const std::string& name, const OutfitItem& item);

}  // namespace content::models
