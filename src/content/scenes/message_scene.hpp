// A scene that only tells the player something went wrong before the game could start (the saved
// progress cannot be opened): a title and the reason, readable on a phone, nothing to press.
#pragma once

#include <string>

#include "engine/core/core.hpp"

namespace content {

void register_message_scene(plat::Engine& engine, const std::string& name, const std::string& title,
                            const std::string& body);

}  // namespace content
