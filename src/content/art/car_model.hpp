// Procedural cars, wheels and the driver: low, wide silhouettes that read as a car at phone size.
//
// Design note
// - A car body is a side profile with cut-out wheel arches, extruded across the car's width,
//   under a narrower glass greenhouse with a painted roof and pillars; bumpers, grille, skirts
//   and lights are boxes on top. Five families differ in proportions (hatch's upright tail,
//   muscle's long hood, supercar's low cab-forward wedge); a variant number adds or drops a
//   wing, a scoop, a light bar, so two cars of one family still tell apart.
// - Each part kind is its own submesh (see CarSlot), so a scene gives the paint one shared
//   material (the garage recolours it), the glass a dark glossy one, the lights unlit bright
//   ones. A whole body is then five or six draw calls at most, however detailed.
// - Frame: origin on the ground under the middle of the body, +Z forward, +Y up, +X to the
//   car's right. Metres.
// - Wheels are separate meshes (the vehicle spins and steers them): axle along X, centred, the
//   rim's face toward +X. Put one as it is on the right side; turn it half a turn about Y on the
//   left so its face looks out there too.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/assets.hpp"

namespace plat {

enum class CarFamily { coupe, hatch, muscle, sedan, supercar };

// Submeshes of a car body.
enum CarSlot : int { kCarPaint = 0, kCarGlass = 1, kCarTrim = 2, kCarHeadLights = 3, kCarTailLights = 4, kCarChrome = 5 };
// Submeshes of a wheel.
enum WheelSlot : int { kWheelTyre = 0, kWheelRim = 1 };

struct CarModel {
  CarFamily family = CarFamily::coupe;
  std::shared_ptr<Mesh> body;
  std::shared_ptr<Mesh> wheel;  // the family's standard wheel (style 0)
  // A soft dark pool under the car (a flat quad a hair above the ground): draw it with
  // car_shadow_material() so the car sits on the road instead of floating over it.
  std::shared_ptr<Mesh> shadow;
  float length = 4.4f, width = 1.86f, height = 1.3f;  // m, overall
  float wheelbase = 2.6f;       // m
  float track = 1.6f;           // m, between the wheels' centre planes
  float wheel_radius = 0.33f;   // m
  float wheel_width = 0.24f;    // m
  // Wheel centres: front left, front right, rear left, rear right.
  Vec3 wheels[4];
  Vec3 head_lights[2];          // left, right: lamp centres on the nose
  Vec3 tail_lights[2];          // left, right
  Vec3 exhausts[2];             // pipe ends, for flames
  Vec3 underglow;               // where a neon projector looks down from
};

// `variant` picks small differences within the family (any number; it wraps).
CarModel build_car(CarFamily family, uint32_t variant = 0);
// The transparent material of CarModel::shadow (shared: one draw call for every car's shadow).
std::shared_ptr<Material> car_shadow_material();

// A wheel of the given size; `style` picks the rim design (any number; it wraps): 0 five
// spokes, 1 ten thin spokes, 2 a solid dish, 3 six wide spokes, 4 a cross-laced mesh.
std::shared_ptr<Mesh> build_wheel(float radius, float width, uint32_t style = 0);

// Submeshes of the driver figure: the outfit shop changes the helmet, jersey and gloves.
enum DriverSlot : int { kDriverSuit = 0, kDriverHelmet = 1, kDriverJersey = 2, kDriverGloves = 3, kDriverDark = 4 };
// A driver standing at ease, 1.8 m, feet at the origin, facing +Z.
std::shared_ptr<Mesh> build_driver();

}  // namespace plat
