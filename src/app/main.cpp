/*
 * Registers the windowed runner in non-Emscripten builds with graphics, then returns whatever
 * app_main makes of the arguments.
 */
#include "app/app.hpp"
#include "app/windowed.hpp"

#if defined(SLIPANGLE_HAS_GRAPHICS) && !defined(__EMSCRIPTEN__)
#include "app/window_session.hpp"
#endif

int main(int argc, char** argv) {
#if defined(SLIPANGLE_HAS_GRAPHICS) && !defined(__EMSCRIPTEN__)
  plat::set_windowed_runner(plat::run_windowed_session, plat::display_available);
#endif
  return plat::app_main(argc, argv);
}
