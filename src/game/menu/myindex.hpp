// The number a list button carries: the option or item on a shop button, the level on a career
// button, the map on a map button, the location slot on a quick-play button.
#pragma once

#include "engine/core/core.hpp"

class Myindex : public plat::Component {
 public:
  int myval = 0;
};
