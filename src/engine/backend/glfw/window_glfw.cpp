#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backend/glfw/window.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace plat {

namespace {

Window* owner(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

bool glfw_started = false;

#ifdef __EMSCRIPTEN__
// The browser runs the input callbacks between frames, not inside glfwPollEvents: what arrives
// waits here for the next poll instead of being cleared with the previous frame's events.
std::vector<WindowEvent> g_arrived;
#endif

}  // namespace

// The callbacks reach the window's private state through this friend-like struct.
struct Window::Impl {
  static void push(Window& w, WindowEvent e) {
#ifdef __EMSCRIPTEN__
    (void)w;
    g_arrived.push_back(e);
#else
    w.events_.push_back(e);
#endif
  }

  // Window units with a top-left origin to framebuffer px with a bottom-left origin.
  static void to_pixels(const Window& w, double wx, double wy, float& x, float& y) {
    const double sx = w.win_w_ > 0 ? double(w.fb_w_) / w.win_w_ : 1.0;
    const double sy = w.win_h_ > 0 ? double(w.fb_h_) / w.win_h_ : 1.0;
    x = float(wx * sx);
    y = float(w.fb_h_ - wy * sy);
  }

  static void on_key(GLFWwindow* gw, int key, int, int action, int) {
    Window& w = *owner(gw);
    if (action == GLFW_REPEAT) return;  // a held key stays held; repeats mean nothing to a game
    const int code = key::from_glfw(key);
    if (code < 0) return;
    if (w.config_.fullscreen_key && code == key::f1 + 10 && action == GLFW_PRESS) w.toggle_fullscreen();
    push(w, {.kind = action == GLFW_PRESS ? WindowEvent::Kind::key_down : WindowEvent::Kind::key_up, .key = code});
  }

  static void on_button(GLFWwindow* gw, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    Window& w = *owner(gw);
    WindowEvent e{.kind = action == GLFW_PRESS ? WindowEvent::Kind::pointer_down : WindowEvent::Kind::pointer_up,
                  .pointer = kMousePointer};
    to_pixels(w, w.cursor_x_, w.cursor_y_, e.x, e.y);
    w.mouse_down_ = action == GLFW_PRESS;
    push(w, e);
  }

  static void on_cursor(GLFWwindow* gw, double x, double y) {
    Window& w = *owner(gw);
    w.cursor_x_ = x;
    w.cursor_y_ = y;
    // A finger only exists while it touches the glass: hovering moves nothing.
    if (!w.mouse_down_) return;
    WindowEvent e{.kind = WindowEvent::Kind::pointer_move, .pointer = kMousePointer};
    to_pixels(w, x, y, e.x, e.y);
    push(w, e);
  }

  static void on_scroll(GLFWwindow* gw, double, double dy) {
    push(*owner(gw), {.kind = WindowEvent::Kind::scroll, .scroll = float(dy)});
  }

  static void on_focus(GLFWwindow* gw, int focused) {
    Window& w = *owner(gw);
    if (focused) return;
    // Keys and the mouse button released while another window had focus would stay stuck.
    if (w.mouse_down_) {
      WindowEvent e{.kind = WindowEvent::Kind::pointer_cancel, .pointer = kMousePointer};
      to_pixels(w, w.cursor_x_, w.cursor_y_, e.x, e.y);
      push(w, e);
      w.mouse_down_ = false;
    }
    push(w, {.kind = WindowEvent::Kind::focus_lost});
  }

#ifdef __EMSCRIPTEN__
  static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* te, void* user) {
    Window& w = *static_cast<Window*>(user);
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size("#canvas", &css_w, &css_h);
    const double sx = css_w > 0 ? w.fb_w_ / css_w : 1.0, sy = css_h > 0 ? w.fb_h_ / css_h : 1.0;
    WindowEvent::Kind kind = WindowEvent::Kind::pointer_move;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) kind = WindowEvent::Kind::pointer_down;
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) kind = WindowEvent::Kind::pointer_up;
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) kind = WindowEvent::Kind::pointer_cancel;
    for (int i = 0; i < te->numTouches; ++i) {
      const EmscriptenTouchPoint& t = te->touches[i];
      if (!t.isChanged) continue;
      // Browser touch ids are small non-negative numbers; the mouse keeps -1.
      push(w, {.kind = kind, .pointer = int(t.identifier & 0x7fffffff), .x = float(t.targetX * sx),
               .y = float(w.fb_h_ - t.targetY * sy)});
    }
    return EM_TRUE;  // no emulated mouse events after a touch: one finger is one pointer
  }
#endif
};

std::unique_ptr<Window> Window::create(const WindowConfig& config) {
  if (!glfw_started) {
    glfwSetErrorCallback([](int code, const char* text) {
      log_error(std::string("window: GLFW error ") + std::to_string(code) + ": " + (text ? text : ""));
    });
    if (!glfwInit()) {
      log_error("window: no display to open a window on");
      return nullptr;
    }
    glfw_started = true;
  }
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
#ifndef __EMSCRIPTEN__
  // Mesa gives GLES contexts through EGL; GLX may offer none.
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
#endif
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SAMPLES, config.msaa_samples > 0 ? config.msaa_samples : 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);
  glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, config.visible ? GLFW_TRUE : GLFW_FALSE);

  std::unique_ptr<Window> w(new Window());
  w->config_ = config;
  GLFWwindow* gw = glfwCreateWindow(std::max(config.width, 1), std::max(config.height, 1), config.title.c_str(),
                                    nullptr, nullptr);
  if (!gw) {
    log_error("window: could not create a window with an OpenGL ES 3.0 context");
    return nullptr;
  }
  w->handle_ = gw;
  glfwSetWindowUserPointer(gw, w.get());
  glfwMakeContextCurrent(gw);
  glfwSetKeyCallback(gw, &Impl::on_key);
  glfwSetMouseButtonCallback(gw, &Impl::on_button);
  glfwSetCursorPosCallback(gw, &Impl::on_cursor);
  glfwSetScrollCallback(gw, &Impl::on_scroll);
  glfwSetWindowFocusCallback(gw, &Impl::on_focus);
#ifdef __EMSCRIPTEN__
  emscripten_set_touchstart_callback("#canvas", w.get(), EM_TRUE, &Impl::on_touch);
  emscripten_set_touchmove_callback("#canvas", w.get(), EM_TRUE, &Impl::on_touch);
  emscripten_set_touchend_callback("#canvas", w.get(), EM_TRUE, &Impl::on_touch);
  emscripten_set_touchcancel_callback("#canvas", w.get(), EM_TRUE, &Impl::on_touch);
#endif
  glfwGetWindowPos(gw, &w->windowed_x_, &w->windowed_y_);
  w->windowed_w_ = config.width;
  w->windowed_h_ = config.height;
  w->refresh_sizes();
  w->set_vsync(config.vsync);
  if (config.fullscreen) w->set_fullscreen(true);
  return w;
}

Window::~Window() {
  if (handle_) glfwDestroyWindow(static_cast<GLFWwindow*>(handle_));
}

void Window::refresh_sizes() {
  auto* gw = static_cast<GLFWwindow*>(handle_);
#ifdef __EMSCRIPTEN__
  // The page lays the canvas out; the drawing surface follows its CSS size at the device's
  // pixel density (capped: a 3x phone screen costs more fill than it shows), scaled down
  // further on a slow phone by the player's resolution setting.
  double css_w = 0, css_h = 0;
  if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) == EMSCRIPTEN_RESULT_SUCCESS && css_w > 0 &&
      css_h > 0) {
    const double dpr = std::min(emscripten_get_device_pixel_ratio(), 2.0) * resolution_scale_;
    const int want_w = int(std::lround(css_w * dpr)), want_h = int(std::lround(css_h * dpr));
    int cur_w = 0, cur_h = 0;
    emscripten_get_canvas_element_size("#canvas", &cur_w, &cur_h);
    if (cur_w != want_w || cur_h != want_h) {
      // Not glfwSetWindowSize: Emscripten's GLFW turns a size equal to the screen's into a
      // fullscreen request, which the browser refuses without a user gesture. And no resize
      // listeners: on a fullscreen page GLFW's own would shrink the canvas to the screen's CSS
      // size again, drawing a 2x frame into a 1x canvas.
      EM_ASM({
        Browser.setCanvasSize($0, $1, true);
        if (GLFW.active) { GLFW.active.width = $0; GLFW.active.height = $1; }
      }, want_w, want_h);
    }
  }
#endif
  const int old_w = fb_w_, old_h = fb_h_;
  glfwGetWindowSize(gw, &win_w_, &win_h_);
  glfwGetFramebufferSize(gw, &fb_w_, &fb_h_);
  if (old_w == fb_w_ && old_h == fb_h_) return;
  if (old_w || old_h) events_.push_back({.kind = WindowEvent::Kind::resized, .x = float(fb_w_), .y = float(fb_h_)});
#ifdef __EMSCRIPTEN__
  // CSS env(safe-area-inset-*) of the page (phone cut-outs), read from a probe element.
  const double dpr = std::min(emscripten_get_device_pixel_ratio(), 2.0) * resolution_scale_;
  auto inset = [](int side) {
    return EM_ASM_DOUBLE({
      var p = document.getElementById('slipangle-safe-area');
      if (!p) {
        p = document.createElement('div');
        p.id = 'slipangle-safe-area';
        p.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;' +
          'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
        document.body.appendChild(p);
      }
      var cs = getComputedStyle(p);
      // No top-level commas: the macro would split its code argument there.
      var v = $0 == 0 ? cs.paddingLeft : ($0 == 1 ? cs.paddingRight : ($0 == 2 ? cs.paddingTop : cs.paddingBottom));
      return parseFloat(v) || 0;
    }, side);
  };
  insets_.left = float(dpr * inset(0));
  insets_.right = float(dpr * inset(1));
  insets_.top = float(dpr * inset(2));
  insets_.bottom = float(dpr * inset(3));
#endif
}

void Window::poll_events() {
  events_.clear();
#ifdef __EMSCRIPTEN__
  events_.swap(g_arrived);
#endif
  glfwPollEvents();
  refresh_sizes();

  gamepad_ = {};
#ifndef __EMSCRIPTEN__
  for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
    GLFWgamepadstate s;
    if (!glfwJoystickIsGamepad(jid) || !glfwGetGamepadState(jid, &s)) continue;
    gamepad_.connected = true;
    for (int i = 0; i < 6; ++i) gamepad_.axes[i] = s.axes[i];
    // Triggers rest at -1 in GLFW's mapping; the game wants 0 at rest.
    gamepad_.axes[4] = (s.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] + 1) * 0.5f;
    gamepad_.axes[5] = (s.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] + 1) * 0.5f;
    for (int i = 0; i < GamepadState::count; ++i) gamepad_.buttons[i] = s.buttons[i] == GLFW_PRESS;
    break;
  }
#else
  // The browser maps pads to the standard layout already: buttons 0..3 face, 4/5 bumpers,
  // 6/7 triggers, 8/9 back/start, 10/11 sticks, 12..15 d-pad, 16 guide.
  if (glfwJoystickPresent(GLFW_JOYSTICK_1)) {
    int na = 0, nb = 0;
    const float* a = glfwGetJoystickAxes(GLFW_JOYSTICK_1, &na);
    const unsigned char* b = glfwGetJoystickButtons(GLFW_JOYSTICK_1, &nb);
    gamepad_.connected = true;
    for (int i = 0; i < 4 && i < na; ++i) gamepad_.axes[i] = a[i];
    static constexpr int map[GamepadState::count] = {0, 1, 2, 3, 4, 5, 8, 9, 16, 10, 11, 12, 15, 13, 14};
    for (int i = 0; i < GamepadState::count; ++i) gamepad_.buttons[i] = map[i] < nb && b[map[i]];
    gamepad_.axes[4] = 6 < nb && b[6] ? 1.0f : 0.0f;
    gamepad_.axes[5] = 7 < nb && b[7] ? 1.0f : 0.0f;
  }
#endif
}

bool Window::should_close() const { return glfwWindowShouldClose(static_cast<GLFWwindow*>(handle_)); }
void Window::request_close() { glfwSetWindowShouldClose(static_cast<GLFWwindow*>(handle_), GLFW_TRUE); }
void Window::swap() { glfwSwapBuffers(static_cast<GLFWwindow*>(handle_)); }

bool Window::resize(int width, int height) {
  auto* gw = static_cast<GLFWwindow*>(handle_);
  glfwSetWindowSize(gw, std::max(width, 1), std::max(height, 1));
#ifndef __EMSCRIPTEN__
  // The window system applies it asynchronously; a test or a tool wants it done.
  for (int i = 0; i < 50; ++i) {
    glfwWaitEventsTimeout(0.01);
    int w = 0, h = 0;
    glfwGetWindowSize(gw, &w, &h);
    if (w == width && h == height) break;
  }
#endif
  refresh_sizes();
  return win_w_ == width && win_h_ == height;
}

void Window::set_vsync(bool on) {
  vsync_ = on;
#ifndef __EMSCRIPTEN__
  // The browser paces frames itself (the page's animation frame).
  glfwSwapInterval(on ? 1 : 0);
#endif
}

void Window::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  auto* gw = static_cast<GLFWwindow*>(handle_);
#ifdef __EMSCRIPTEN__
  // The page may refuse outside a user gesture; the canvas then stays as it is.
  if (on) {
    EmscriptenFullscreenStrategy s{};
    s.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
    s.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_HIDEF;
    s.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
    fullscreen_ = emscripten_request_fullscreen_strategy("#canvas", EM_TRUE, &s) >= 0;
  } else {
    emscripten_exit_fullscreen();
    fullscreen_ = false;
  }
  (void)gw;
#else
  if (on) {
    glfwGetWindowPos(gw, &windowed_x_, &windowed_y_);
    glfwGetWindowSize(gw, &windowed_w_, &windowed_h_);
    GLFWmonitor* m = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = m ? glfwGetVideoMode(m) : nullptr;
    if (!mode) {
      log_warn("window: no monitor to go fullscreen on");
      return;
    }
    glfwSetWindowMonitor(gw, m, 0, 0, mode->width, mode->height, mode->refreshRate);
  } else {
    glfwSetWindowMonitor(gw, nullptr, windowed_x_, windowed_y_, std::max(windowed_w_, 1), std::max(windowed_h_, 1), 0);
  }
  fullscreen_ = on;
  set_vsync(vsync_);  // some drivers drop the swap interval on a mode change
#endif
  refresh_sizes();
}

}  // namespace plat
