// The neon colour cyclers: in the menu through the menu's neon colour table, in play through the
// gameplay customisation's table. Both step through indexes 1, 2, ... 9, 0, 1, ...
#pragma once

#include "engine/core/core.hpp"

// Cycles the colour of the projector on its object through the menu's neon colour table
// (`ControllerMenu.All_neoncolors` on the object tagged "Main"): index 1, 2, ... 9, 0, 1, ...,
// the first step 0.3 s after it is enabled, then every 0.2 s, for as long as it is enabled.
class neon_Change : public plat::Component {
 public:
  neon_Change();
  int k = 0;

  void on_enable() override;
  void on_disable() override;
  void Step();
};

// The same cycling in play, through `Store_car_assets.Allneonlightcolors` on the object tagged
// "RaceManager": on the projector of its object, or on its lens flare when `lensflareaccess`.
class Gameplayneonlightchange : public plat::Component {
 public:
  Gameplayneonlightchange();
  bool lensflareaccess = false;
  int k = 0;

  void start() override;
  void Step();
};
