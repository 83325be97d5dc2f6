// The browser owns the loop: it calls us once per animation frame, and run_main_loop returns at
// once. Each frame also publishes a frame count on the page (Module.slipangleFrames), so the boot
// test and a person at the console can see that frames keep coming, and the time spent inside
// the frame function so far (Module.slipangleFrameMs), which is what the game itself costs the
// phone per frame (the browser's own drawing comes after).
#include <emscripten.h>

#include <utility>

#include "engine/backend/glfw/loop.hpp"

namespace plat {

namespace {

struct WebLoop {
  std::function<bool(float)> frame;
  double last_ms = 0.0;
  bool first = true;
};

WebLoop* g_loop = nullptr;     // the loop the browser is calling
WebLoop* g_running = nullptr;  // the loop whose frame function is on the stack right now
unsigned g_frames = 0;
double g_frame_ms = 0.0;  // total time inside frame functions

void web_frame(void* arg) {
  auto* loop = static_cast<WebLoop*>(arg);
  const double now = emscripten_get_now();
  // Same rule as the desktop loop: the first frame has no elapsed time.
  const float dt = loop->first ? 0.0f : static_cast<float>((now - loop->last_ms) / 1000.0);
  loop->first = false;
  loop->last_ms = now;

  g_running = loop;
  const bool go_on = loop->frame(dt);
  g_running = nullptr;

  ++g_frames;
  g_frame_ms += emscripten_get_now() - now;
  EM_ASM({ Module.slipangleFrames = $0; Module.slipangleFrameMs = $1; }, g_frames, g_frame_ms);

  if (g_loop != loop) {
    // The frame function started a new loop, which already replaced this one with the browser.
    delete loop;
  } else if (!go_on) {
    emscripten_cancel_main_loop();
    delete loop;
    g_loop = nullptr;
  }
}

}  // namespace

void run_main_loop(std::function<bool(float real_dt)> frame) {
  if (!frame) return;
  // The browser keeps one main loop per page: a second call replaces the first. A loop whose
  // frame function is still running is freed when that frame returns, not under its feet.
  if (g_loop) {
    emscripten_cancel_main_loop();
    if (g_loop != g_running) delete g_loop;
  }
  g_loop = new WebLoop{std::move(frame)};
  // fps 0: follow the display's animation frames. No simulated infinite loop, so the call
  // returns and its caller (main, or the store's ready callback) finishes normally.
  emscripten_set_main_loop_arg(web_frame, g_loop, 0, 0);
}

}  // namespace plat
