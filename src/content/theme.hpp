// The one palette of the game's screens: the garage, the driving display, the replay panel and
// the start-up cards all draw from these, so a colour is changed in one place.
#pragma once

#include "engine/math/math.hpp"

namespace content::theme {

// Panels over the scene: dark blue-grey, a little see-through.
inline constexpr plat::Color kPanel = plat::Color::hex(0x101820, 0.8f);
// Modal panels (settings, rating, claim, the calendar) are opaque: the screen behind is dimmed.
inline constexpr plat::Color kModal = plat::Color::hex(0x141E28);
// Opaque: a button never lets the showroom's lights through.
inline constexpr plat::Color kButton = plat::Color::hex(0x24303C);
// The driving controls: see-through, so the road shows under a thumb's buttons.
inline constexpr plat::Color kControl = plat::Color::hex(0x2A3440, 0.85f);
// Accents: amber is the primary action (career, quick play, buy) and the headline colour.
inline constexpr plat::Color kAmber = plat::Color::hex(0xFFB000);
inline constexpr plat::Color kCyan = plat::Color::hex(0x20D0FF);
inline constexpr plat::Color kGreen = plat::Color::hex(0x3CD070);
inline constexpr plat::Color kRed = plat::Color::hex(0xFF4040);
inline constexpr plat::Color kSilver = plat::Color::hex(0xD8DCE0);
inline constexpr plat::Color kGold = plat::Color::hex(0xFFC83C);
// Buttons that go on (resume, next, continue, race) and ones that spend gold.
inline constexpr plat::Color kGoButton = plat::Color::hex(0x1E5030);
inline constexpr plat::Color kGoldButton = plat::Color::hex(0x6A5010);
// Corner radius of panels and buttons (reference-canvas units).
inline constexpr float kRadius = 24;

}  // namespace content::theme
