// The game's window: a GLES 3.0 / WebGL2 drawing surface with its input events.
//
// Design note
// - One implementation on GLFW serves both builds: desktop GLFW with an EGL context on Mesa,
//   and Emscripten's GLFW on a WebGL2 canvas (touches come from emscripten/html5.h there).
// - Input is not interpreted here. poll_events() collects what happened since the last poll
//   as plain events (pointers, keys, scroll) in the conventions of the rest of the engine:
//   pixels of the framebuffer, origin bottom-left, keys as the game's key codes (plat::key). The app
//   feeds them to its input service; the window knows nothing of the game.
// - The mouse is one more pointer (id kMousePointer) whose left button is a finger on glass,
//   so the menus and on-screen controls work on a desktop exactly as on a phone.
// - Only the window and the renderer ever touch GLFW or GL; the headless build has neither.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct WindowConfig {
  std::string title = "Slipangle";
  int width = 1280;        // window size in screen units (px on most desktops)
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool resizable = true;
  bool visible = true;     // false: an off-screen window, for screenshots and tests
  int msaa_samples = 4;    // 0: no multisampling
  // F11 toggles fullscreen inside poll_events(); the app sees the key as well.
  bool fullscreen_key = true;
};

inline constexpr int kMousePointer = -1;  // the pointer id of the mouse's left button

struct WindowEvent {
  enum class Kind { pointer_down, pointer_move, pointer_up, pointer_cancel, key_down, key_up, scroll, resized, focus_lost };
  Kind kind = Kind::pointer_move;
  int pointer = 0;    // pointer events: touch id, or kMousePointer
  float x = 0, y = 0; // pointer events: framebuffer px, origin bottom-left
  int key = 0;        // key events: platform key code
  float scroll = 0;   // scroll events: notches, positive away from the user
};

// A gamepad in the standard layout, sampled at poll time.
struct GamepadState {
  bool connected = false;
  // Left stick x/y, right stick x/y (-1..1, y positive down as the pads report it), then the
  // left and right triggers (0..1).
  float axes[6] = {0, 0, 0, 0, 0, 0};
  enum Button { a, b, x, y, left_bumper, right_bumper, back, start, guide, left_thumb, right_thumb,
                dpad_up, dpad_right, dpad_down, dpad_left, count };
  bool buttons[count] = {};
};

// Screen edges that hold no interactive widget (cut-outs, rounded corners), in framebuffer px.
struct SafeInsets {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class Window {
 public:
  // Opens the window with a current GLES 3 context. Null (and a log line) when no display or
  // no suitable context exists.
  static std::unique_ptr<Window> create(const WindowConfig& config = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Collects the events since the last call (see events()) and samples the gamepad.
  void poll_events();
  const std::vector<WindowEvent>& events() const { return events_; }
  const GamepadState& gamepad() const { return gamepad_; }

  bool should_close() const;
  void request_close();
  void swap();

  // Window size in screen units, and the drawing surface in pixels (larger on HiDPI).
  int width() const { return win_w_; }
  int height() const { return win_h_; }
  int framebuffer_width() const { return fb_w_; }
  int framebuffer_height() const { return fb_h_; }
  SafeInsets safe_insets() const { return insets_; }

  // Asks for a new window size (screen units); waits briefly for the system to apply it.
  // Returns whether the framebuffer now has the asked size.
  bool resize(int width, int height);

  bool fullscreen() const { return fullscreen_; }
  void set_fullscreen(bool on);
  void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
  void set_vsync(bool on);
  bool vsync() const { return vsync_; }
  // Browser: the drawing surface is the canvas's CSS size times the device's pixel density
  // (capped at 2) times this factor (0.5..1, the stored display setting). Applied at the next poll.
  void set_resolution_scale(float s) { resolution_scale_ = s < 0.5f ? 0.5f : (s > 1.0f ? 1.0f : s); }
  float resolution_scale() const { return resolution_scale_; }

  // The GLFWwindow, for code that needs GLFW itself.
  void* native_handle() const { return handle_; }

  // Used by the GLFW callbacks.
  struct Impl;

 private:
  Window() = default;
  void refresh_sizes();

  void* handle_ = nullptr;
  WindowConfig config_;
  std::vector<WindowEvent> events_;
  GamepadState gamepad_;
  SafeInsets insets_;
  int win_w_ = 0, win_h_ = 0, fb_w_ = 0, fb_h_ = 0;
  int windowed_x_ = 0, windowed_y_ = 0, windowed_w_ = 0, windowed_h_ = 0;
  bool fullscreen_ = false;
  bool vsync_ = true;
  float resolution_scale_ = 1.0f;
  bool mouse_down_ = false;
  double cursor_x_ = 0, cursor_y_ = 0;  // window units, origin top-left, as GLFW reports
};

}  // namespace plat
