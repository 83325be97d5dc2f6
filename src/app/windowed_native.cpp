/*
 * Forwards window questions and runs to two registered function pointers; until they are set, no
 * window is reported and runs return 2.
 */
#include "app/windowed.hpp"

namespace plat {

namespace {
WindowedRunner g_run = nullptr;
DisplayProbe g_available = nullptr;
}  // namespace

void set_windowed_runner(WindowedRunner run, DisplayProbe available) {
  g_run = run;
  g_available = available;
}

bool window_available() { return g_run && g_available && g_available(); }
int run_windowed(const AppOptions& options) { return g_run ? g_run(options) : 2; }

}  // namespace plat
