#include "platform/app/windowed.hpp"

namespace plat {

// The desktop window arrives with the GL backend; until then every run is headless.
bool window_available() { return false; }
int run_windowed(const AppOptions&) { return 2; }

}  // namespace plat
