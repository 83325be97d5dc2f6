// The car's sound component, as far as the drift scoring needs it: it subscribes the impact
// handler to the vehicle and plays the impact sound. (Engine, skid and turbo sounds, the rev
// counter feed and the exhaust flames belong to the car's audio.)
#pragma once

#include <memory>

#include "driving/links.hpp"
#include "platform/audio/clip.hpp"
#include "platform/core/core.hpp"

class VehicleAudio1 : public plat::Component {
 public:
  std::shared_ptr<plat::AudioClip> hardImpactAudioClip, softImpactAudioClip;
  float minSpeed = 0.5f, maxSpeed = 20.0f;  // impact speed range (m/s)
  float minPitch = 0.8f, maxPitch = 1.1f, randomPitch = 0.05f;
  float minVolume = 0.3f, maxVolume = 1.0f, randomVolume = 0.05f;

  // The collision handler: the impact sound, then the drift scoring's half (a registered
  // collision loses the drift in progress and counts for the clean-driving rule).
  void DoImpactAudio(const driving::Impact& impact);

  void on_enable() override;

 private:
  float random_between(float lo, float hi);
  uint32_t rng_ = 0x2545f491u;
  bool subscribed_ = false;
};
