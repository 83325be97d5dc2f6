// Widget state: bindings, fills, bars, sliders, drag handlers, tweens and the centring list.
#include <algorithm>
#include <cmath>

#include "engine/ui/ui.hpp"

namespace plat::ui {

namespace {

float clamp_fill(float v, const char* what) {
  if (std::isnan(v)) {
    log_warn(std::string("ui: ") + what + " set to NaN, reads 0");
    return 0;
  }
  return clamp01(v);
}

}  // namespace

// --- bindings ---------------------------------------------------------------------------------

Binding Binding::call(Component& c, std::string op) {
  Binding b;
  b.target = Ref<Component>(&c);
  b.op = std::move(op);
  return b;
}

Binding Binding::call_with_sender(Component& c, std::string op) {
  Binding b = call(c, std::move(op));
  b.arg = Arg::sender;
  return b;
}

Binding Binding::call_with(Component& c, std::string op, Object& arg) {
  Binding b = call(c, std::move(op));
  b.arg = Arg::object;
  b.object = ObjRef(&arg);
  return b;
}

Binding Binding::function(std::function<void(Object*)> fn) {
  Binding b;
  b.fn = std::move(fn);
  return b;
}

void Binding::fire(Object* sender) const {
  Object* a = sender;
  if (arg == Arg::object) {
    a = object.get();
    if (!a) {
      log_warn("ui: handler '" + op + "' skipped: the object it passes is gone");
      return;
    }
  }
  if (fn) {
    fn(a);
    return;
  }
  if (Component* c = target.get()) c->call(op, arg == Arg::none ? nullptr : a);
}

void UiEvent::fire(Object* sender) const {
  // Copy: a handler may rebind the very event it runs from.
  const std::vector<Binding> list = bindings;
  for (const Binding& b : list) b.fire(sender);
}

// --- images, bars, sliders --------------------------------------------------------------------

void Image::set_fill_amount(float v) { fill_ = clamp_fill(v, "fill amount"); }

void ProgressBar::set_value(float v) {
  value_ = clamp_fill(v, "progress value");
  if (Image* img = fill.get()) img->set_fill_amount(value_);
}

void Slider::set_value_silently(float v) {
  value_ = clamp_fill(v, "slider value");
  if (Image* img = fill.get()) img->set_fill_amount(value_);
}

void Slider::set_value(float v) {
  const float before = value_;
  set_value_silently(v);
  if (value_ != before) on_change.fire(&object());
}

float Slider::value_at(Vec2 p) const {
  const Bounds b = screen_bounds();
  const bool horizontal = direction == SlideDirection::left_to_right || direction == SlideDirection::right_to_left;
  const float span = horizontal ? b.w : b.h;
  if (span <= 0) return value_;
  float t = horizontal ? (p.x - b.x) / b.w : (p.y - b.y) / b.h;
  if (direction == SlideDirection::right_to_left || direction == SlideDirection::top_to_bottom) t = 1 - t;
  return clamp01(t);
}

// --- drag handlers ----------------------------------------------------------------------------

void DragHandler::begin_drag(const PointerEvent& e) {
  if (on_begin) on_begin(e);
}

void DragHandler::drag(const PointerEvent& e) {
  if (on_drag) on_drag(e);
  if (!moves_object) return;
  Vec2 d = e.canvas_delta;
  if (axis == Axis::horizontal) d.y = 0;
  if (axis == Axis::vertical) d.x = 0;
  // The pointer moved d canvas units; the object's local units may be scaled by its parents.
  Vec2 scale{1, 1};
  if (Rect* r = rect()) scale = r->parent_scale();
  Vec3 p = object().local_position();
  if (scale.x != 0) p.x += d.x / scale.x;
  if (scale.y != 0) p.y += d.y / scale.y;
  object().set_local_position(p);
}

void DragHandler::end_drag(const PointerEvent& e) {
  if (on_end) on_end(e);
}

// --- tweens -----------------------------------------------------------------------------------

float ease_value(Ease e, float t) {
  t = clamp01(t);
  switch (e) {
    case Ease::linear: return t;
    case Ease::ease_in: return t * t;
    case Ease::ease_out: return 1 - (1 - t) * (1 - t);
    case Ease::ease_in_out: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::overshoot: {
      // Passes the end by about 10% and settles back: the popup's pop.
      constexpr float c1 = 1.70158f, c3 = c1 + 1;
      const float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

void Tween::apply_factor() {
  // The ends are applied exactly, so a finished tween sits on its target value.
  if (factor_ <= 0) apply(0);
  else if (factor_ >= 1) apply(1);
  else apply(ease_value(ease, factor_));
}

void Tween::play_forward() {
  forward_ = true;
  if (factor_ >= 1) factor_ = 0;
  armed_ = false;
  if (enabled()) apply_factor();
  set_enabled(true);
}

void Tween::play_reverse() {
  forward_ = false;
  if (factor_ <= 0) factor_ = 1;
  armed_ = false;
  if (enabled()) apply_factor();
  set_enabled(true);
}

void Tween::reset_to_beginning() {
  factor_ = forward_ ? 0.0f : 1.0f;
  armed_ = false;
  apply_factor();
}

void Tween::sample(float f) {
  factor_ = clamp01(f);
  apply_factor();
}

void Tween::on_enable() {
  // Enabling a tween that sits at its end in a once play starts it over. Nothing is applied
  // yet: a tween added at run time is enabled before its caller has set its values.
  if (loop == Loop::once && ((forward_ && factor_ >= 1) || (!forward_ && factor_ <= 0))) factor_ = forward_ ? 0.0f : 1.0f;
  armed_ = false;
}

void Tween::update() {
  const Time& t = engine().time();
  float dt = real_time ? t.unscaled_delta_time : t.delta_time;
  if (dt <= 0) return;
  if (!armed_) {  // the delay is read when the play starts, after the caller has set it
    armed_ = true;
    wait_ = delay;
  }
  if (wait_ > 0) {
    const float used = std::min(wait_, dt);
    wait_ -= used;
    dt -= used;
    if (dt <= 0) {
      apply_factor();  // hold the start value while waiting
      return;
    }
  }
  const float step = duration > 0 ? dt / duration : 1.0f;
  factor_ += forward_ ? step : -step;
  // Steps of 1/60 s never add up to exactly 1 in floating point; a hair short is the end.
  constexpr float kEnd = 1e-4f;
  if (forward_ && factor_ > 1 - kEnd) factor_ = std::max(factor_, 1.0f);
  if (!forward_ && factor_ < kEnd) factor_ = std::min(factor_, 0.0f);
  bool finished = false;
  if ((forward_ && factor_ >= 1) || (!forward_ && factor_ <= 0)) {
    switch (loop) {
      case Loop::once:
        factor_ = clamp01(factor_);
        finished = true;
        break;
      case Loop::loop:
        factor_ -= std::floor(factor_);  // 1.2 -> 0.2 forward, -0.2 -> 0.8 in reverse
        break;
      case Loop::ping_pong:
        if (factor_ >= 1) {
          factor_ = 2 - factor_;
          forward_ = false;
        } else {
          factor_ = -factor_;
          forward_ = true;
        }
        factor_ = clamp01(factor_);
        break;
    }
  }
  apply_factor();
  if (finished) {
    set_enabled(false);
    on_finished.fire(&object());
  }
}

void TweenScale::apply(float t) {
  object().set_local_scale(t == 1 ? to : (t == 0 ? from : from + (to - from) * t));
}

void TweenPosition::apply(float t) {
  object().set_local_position(t == 1 ? to : (t == 0 ? from : from + (to - from) * t));
}

void TweenAlpha::apply(float t) {
  const float a = t == 1 ? to : (t == 0 ? from : from + (to - from) * t);
  if (Image* img = object().get<Image>()) img->color.a = a;
  if (Label* l = object().get<Label>()) l->color.a = a;
}

// --- the centring list ------------------------------------------------------------------------

namespace {

// The centre of the list's window (its parent's rectangle) in canvas units.
bool window_center(const Object& list, Vec2& out) {
  const Object* win = list.parent();
  const Rect* wr = win ? win->get<Rect>() : nullptr;
  if (wr) {
    out = wr->canvas_bounds().center();
    return true;
  }
  if (const Rect* lr = list.get<Rect>()) {
    if (const Canvas* c = lr->canvas()) {
      out = c->bounds().center();
      return true;
    }
  }
  return false;
}

bool item_center(const Object& item, Vec2& out) {
  const Rect* r = item.get<Rect>();
  if (!r) return false;
  out = r->canvas_bounds().center();
  return true;
}

}  // namespace

void CenterList::center_on(Object& item, bool instantly) {
  Vec2 win, at;
  if (!window_center(object(), win) || !item_center(item, at)) {
    log_warn("ui: cannot centre '" + object().name + "' on '" + item.name + "': no rectangle to measure");
    return;
  }
  Vec2 d = win - at;
  if (axis == Axis::horizontal) d.y = 0;
  if (axis == Axis::vertical) d.x = 0;
  Vec2 scale{1, 1};
  if (const Rect* r = object().get<Rect>()) scale = r->parent_scale();
  const Vec3 p = object().local_position();
  target_ = {p.x + (scale.x != 0 ? d.x / scale.x : 0), p.y + (scale.y != 0 ? d.y / scale.y : 0)};
  centered_ = ObjRef(&item);
  moving_ = true;
  if (instantly) {
    object().set_local_position({target_.x, target_.y, p.z});
    moving_ = false;
  }
  on_centered.fire(&item);
}

Object* CenterList::nearest_item() const {
  Vec2 win;
  if (!window_center(object(), win)) return nullptr;
  Object* best = nullptr;
  float best_d = 0;
  for (Object* ch : object().children()) {
    Vec2 c;
    if (!ch->active_self() || ch->destroyed() || !item_center(*ch, c)) continue;
    Vec2 d = c - win;
    if (axis == Axis::horizontal) d.y = 0;
    if (axis == Axis::vertical) d.x = 0;
    const float dist = d.length();
    if (!best || dist < best_d) {
      best = ch;
      best_d = dist;
    }
  }
  return best;
}

void CenterList::update() {
  if (!moving_) return;
  // Menus glide in real time, so a list still settles while a level is paused behind it.
  const float dt = engine().time().unscaled_delta_time;
  const Vec3 p = object().local_position();
  const float k = 1 - std::exp(-speed * dt);
  Vec2 n{p.x + (target_.x - p.x) * k, p.y + (target_.y - p.y) * k};
  if ((target_ - n).length() < 0.5f) {
    n = target_;
    moving_ = false;
  }
  object().set_local_position({n.x, n.y, p.z});
}

}  // namespace plat::ui
