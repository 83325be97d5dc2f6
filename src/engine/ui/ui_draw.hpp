// Drawing the widget toolkit: every live canvas's images, labels, bars and sliders become
// overlay geometry (ui_paint.hpp), in the toolkit's draw order, with the pressed and disabled
// looks of buttons.
//
// - Images: an empty sprite name draws a plain (optionally rounded) rectangle in the image's
//   colour; a name that is a texture asset draws the texture; a name that is a built-in symbol
//   (UiPainter::symbol: "padlock", "coin", "gold", "silver", "pause", "camera", "video",
//   "steer_left", "steer_right", "pedal", "brake", "handbrake", "arrow_*", "star", "check",
//   "cross", "dot", "circle") draws the symbol. Fill method, amount and origin apply to all.
//   An unknown name draws the plain rectangle and is logged once.
// - Labels: crisp at any scale (distance-field text), shrunk to fit their rectangle rather than
//   spilling out of it, with the soft dark shadow unless turned off.
// - A held button tilts a few degrees and darkens, with everything drawn on it; a button that is
//   not interactable is drawn greyed and half transparent.
// - Sliders without images of their own get a plain track, fill and knob.
#pragma once

#include "engine/core/core.hpp"
#include "engine/render/ui_paint.hpp"

namespace plat {

namespace ui_style {
inline constexpr Color kPanel = Color::hex(0x101820, 0.8f);  // dark translucent panels
inline constexpr float kPanelRadius = 24;                     // reference px
inline constexpr Color kDrift = Color::hex(0xFFB000);         // drift score amber
inline constexpr Color kEdge = Color::hex(0x20D0FF);          // edge score cyan
inline constexpr Color kSuccess = Color::hex(0x3CD070);
inline constexpr Color kLoss = Color::hex(0xFF4040);
inline constexpr Color kSilver = Color::hex(0xD8DCE0);
inline constexpr Color kGold = Color::hex(0xFFC83C);
inline constexpr float kPressedTilt = 4;     // degrees
inline constexpr float kPressedScale = 0.95f;
inline constexpr float kPressedShade = 0.75f;  // colour factor
}  // namespace ui_style

// Paints the engine's live canvases into `out` (cleared first), laid out for the engine's Screen.
void paint_ui(const Engine& engine, UiFrame& out);

}  // namespace plat
