// Quality levels: what a slow or a strong device draws. Each level sets the sun's shadow map,
// the glow over lamps and signs, and the drawing resolution; the player can choose one in the
// settings, and until then it follows what the device reports about itself.
#pragma once

#include <string>

namespace content {

// Preference key of the chosen level (0 LOW, 1 MEDIUM, 2 HIGH); absent: the device's default.
inline constexpr const char* kQualityKey = "Quality";

enum class QualityLevel { low = 0, medium = 1, high = 2 };

struct QualitySettings {
  int shadow_map = 0;            // texels a side of the sun's depth map; 0: contact shadows only
  bool glow = false;             // lamps, neon and flares bloom
  float resolution_scale = 1.0f; // drawing surface factor (see kResolutionScaleKey in display_settings.hpp)
};

QualitySettings quality_settings(QualityLevel level);
const char* quality_name(QualityLevel level);  // "LOW", "MEDIUM", "HIGH"

// What a device says about itself. Zero or empty where it says nothing.
struct DeviceInfo {
  std::string gpu;       // the GL renderer string (the unmasked one in a browser, when given)
  float memory_gb = 0;   // the browser's device memory estimate
  int screen_width = 0, screen_height = 0;  // CSS pixels in a browser, pixels natively
  bool browser = false;
};

// The level a device starts at: LOW on software renderers, small-memory phones and old mobile
// GPUs, HIGH on desktop GPUs and roomy devices, MEDIUM when it cannot tell.
QualityLevel default_quality(const DeviceInfo& device);

// The level in force: the stored choice when there is one (a value outside 0..2 is clamped
// into it, and `clamped` says so), else the device's default.
QualityLevel quality_in_force(bool stored, int value, const DeviceInfo& device, bool* clamped = nullptr);

}  // namespace content
