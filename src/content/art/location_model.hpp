// The eight locations, built from code: the course (road ribbon, kerbs, markings, walls), the
// ground, the streets around it and the landmarks on the skyline, with their materials and a
// sky, so each reads as its own place in one screenshot.
//
// Design note
// - Input is the course's centre line (x, z points, metres, closed loop or open) and its road
//   width; everything else follows from the location's style: kerb paint, wall kind, building
//   kit, palette, sky colours, fog and the hour of the day.
// - Output is a handful of merged meshes, each with a material per submesh, so the whole
//   location draws in about fifteen draw calls whatever its size. Walls come with their centre
//   lines so a scene builder can put colliders exactly where the walls are drawn.
// - Deterministic: the same centre line and seed give the same city.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/sky.hpp"

namespace plat {

enum class Location { india = 0, rome, usa, london, japan, dubai, france, ship };
inline constexpr int kLocationCount = 8;

// "India", "Rome", ... as the scenes are named; Location::india for an unknown name.
Location location_from_name(std::string_view scene_name);
std::string_view location_name(Location l);

struct MeshPart {
  std::shared_ptr<Mesh> mesh;
  std::vector<std::shared_ptr<Material>> materials;  // one per submesh
};

struct LocationKit {
  Location location = Location::india;
  MeshPart ground;     // the wide ground plane, and water where there is sea
  MeshPart road;       // asphalt, kerbs, markings
  MeshPart walls;      // barriers along both sides
  MeshPart streets;    // buildings, trees, props beside the course
  MeshPart landmarks;  // the big shapes on the skyline
  std::shared_ptr<SkyProfile> sky;
  float time_of_day = 12;  // hours, for the sky component
  float sun_heading = 30;  // degrees
  // Every wall piece as drawn: the two ends of its centre line (world, y = 0). Pieces that
  // would cut into the course at a tight bend are left out, here as in the mesh, so a collider
  // per piece stands exactly where a wall is seen.
  struct WallPiece {
    Vec3 a, b;
  };
  std::vector<WallPiece> wall_pieces;
  // The full wall centre lines (world, y = 0) left and right of the direction of travel,
  // including the stretches left undrawn at tight bends; prefer wall_pieces for colliders.
  std::vector<Vec3> left_wall, right_wall;
  // The road's outer edges, where the kerbs end, left and right of the direction of travel.
  std::vector<Vec3> left_edge, right_edge;
  float wall_height = 1;       // m
  float wall_thickness = 0.4f; // m
};

// Builds a location around a course. The centre line needs at least two points. Without
// `geometry` (nothing will draw it) the meshes come out empty, named and with their materials,
// and everything else in the kit is as with it.
LocationKit build_location(Location location, const std::vector<Vec2>& centre_line, float road_width,
                           bool closed = true, uint32_t seed = 1, bool geometry = true);

// Puts a kit into the scene under `parent` (or at the root): objects "Ground", "Road", "Walls",
// "Streets", "Landmarks" with mesh renderers, and "Sky" with the kit's sky. Returns the root
// object it made ("Location").
Object& add_location(Engine& engine, const LocationKit& kit, Object* parent = nullptr);

// A simple closed course for previews and tests: a rounded rectangle with a chicane, about
// `size` metres across.
std::vector<Vec2> sample_course(float size = 160);

}  // namespace plat
