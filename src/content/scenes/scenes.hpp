// Every scene of the game, registered by name with its builder.
#pragma once

#include "engine/core/core.hpp"

namespace content {

// The scene the game starts in.
inline constexpr const char* kFirstScene = "Splash";

void register_all_scenes(plat::Engine& engine);
// Lets the driving bot take the on-screen controls in every gameplay scene loaded from now on.
void enable_bot(plat::Engine& engine);

// The start-up chain: "Splash" -> "First Scene" -> "MainMenu" ("logoscen" also leads to the menu).
void register_startup_scenes(plat::Engine& engine);

}  // namespace content
