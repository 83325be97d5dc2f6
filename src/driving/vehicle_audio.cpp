/*
 * Turns vehicle impacts into a sound scaled by speed, then stops the drift score in progress and,
 * on the first qualifying hit, marks the car as hit and fails the score. Impacts arrive through
 * the subscription made in on_enable.
 */
#include "driving/vehicle_audio.hpp"

#include "driving/edge.hpp"
#include "driving/vehicle_input.hpp"
#include "missions/driftchecker.hpp"
#include "platform/audio/audio.hpp"

float VehicleAudio1::random_between(float lo, float hi) {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return lo + (hi - lo) * static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0xffffff);
}

void VehicleAudio1::on_enable() {
  // The vehicle keeps every subscription for its lifetime, so one is enough however often the
  // sound component is switched off and on.
  if (subscribed_) return;
  subscribed_ = true;
  driving::subscribe_impacts(&object(), *this, [this](const driving::Impact& i) {
    if (is_live()) DoImpactAudio(i);
  });
}

void VehicleAudio1::DoImpactAudio(const driving::Impact& impact) {
  if (!hardImpactAudioClip && !softImpactAudioClip) return;
  const float speed = impact.velocity.length();
  if (speed > minSpeed) {
    // With the default range, 10.25 m/s gives r = 9.75 / 19.5 = 0.5; the floor on the divisor
    // covers equal speeds.
    const float r = plat::clamp01((speed - minSpeed) / std::max(1e-3f, maxSpeed - minSpeed));
    const auto& clip = softImpactAudioClip && !impact.hard ? softImpactAudioClip : hardImpactAudioClip;
    if (clip) {
      const float volume = minVolume + r * (maxVolume - minVolume) + random_between(-randomVolume, randomVolume);
      const float pitch = minPitch + r * (maxPitch - minPitch) + random_between(-randomPitch, randomPitch);
      if (volume >= plat::Audio::kMinAudible && pitch >= plat::Audio::kMinAudible)
        plat::Audio::play_clip_at_point(clip, impact.point, volume, pitch);
    }
  }
  // Impacts at or below minSpeed get here as well: that limit gates only the sound.
  auto* input = object().get<VehicleStandardInput>();
  if (!input) return;
  input->Stop_MainDrift_Score();
  auto* edges = object().get<EdgeOnCarManager>();
  // Car_Hitted makes this run once until something clears it; later hits still stop the drift
  // score above.
  if (!input->Car_Hitted && edges && edges->rightway) {
    input->Car_Hitted = true;
    if (auto* dc = driftchecker::dc.get()) dc->maxhitcountassign();
    input->Display_FailedScore();
    input->makestop = 0;
  }
}
