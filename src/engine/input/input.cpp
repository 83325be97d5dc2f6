/*
 * Turns queued raw events into one consistent picture of touches, mouse, keys, gamepad and tilt
 * per frame. The inject functions only append to a queue or overwrite a pending value. begin_frame
 * then clears the per-frame state, remembers the previous state, feeds the queue through apply,
 * derives the pointer list and motion, and finally calls the listeners. Events that would hide a
 * phase go back into the queue for the next frame. The readers use the sampled state, so their
 * answers hold still between frames unless reset or set_over_ui changes it; axis overrides act at
 * once.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/screen.hpp"

namespace plat {

namespace {

// The state arrays are indexed by these numbers, so the check must come before an index is formed;
// -1 from from_glfw and 512 both fail.
bool valid_key(int code) { return code >= 0 && code < key::count; }
bool valid_button(int b) { return b >= 0 && b < mouse::count; }

}  // namespace

Input::Input() = default;

// For example 65 gives 97 ('a') and 301 gives f1 + 11 = 293. An unmapped key gives -1, which
// inject_key refuses with a warning.
int key::from_glfw(int g) {
  if (g == 32) return space;
  if (g >= 39 && g <= 96) return letter(static_cast<char>(g));  // printable keys: their ASCII, letters lower case
  if (g >= 290 && g <= 301) return f1 + (g - 290);
  switch (g) {
    case 256: return escape;
    case 257: return enter;
    case 335: return enter;  // keypad enter
    case 258: return tab;
    case 259: return backspace;
    case 261: return delete_;
    case 260: return insert;
    case 266: return page_up;
    case 267: return page_down;
    case 268: return home;
    case 269: return end;
    case 262: return right;
    case 263: return left;
    case 264: return down;
    case 265: return up;
    case 340: return left_shift;
    case 341: return left_control;
    case 342: return left_alt;
    case 344: return right_shift;
    case 345: return right_control;
    case 346: return right_alt;
    default: return -1;
  }
}

// A reading from a real sensor, never part of a replayed simulation (scripts inject the roll
// itself), so the platform's own trigonometry is fine here.
float roll_from_orientation(float beta_deg, float gamma_deg, float screen_angle_deg) {
  // Multiplying by k turns degrees into radians; the division by k at the end turns the result
  // back.
  constexpr float k = 3.14159265f / 180.0f;
  const float b = beta_deg * k, g = gamma_deg * k, a = screen_angle_deg * k;
  // The way up in the device's axes (x right, y up the portrait screen, z out of it).
  const float ux = -std::cos(b) * std::sin(g), uy = std::sin(b);
  // The screen's right and up in the device's axes for this screen orientation.
  const float right = ux * std::cos(a) - uy * std::sin(a);
  // Worked case: beta 0, gamma 90, screen angle 0 gives ux = -1 and uy = 0, so right = -1, up = 0
  // and the roll is atan2(1, 0) = 90 degrees. With gamma -90 and screen angle 90, right is about 0
  // and up about 1, so a phone held level in landscape reads about 0.
  const float up = ux * std::sin(a) + uy * std::cos(a);
  // The sum is a squared length, so the cut-off is a projection shorter than 0.001; below it the
  // angle would be mostly noise.
  if (right * right + up * up < 1e-6f) return 0;
  // Turning the device clockwise swings the way up toward the screen's left.
  return std::atan2(-right, up) / k;
}

// --- injection --------------------------------------------------------------------------------

void Input::inject_touch(int id, TouchPhase phase, float x, float y) {
  Event ev;
  ev.kind = Event::Kind::touch;
  ev.id = id;
  ev.phase = phase;
  ev.pos = {x, y};
  queue_.push_back(ev);
  // The last position is recorded at injection, not when the frame applies it, so inject_touch_end
  // can lift a touch whose begin is still queued.
  auto it = std::find_if(last_injected_.begin(), last_injected_.end(), [&](const auto& p) { return p.first == id; });
  const bool lifts = phase == TouchPhase::ended || phase == TouchPhase::canceled;
  if (lifts) {
    // Forgetting the id on a lift keeps a reused id from being lifted at the old finger's
    // position.
    if (it != last_injected_.end()) last_injected_.erase(it);
  } else if (it != last_injected_.end()) {
    it->second = ev.pos;
  } else {
    last_injected_.emplace_back(id, ev.pos);
  }
}

// Positions from last_injected_ come first because they may be newer than what the last frame saw.
// A repeated call is harmless to the state: apply drops a lift for a touch that is already done.
void Input::inject_touch_end(int id) {
  auto it = std::find_if(last_injected_.begin(), last_injected_.end(), [&](const auto& p) { return p.first == id; });
  if (it != last_injected_.end()) {
    inject_touch(id, TouchPhase::ended, it->second.x, it->second.y);
    return;
  }
  // Not injected here (a backend's touch): lift it where the frame last saw it.
  if (const Touch* t = touch_by_id(id); t && !t->done()) inject_touch(id, TouchPhase::ended, t->position.x, t->position.y);
}

void Input::inject_key(int code, bool down) {
  // Codes are checked on the way in because apply indexes the key arrays without checking again.
  if (!valid_key(code)) {
    log_warn("input: key code " + std::to_string(code) + " is out of range, ignored");
    return;
  }
  queue_.push_back({.kind = Event::Kind::key, .id = code, .down = down});
}

void Input::inject_mouse_button(int button, bool down) {
  if (!valid_button(button)) {
    log_warn("input: mouse button " + std::to_string(button) + " is out of range, ignored");
    return;
  }
  queue_.push_back({.kind = Event::Kind::mouse_button, .id = button, .down = down});
}

void Input::inject_mouse_position(float x, float y) {
  queue_.push_back({.kind = Event::Kind::mouse_move, .pos = {x, y}});
}

void Input::inject_scroll(float notches) {
  queue_.push_back({.kind = Event::Kind::scroll, .amount = notches});
}

// This bypasses the event queue: the last state set before a frame wins. A disconnected pad leaves
// c all zero, so buttons that were pressed read as going up on the next frame. Axis or button
// values that are not finite become 0, since clamp would let a NaN through.
void Input::set_gamepad(const Gamepad& g) {
  Gamepad c;
  c.connected = g.connected;
  if (g.connected) {
    for (std::size_t i = 0; i < c.axes.size(); ++i) c.axes[i] = std::isfinite(g.axes[i]) ? std::clamp(g.axes[i], -1.0f, 1.0f) : 0.0f;
    for (std::size_t i = 0; i < c.buttons.size(); ++i)
      c.buttons[i] = std::isfinite(g.buttons[i]) ? std::clamp(g.buttons[i], 0.0f, 1.0f) : 0.0f;
  }
  pad_pending_ = c;
}

void Input::inject_tilt(float roll_deg) {
  if (!std::isfinite(roll_deg)) return;  // a sensor glitch is no reading
  tilt_pending_ = roll_deg;
  // The count rises even when the roll is unchanged, so a steady device can be told from a silent
  // sensor.
  ++tilt_pending_samples_;
}

bool Input::gamepad_button_down(int b) const { return pad_.pressed(b) && !pad_before_.pressed(b); }
bool Input::gamepad_button_up(int b) const { return !pad_.pressed(b) && pad_before_.pressed(b); }

// Replacing in place keeps one entry per name, which axis relies on when it returns the first
// match.
void Input::set_axis(std::string_view name, float value) {
  for (auto& o : overrides_)
    if (o.first == name) {
      o.second = value;
      return;
    }
  overrides_.emplace_back(std::string(name), value);
}

void Input::clear_axis(std::string_view name) {
  std::erase_if(overrides_, [&](const auto& o) { return o.first == name; });
}

// Held input vanishes without an up edge, because the "before" states are cleared as well. The
// mouse position, axis overrides, listeners and touched_ever_ survive. A finger still on the
// screen stays unknown, its moves dropped as stale, until a new began arrives for it.
void Input::reset() {
  queue_.clear();
  touches_.clear();
  pointers_.clear();
  touched_this_frame_.clear();
  keys_ = keys_down_ = keys_up_ = keys_changed_ = {};
  buttons_ = buttons_down_ = buttons_up_ = buttons_changed_ = buttons_before_ = {};
  touch_held_ = touch_held_before_ = false;
  mouse_delta_ = pointer_delta_ = {};
  scroll_ = 0;
  last_injected_.clear();
  mouse_pointer_over_ui_ = false;
}

// --- the frame --------------------------------------------------------------------------------

Touch* Input::live_touch(int id) {
  // The touch found may already have ended this frame, so apply also tests done(). The pointer
  // goes stale once touches_ grows or shrinks.
  for (Touch& t : touches_)
    if (t.id == id) return &t;
  return nullptr;
}

// Lets each key, button or touch id make at most one begin or end transition per frame and defers
// the rest. A key pressed, released and pressed again between two frames reads down, up and down
// over the next three.
void Input::apply(const Event& ev, std::vector<Event>& deferred) {
  // Once an id has a deferred event, all its later events wait too, so their order holds.
  auto has_deferred = [&](Event::Kind k, int id) {
    // The kind must match too, since touch ids, key codes and buttons share the same numbers.
    return std::any_of(deferred.begin(), deferred.end(), [&](const Event& d) { return d.kind == k && d.id == id; });
  };
  switch (ev.kind) {
    case Event::Kind::touch: {
      if (has_deferred(ev.kind, ev.id)) {
        deferred.push_back(ev);
        return;
      }
      Touch* t = live_touch(ev.id);
      if (ev.phase == TouchPhase::began) {
        if (t && t->done()) {  // lifted this frame: the new touch begins next frame
          deferred.push_back(ev);
          return;
        }
        if (t) {  // a began for a touch we still hold: the lift was lost on the way; treat as a move
          t->delta += ev.pos - t->position;
          t->position = ev.pos;
          // A touch that began this frame keeps that phase, or readers would miss its start.
          if (t->phase != TouchPhase::began) t->phase = TouchPhase::moved;
          return;
        }
        touched_ever_ = true;
        Touch n;
        n.id = ev.id;
        n.phase = TouchPhase::began;
        n.position = n.start_position = ev.pos;
        // Appending keeps touches_ in the order they began; the primary touch is found by taking
        // the first one still down.
        touches_.push_back(n);
        return;
      }
      if (!t || t->done()) return;  // nothing held under that id: stale, dropped
      if (t->phase == TouchPhase::began) {  // a frame sees the begin on its own
        deferred.push_back(ev);
        return;
      }
      // The delta must be added before the position is overwritten. Moves add up over the frame:
      // 10 to 13 to 18 gives 3 + 5 = 8.
      t->delta += ev.pos - t->position;
      t->position = ev.pos;
      if (ev.phase == TouchPhase::moved) {
        // A move event that leaves the net delta at zero does not by itself mark the touch as
        // moved.
        if (t->delta.x != 0 || t->delta.y != 0) t->phase = TouchPhase::moved;
      } else if (ev.phase == TouchPhase::ended || ev.phase == TouchPhase::canceled) {
        // The lifted touch stays in the list for this frame so readers can see the end; the next
        // begin_frame removes it.
        t->phase = ev.phase;
      }
      return;
    }
    case Event::Kind::key: {
      const auto i = static_cast<std::size_t>(ev.id);
      if (keys_changed_[i] || has_deferred(ev.kind, ev.id)) {
        deferred.push_back(ev);
        return;
      }
      // A repeated press of a held key changes nothing and does not use up the frame's one change,
      // so a release right after it still applies now.
      if (ev.down == static_cast<bool>(keys_[i])) return;
      keys_[i] = ev.down;
      (ev.down ? keys_down_ : keys_up_)[i] = 1;
      keys_changed_[i] = 1;
      return;
    }
    case Event::Kind::mouse_button: {
      const auto i = static_cast<std::size_t>(ev.id);
      if (buttons_changed_[i] || has_deferred(ev.kind, ev.id)) {
        deferred.push_back(ev);
        return;
      }
      if (ev.down == buttons_[i]) return;
      buttons_[i] = ev.down;
      (ev.down ? buttons_down_ : buttons_up_)[i] = true;
      buttons_changed_[i] = true;
      if (i == mouse::left && ev.down) {
        // Moves are applied in queue order, so mouse_pos_ is where the pointer was at the press.
        // The widget mark starts afresh with each press.
        mouse_pointer_start_ = mouse_pos_;
        mouse_pointer_over_ui_ = false;
      }
      return;
    }
    case Event::Kind::mouse_move:
      // Motion and scrolling have no phases to keep apart, so they apply at once even when a
      // button event is waiting for the next frame.
      mouse_pos_ = ev.pos;
      return;
    case Event::Kind::scroll:
      scroll_ += ev.amount;
      return;
  }
}

void Input::begin_frame() {
  // Last frame's lifted touches are gone; the rest stand still until an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.done(); });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::stationary;
    t.delta = {};
  }
  keys_down_ = keys_up_ = keys_changed_ = {};
  buttons_down_ = buttons_up_ = buttons_changed_ = {};
  scroll_ = 0;
  // These copies must be taken before the queue is applied; afterwards the deltas and edges would
  // compare the new state with itself.
  mouse_pos_before_ = mouse_pos_;
  touch_held_before_ = touch_held_;
  buttons_before_ = buttons_;

  pad_before_ = pad_;
  // The pending state is copied and kept, so a pad with no new report holds its last values.
  pad_ = pad_pending_;
  tilt_roll_ = tilt_pending_;
  tilt_samples_ = tilt_pending_samples_;

  std::vector<Event> events;
  // Emptying queue_ first leaves it free to receive the deferred events, which then stand ahead of
  // whatever is injected before the next frame.
  events.swap(queue_);
  std::vector<Event> deferred;
  for (const Event& ev : events) apply(ev, deferred);
  // Anything injected while applying (nothing today) goes after what was deferred.
  deferred.insert(deferred.end(), queue_.begin(), queue_.end());
  queue_ = std::move(deferred);

  mouse_delta_ = mouse_pos_ - mouse_pos_before_;
  touch_held_ = std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) { return !t.done(); });
  // The primary touch (the earliest still down, else one lifted this frame) moves the pointer.
  pointer_delta_ = mouse_delta_;
  // Any touch, even one just lifted, takes the pointer motion over from the mouse.
  if (!touches_.empty()) {
    auto live = std::find_if(touches_.begin(), touches_.end(), [](const Touch& t) { return !t.done(); });
    pointer_delta_ = (live != touches_.end() ? *live : touches_.front()).delta;
  }
  // Needs the final touches, button edges and mouse_delta_, and must come before the listeners,
  // which may read the pointers.
  rebuild_pointers();

  const auto listeners = listeners_;  // a listener may add or remove listeners
  for (const auto& l : listeners) l.second();
}

void Input::rebuild_pointers() {
  pointers_ = touches_;
  const bool held = buttons_[mouse::left], went_down = buttons_down_[mouse::left], went_up = buttons_up_[mouse::left];
  // On the release frame the button is no longer held, so went_up keeps the pointer in the list
  // once more to report its end. Both edges cannot be set in one frame, as apply defers the second
  // change.
  if (held || went_up) {
    Touch m;
    m.id = mouse::pointer_id;
    m.position = mouse_pos_;
    m.start_position = mouse_pointer_start_;
    m.over_ui = mouse_pointer_over_ui_;
    if (went_down) {
      m.phase = TouchPhase::began;
      m.start_position = mouse_pos_;
    } else if (went_up) {
      m.phase = TouchPhase::ended;
      m.delta = mouse_delta_;
    } else {
      m.delta = mouse_delta_;
      m.phase = (m.delta.x != 0 || m.delta.y != 0) ? TouchPhase::moved : TouchPhase::stationary;
    }
    pointers_.push_back(m);
  }
}

void Input::add_sampled_listener(const void* owner, Listener fn) { listeners_.emplace_back(owner, std::move(fn)); }

// The owner pointer serves purely as a key; all listeners added under it go together.
void Input::remove_sampled_listener(const void* owner) {
  std::erase_if(listeners_, [&](const auto& l) { return l.first == owner; });
}

// --- reading ----------------------------------------------------------------------------------

const Touch* Input::touch_by_id(int id) const {
  for (const Touch& t : touches_)
    if (t.id == id) return &t;
  return nullptr;
}

const Touch* Input::pointer_by_id(int id) const {
  for (const Touch& t : pointers_)
    if (t.id == id) return &t;
  return nullptr;
}

void Input::set_over_ui(int id, bool over) {
  // The mouse pointer is built anew each frame, so its mark is kept in a field of its own. For
  // touches, the mark in touches_ carries into later frames, while the one in pointers_ makes it
  // visible in this frame.
  if (id == mouse::pointer_id) mouse_pointer_over_ui_ = over;
  for (Touch& t : touches_)
    if (t.id == id) t.over_ui = over;
  for (Touch& t : pointers_)
    if (t.id == id) t.over_ui = over;
}

bool Input::get_key(int code) const { return valid_key(code) && keys_[static_cast<std::size_t>(code)]; }
bool Input::get_key_down(int code) const { return valid_key(code) && keys_down_[static_cast<std::size_t>(code)]; }
bool Input::get_key_up(int code) const { return valid_key(code) && keys_up_[static_cast<std::size_t>(code)]; }
bool Input::any_key() const {
  return std::any_of(keys_.begin(), keys_.end(), [](uint8_t k) { return k != 0; });
}

bool Input::get_mouse_button(int button) const {
  if (!valid_button(button)) return false;
  if (button == mouse::left && touch_held_) return true;
  return buttons_[static_cast<std::size_t>(button)];
}

bool Input::get_mouse_button_down(int button) const {
  if (!valid_button(button)) return false;
  // Edges come from mouse and touches combined: a second finger gives no new press, and the
  // release comes when the last one lifts. If one finger lifts and another lands in the same
  // frame, neither edge is seen.
  if (button == mouse::left) return primary_held() && !primary_held_before();
  return buttons_down_[static_cast<std::size_t>(button)];
}

bool Input::get_mouse_button_up(int button) const {
  if (!valid_button(button)) return false;
  if (button == mouse::left) return primary_held_before() && !primary_held();
  return buttons_up_[static_cast<std::size_t>(button)];
}

Vec2 Input::mouse_position() const {
  for (const Touch& t : touches_)
    if (!t.done()) return t.position;
  for (const Touch& t : touches_) return t.position;  // lifted this frame: where it came off
  return mouse_pos_;
}

// Picks its touch in the same order as mouse_position, so both answers describe the same pointer.
bool Input::pointer_over_ui() const {
  for (const Touch& t : touches_)
    if (!t.done()) return t.over_ui;
  for (const Touch& t : touches_) return t.over_ui;
  return mouse_pointer_over_ui_;
}

// Touches come before the mouse in pointers_, so a finger wins. Skipping marked ones lets a second
// finger drag while the first holds a widget.
const Touch* Input::drag_pointer() const {
  for (const Touch& t : pointers_)
    if (!t.done() && !t.over_ui) return &t;
  return nullptr;
}

float Input::axis(std::string_view name) const {
  // Overrides are checked first and returned unclamped, so a name unknown below still works,
  // without a warning, while it is set.
  for (const auto& o : overrides_)
    if (o.first == name) return o.second;
  auto held = [&](int code) { return get_key(code) ? 1.0f : 0.0f; };
  if (name == "Horizontal")
    return std::clamp(held(key::right) + held('d') - held(key::left) - held('a'), -1.0f, 1.0f);
  if (name == "Vertical") return std::clamp(held(key::up) + held('w') - held(key::down) - held('s'), -1.0f, 1.0f);
  if (name == "Mouse X") return pointer_delta_.x * kMouseAxisPerPixel;
  if (name == "Mouse Y") return pointer_delta_.y * kMouseAxisPerPixel;
  if (name == "Mouse ScrollWheel") return scroll_ * kScrollPerNotch;
  // Reads the real button, so a touch alone does not set this axis, unlike get_mouse_button.
  if (name == "Fire1") return (get_key(key::left_control) || buttons_[mouse::left]) ? 1.0f : 0.0f;
  if (name == "Fire2") return (get_key(key::left_alt) || buttons_[mouse::right]) ? 1.0f : 0.0f;
  if (name == "Fire3") return (get_key(key::left_shift) || buttons_[mouse::middle]) ? 1.0f : 0.0f;
  if (name == "Jump") return held(key::space);
  if (std::find(unknown_logged_.begin(), unknown_logged_.end(), name) == unknown_logged_.end()) {
    unknown_logged_.emplace_back(name);
    log_warn("input: no axis named '" + std::string(name) + "', reads 0");
  }
  return 0;
}

// --- the touch-control kit's axes ---------------------------------------------------------------

float TouchAxes::get(const Engine& e, std::string_view axis) {
  const bool x = axis == "Mouse X", y = axis == "Mouse Y";
  if (!x && !y) {
    if (Log::get().first_time("touch axis:" + std::string(axis)))
      log_warn("touch axes: no axis named '" + std::string(axis) + "', reads 0");
    return 0;
  }
  const Input* in = e.service<Input>();
  if (!in) return 0;
  const Touch* p = in->drag_pointer();
  if (!p) return 0;
  // Height alone sets the scale for both axes. On a 2160-pixel-high screen per_px is 0.5, so a
  // 100-pixel drag counts as 50 reference pixels and returns 1.25; at 540 high, 25 pixels give the
  // same.
  const float per_px = 1080.0f / static_cast<float>(Screen::of(e).height);
  return (x ? p->delta.x : p->delta.y) * per_px * sensitivity;
}

}  // namespace plat
