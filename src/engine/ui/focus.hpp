// Menus by gamepad: a focus that moves between the buttons on the screen and presses the one it
// is on, for a player with a pad in their hands.
//
// Design note
// - The candidates are the buttons a finger could press now: live, interactable, `focusable`
//   and on top at their centre (so buttons under a modal panel are out of reach, as for touch).
// - The d-pad or the left stick moves the focus to the nearest candidate in that direction
//   (distance, with sideways offset counted double); holding a direction repeats. A (the bottom
//   face button) presses the focused button and lifts it when A comes up, as a finger would;
//   with no marker shown, A only shows it.
// - The focus appears with the first pad move and goes away at the first touch or click: a
//   player using the glass sees no marker. A focused button that leaves the screen hands the
//   focus to the candidate nearest where it was.
// - The renderer marks the focused button with a ring (ui_draw).
#pragma once

#include "engine/core/core.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"

namespace plat::ui {

class FocusNavigator {
 public:
  // Provides itself as the engine's FocusNavigator service and runs right after the widget
  // toolkit's routing every frame. All three must outlive it.
  FocusNavigator(Engine& engine, Input& input, UiSystem& ui);
  ~FocusNavigator();
  FocusNavigator(const FocusNavigator&) = delete;
  FocusNavigator& operator=(const FocusNavigator&) = delete;

  // The focused button, or null when the focus is not shown.
  Button* focused() const;
  static constexpr float kStickThreshold = 0.5f;
  static constexpr float kRepeatDelay = 0.4f, kRepeatEvery = 0.15f;  // s of real time

  // Moves the focus one step (dx, dy in {-1, 0, 1}, y up); shows it first when hidden.
  void move(int dx, int dy);

 private:
  void step();
  Engine& engine_;
  Input& input_;
  UiSystem& ui_;
  Ref<Button> focus_;
  Vec2 last_centre_{};
  bool has_last_ = false;
  int held_dx_ = 0, held_dy_ = 0;
  float held_for_ = 0, repeat_in_ = 0;
  Ref<Button> pressed_;
};

}  // namespace plat::ui
