// The main loop, the one piece of the frame that differs between the desktop and the browser.
#pragma once

#include <functional>

namespace plat {

// Calls frame(real_dt) once per displayed frame until it returns false. On the desktop this is a
// plain loop; in the browser it is the page's animation frame and this call returns at once.
void run_main_loop(std::function<bool(float real_dt)> frame);

}  // namespace plat
