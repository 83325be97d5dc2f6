// Procedural models for the gameplay scenes: cars, the driver, and scenery pieces, built from the
// render package's mesh builder and kept in the asset registry by name, so each is made once.
#pragma once

#include <memory>
#include <string>

#include "platform/render/assets.hpp"
#include "platform/vehicle/car_settings.hpp"

namespace content {

// The car's body (lower body, greenhouse, lights) in the car frame, sized from its hull.
// Slot 0 paint, 1 glass, 2 dark trim, 3 lights.
std::shared_ptr<plat::Mesh> car_body_mesh(const plat::CarSettings& car);
// One wheel, axle along x, centred on the origin: slot 0 tyre, 1 rim.
std::shared_ptr<plat::Mesh> wheel_mesh(float radius, float width);
// A seated driver from the hips up, facing +z; the head is a separate mesh so the neck can turn.
std::shared_ptr<plat::Mesh> driver_body_mesh();
std::shared_ptr<plat::Mesh> driver_head_mesh();
// A scenery piece by kind ("dome", "tower", "block", ...), about `size` metres, on the ground at
// the origin. Unknown kinds give a plain block.
std::shared_ptr<plat::Mesh> landmark_mesh(const std::string& kind, float size);

// A material from the registry, made on first use.
std::shared_ptr<plat::Material> material(const std::string& name, const plat::Color& c, const std::string& shader = "lit");

}  // namespace content
