// The windowed side of the app: a display, a GL renderer, sound. Headless builds answer no.
#pragma once

#include "platform/app/options.hpp"

namespace plat {

// True when a window can be opened here (a display exists and the build has a window backend).
bool window_available();
// Runs the game in a window (or the browser page) until it closes; returns the exit code.
int run_windowed(const AppOptions& options);

}  // namespace plat
