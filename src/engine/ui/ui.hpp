// The widget toolkit's model: canvases, anchored rectangles, labels, images with fill, bars,
// sliders, buttons, tweens, a centring list and drag handlers, and the routing of touches to them.
//
// Design note
// - Widgets are components on scene objects, so they follow the active flag and the lifecycle
//   like everything else; the renderer draws what it finds here and nothing here draws.
// - Layout. A `Canvas` maps canvas units to screen pixels: its reference resolution (1920x1080)
//   is scaled by the screen's width or height, blended by `match` (1 = height: a landscape phone
//   keeps its controls' size relative to its short side, so touch targets keep their size from
//   16:9 to 21:9 and 4:3). A `Rect` on an object under the canvas is anchored to its parent's
//   rectangle: the anchors are fractions of the parent, `size` is added to the anchors' span, the
//   object's local position (x, y) is the pivot's offset from the anchors in canvas units, and
//   the object's local scale scales the rectangle about its pivot (children too). Objects without
//   a Rect pass their parent's rectangle through. Rotation is left to the renderer (the pressed
//   tilt) and ignored by hit testing.
// - Coordinates: screen points are pixels with the origin at the bottom-left, y up, as Input and
//   the cameras use them; canvas units have the same orientation.
// - Draw order is hierarchy order: canvases by `sort_order` (then the order they became live),
//   within a canvas parents before children and earlier siblings before later ones. Hit testing
//   takes the last drawn live raycast target under the point, so what is on top gets the touch.
// - Routing (UiSystem, right after input is sampled): a pointer that begins on a widget presses
//   the nearest button or slider at or above it and keeps it until it lifts; each pointer holds
//   its own button, so two thumbs hold two buttons. Release fires when the last pointer holding
//   a button lifts, wherever it is; click only when it lifts over the same button (sliding off a
//   button and lifting does not click, as on a phone). A held button that is hidden, disabled or
//   made non-interactable lets go at once: release fires, click does not, so no control sticks.
//   A pointer that moves past a small threshold over a drag handler becomes a drag; a button it
//   held lets go without a click.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/input/input.hpp"

namespace plat::ui {

using plat::TouchPhase;

// An axis-aligned rectangle: bottom-left corner and size.
struct Bounds {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(Vec2 p) const { return w > 0 && h > 0 && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + w, y + h}; }
  bool operator==(const Bounds&) const = default;
};

// Screen edges the system keeps (notches, rounded corners, gesture bars), in pixels.
struct SafeInsets {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Anchor points, as fractions of the parent rectangle.
namespace anchor {
inline constexpr Vec2 bottom_left{0, 0}, bottom{0.5f, 0}, bottom_right{1, 0};
inline constexpr Vec2 left{0, 0.5f}, center{0.5f, 0.5f}, right{1, 0.5f};
inline constexpr Vec2 top_left{0, 1}, top{0.5f, 1}, top_right{1, 1};
}  // namespace anchor

class Canvas : public Component {
 public:
  Vec2 reference_resolution{1920, 1080};  // canvas units at a screen of this size, px
  float match = 1.0f;                     // 0: scale with the width, 1: with the height
  int sort_order = 0;                     // higher draws later, on top
  // The screen to lay out on; 0 x 0 takes the engine's Screen (the reference size without one).
  int screen_width = 0, screen_height = 0;
  // Safe-area insets; without an override the engine's SafeInsets service, else none.
  std::optional<SafeInsets> insets_override;

  Vec2 screen_size() const;    // px
  float scale_factor() const;  // px per canvas unit
  Vec2 size() const;           // canvas units
  SafeInsets insets() const;   // px
  Bounds bounds() const { return {0, 0, size().x, size().y}; }  // canvas units
  Bounds safe_bounds() const;                                   // canvas units
  Vec2 to_screen(Vec2 canvas_point) const { return canvas_point * scale_factor(); }
  Vec2 to_canvas(Vec2 screen_point) const { return screen_point / scale_factor(); }

  // Live canvases in draw order.
  static std::vector<Canvas*> all(const Engine& e);

  void on_enable() final;
  void on_disable() final;
};

struct RectDef {
  Vec2 anchor_min = anchor::center;
  Vec2 anchor_max = anchor::center;
  Vec2 pivot = anchor::center;
  Vec2 position{};        // pivot offset from the anchors, canvas units (the object's local x, y)
  Vec2 size{100, 100};    // added to the anchors' span, canvas units
  bool in_safe_area = false;
};

class Rect : public Component {
 public:
  Vec2 anchor_min = anchor::center;
  Vec2 anchor_max = anchor::center;
  Vec2 pivot = anchor::center;
  Vec2 size{100, 100};
  // Lay out inside the canvas's safe area instead of the whole parent (for panels that hold
  // controls: nothing interactive goes under a notch).
  bool in_safe_area = false;

  // Adds a Rect to `o` and places it.
  static Rect& add(Object& o, const RectDef& def);

  Vec2 position() const;
  void set_position(Vec2 p);

  // The nearest canvas above (or on) this object; null when there is none.
  Canvas* canvas() const;
  // Where the rectangle is, all scales applied: in canvas units and in screen pixels.
  // Empty when there is no canvas above.
  Bounds canvas_bounds() const;
  Bounds screen_bounds() const;
  // Canvas units per unit of this object's local position (the product of the scales above).
  Vec2 parent_scale() const;
};

// Something that can be drawn or touched. The renderer draws the live ones; hit testing takes
// the live ones with `raycast_target` set.
class Widget : public Component {
 public:
  bool raycast_target = true;
  Rect* rect() const { return object().get<Rect>(); }
  Bounds screen_bounds() const;
};

enum class Align { top_left, top, top_right, left, center, right, bottom_left, bottom, bottom_right };

class Label : public Widget {
 public:
  Label() { raycast_target = false; }  // text over a button must not take its touches
  std::string text;
  float font_size = 40;  // canvas units
  Color color = Color::white();
  Align align = Align::center;
  bool bold = false;
  bool shadow = true;  // the dark soft shadow that keeps white text readable over the 3D view
  bool wrap = false;
};

enum class FillMethod { none, horizontal, vertical, radial };

class Image : public Widget {
 public:
  std::string sprite;  // named sprite asset; empty draws a plain coloured rectangle
  Color color = Color::white();
  FillMethod fill_method = FillMethod::none;
  // horizontal: 0 fills from the left, 1 from the right; vertical: 0 from the bottom, 1 from the
  // top; radial: the start angle in quarter turns clockwise from the top (0..3).
  int fill_origin = 0;
  bool fill_clockwise = true;  // radial only
  float corner_radius = 0;     // canvas units: rounded panels without an art file
  bool preserve_aspect = false;

  float fill_amount() const { return fill_; }
  // Clamped to 0..1, so a countdown that steps past zero reads 0.
  void set_fill_amount(float v);

 private:
  float fill_ = 1;
};

class ProgressBar : public Widget {
 public:
  ProgressBar() { raycast_target = false; }
  Ref<Image> fill;  // optional: its fill amount follows the value
  float value() const { return value_; }
  void set_value(float v);  // clamped to 0..1

 private:
  float value_ = 0;
};

// One handler bound to a widget event: an operation of a component (called without an argument,
// with the widget's own object, or with a fixed object), or a function.
struct Binding {
  enum class Arg { none, sender, object };
  Ref<Component> target;
  std::string op;
  Arg arg = Arg::none;
  ObjRef object;
  std::function<void(Object*)> fn;

  static Binding call(Component& c, std::string op);
  // The handler gets the pressed widget's object ("the pressed button's scene object").
  static Binding call_with_sender(Component& c, std::string op);
  static Binding call_with(Component& c, std::string op, Object& arg);
  static Binding function(std::function<void(Object*)> fn);

  // A target that is gone does nothing.
  void fire(Object* sender) const;
};

struct UiEvent {
  std::vector<Binding> bindings;
  UiEvent& add(Binding b) {
    bindings.push_back(std::move(b));
    return *this;
  }
  void fire(Object* sender) const;
  bool empty() const { return bindings.empty(); }
};

class Button : public Widget {
 public:
  bool interactable = true;
  // A gamepad's menu focus may land on it (false for controls held while driving).
  bool focusable = true;
  UiEvent on_press;    // a pointer came down on it
  UiEvent on_release;  // the last pointer holding it lifted (or it let go, see the design note)
  UiEvent on_click;    // ... and lifted over it

  // Enabled, on an active object, and interactable: a touch would do something.
  bool responsive() const { return is_live() && interactable; }
  // Held by at least one pointer; the renderer shows the pressed look.
  bool pressed() const { return !holders_.empty(); }
  const std::vector<int>& holders() const { return holders_; }

 private:
  friend class UiSystem;
  std::vector<int> holders_;
};

enum class SlideDirection { left_to_right, right_to_left, bottom_to_top, top_to_bottom };

class Slider : public Widget {
 public:
  bool interactable = true;
  SlideDirection direction = SlideDirection::left_to_right;
  UiEvent on_change;  // sender: the slider's object
  Ref<Image> fill;    // optional: its fill amount follows the value

  float value() const { return value_; }
  // Clamped to 0..1; fires on_change when the value changes.
  void set_value(float v);
  void set_value_silently(float v);
  bool responsive() const { return is_live() && interactable; }
  bool dragging() const { return held_by_ != kNone; }
  // The value a pointer at this screen point sets.
  float value_at(Vec2 screen_point) const;

 private:
  friend class UiSystem;
  static constexpr int kNone = -1000000;
  float value_ = 0;
  int held_by_ = kNone;
};

struct PointerEvent {
  int pointer = 0;
  Vec2 position;        // px
  Vec2 delta;           // px since the previous event of this drag
  Vec2 press_position;  // px, where the pointer came down
  Vec2 canvas_delta;    // delta in canvas units
};

class DragHandler : public Widget {
 public:
  enum class Axis { both, horizontal, vertical };
  // Moves its own object with the pointer (a dragged map or list panel).
  bool moves_object = false;
  Axis axis = Axis::both;
  float threshold = 12;  // canvas units the pointer must travel before a press becomes a drag
  std::function<void(const PointerEvent&)> on_begin, on_drag, on_end;

  bool dragging() const { return dragging_; }

  // Extension points: a subclass runs its own step and then the base behaviour.
  virtual void begin_drag(const PointerEvent& e);
  virtual void drag(const PointerEvent& e);
  virtual void end_drag(const PointerEvent& e);

 private:
  friend class UiSystem;
  bool dragging_ = false;
};

// --- tweens -----------------------------------------------------------------------------------

enum class Ease { linear, ease_in, ease_out, ease_in_out, overshoot };
enum class Loop { once, loop, ping_pong };

// Plays while enabled: enabling starts (or resumes) it. A `once` tween that reaches its end
// applies the end value exactly, fires on_finished and disables itself.
class Tween : public Component {
 public:
  float duration = 0.25f;  // s, one way
  float delay = 0;         // s before each play starts
  Ease ease = Ease::linear;
  Loop loop = Loop::once;
  bool real_time = false;  // false: game time, standing still at time scale 0
  UiEvent on_finished;

  // Plays toward the end (from the start when already there).
  void play_forward();
  // Plays back toward the start (from the end when already there).
  void play_reverse();
  // Back to the start of the current direction, applied now.
  void reset_to_beginning();
  // Jumps to a factor 0..1 and applies it.
  void sample(float factor);
  float factor() const { return factor_; }
  bool forward() const { return forward_; }

  void on_enable() override;
  void update() override;

 protected:
  // `t` is the eased factor: 0 at the start, 1 at the end, a little past 1 for overshoot.
  virtual void apply(float t) = 0;

 private:
  void apply_factor();
  float factor_ = 0;
  float wait_ = 0;
  bool armed_ = false;
  bool forward_ = true;
};

class TweenScale : public Tween {
 public:
  Vec3 from{1, 1, 1}, to{1, 1, 1};

 protected:
  void apply(float t) override;
};

// Moves the object's local position (for a widget, its offset from its anchors).
class TweenPosition : public Tween {
 public:
  Vec3 from{}, to{};

 protected:
  void apply(float t) override;
};

// Fades the colour alpha of the Label and Image on its object.
class TweenAlpha : public Tween {
 public:
  float from = 1, to = 0;

 protected:
  void apply(float t) override;
};

float ease_value(Ease e, float t);

// --- the centring list --------------------------------------------------------------------------

// On a list panel whose children are its items: glides the panel so that an item's centre comes
// to the centre of the panel's parent (the visible window). A click on a button inside an item
// centres that item; with `snap_after_drag` a drag of the panel ends centred on the nearest item.
class CenterList : public Component {
 public:
  enum class Axis { both, horizontal, vertical };
  Axis axis = Axis::horizontal;
  float speed = 10;  // 1/s: the share of the way covered per second of real time
  bool snap_after_drag = true;
  UiEvent on_centered;  // sender: the item

  void center_on(Object& item, bool instantly = false);
  Object* centered() const { return centered_.get(); }
  bool moving() const { return moving_; }
  // The active child whose centre is nearest the window's centre.
  Object* nearest_item() const;
  // Stops a glide where it is (a drag took over).
  void stop() { moving_ = false; }

  void update() override;

 private:
  ObjRef centered_;
  Vec2 target_{};
  bool moving_ = false;
};

// --- routing ------------------------------------------------------------------------------------

// Visits every active object under the live canvases in draw order, with its screen rectangle
// (objects without a Rect report their parent's). Walks a snapshot of nothing: `fn` must not
// change the hierarchy.
void for_each_in_draw_order(const Engine& e, const std::function<void(Object&, const Bounds& screen, Canvas&)>& fn);

class UiSystem {
 public:
  // Provides itself as the engine's UiSystem service and routes `input` every frame, right
  // after sampling. Both must outlive it.
  UiSystem(Engine& engine, Input& input);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The topmost live raycast target at a screen point, or null.
  Widget* hit(Vec2 screen_point) const;
  // The object whose button or slider a touch at this point would press (it may be disabled),
  // or null.
  Object* press_target_at(Vec2 screen_point) const;

  // A press without a touch, for automation of buttons that have no rectangle. Carried out at
  // the next routing, like a touch. False when the button would not respond.
  bool press_direct(Button& b);
  bool release_direct(Button& b);

  Engine& engine() const { return engine_; }
  Input& input() const { return input_; }

  // The automation's own touches: one touch id per held path.
  int automation_touch_id(const std::string& path, bool allocate);
  void forget_automation_touch(const std::string& path);

 private:
  struct Hold {
    int id = 0;
    Ref<Button> button;
    Ref<Slider> slider;
    Ref<DragHandler> drag;
    bool dragging = false;
    Vec2 press{}, last{};
  };
  void route();
  void begin(const Touch& t);
  void move(Hold& h, const Touch& t);
  void finish(Hold& h, const Touch& t, bool canceled);
  void let_go(Hold& h, bool click, Vec2 at);
  void drop_stale_holds();
  void notify_lists_of_click(Object& clicked);

  Engine& engine_;
  Input& input_;
  std::vector<Hold> holds_;
  struct Direct {
    Ref<Button> button;
    bool press;
  };
  std::vector<Direct> direct_;
  std::vector<std::pair<std::string, int>> automation_touches_;
  int next_automation_touch_ = 100000;
  static constexpr int kDirectPointer = -2;
};

}  // namespace plat::ui
