// A sound clip: a named asset with a length, and the samples when the clip has been synthesised
// or loaded. Sources and one-shots hold clips by shared pointer; the registry is plat::Assets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct AudioClip {
  std::string name;
  float length = 0;          // s, used while there are no samples (headless stand-ins)
  int sample_rate = 22050;   // Hz
  int channels = 1;          // 1 mono (positional), 2 stereo (never positional)
  std::vector<int16_t> samples;  // interleaved PCM; empty: a clip known only by name and length
  uint64_t version = 1;      // bump after changing `samples`, so a backend uploads them again

  // Seconds the clip lasts at pitch 1.
  float duration() const {
    if (!samples.empty() && sample_rate > 0 && channels > 0)
      return static_cast<float>(samples.size()) / static_cast<float>(sample_rate * channels);
    return length > 0 ? length : 0.0f;
  }

  static std::shared_ptr<AudioClip> named(std::string name, float length_s) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->length = length_s;
    return c;
  }
};

}  // namespace plat
