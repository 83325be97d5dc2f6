// Whether anything draws an engine's frames. A run without a picture (the headless runner, a
// benchmark of one) says so, and scene builders may then leave out what only drawing needs and
// costs time to make: the vertices of the scenery's meshes. Everything the game reads stays:
// objects and their paths, colliders, components, materials, meshes by name (empty).
#pragma once

#include "engine/core/core.hpp"

namespace plat {

struct Picture {
  bool drawn = true;

  static Picture& of(Engine& e) { return e.own<Picture>(); }
  // Drawn unless the engine was told otherwise.
  static bool drawn_in(const Engine& e) {
    const Picture* p = e.service<Picture>();
    return !p || p->drawn;
  }
};

}  // namespace plat
