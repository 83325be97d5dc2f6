#include "engine/ui/focus.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace plat::ui {

namespace {

struct Candidate {
  Button* button;
  Vec2 centre;
};

std::vector<Candidate> candidates(const Engine& e, const UiSystem& ui) {
  std::vector<Candidate> out;
  for_each_in_draw_order(e, [&](Object& o, const Bounds& b, Canvas&) {
    Button* btn = o.get<Button>();
    if (!btn || !btn->responsive() || !btn->focusable || !o.get<Rect>()) return;
    if (b.w <= 0 || b.h <= 0) return;
    if (ui.press_target_at(b.center()) != &o) return;  // covered, or off its own centre
    out.push_back({btn, b.center()});
  });
  return out;
}

}  // namespace

FocusNavigator::FocusNavigator(Engine& engine, Input& input, UiSystem& ui) : engine_(engine), input_(input), ui_(ui) {
  engine_.provide<FocusNavigator>(this);
  input_.add_sampled_listener(this, [this] { step(); });
}

FocusNavigator::~FocusNavigator() {
  input_.remove_sampled_listener(this);
  if (engine_.service<FocusNavigator>() == this) engine_.provide<FocusNavigator>(nullptr);
}

Button* FocusNavigator::focused() const {
  Button* b = focus_.get();
  return b && b->responsive() ? b : nullptr;
}

void FocusNavigator::move(int dx, int dy) {
  const auto all = candidates(engine_, ui_);
  if (all.empty()) {
    focus_ = {};
    return;
  }
  Button* cur = focused();
  const Candidate* here = nullptr;
  for (const auto& c : all)
    if (c.button == cur) here = &c;
  if (!here) {
    // Shown afresh (or its button went away): the candidate nearest where it was, else the one
    // nearest the middle of the screen.
    Vec2 from = has_last_ ? last_centre_ : Vec2{};
    if (!has_last_) {
      float cx = 0, cy = 0;
      for (const auto& c : all) cx = std::max(cx, c.centre.x), cy = std::max(cy, c.centre.y);
      from = {cx * 0.5f, cy * 0.5f};
    }
    const Candidate* best = &all.front();
    for (const auto& c : all)
      if ((c.centre - from).length() < (best->centre - from).length()) best = &c;
    focus_ = best->button;
    last_centre_ = best->centre;
    has_last_ = true;
    return;
  }
  const Vec2 dir{static_cast<float>(dx), static_cast<float>(dy)};
  const Candidate* best = nullptr;
  float best_cost = std::numeric_limits<float>::max();
  for (const auto& c : all) {
    if (c.button == cur) continue;
    const Vec2 d = c.centre - here->centre;
    const float along = d.x * dir.x + d.y * dir.y;
    if (along <= 1) continue;  // not that way
    const float side = std::fabs(d.x * dir.y - d.y * dir.x);
    const float cost = along + 2 * side;
    if (cost < best_cost) best_cost = cost, best = &c;
  }
  if (best) {
    focus_ = best->button;
    last_centre_ = best->centre;
  }
}

void FocusNavigator::step() {
  // The glass takes over: a touch or a click hides the marker.
  for (const Touch& t : input_.pointers())
    if (t.phase == TouchPhase::began) {
      focus_ = {};
      break;
    }
  if (Button* b = focus_.get())
    if (b->responsive()) last_centre_ = b->screen_bounds().center();

  const Gamepad& g = input_.gamepad();
  int dx = 0, dy = 0;
  if (g.connected) {
    dx = (g.pressed(pad::dpad_right) ? 1 : 0) - (g.pressed(pad::dpad_left) ? 1 : 0);
    dy = (g.pressed(pad::dpad_up) ? 1 : 0) - (g.pressed(pad::dpad_down) ? 1 : 0);
    const float sx = g.axis(pad::left_x), sy = -g.axis(pad::left_y);  // the pad's y is down
    if (dx == 0 && dy == 0) {
      if (std::fabs(sx) >= kStickThreshold && std::fabs(sx) >= std::fabs(sy)) dx = sx > 0 ? 1 : -1;
      else if (std::fabs(sy) >= kStickThreshold) dy = sy > 0 ? 1 : -1;
    }
  }
  const float dt = engine_.time().unscaled_delta_time;
  if (dx != held_dx_ || dy != held_dy_) {
    held_dx_ = dx;
    held_dy_ = dy;
    held_for_ = 0;
    if (dx || dy) {
      move(dx, dy);
      repeat_in_ = kRepeatDelay;
    }
  } else if (dx || dy) {
    repeat_in_ -= dt;
    if (repeat_in_ <= 0) {
      move(dx, dy);
      repeat_in_ = kRepeatEvery;
    }
  }

  // A presses what the focus is on; the lift comes with A's.
  // With no marker shown, A first shows it: nothing is pressed that the player cannot see.
  if (input_.gamepad_button_down(pad::a)) {
    if (Button* b = focused(); b && ui_.press_direct(*b)) pressed_ = b;
    else if (!b) move(0, 0);
  }
  if (input_.gamepad_button_up(pad::a) || (!g.connected && pressed_)) {
    if (Button* b = pressed_.get()) ui_.release_direct(*b);
    pressed_ = {};
  }
}

}  // namespace plat::ui
