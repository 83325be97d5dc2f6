// What the automation interface needs of the widget toolkit: find a widget by object path,
// press and release it the way a finger would, touch and drag at screen points, and read back
// what a player sees.
//
// Presses go through hit testing: a touch is placed at the centre of the widget's rectangle and
// routed at the next frame like any other, so a hidden, covered or off-screen button cannot be
// pressed by a script either (the call fails and says why in the log). Objects with a button but
// no rectangle are pressed directly. Every function needs the engine's UiSystem and Input
// services; without them it logs and fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/ui.hpp"

namespace plat::ui {

// By path from the root ("Canvas/Panel/Play"), else by name among active objects.
Object* automation_find(Engine& e, std::string_view path);

// Puts a finger on the widget at `path` (on its rectangle's centre) until automation_release.
bool automation_press(Engine& e, const std::string& path);
// Lifts the finger that automation_press put on `path`. False when it is not held.
bool automation_release(Engine& e, const std::string& path);

// A raw touch at a screen point (px, bottom-left origin).
void automation_touch(Engine& e, int id, TouchPhase phase, float x, float y);
// Lifts touch `id` where it last was.
void automation_touch_up(Engine& e, int id);

// What a player sees of one object, as one JSON object: "path", "found", and when found
// "active" (in the hierarchy), "active_self", and where they apply "text" (its label, or the
// first label of its active children), "fill" (its image's fill amount, or its bar's value),
// "interactable" (a button that would respond), "pressed", "value" (a slider) and "rect"
// ([x, y, w, h] on the screen, px).
std::string automation_read(Engine& e, const std::string& path);

// The same readings one at a time; empty when the object or the widget is missing.
std::optional<std::string> label_text(Engine& e, std::string_view path);
std::optional<float> fill_amount(Engine& e, std::string_view path);
std::optional<bool> button_interactable(Engine& e, std::string_view path);
std::optional<Bounds> screen_rect(Engine& e, std::string_view path);

}  // namespace plat::ui
