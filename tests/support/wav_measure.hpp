// Reading back what OpenAL Soft's wave-file device wrote, and the few measures the sound tests
// make on it. Test-only.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audio_test {

struct Wav {
  int sample_rate = 0;
  std::vector<float> mono;  // -1..1, channels averaged
  float seconds() const { return sample_rate > 0 ? static_cast<float>(mono.size()) / sample_rate : 0.0f; }
};

// 16-bit or float PCM, plain or extensible. Empty on anything else.
inline Wav read_wav(const std::string& path) {
  Wav w;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return w;
  auto u16 = [&](std::size_t at) { return static_cast<uint32_t>(d[at] | (d[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  int format = 0, channels = 0, bits = 0;
  std::size_t at = 12;
  while (at + 8 <= d.size()) {
    const std::size_t size = u32(at + 4), body = at + 8;
    if (std::memcmp(d.data() + at, "fmt ", 4) == 0 && body + 16 <= d.size()) {
      format = static_cast<int>(u16(body));
      channels = static_cast<int>(u16(body + 2));
      w.sample_rate = static_cast<int>(u32(body + 4));
      bits = static_cast<int>(u16(body + 14));
      if (format == 0xFFFE && body + 26 <= d.size()) format = static_cast<int>(u16(body + 24));
    } else if (std::memcmp(d.data() + at, "data", 4) == 0) {
      // A writer stopped early leaves the size unset: take what is there.
      std::size_t end = (size == 0 || body + size > d.size()) ? d.size() : body + size;
      const int bytes = bits / 8;
      if (channels <= 0 || bytes <= 0) return Wav{};
      const std::size_t frame = static_cast<std::size_t>(channels * bytes);
      for (std::size_t f = body; f + frame <= end; f += frame) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          const std::size_t p = f + static_cast<std::size_t>(c * bytes);
          if (format == 1 && bits == 16) {
            sum += static_cast<int16_t>(u16(p)) / 32768.0f;
          } else if (format == 3 && bits == 32) {
            uint32_t raw = u32(p);
            float v;
            std::memcpy(&v, &raw, 4);
            sum += v;
          } else {
            return Wav{};
          }
        }
        w.mono.push_back(sum / channels);
      }
      return w;
    }
    at = body + size + (size & 1);
  }
  return Wav{};
}

// The part of a recording between two times (s).
inline std::vector<float> slice(const Wav& w, float from_s, float to_s) {
  const auto a = static_cast<std::size_t>(std::max(0.0f, from_s) * w.sample_rate);
  const auto b = std::min(w.mono.size(), static_cast<std::size_t>(std::max(0.0f, to_s) * w.sample_rate));
  return a < b ? std::vector<float>(w.mono.begin() + static_cast<std::ptrdiff_t>(a),
                                    w.mono.begin() + static_cast<std::ptrdiff_t>(b))
               : std::vector<float>{};
}

inline float rms(const std::vector<float>& s) {
  double sum = 0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / s.size()));
}

// Upward zero crossings per second: the frequency of a clean tone, and a brightness measure of
// anything else. Crossings inside a small dead band around zero are not counted, so the
// resampler's faint noise in silence counts nothing.
inline float crossings_per_second(const std::vector<float>& s, int sample_rate, float dead_band = 1e-3f) {
  int n = 0;
  bool below = true;
  for (float x : s) {
    if (below && x > dead_band) {
      ++n;
      below = false;
    } else if (!below && x < -dead_band) {
      below = true;
    }
  }
  return s.empty() ? 0.0f : n * static_cast<float>(sample_rate) / static_cast<float>(s.size());
}

}  // namespace audio_test
