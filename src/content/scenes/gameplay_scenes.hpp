// The eight gameplay scenes, assembled from data: the course of data/tracks/<scene>.json, every
// car of data/cars.json, the driving display, and the components of the level run wired to each
// other by the names, tags and references they look for.
#pragma once

#include "engine/core/core.hpp"

namespace content {

// Physics layers of a gameplay scene.
inline constexpr int kEdgeLayer = 8;        // kerb and wall edge volumes ("EdgeFlag")
inline constexpr int kWayLayer = 9;         // way markers ("Left", "Right")
inline constexpr int kCheckpointLayer = 10; // the checkpoint chain and the finish line
inline constexpr int kFreestyleLayer = 11;  // hidden from the camera in free driving
inline constexpr int kCarEdgeLayer = 12;    // the car's corner volumes

// Registers "India", "Rome", "Usa", "London", "Japan", "Dubai", "France" and "Ship".
void register_gameplay_scenes(plat::Engine& engine);

// Builds one location's scene into the engine (what the registered builder does).
void build_gameplay_scene(plat::Engine& engine, const char* scene);

}  // namespace content
