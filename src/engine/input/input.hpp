// Pointers, touches, keys and named axes, sampled once at the start of every frame.
//
// Design note
// - Everything arrives by injection: the window backends (GLFW, the browser's touch events), the
//   automation script and the tests all call the same `inject_*` functions, so a test drives the
//   game exactly as a finger or a keyboard would. Injected events queue up and take effect at the
//   next `begin_frame()` (the engine calls it first thing in every frame), in the order they came.
// - A frame never loses a phase: a touch that begins and ends between two frames is seen as
//   `began` in one frame and `ended` in the next; a key pressed and released between two frames
//   is down in one frame and up in the next.
// - Screen points are pixels with the origin at the bottom-left, y up (as the cameras use them).
//   Backends whose events count from the top-left flip y before injecting.
// - The mouse and touches stand in for each other, as the game expects on a phone: while any
//   touch is down the primary pointer button reads held and the pointer position is that of the
//   primary touch (the earliest still down); a held left mouse button is also a pointer (id -1)
//   for the widget toolkit.
// - Listeners added with `add_sampled_listener` run right after sampling (the widget toolkit
//   routes touches there, before any component's frame work).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {

// Key codes: ASCII for printable keys (letters lower case, 'a' = 97), the rest as named here.
namespace key {
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;  // Return
inline constexpr int escape = 27;
inline constexpr int space = 32;
inline constexpr int delete_ = 127;
inline constexpr int up = 273;
inline constexpr int down = 274;
inline constexpr int right = 275;
inline constexpr int left = 276;
inline constexpr int insert = 277;
inline constexpr int home = 278;
inline constexpr int end = 279;
inline constexpr int page_up = 280;
inline constexpr int page_down = 281;
inline constexpr int f1 = 282;  // F1..F12 are f1 + 0..11
inline constexpr int right_shift = 303;
inline constexpr int left_shift = 304;
inline constexpr int right_control = 305;
inline constexpr int left_control = 306;
inline constexpr int right_alt = 307;
inline constexpr int left_alt = 308;
inline constexpr int letter(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
inline constexpr int count = 512;  // codes are 0..count-1; others are ignored
// The code of a GLFW key number (the desktop window and the browser's GLFW both report these);
// -1 for keys the game has no code for. The one table from the platform's keys to the game's.
int from_glfw(int glfw_key);
}  // namespace key

namespace mouse {
inline constexpr int left = 0;
inline constexpr int right = 1;
inline constexpr int middle = 2;
inline constexpr int count = 3;
inline constexpr int pointer_id = -1;  // the left mouse button as a pointer
}  // namespace mouse

// A gamepad in the standard layout browsers map pads to (and GLFW's gamepad mapping matches):
// four stick axes and seventeen buttons whose values run 0..1 (the triggers are analogue).
namespace pad {
inline constexpr int a = 0, b = 1, x = 2, y = 3;  // face buttons: bottom, right, left, top
inline constexpr int left_bumper = 4, right_bumper = 5, left_trigger = 6, right_trigger = 7;
inline constexpr int back = 8, start = 9, left_stick = 10, right_stick = 11;
inline constexpr int dpad_up = 12, dpad_down = 13, dpad_left = 14, dpad_right = 15, home = 16;
inline constexpr int button_count = 17;
inline constexpr int left_x = 0, left_y = 1, right_x = 2, right_y = 3;  // y is positive down
inline constexpr int axis_count = 4;
inline constexpr float pressed_at = 0.5f;  // a button value at or above this reads pressed
}  // namespace pad

struct Gamepad {
  bool connected = false;
  std::array<float, pad::axis_count> axes{};      // -1..1
  std::array<float, pad::button_count> buttons{};  // 0..1
  float axis(int i) const { return i >= 0 && i < pad::axis_count ? axes[static_cast<std::size_t>(i)] : 0.0f; }
  float value(int b) const { return b >= 0 && b < pad::button_count ? buttons[static_cast<std::size_t>(b)] : 0.0f; }
  bool pressed(int b) const { return value(b) >= pad::pressed_at; }
};

// The device's roll about the axis out of its screen, in degrees, positive when the device is
// turned clockwise as the player sees it (a steering wheel turned right), from a browser's
// orientation angles (beta, gamma in degrees) and the screen's orientation angle (0, 90, 180,
// 270). The gravity direction is projected into the screen's plane, so how far the phone leans
// back does not change the reading. 0 when the phone lies flat (no direction to read).
float roll_from_orientation(float beta_deg, float gamma_deg, float screen_angle_deg);

enum class TouchPhase { began, moved, stationary, ended, canceled };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::began;
  Vec2 position;        // px, bottom-left origin
  Vec2 delta;           // px moved since the previous frame
  Vec2 start_position;  // px, where it began
  bool over_ui = false; // it began on a widget (the widget toolkit marks it)
  bool done() const { return phase == TouchPhase::ended || phase == TouchPhase::canceled; }
};

class Input : public InputSampler {
 public:
  Input();

  // --- injection (takes effect at the next begin_frame) ---------------------------------------
  void inject_touch(int id, TouchPhase phase, float x, float y);
  // Lifts a touch where it last was (no-op when that id is not down or queued).
  void inject_touch_end(int id);
  void inject_key(int code, bool down);
  void inject_mouse_button(int button, bool down);
  void inject_mouse_position(float x, float y);
  // Wheel notches this frame; positive scrolls up (away from the user).
  void inject_scroll(float notches);
  // Fixes an axis to a value until cleared; it wins over whatever the devices say.
  void set_axis(std::string_view name, float value);
  void clear_axis(std::string_view name);
  // Drops every touch, held key and button at once (focus lost, scene reset in tests).
  // The gamepad and the tilt sensor are devices of their own and keep their state.
  void reset();

  // The gamepad as its device reports it now (values are clamped); read from the next frame on.
  // A disconnected state releases everything.
  void set_gamepad(const Gamepad& g);
  // One reading of the tilt sensor (roll in degrees, see roll_from_orientation).
  void inject_tilt(float roll_deg);

  // --- the frame ------------------------------------------------------------------------------
  void begin_frame() override;
  using Listener = std::function<void()>;
  void add_sampled_listener(const void* owner, Listener fn);
  void remove_sampled_listener(const void* owner);

  // --- reading --------------------------------------------------------------------------------
  // This frame's touches (including those that ended this frame), in the order they began.
  const std::vector<Touch>& touches() const { return touches_; }
  int touch_count() const { return static_cast<int>(touches_.size()); }
  const Touch* touch_by_id(int id) const;
  // A finger has touched the screen since the start (not the mouse): the device is a touch one.
  bool touched_ever() const { return touched_ever_; }
  // Touches plus the left mouse button as pointer id -1: what the widget toolkit routes.
  const std::vector<Touch>& pointers() const { return pointers_; }
  const Touch* pointer_by_id(int id) const;
  // The widget toolkit marks a pointer that began on a widget; the touch axes then skip it.
  void set_over_ui(int id, bool over);

  // The gamepad this frame, and its buttons that went down or up since the previous frame.
  const Gamepad& gamepad() const { return pad_; }
  bool gamepad_button_down(int b) const;
  bool gamepad_button_up(int b) const;

  // The last tilt reading and how many have arrived (a reader that sees the count stand still
  // knows the sensor went quiet). Readings arriving between frames: the last one wins.
  float tilt_roll() const { return tilt_roll_; }
  uint64_t tilt_samples() const { return tilt_samples_; }

  bool get_key(int code) const;
  bool get_key_down(int code) const;
  bool get_key_up(int code) const;
  bool any_key() const;

  // Button 0 also reads held while any touch is down (the primary touch acts as the mouse).
  bool get_mouse_button(int button) const;
  bool get_mouse_button_down(int button) const;
  bool get_mouse_button_up(int button) const;
  // The primary touch while one is down, else the mouse.
  Vec2 mouse_position() const;
  // The primary pointer began on a widget: a press meant for the UI, not for the 3D scene.
  bool pointer_over_ui() const;

  // Named axes: "Horizontal", "Vertical" (arrows and WASD, -1..1), "Mouse X", "Mouse Y" (pointer
  // motion this frame, 0.1 per pixel), "Mouse ScrollWheel" (0.1 per notch), "Fire1" (left Control
  // or left mouse), "Fire2" (left Alt or right mouse), "Fire3" (left Shift or middle mouse),
  // "Jump" (Space). An unknown name reads 0 and is logged once.
  float axis(std::string_view name) const;

  // The pointer that drives the touch-control kit's axes: the earliest touch (or the held mouse)
  // still down that did not begin on a widget. Null when there is none.
  const Touch* drag_pointer() const;

  static constexpr float kMouseAxisPerPixel = 0.1f;
  static constexpr float kScrollPerNotch = 0.1f;

 private:
  struct Event {
    enum class Kind { touch, key, mouse_button, mouse_move, scroll };
    Kind kind = Kind::touch;
    int id = 0;  // touch id, key code or button
    TouchPhase phase = TouchPhase::began;
    bool down = false;
    Vec2 pos{};
    float amount = 0;
  };
  void apply(const Event& ev, std::vector<Event>& deferred);
  Touch* live_touch(int id);
  void rebuild_pointers();
  bool primary_held() const { return buttons_[mouse::left] || touch_held_; }
  bool primary_held_before() const { return buttons_before_[mouse::left] || touch_held_before_; }

  std::vector<Event> queue_;
  std::vector<Touch> touches_;
  std::vector<Touch> pointers_;
  std::vector<int> touched_this_frame_;  // ids whose phase changed this frame
  std::array<uint8_t, key::count> keys_{};       // held
  std::array<uint8_t, key::count> keys_down_{};  // went down this frame
  std::array<uint8_t, key::count> keys_up_{};    // went up this frame
  std::array<uint8_t, key::count> keys_changed_{};
  std::array<bool, mouse::count> buttons_{};
  std::array<bool, mouse::count> buttons_down_{};
  std::array<bool, mouse::count> buttons_up_{};
  std::array<bool, mouse::count> buttons_changed_{};
  std::array<bool, mouse::count> buttons_before_{};
  bool touch_held_ = false, touch_held_before_ = false;
  Vec2 mouse_pos_, mouse_pos_before_, mouse_delta_;
  Vec2 mouse_pointer_start_;
  bool mouse_pointer_over_ui_ = false;
  Vec2 pointer_delta_;  // primary pointer motion this frame
  float scroll_ = 0;
  std::vector<std::pair<std::string, float>> overrides_;
  mutable std::vector<std::string> unknown_logged_;
  std::vector<std::pair<int, Vec2>> last_injected_;  // id -> last injected position
  std::vector<std::pair<const void*, Listener>> listeners_;
  Gamepad pad_, pad_pending_, pad_before_;
  bool touched_ever_ = false;
  float tilt_roll_ = 0, tilt_pending_ = 0;
  uint64_t tilt_samples_ = 0, tilt_pending_samples_ = 0;
};

// The touch-control kit's pointer axes: "Mouse X" and "Mouse Y" are the drag motion of the
// drag pointer this frame, measured on the 1080-pixel-high reference canvas so a swipe turns the
// camera as far on every phone, times `sensitivity`. Positive is right and up.
class TouchAxes {
 public:
  static constexpr float sensitivity = 0.025f;  // axis units per reference pixel
  // 0 when the engine has no Input service or no drag pointer is down; unknown names log once.
  static float get(const Engine& e, std::string_view axis);
};

}  // namespace plat
