// The size of the drawing surface in pixels, as an engine service.
//
// The window (or the headless runner) provides one and keeps it current; cameras and anything
// else that turns pixels into viewport units read it. Without one, the reference canvas of
// 1920x1080 is assumed, so headless runs and tests see the layout the game was designed on.
#pragma once

#include "engine/core/core.hpp"

namespace plat {

struct Screen {
  int width = 1920;   // px
  int height = 1080;  // px

  // The engine's screen, or the reference size when none was provided. Never below 1x1.
  static Screen of(const Engine& e) {
    Screen s;
    if (const Screen* p = e.service<Screen>()) s = *p;
    if (s.width < 1) s.width = 1;
    if (s.height < 1) s.height = 1;
    return s;
  }
};

}  // namespace plat
