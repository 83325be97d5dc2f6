/*
 * Chooses a graphics level and turns it into drawing settings or a display name. quality_in_force
 * takes the stored choice when there is one and otherwise asks default_quality, which judges the
 * renderer string, memory and screen size.
 */
#include "content/scenes/quality.hpp"

#include <algorithm>
#include <cctype>

namespace content {

QualitySettings quality_settings(QualityLevel level) {
  switch (level) {
    case QualityLevel::low: return {0, false, 0.75f};
    case QualityLevel::medium: return {1024, false, 0.85f};
    case QualityLevel::high:
    default: return {2048, true, 1.0f};
  }
}

const char* quality_name(QualityLevel level) {
  switch (level) {
    case QualityLevel::low: return "LOW";
    case QualityLevel::medium: return "MEDIUM";
    case QualityLevel::high:
    default: return "HIGH";
  }
}

QualityLevel default_quality(const DeviceInfo& d) {
  std::string gpu = d.gpu;
  // Lower-cased so the patterns below match any spelling; new patterns must be lower case too. The
  // unsigned char parameter keeps tolower defined for bytes above 127.
  std::transform(gpu.begin(), gpu.end(), gpu.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  auto has = [&](const char* s) { return gpu.find(s) != std::string::npos; };
  // Software rasterisers and the mobile GPUs of a decade ago cannot afford a shadow pass.
  if (has("llvmpipe") || has("softpipe") || has("swiftshader") || has("software") || has("mali-4") ||
      has("mali-t6") || has("adreno (tm) 3") || has("adreno (tm) 4") || has("powervr sgx") || has("sgx"))
    return QualityLevel::low;
  // Zero means the memory wasn't reported, so it must not count as small.
  if (d.memory_gb > 0 && d.memory_gb <= 2) return QualityLevel::low;
  const int short_side = std::min(d.screen_width, d.screen_height);
  if (!d.browser) return QualityLevel::high;  // a desktop: a real GPU, or it said so above
  // By size, 8 GB with an 820 x 1180 screen gives HIGH, while 8 GB at 412 x 915 falls through to
  // MEDIUM.
  if (has("nvidia") || has("geforce") || has("radeon") || has("apple m") || has("intel(r) iris") ||
      (d.memory_gb >= 8 && short_side >= 700))
    return QualityLevel::high;
  return QualityLevel::medium;
}

QualityLevel quality_in_force(bool stored, int value, const DeviceInfo& device, bool* clamped) {
  if (clamped) *clamped = false;
  if (!stored) return default_quality(device);
  // A stored 7 becomes 2 (HIGH) and -1 becomes 0 (LOW), so the cast below yields a named level.
  if (value < 0 || value > 2) {
    if (clamped) *clamped = true;
    value = std::clamp(value, 0, 2);
  }
  return QualityLevel(value);
}

}  // namespace content
