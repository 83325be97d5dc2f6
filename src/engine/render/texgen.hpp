// Procedural textures: the pixels of a Texture that names a generator instead of holding pixels.
//
// There are no art files; surfaces get their grain from these. Each generator reads up to four
// colours from Texture::generator_colors (defaults below when fewer are given) and its seed,
// and is deterministic. Textures tile (u and v wrap), row 0 is v = 0.
//
//   "checker"  c0/c1 squares, 8 across
//   "noise"    c0..c1 value noise (asphalt, sand, grass)
//   "stripes"  bands stacked along v cycling through all given colours (kerbs along a road
//              whose v runs with its length, hazard paint)
//   "bricks"   c0 bricks in c1 mortar, alternate rows offset
//   "cobbles"  c0 stones of varied tone in c1 gaps
//   "windows"  c0 wall with a grid of c1 dark windows, some lit in c2 (facades at night)
//   "panels"   c0 glass curtain wall with c1 mullions and a c2 sheen (towers)
//   "planks"   c0 boards with c1 seams (decks, awnings)
//   "ribs"     c0 corrugated sheet, ribs running along v (containers, sheds)
//   "radial"   c0 in the middle fading to transparent at the rim (soft shadows, glows)
//   "softbox"  c0 over a rounded-off rectangle fading to transparent at the edges (contact
//              shadows of long shapes)
//   "gradient" c0 at v = 0 to c1 at v = 1
// An unknown generator gives a magenta and black checker and one log line.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/assets.hpp"

namespace plat {

// RGBA8 pixels, width × height of the texture (at least 1 × 1), row 0 at v = 0. A texture
// that holds pixels already gets a copy of them.
std::vector<uint8_t> texture_pixels(const Texture& t);

}  // namespace plat
