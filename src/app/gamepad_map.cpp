/*
 * Converts a pad state from the window backend into the layout the game's input code reads. Sticks
 * are copied by index, buttons go through a table of index pairs, and the triggers move from axes
 * to buttons.
 */
#include "app/gamepad_map.hpp"

#include <utility>

namespace plat {

Gamepad standard_gamepad(const GamepadState& g) {
  Gamepad out;
  out.connected = g.connected;
  // An unplugged pad yields a default Gamepad, so stale readings in g are not passed on.
  if (!g.connected) return out;
  for (int i = 0; i < 4; ++i) out.axes[static_cast<std::size_t>(i)] = g.axes[i];
  static constexpr std::pair<int, int> kMap[] = {
      {GamepadState::a, pad::a},           {GamepadState::b, pad::b},
      {GamepadState::x, pad::x},           {GamepadState::y, pad::y},
      {GamepadState::left_bumper, pad::left_bumper}, {GamepadState::right_bumper, pad::right_bumper},
      {GamepadState::back, pad::back},     {GamepadState::start, pad::start},
      {GamepadState::guide, pad::home},    {GamepadState::left_thumb, pad::left_stick},
      {GamepadState::right_thumb, pad::right_stick}, {GamepadState::dpad_up, pad::dpad_up},
      {GamepadState::dpad_down, pad::dpad_down},     {GamepadState::dpad_left, pad::dpad_left},
      {GamepadState::dpad_right, pad::dpad_right}};
  // The table has no trigger rows; those two slots are filled from axes 4 and 5 below.
  for (const auto& [from, to] : kMap) out.buttons[static_cast<std::size_t>(to)] = g.buttons[from] ? 1.0f : 0.0f;
  out.buttons[pad::left_trigger] = g.axes[4];
  out.buttons[pad::right_trigger] = g.axes[5];
  return out;
}

}  // namespace plat
