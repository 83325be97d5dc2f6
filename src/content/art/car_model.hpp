// Procedural cars, wheels and the driver: low, wide silhouettes that read as a car at phone size.
//
// Design note
// - A body is lofted: cross-sections (rounded boxes that lean in toward the top) are placed
//   along the car every few centimetres, their height following a side profile and their width
//   a plan outline with rounded corners, then stitched into one smooth surface. The bottom line
//   rises over each axle into a wheel arch, the top line swells over it into a fender.
// - A second loft over the cabin is the glasshouse: its panels are glass or paint by where they
//   sit (roof, A/B/C pillars), so windows, pillars and roof come from one surface.
// - A silhouette names the side profile (heights of nose, hood, cowl, deck, tail and roof, and
//   where the windscreen and rear window start and end, as fractions of the length). Driving
//   dimensions come apart from it: the body is built around the vehicle's own wheelbase, track,
//   wheel sizes and ride height, so the drawn car is the car that drives.
// - Bumpers, grille, lights, mirrors, skirts, wheel wells, wings and scoops are small parts
//   on top. A livery paints some panels in the accent colour (its own submesh).
// - Each part kind is its own submesh (see CarSlot), so a car is a handful of draw calls.
// - Frame: origin on the ground under the middle of the body, +Z forward, +Y up, +X to the
//   car's right. Metres.
// - Wheels are separate meshes (the vehicle spins and steers them): axle along X, centred, the
//   rim's face toward +X. Put one as it is on the right side; turn it half a turn about Y on the
//   left so its face looks out there too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/assets.hpp"

namespace plat {

enum class CarFamily { coupe, hatch, muscle, sedan, supercar };

// Submeshes of a car body.
enum CarSlot : int {
  kCarPaint = 0,
  kCarGlass = 1,
  kCarTrim = 2,
  kCarHeadLights = 3,
  kCarTailLights = 4,
  kCarChrome = 5,
  kCarAccent = 6,
};
inline constexpr int kCarSlotCount = 7;
// Submeshes of a wheel.
enum WheelSlot : int { kWheelTyre = 0, kWheelRim = 1 };
inline constexpr uint32_t kRimStyles = 8;

// What a body is built to: the driving model's dimensions and the look.
struct CarBodyShape {
  float length = 4.3f, width = 1.78f;          // m, the collision hull
  float front_z = 1.3f, rear_z = -1.3f;        // m, axle positions, + forward
  float front_track = 1.55f, rear_track = 1.55f;  // m, between the wheel centre planes
  float front_wheel_radius = 0.33f, rear_wheel_radius = 0.33f;  // m
  float front_wheel_width = 0.225f, rear_wheel_width = 0.225f;  // m
  float ride_height = 0.14f;                   // m, ground to the underside
  std::string silhouette = "coupe";            // see car_silhouettes()
  std::string livery = "none";                 // none, stripes, twotone, side, hood
  std::string wing = "none";                   // none, lip, duck, roof, gt
  bool scoop = false;                          // a bonnet scoop
  uint32_t rims = 0;                           // rim design, see build_wheel
  float roof = 0;                              // m added to the silhouette's roof height
  float flare = 0;                             // m of extra width over each wheel
};

// The silhouettes a body shape may name.
const std::vector<std::string>& car_silhouettes();
bool is_car_silhouette(const std::string& name);
// The silhouette a family is drawn with when nothing else is said.
const char* default_silhouette(CarFamily family);

struct CarModel {
  CarFamily family = CarFamily::coupe;
  std::shared_ptr<Mesh> body;
  std::shared_ptr<Mesh> wheel;       // front wheel
  std::shared_ptr<Mesh> rear_wheel;  // rear wheel (the same mesh when the sizes match)
  // A soft dark pool under the car (a flat quad a hair above the ground): draw it with
  // car_shadow_material() so the car sits on the road instead of floating over it.
  std::shared_ptr<Mesh> shadow;
  float length = 4.4f, width = 1.86f, height = 1.3f;  // m, overall
  float wheelbase = 2.6f;       // m
  float track = 1.6f;           // m, between the wheels' centre planes (front)
  float wheel_radius = 0.33f;   // m (front)
  float wheel_width = 0.24f;    // m (front)
  float ride_height = 0.14f;    // m
  float roof_height = 1.3f;     // m above the ground, inside the roof panel
  // Wheel centres: front left, front right, rear left, rear right.
  Vec3 wheels[4];
  Vec3 head_lights[2];          // left, right: lamp centres on the nose
  Vec3 tail_lights[2];          // left, right
  Vec3 exhausts[2];             // pipe ends, for flames
  Vec3 underglow;               // where a neon projector looks down from
  Vec3 seat;                    // the driver's hips, in the left seat
};

CarModel build_car(const CarBodyShape& shape);
// A family's standard car; `variant` picks small differences within the family (any number).
CarModel build_car(CarFamily family, uint32_t variant = 0);
// The transparent material of CarModel::shadow (shared: one draw call for every car's shadow).
std::shared_ptr<Material> car_shadow_material();

// A wheel of the given size; `style` picks the rim design (any number; it wraps): 0 five
// spokes, 1 ten thin spokes, 2 a solid dish, 3 six wide spokes, 4 a cross-laced mesh, 5 a
// turbine of curved blades, 6 a deep dish with eight bolts, 7 seven split twin spokes.
std::shared_ptr<Mesh> build_wheel(float radius, float width, uint32_t style = 0);

// Submeshes of the driver figure: the outfit shop changes the helmet, jersey and gloves.
enum DriverSlot : int { kDriverSuit = 0, kDriverHelmet = 1, kDriverJersey = 2, kDriverGloves = 3, kDriverDark = 4 };
// A driver standing at ease, 1.8 m, feet at the origin, facing +Z.
std::shared_ptr<Mesh> build_driver();

}  // namespace plat
