// The OpenAL backend heard through OpenAL Soft's wave-file device.
#include <gtest/gtest.h>

#if SLIPANGLE_HAS_OPENAL

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/backend/openal/openal_backend.hpp"
#include "engine/core/log.hpp"
#include "support/wave_device.hpp"

namespace {

using audio_test::Take;
using audio_test::WaveDevice;
using plat::VoiceParams;

std::shared_ptr<plat::AudioClip> tone(float hz, float seconds, int rate = 22050) {
  auto c = std::make_shared<plat::AudioClip>();
  c->name = "tone";
  c->sample_rate = rate;
  c->samples.resize(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = static_cast<int16_t>(16000 * std::sin(2 * 3.14159265358979 * hz * i / rate));
  return c;
}

VoiceParams flat(std::shared_ptr<plat::AudioClip> clip, float volume = 1, float pitch = 1) {
  VoiceParams p;
  p.clip = std::move(clip);
  p.volume = volume;
  p.pitch = pitch;
  p.loop = true;
  return p;
}

// The steady middle of a take, clear of the sounds' start and the device's end.
std::vector<float> middle(const Take& w) { return audio_test::slice(w, w.sounding + 0.06f, w.seconds() - 0.03f); }

TEST(OpenAlPlayback, PitchScalesTheFrequency) {
  auto clip = tone(440, 1.0f);
  for (float pitch : {1.0f, 2.0f, 0.5f}) {
    SCOPED_TRACE(pitch);
    auto take = WaveDevice::record(0.3f, [&](plat::OpenAlBackend& b) { b.start(1, flat(clip, 1, pitch)); });
    SKIP_WITHOUT_WAVE_DEVICE(take);
    const float hz = audio_test::crossings_per_second(middle(*take), take->sample_rate);
    EXPECT_NEAR(hz, 440 * pitch, 440 * pitch * 0.05f);
  }
}

struct GainCase {
  const char* what;
  float volume;
  bool mute;
  float master;
  float spatial_blend;
  float distance;  // m in front of the listener
  float expected;  // loudness relative to a flat voice at full volume
};

TEST(OpenAlPlayback, VolumeMuteMasterAndDistance) {
  auto clip = tone(300, 1.0f);
  auto loudness = [&](const GainCase& k) -> std::optional<float> {
    auto take = WaveDevice::record(0.25f, [&](plat::OpenAlBackend& b) {
      VoiceParams p = flat(clip, k.volume);
      p.mute = k.mute;
      p.spatial_blend = k.spatial_blend;
      p.position = {0, 0, k.distance};
      p.min_distance = 1;
      b.set_listener({0, 0, 0}, plat::Quat::identity());
      b.set_master_volume(k.master);
      b.start(7, p);
    });
    if (!take) return std::nullopt;
    return audio_test::rms(middle(*take));
  };
  const auto reference = loudness({"full", 1, false, 1, 0, 0, 1});
  SKIP_WITHOUT_WAVE_DEVICE(reference);
  ASSERT_GT(*reference, 0.05f);
  const GainCase cases[] = {
      {"quarter volume", 0.25f, false, 1, 0, 0, 0.25f},
      {"muted", 1, true, 1, 0, 0, 0},
      {"master at half", 1, false, 0.5f, 0, 0, 0.5f},
      {"positional, 8 m away", 1, false, 1, 1, 8, 1.0f / 8},
      {"flat, 8 m away", 1, false, 1, 0, 8, 1},
  };
  for (const GainCase& k : cases) {
    SCOPED_TRACE(k.what);
    const auto level = loudness(k);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level / *reference, k.expected, 0.03f + k.expected * 0.1f);
  }
}

TEST(OpenAlPlayback, OneShotsPlayOutAndGiveTheirSourceBack) {
  auto blip = tone(600, 0.08f);
  auto device = WaveDevice::open([&](plat::OpenAlBackend& b) {
    VoiceParams p = flat(blip);
    p.loop = true;  // a one-shot plays once whatever it is given
    b.one_shot(p);
  });
  SKIP_WITHOUT_WAVE_DEVICE(device);
  const float t0 = device->sounding();
  device->run_until(t0 + 0.3f);  // long played out
  const int left_playing = device->backend().playing_sources();
  device->run_until(t0 + 0.4f);
  const auto take = device->finish();
  ASSERT_TRUE(take);
  EXPECT_GT(audio_test::rms(audio_test::slice(*take, 0.0f, t0 + 0.12f)), 0.05f);
  EXPECT_LT(audio_test::rms(audio_test::slice(*take, t0 + 0.2f, t0 + 0.38f)), 0.005f);
  EXPECT_EQ(left_playing, 0);
}

TEST(OpenAlPlayback, APausedGameIsSilentAndGoesOnWhereItStopped) {
  auto clip = tone(300, 1.0f);
  auto device = WaveDevice::open([&](plat::OpenAlBackend& b) { b.start(3, flat(clip)); });
  SKIP_WITHOUT_WAVE_DEVICE(device);
  // Each change lands in the file between the device times read on either side of it.
  device->run_until(device->sounding() + 0.25f);
  const float pausing = device->now();
  device->backend().set_paused(true);  // suspended, as under an ad
  const float paused = device->now();
  device->run_until(paused + 0.3f);
  const float resuming = device->now();
  device->backend().set_paused(false);
  const float resumed = device->now();
  device->run_until(resumed + 0.3f);
  const auto take = device->finish();
  ASSERT_TRUE(take);
  EXPECT_GT(audio_test::rms(audio_test::slice(*take, take->sounding + 0.06f, pausing - 0.03f)), 0.05f);
  EXPECT_LT(audio_test::rms(audio_test::slice(*take, paused + 0.03f, resuming - 0.01f)), 0.005f)
      << "silent while paused";
  EXPECT_GT(audio_test::rms(audio_test::slice(*take, resumed + 0.06f, take->seconds() - 0.03f)), 0.05f)
      << "sounding again after";
}

TEST(OpenAlPlayback, ManyOneShotsShareTheSourcePool) {
  auto clip = tone(500, 0.5f);
  auto silent = plat::AudioClip::named("stand-in", 0.5f);  // no samples: nothing to play
  int playing = -1;
  auto take = WaveDevice::record(0.1f, [&](plat::OpenAlBackend& b) {
    b.start(1, flat(clip));
    b.start(2, flat(silent));
    for (int i = 0; i < plat::OpenAlBackend::kMaxSources * 2; ++i) b.one_shot(flat(clip, 0.05f));
    playing = b.playing_sources();
    b.stop(2);   // never started: nothing happens
    b.stop(99);  // unknown
    b.update(99, flat(clip));
  });
  SKIP_WITHOUT_WAVE_DEVICE(take);
  // The voice kept its source; the newest one-shots took the oldest ones' sources.
  EXPECT_EQ(playing, plat::OpenAlBackend::kMaxSources);
  EXPECT_FALSE(plat::Log::get().contains("OpenAL error"));
}

TEST(OpenAlPlayback, NoDeviceMeansSilenceNotFailure) {
  // A child process whose OpenAL may only write into a folder that does not exist: no device.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string conf = WaveDevice::wav_path() + ".nodevice.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=/nonexistent/dir/x.wav\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        plat::OpenAlAudio audio;
        // Said while no engine is alive yet: in the process log.
        const bool logged = plat::Log::get().contains("no sound device");
        plat::Engine engine;
        plat::Audio& sound = plat::Audio::of(engine);
        const bool silent = !audio.audible() && &sound.backend() == &sound.silent_backend();
        sound.play_clip_at_point(tone(440, 0.1f), {0, 0, 0});
        std::exit(silent && logged ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

#endif  // SLIPANGLE_HAS_OPENAL
