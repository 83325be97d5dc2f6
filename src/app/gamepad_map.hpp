// A desktop pad as GLFW's gamepad mapping reports it, turned into the standard layout the game
// reads (the browser's): the triggers become the analogue buttons 6 and 7.
#pragma once

#include "engine/backend/glfw/window.hpp"
#include "engine/input/input.hpp"

namespace plat {

Gamepad standard_gamepad(const GamepadState& g);

}  // namespace plat
