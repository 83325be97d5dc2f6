// OpenAL Soft writing into a wave file instead of a sound card, for the tests that listen.
//
// OpenAL Soft reads its configuration once per process, at its first call, so the first use of
// WaveDevice points ALSOFT_CONF at a file of our own and every later device in the process writes
// to the same path. record() opens a fresh device for each take, so one take is one file.
#pragma once

#if SLIPANGLE_HAS_OPENAL

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/backend/openal/openal_backend.hpp"
#include "support/wav_measure.hpp"

namespace audio_test {

class WaveDevice {
 public:
  static const std::string& wav_path() {
    static const std::string path = [] {
      const auto dir = std::filesystem::temp_directory_path() / ("slipangle_al_" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir);
      const std::string wav = (dir / "out.wav").string();
      const std::string conf = (dir / "alsoft.conf").string();
      std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=44100\n"
                          << "[wave]\nfile=" << wav << "\n";
      ::setenv("ALSOFT_CONF", conf.c_str(), 1);
      // The folder goes when the process that made it ends (not a child that inherited it).
      static const struct Cleanup {
        std::filesystem::path dir;
        pid_t owner;
        ~Cleanup() {
          std::error_code ignored;
          if (::getpid() == owner) std::filesystem::remove_all(dir, ignored);
        }
      } cleanup{dir, ::getpid()};
      return wav;
    }();
    return path;
  }

  // Opens a device, lets `play` start sounds on it, keeps it running for `seconds` of real time
  // (calling `during` every 10 ms with the time so far, when given), closes it and reads the file.
  // Empty when OpenAL cannot write the file here.
  static std::optional<Wav> record(float seconds, const std::function<void(plat::OpenAlBackend&)>& play,
                                   const std::function<void(plat::OpenAlBackend&, float)>& during = {}) {
    const std::string& wav = wav_path();
    std::filesystem::remove(wav);
    {
      auto backend = plat::OpenAlBackend::open();
      if (!backend) return std::nullopt;
      play(*backend);
      const auto t0 = std::chrono::steady_clock::now();
      for (;;) {
        const float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - t0).count();
        if (t >= seconds) break;
        if (during) during(*backend, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!std::filesystem::exists(wav)) return std::nullopt;  // a real sound card took the device
    Wav w = read_wav(wav);
    if (w.sample_rate <= 0 || w.mono.empty()) return std::nullopt;
    return w;
  }
};

}  // namespace audio_test

#define SKIP_WITHOUT_WAVE_DEVICE(take)                                                    \
  if (!(take)) GTEST_SKIP() << "OpenAL Soft cannot write to a wave file on this machine"

#endif  // SLIPANGLE_HAS_OPENAL
