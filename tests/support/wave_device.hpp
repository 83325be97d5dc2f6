// OpenAL Soft writing into a wave file instead of a sound card, for the tests that listen.
//
// OpenAL Soft reads its configuration once per process, at its first call, so the first use of
// WaveDevice points ALSOFT_CONF at a file of our own and every later device in the process writes
// to the same path. Each take opens a fresh device, so one take is one file.
//
// Times in a take are the device's own: seconds of sound it has mixed, read from its clock. The
// wave device mixes on a thread of its own, catching up on wall time in bursts when the machine
// is busy; a test thread that waits on the wall clock (or is itself held up) may act anywhere in
// the file. Waiting on the device clock, and reading it around every change, puts each change at
// a known place in the file however loaded the machine is.
#pragma once

#if SLIPANGLE_HAS_OPENAL

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// A recording, from the moment just before the sounds were started. `sounding` is the time in it
// by which they had all been started: the take holds nothing played before 0, and everything
// started plays from `sounding` on.
struct Take : Wav {
  float sounding = 0;
};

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

  // A device being recorded. Null when OpenAL cannot open one here.
  // `play` starts the sounds of the take on the fresh device.
  static std::unique_ptr<WaveDevice> open(const std::function<void(plat::OpenAlBackend&)>& play) {
    const std::string& wav = wav_path();
    std::filesystem::remove(wav);
    auto backend = plat::OpenAlBackend::open();
    if (!backend) return nullptr;
    std::unique_ptr<WaveDevice> d(new WaveDevice(std::move(backend)));
    d->origin_ = d->clock();
    play(*d->backend_);
    d->sounding_ = d->now();
    return d;
  }

  // Opens a device, lets `play` start sounds on it, keeps it mixing until `seconds` of sound have
  // been mixed after `play` returned, and reads the file. Empty when OpenAL cannot write it here.
  static std::optional<Take> record(float seconds, const std::function<void(plat::OpenAlBackend&)>& play) {
    auto d = open(play);
    if (!d) return std::nullopt;
    d->run_until(d->sounding() + seconds);
    return d->finish();
  }

  plat::OpenAlBackend& backend() { return *backend_; }
  float sounding() const { return sounding_; }

  // Seconds of sound mixed since the take began.
  float now() const { return static_cast<float>(clock() - origin_); }

  // Waits until the device has mixed up to `t`. A device that stops mixing fails the test after
  // a long while rather than hanging it.
  void run_until(float t) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (now() < t) {
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "the wave device mixed " << now() << " s in a minute, short of " << t << " s";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Closes the device and reads what it wrote. Empty when it wrote nothing (a real sound card
  // took the device).
  std::optional<Take> finish() {
    const float mixed = now();
    backend_.reset();
    const std::string& wav = wav_path();
    if (!std::filesystem::exists(wav)) return std::nullopt;
    Take take;
    static_cast<Wav&>(take) = read_wav(wav);
    if (take.sample_rate <= 0 || take.mono.empty()) return std::nullopt;
    // The file starts where the device's clock did; what came before the take is cut off.
    const auto skip = std::min(take.mono.size(), static_cast<std::size_t>(origin_ * take.sample_rate));
    take.mono.erase(take.mono.begin(), take.mono.begin() + static_cast<std::ptrdiff_t>(skip));
    take.sounding = sounding_;
    // The file holds at least what the clock counted: if not, the two disagree and every time
    // read in the take is off.
    EXPECT_GE(take.seconds(), mixed - 0.03f) << "the wave file is shorter than the device's clock";
    // The take ends where the test ended it: what the device mixed while closing (the sounds
    // stopped, a busy machine catching up) is no part of it.
    const auto keep = static_cast<std::size_t>(std::max(0.0f, mixed) * static_cast<float>(take.sample_rate));
    if (take.mono.size() > keep) take.mono.resize(keep);
    return take;
  }

 private:
  explicit WaveDevice(std::unique_ptr<plat::OpenAlBackend> b) : backend_(std::move(b)) {
    device_ = alcGetContextsDevice(alcGetCurrentContext());
    if (device_ && alcIsExtensionPresent(device_, "ALC_SOFT_device_clock"))
      get_int64_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
    opened_ = std::chrono::steady_clock::now();
  }

  // Seconds since the device began mixing: its own clock, or the wall clock (which the wave
  // device follows, late at times) where OpenAL has none to give.
  double clock() const {
    if (get_int64_) {
      ALCint64SOFT ns = 0;
      get_int64_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
      return static_cast<double>(ns) * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
  }

  std::unique_ptr<plat::OpenAlBackend> backend_;
  ALCdevice* device_ = nullptr;
  LPALCGETINTEGER64VSOFT get_int64_ = nullptr;
  std::chrono::steady_clock::time_point opened_;
  double origin_ = 0;
  float sounding_ = 0;
};

}  // namespace audio_test

#define SKIP_WITHOUT_WAVE_DEVICE(take)                                                    \
  if (!(take)) GTEST_SKIP() << "OpenAL Soft cannot write to a wave file on this machine"

#endif  // SLIPANGLE_HAS_OPENAL
