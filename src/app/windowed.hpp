// The windowed side of the app: a display, a GL renderer, sound. The headless library answers
// "no window"; a binary built with a window backend registers its runner at start-up.
#pragma once

#include "app/options.hpp"

namespace plat {

using WindowedRunner = int (*)(const AppOptions&);
using DisplayProbe = bool (*)();
void set_windowed_runner(WindowedRunner run, DisplayProbe available);

// True when a window can be opened here (a display exists and the build has a window backend).
bool window_available();
// Runs the game in a window (or the browser page) until it closes; returns the exit code.
int run_windowed(const AppOptions& options);

}  // namespace plat
