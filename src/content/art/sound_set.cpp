#include "content/art/sound_set.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace content::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kFs = static_cast<float>(kSampleRate);

// How long each one-shot and loop is (s). The recipes tell the registry too, so a run that
// makes no samples still plays every clip for as long as the made one lasts.
constexpr float kSkidSeconds = 1.0f;
constexpr float kImpactHardSeconds = 0.7f;
constexpr float kImpactSoftSeconds = 0.35f;
constexpr float kTurboDumpSeconds[3] = {0.6f, 0.7f, 0.8f};
constexpr float kBeepSeconds = 0.18f;
constexpr float kClickSeconds = 0.04f;
constexpr float kUnlockSeconds = 0.75f;
constexpr float kCountSeconds = 0.4f;
constexpr float kFinishSeconds = 1.5f;
constexpr int kEngineCycles = 25;  // cam turns in an engine loop: 1 s

std::size_t samples_for(float seconds) { return static_cast<std::size_t>(std::lround(seconds * kFs)); }

// One cam period of the engine at kEngineReferenceRpm, in samples (882).
int engine_period() {
  const float fire_hz = kEngineReferenceRpm / 60.0f * 2.0f;  // 4 cylinders, every other turn
  const float cam_hz = fire_hz / 4.0f;
  return static_cast<int>(std::lround(kFs / cam_hz));
}

// What AudioClip::duration() gives for a mono clip of `n` samples.
float duration_of(std::size_t n) { return static_cast<float>(n) / static_cast<float>(kSampleRate); }

// xorshift32: the clip's own sequence, the same on every platform.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 0x6d2b79f5u) {}
  float next() {  // -1..1
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ >> 8) / 8388607.5f - 1.0f;
  }
  float uniform(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }

 private:
  uint32_t s_;
};

using Buffer = std::vector<float>;

Buffer make_buffer(float seconds) { return Buffer(samples_for(seconds), 0.0f); }

// RBJ biquad. Coefficients are recomputed by the callers that sweep.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void band_pass(float hz, float q) {
    const double w = kTwoPi * hz / kFs, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = static_cast<float>(alpha / a0);
    b1 = 0;
    b2 = static_cast<float>(-alpha / a0);
    a1 = static_cast<float>(-2 * std::cos(w) / a0);
    a2 = static_cast<float>((1 - alpha) / a0);
  }
  void low_pass(float hz, float q = 0.7071f) {
    const double w = kTwoPi * hz / kFs, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    b0 = static_cast<float>((1 - c) / 2 / a0);
    b1 = static_cast<float>((1 - c) / a0);
    b2 = b0;
    a1 = static_cast<float>(-2 * c / a0);
    a2 = static_cast<float>((1 - alpha) / a0);
  }
  void high_pass(float hz, float q = 0.7071f) {
    const double w = kTwoPi * hz / kFs, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    b0 = static_cast<float>((1 + c) / 2 / a0);
    b1 = static_cast<float>(-(1 + c) / a0);
    b2 = b0;
    a1 = static_cast<float>(-2 * c / a0);
    a2 = static_cast<float>((1 - alpha) / a0);
  }
  float run(float x) {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Filters a loop as a ring: the first pass only warms the filter up, so the output's end flows
// into its start.
void filter_loop(Buffer& b, Biquad f) {
  for (float x : b) f.run(x);
  for (float& x : b) x = f.run(x);
}

void filter_once(Buffer& b, Biquad f) {
  for (float& x : b) x = f.run(x);
}

float decay(float t, float tau) { return t < 0 ? 0.0f : std::exp(-t / tau); }

// A short linear ramp in, so a one-shot starts at silence.
float attack(float t, float seconds) { return t <= 0 ? 0.0f : (t >= seconds ? 1.0f : t / seconds); }

void fade_out(Buffer& b, float seconds) {
  const std::size_t n = std::min(b.size(), static_cast<std::size_t>(seconds * kFs));
  for (std::size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

void add_partial(Buffer& b, float start_s, float hz, float amp, float tau, float attack_s = 0.001f) {
  const std::size_t first = static_cast<std::size_t>(std::max(0.0f, start_s) * kFs);
  for (std::size_t i = first; i < b.size(); ++i) {
    const float t = static_cast<float>(i) / kFs - start_s;
    const float env = decay(t, tau) * attack(t, attack_s);
    if (t > tau * 12) break;
    b[i] += amp * env * static_cast<float>(std::sin(kTwoPi * hz * t));
  }
}

std::shared_ptr<AudioClip> to_clip(std::string_view name, const Buffer& b, float peak) {
  float max_abs = 0;
  for (float x : b) max_abs = std::max(max_abs, std::fabs(x));
  const float gain = max_abs > 0 ? peak / max_abs : 0.0f;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::string(name);
  clip->sample_rate = kSampleRate;
  clip->channels = 1;
  clip->samples.resize(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float v = std::clamp(b[i] * gain, -1.0f, 1.0f) * 32767.0f;
    clip->samples[i] = static_cast<int16_t>(std::lround(v));
  }
  clip->length = clip->duration();
  return clip;
}

// --- the engine ------------------------------------------------------------------------------
//
// A four-cylinder four-stroke at kEngineReferenceRpm fires 100 times a second; one turn of the
// cam (two of the crank) takes 1/25 s, and everything below repeats with that period. Partials
// sit at multiples of the cam frequency: every fourth one is a firing harmonic, the even ones
// between carry the burble of cylinders that are not quite alike, the odd ones a little lump.

struct EngineVoicing {
  float firing_rolloff;   // firing harmonic k/4 has amplitude (k/4)^-rolloff
  float half_orders;      // level of the in-between even partials
  float odd_orders;       // level of the odd partials
  float top_hz;           // no partials above
  float low_cut_hz;       // partials below fade away (thin top end)
  float rasp;             // combustion noise, relative to the tone
  float rasp_hz;          // centre of the combustion noise band
  float pulse_tau_s;      // decay of each firing's noise burst
  uint32_t seed;
};

EngineVoicing voicing(EngineLayer layer) {
  switch (layer) {
    case EngineLayer::coast: return {1.7f, 0.18f, 0.05f, 1400.0f, 0.0f, 0.05f, 700.0f, 0.0020f, 11};
    case EngineLayer::drive: return {0.95f, 0.32f, 0.10f, 3200.0f, 0.0f, 0.30f, 1500.0f, 0.0025f, 23};
    case EngineLayer::high: return {0.55f, 0.12f, 0.04f, 4800.0f, 250.0f, 0.18f, 2800.0f, 0.0015f, 37};
  }
  return voicing(EngineLayer::coast);
}

Buffer engine_buffer(EngineLayer layer) {
  const EngineVoicing v = voicing(layer);
  const float fire_hz = kEngineReferenceRpm / 60.0f * 2.0f;  // 4 cylinders, every other turn
  const float cam_hz = fire_hz / 4.0f;
  const int period = engine_period();
  const int cycles = kEngineCycles;
  Noise rng(v.seed);

  // One cam period of tone, tiled.
  std::vector<float> one(static_cast<std::size_t>(period), 0.0f);
  const int max_k = static_cast<int>(v.top_hz / cam_hz);
  for (int k = 1; k <= max_k; ++k) {
    float amp;
    if (k % 4 == 0) amp = std::pow(static_cast<float>(k / 4), -v.firing_rolloff);
    else if (k % 2 == 0) amp = v.half_orders * std::pow(std::max(1.0f, k / 4.0f), -v.firing_rolloff);
    else amp = v.odd_orders * std::pow(std::max(1.0f, k / 4.0f), -v.firing_rolloff);
    const float hz = k * cam_hz;
    if (v.low_cut_hz > 0 && hz < v.low_cut_hz) amp *= (hz / v.low_cut_hz) * (hz / v.low_cut_hz);
    const float phase = rng.uniform(0.0f, static_cast<float>(kTwoPi));
    for (int n = 0; n < period; ++n)
      one[static_cast<std::size_t>(n)] +=
          amp * static_cast<float>(std::sin(kTwoPi * k * n / period + phase));
  }
  Buffer b(static_cast<std::size_t>(period * cycles));
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = one[i % static_cast<std::size_t>(period)];

  float tone_peak = 0;
  for (float x : one) tone_peak = std::max(tone_peak, std::fabs(x));

  // Combustion noise: a burst after every firing, louder on some cylinders than others.
  Buffer rasp(b.size());
  for (float& x : rasp) x = rng.next();
  Biquad band;
  band.band_pass(v.rasp_hz, 0.9f);
  filter_loop(rasp, band);
  const float cylinder_level[4] = {1.0f, 0.78f, 0.92f, 0.7f};
  const float fire_period = static_cast<float>(period) / 4.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float in_cycle = std::fmod(static_cast<float>(i), static_cast<float>(period));
    const int cyl = std::min(3, static_cast<int>(in_cycle / fire_period));
    const float t = (in_cycle - cyl * fire_period) / kFs;
    // The burst of the previous firing rings on a little into this one.
    const float env = decay(t, v.pulse_tau_s) + 0.25f * decay(t + fire_period / kFs, v.pulse_tau_s * 3);
    b[i] += tone_peak * v.rasp * 3.0f * cylinder_level[cyl] * env * rasp[i];
  }
  if (v.low_cut_hz > 0) {
    Biquad hp;
    hp.high_pass(v.low_cut_hz * 0.6f);
    filter_loop(b, hp);
  }
  return b;
}

}  // namespace

std::shared_ptr<AudioClip> engine_loop(EngineLayer layer) {
  const std::string_view name =
      layer == EngineLayer::coast ? kEngineCoast : (layer == EngineLayer::drive ? kEngineDrive : kEngineHigh);
  return to_clip(name, engine_buffer(layer), 0.7f);
}

std::shared_ptr<AudioClip> skid_loop() {
  // One second, so partials on whole hertz and modulations on whole cycles loop exactly.
  Buffer b = make_buffer(kSkidSeconds);
  Noise rng(51);
  Buffer hiss(b.size());
  for (float& x : hiss) x = rng.next();
  Biquad band;
  band.band_pass(1300.0f, 0.8f);
  filter_loop(hiss, band);
  Buffer roar(b.size());
  for (float& x : roar) x = rng.next();
  Biquad low;
  low.low_pass(260.0f);
  filter_loop(roar, low);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kFs;
    // The squeal wavers: 5 Hz vibrato of +-30 Hz, and a slower swell of its loudness.
    const double phase = kTwoPi * 940.0 * t + (30.0 / 5.0) * std::sin(kTwoPi * 5.0 * t);
    const float swell = 0.75f + 0.25f * static_cast<float>(std::sin(kTwoPi * 3.0 * t));
    const float squeal = static_cast<float>(std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase));
    b[i] = 0.55f * swell * squeal + 1.6f * hiss[i] + 1.2f * roar[i];
  }
  return to_clip(kSkid, b, 0.6f);
}

std::shared_ptr<AudioClip> impact(bool hard) {
  if (hard) {
    Buffer b = make_buffer(kImpactHardSeconds);
    Noise rng(71);
    // The body's thump, falling in pitch.
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const float t = static_cast<float>(i) / kFs;
      const float hz = 45.0f + 65.0f * std::exp(-t / 0.05f);
      phase += kTwoPi * hz / kFs;
      b[i] += 1.0f * decay(t, 0.09f) * attack(t, 0.002f) * static_cast<float>(std::sin(phase));
    }
    // Crumpling metal: broadband noise, and panels ringing at inharmonic partials.
    Buffer crash(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
      const float t = static_cast<float>(i) / kFs;
      crash[i] = rng.next() * decay(t, 0.11f) * attack(t, 0.001f);
    }
    Biquad band;
    band.band_pass(1900.0f, 0.5f);
    filter_once(crash, band);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] += 2.2f * crash[i];
    const float ring_hz[4] = {431.0f, 1127.0f, 1873.0f, 2713.0f};
    const float ring_tau[4] = {0.16f, 0.11f, 0.07f, 0.05f};
    for (int k = 0; k < 4; ++k) add_partial(b, 0.0f, ring_hz[k], 0.28f / (1 + k * 0.5f), ring_tau[k]);
    // Bits settling afterwards.
    for (int k = 0; k < 5; ++k) {
      const float at = rng.uniform(0.06f, 0.38f);
      add_partial(b, at, rng.uniform(1500.0f, 3800.0f), rng.uniform(0.05f, 0.12f), 0.012f);
    }
    fade_out(b, 0.02f);
    return to_clip(kImpactHard, b, 0.9f);
  }
  Buffer b = make_buffer(kImpactSoftSeconds);
  Noise rng(73);
  double phase = 0;
  Buffer knock(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = static_cast<float>(i) / kFs;
    const float hz = 52.0f + 40.0f * std::exp(-t / 0.04f);
    phase += kTwoPi * hz / kFs;
    b[i] += decay(t, 0.06f) * attack(t, 0.003f) * static_cast<float>(std::sin(phase));
    knock[i] = rng.next() * decay(t, 0.035f) * attack(t, 0.002f);
  }
  Biquad low;
  low.low_pass(900.0f);
  filter_once(knock, low);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += 1.4f * knock[i];
  add_partial(b, 0.0f, 262.0f, 0.25f, 0.03f, 0.002f);
  fade_out(b, 0.02f);
  return to_clip(kImpactSoft, b, 0.7f);
}

std::shared_ptr<AudioClip> turbo_dump(int variant) {
  if (variant < 1 || variant > 3) variant = 1;
  const std::string_view name = variant == 1 ? kTurboDump1 : (variant == 2 ? kTurboDump2 : kTurboDump3);
  Noise rng(100u + static_cast<uint32_t>(variant));
  if (variant == 1) {
    // Blow-off valve: a hiss whose band falls as the pressure goes, with a faint whistle.
    Buffer b = make_buffer(kTurboDumpSeconds[0]);
    Biquad band;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const float t = static_cast<float>(i) / kFs;
      if (i % 32 == 0) band.band_pass(1800.0f + 1700.0f * std::exp(-t / 0.15f), 1.4f);
      b[i] = band.run(rng.next()) * decay(t, 0.17f) * attack(t, 0.008f);
    }
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const float t = static_cast<float>(i) / kFs;
      phase += kTwoPi * (2500.0f + 1700.0f * std::exp(-t / 0.2f)) / kFs;
      b[i] += 0.05f * decay(t, 0.12f) * attack(t, 0.01f) * static_cast<float>(std::sin(phase));
    }
    fade_out(b, 0.03f);
    return to_clip(name, b, 0.75f);
  }
  if (variant == 2) {
    // Compressor flutter: the air chopped by the stalling wheel, slowing as it winds down.
    Buffer b = make_buffer(kTurboDumpSeconds[1]);
    Biquad band;
    band.band_pass(1200.0f, 1.0f);
    double flutter_phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const float t = static_cast<float>(i) / kFs;
      const float rate = 14.0f + 14.0f * std::exp(-t / 0.25f);
      flutter_phase += kTwoPi * rate / kFs;
      const float chop = std::pow(static_cast<float>(std::fabs(std::sin(flutter_phase * 0.5))), 3.0f);
      b[i] = band.run(rng.next()) * (0.3f + 0.7f * chop) * decay(t, 0.24f) * attack(t, 0.006f);
    }
    fade_out(b, 0.03f);
    return to_clip(name, b, 0.75f);
  }
  // Exhaust crackle: a few pops, fading, over a soft hiss.
  Buffer b = make_buffer(kTurboDumpSeconds[2]);
  Buffer hiss(b.size());
  Biquad band;
  band.band_pass(2600.0f, 0.9f);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = static_cast<float>(i) / kFs;
    hiss[i] = band.run(rng.next()) * 0.35f * decay(t, 0.2f) * attack(t, 0.01f);
  }
  float at = 0.0f;
  for (int k = 0; k < 7; ++k) {
    const float level = 1.0f - 0.11f * k;
    add_partial(b, at, rng.uniform(80.0f, 120.0f), 0.8f * level, 0.018f, 0.0015f);
    const std::size_t first = static_cast<std::size_t>(at * kFs);
    for (std::size_t i = first; i < b.size() && i < first + 600; ++i) {
      const float t = static_cast<float>(i - first) / kFs;
      b[i] += 0.9f * level * rng.next() * decay(t, 0.005f) * attack(t, 0.0005f);
    }
    at += rng.uniform(0.05f, 0.11f);
  }
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += hiss[i];
  fade_out(b, 0.03f);
  return to_clip(name, b, 0.8f);
}

std::shared_ptr<AudioClip> beep() {
  Buffer b = make_buffer(kBeepSeconds);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = static_cast<float>(i) / kFs;
    const float env = attack(t, 0.005f) * std::min(1.0f, (0.18f - t) / 0.04f);
    b[i] = env * static_cast<float>(std::sin(kTwoPi * 1046.5 * t) + 0.2 * std::sin(kTwoPi * 2093.0 * t));
  }
  return to_clip(kBeep, b, 0.6f);
}

std::shared_ptr<AudioClip> click() {
  Buffer b = make_buffer(kClickSeconds);
  Noise rng(131);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = static_cast<float>(i) / kFs;
    b[i] = 0.5f * rng.next() * decay(t, 0.002f) * attack(t, 0.0003f);
  }
  add_partial(b, 0.0f, 1800.0f, 0.6f, 0.006f, 0.0005f);
  fade_out(b, 0.005f);
  return to_clip(kClick, b, 0.6f);
}

std::shared_ptr<AudioClip> unlock() {
  // A rising major arpeggio on a bell: C6, E6, G6, C7.
  Buffer b = make_buffer(kUnlockSeconds);
  const float notes[4] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
  for (int k = 0; k < 4; ++k) {
    const float at = 0.08f * k;
    add_partial(b, at, notes[k], 0.6f, 0.22f, 0.003f);
    add_partial(b, at, notes[k] * 2.76f, 0.18f, 0.08f, 0.002f);
    add_partial(b, at, notes[k] * 5.4f, 0.06f, 0.03f, 0.001f);
  }
  fade_out(b, 0.05f);
  return to_clip(kUnlock, b, 0.6f);
}

std::shared_ptr<AudioClip> count_loop() {
  // Six ticks in 0.4 s (15 a second); each has died away before the next, so the loop is seamless.
  Buffer b = make_buffer(kCountSeconds);
  Noise rng(151);
  const std::size_t step = b.size() / 6;
  for (int k = 0; k < 6; ++k) {
    const float at = static_cast<float>(k * step) / kFs;
    add_partial(b, at + 0.0005f, 2500.0f, 0.5f, 0.004f, 0.0005f);
    const std::size_t first = k * step;
    for (std::size_t i = first; i < first + 200; ++i) {
      const float t = static_cast<float>(i - first) / kFs;
      b[i] += 0.25f * rng.next() * decay(t, 0.0015f) * attack(t, 0.0004f);
    }
  }
  return to_clip(kCount, b, 0.5f);
}

std::shared_ptr<AudioClip> finish_fanfare() {
  // A brass-like rising call and a held major chord: G5, C6, E6, then C6+E6+G6 together.
  Buffer b = make_buffer(kFinishSeconds);
  auto brass = [&](float at, float hz, float amp, float hold) {
    const std::size_t first = static_cast<std::size_t>(at * kFs);
    for (std::size_t i = first; i < b.size(); ++i) {
      const float t = static_cast<float>(i - first) / kFs;
      if (t > hold + 0.4f) break;
      const float env = attack(t, 0.02f) * (t < hold ? 1.0f : decay(t - hold, 0.12f));
      float v = 0;
      for (int k = 1; k <= 6; ++k) v += static_cast<float>(std::sin(kTwoPi * hz * k * t)) / (k * 1.3f);
      b[i] += amp * env * v;
    }
  };
  brass(0.00f, 784.0f, 0.5f, 0.12f);
  brass(0.16f, 1046.5f, 0.5f, 0.12f);
  brass(0.32f, 1318.5f, 0.5f, 0.12f);
  for (float hz : {1046.5f, 1318.5f, 1568.0f}) brass(0.5f, hz, 0.35f, 0.6f);
  fade_out(b, 0.05f);
  return to_clip(kFinish, b, 0.7f);
}

const std::vector<std::string_view>& clip_names() {
  static const std::vector<std::string_view> names = {kEngineCoast, kEngineDrive, kEngineHigh, kSkid,
                                                      kImpactHard,  kImpactSoft,  kTurboDump1, kTurboDump2,
                                                      kTurboDump3,  kBeep,        kClick,      kUnlock,
                                                      kCount,       kFinish};
  return names;
}

void provide_sound_set(plat::Clips* clips) {
  plat::Clips& c = clips ? *clips : plat::Clips::get();
  auto put = [&](std::string_view name, float seconds, plat::Clips::Recipe make) {
    if (!c.has_recipe(name)) c.provide(std::string(name), std::move(make), duration_of(samples_for(seconds)));
  };
  auto put_engine = [&](std::string_view name, plat::Clips::Recipe make) {
    const auto n = static_cast<std::size_t>(engine_period()) * static_cast<std::size_t>(kEngineCycles);
    if (!c.has_recipe(name)) c.provide(std::string(name), std::move(make), duration_of(n));
  };
  put_engine(kEngineCoast, [] { return engine_loop(EngineLayer::coast); });
  put_engine(kEngineDrive, [] { return engine_loop(EngineLayer::drive); });
  put_engine(kEngineHigh, [] { return engine_loop(EngineLayer::high); });
  put(kSkid, kSkidSeconds, [] { return skid_loop(); });
  put(kImpactHard, kImpactHardSeconds, [] { return impact(true); });
  put(kImpactSoft, kImpactSoftSeconds, [] { return impact(false); });
  put(kTurboDump1, kTurboDumpSeconds[0], [] { return turbo_dump(1); });
  put(kTurboDump2, kTurboDumpSeconds[1], [] { return turbo_dump(2); });
  put(kTurboDump3, kTurboDumpSeconds[2], [] { return turbo_dump(3); });
  put(kBeep, kBeepSeconds, [] { return beep(); });
  put(kClick, kClickSeconds, [] { return click(); });
  put(kUnlock, kUnlockSeconds, [] { return unlock(); });
  put(kCount, kCountSeconds, [] { return count_loop(); });
  put(kFinish, kFinishSeconds, [] { return finish_fanfare(); });
}

int register_clips(plat::Clips* clips) {
  plat::Clips& c = clips ? *clips : plat::Clips::get();
  provide_sound_set(&c);
  int made = 0;
  for (std::string_view name : clip_names()) made += c.make(name) ? 1 : 0;
  return made;
}

}  // namespace content::synth
