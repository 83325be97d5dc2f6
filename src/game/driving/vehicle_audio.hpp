// The car's sound component: engine, skid and impact sounds, turbo dumps with exhaust flames,
// the rev counter's feed, and the collision handler of the drift scoring.
//
// Design note
// - Engine: three looping layers of the synthesised engine (coast, drive, high; see
//   content/art/sound_set.hpp) on child sources, all pitched by the audible engine speed over the
//   clips' reference speed, and faded by load (the throttle, smoothed) and by how far up the rev
//   range the engine is, so both the note and its timbre follow the engine. The audible engine
//   speed follows the simulated one at most wheelsRpmChangeRateLimit x 60 rpm a second, so a
//   wheel that catches on landing or spins up does not jerk the note.
// - Skid: one looping source; its pitch and volume follow a skid ratio blended from how much the
//   tyres slide, its volume also the car's sideways angle; the game's own mute rule runs first.
// - Turbo dump: when the throttle is snapped shut or the gearbox shifts up at high engine speed,
//   one of the level's three dump sounds plays at every exhaust and each exhaust flames.
// - Impacts: a one-shot at the impact point, louder and higher the harder the hit; then the
//   scoring half (a registered collision loses the drift in progress).
// - Everything reads the vehicle on the same object; without one the component stays quiet.
// - Random picks come from the component's own sequence, so runs repeat exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/driving/links.hpp"
#include "engine/audio/clip.hpp"
#include "engine/core/core.hpp"

namespace plat {
class AudioSource;
class Vehicle;
}  // namespace plat
class ExhaustFire;

namespace driving {

// The rules of the sound component on plain values, so they read (and test) on their own.

// Position of the engine speed in the rev range, 0 at idle and 1 at the maximum (not clamped).
float rev_fraction(float rpm, float idle_rpm, float max_rpm);

// The skid-mute rule, once a frame: returns the new mute flag and updates the two fields.
bool skid_mute_step(float brake, int gear, float& tempBrake, bool& brakesOn, bool muted);

// Whether a turbo dump fires this frame, and the bookkeeping it needs between frames.
struct TurboDumpRule {
  float min_rpm = 3500;           // rpm
  float min_interval = 0.8f;      // s since the last dump
  float min_throttle_time = 0.5f; // s the throttle must have been held above 0.2
  float last_throttle = 0;
  int last_gear = 0;
  double last_dump = -1e9;        // s
  double last_lift = 0;           // s
  // Call once a frame with the clip's presence, the inputs and the game time. When it returns
  // true the caller plays the dump and calls dumped(now).
  bool step(bool have_clip, float throttle, int gear, float rpm, float dt, double now);
  void dumped(double now) { last_dump = now; }
};

}  // namespace driving

class VehicleAudio1 : public plat::Component {
 public:
  VehicleAudio1();

  // --- impacts (set per car) ---
  std::shared_ptr<plat::AudioClip> hardImpactAudioClip, softImpactAudioClip;
  float minSpeed = 0.5f, maxSpeed = 20.0f;  // impact speed range (m/s)
  float minPitch = 0.8f, maxPitch = 1.1f, randomPitch = 0.05f;
  float minVolume = 0.3f, maxVolume = 1.0f, randomVolume = 0.05f;

  // --- engine ---
  std::shared_ptr<plat::AudioClip> engineCoastClip, engineDriveClip, engineHighClip;  // null: the synthesised ones
  float engineReferenceRpm = 3000;  // engine speed the clips sound at pitch 1 (rpm)
  float engineVolume = 0.45f;       // 0..1 at full load and revs; headroom for dumps and impacts
  float engineIdleVolume = 0.35f;   // fraction of engineVolume at idle with the throttle shut
  float engineMinPitch = 0.2f, engineMaxPitch = 3.0f;
  float loadSmoothing = 8;          // 1/s: how fast the heard load follows the throttle
  float highLayerFrom = 0.45f, highLayerTo = 0.9f;  // rev range (0..1) over which the high layer comes in

  // --- skid ---
  std::shared_ptr<plat::AudioClip> skidClip;  // null: the synthesised one
  float skidMinPitch = 0.9f, skidMaxPitch = 1.15f;
  float skidMaxVolume = 1.0f;
  float skidSmoothing = 10;  // 1/s

  // --- turbo dump ---
  std::shared_ptr<plat::AudioClip> turboDumpClip;  // picked from the level's Fire_Sounds every frame
  float turboDumpMinRpm = 3500;         // rpm
  float turboDumpMinInterval = 0.8f;    // s between dumps
  float turboDumpMinThrottleTime = 0.5f;  // s the throttle must have been held
  float turboDumpVolume = 0.6f;

  // --- the game's additions ---
  std::vector<plat::Ref<ExhaustFire>> exhaustFire;  // every exhaust under the car, at creation
  plat::Vec3 exhaustPos{};        // exhaust of the dump being played
  float tempBrake = 0;            // brake input seen by the last skid-mute check
  bool brakesOn = false;          // the skid was last unmuted by the mute rule
  float wheelsRpmChangeRateLimit = 0;  // set to 120 at creation

  // The collision handler: the impact sound, then the drift scoring's half (a registered
  // collision loses the drift in progress and counts for the clean-driving rule).
  void DoImpactAudio(const driving::Impact& impact);

  // What the component is doing, for the display and for tests.
  float engine_sound_rpm() const { return sound_rpm_; }
  float engine_load() const { return load_; }
  float skid_ratio() const { return skid_ratio_; }
  plat::AudioSource* engine_source(int layer) const;  // 0 coast, 1 drive, 2 high
  plat::AudioSource* skid_source() const;
  double last_dump_time() const { return dump_.last_dump; }

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void start() override;
  void update() override;

 private:
  plat::Vehicle* vehicle() const;
  float random01();
  void feed_rev_counter(const plat::Vehicle& v);
  void drive_engine(const plat::Vehicle& v, float dt);
  void skid_mute_rule(const plat::Vehicle& v);
  void drive_skid(const plat::Vehicle& v, float dt);
  void turbo_dump(const plat::Vehicle& v, float dt);
  void pick_dump_clip();

  plat::Ref<plat::AudioSource> engine_[3];
  plat::Ref<plat::AudioSource> skid_;
  int impact_token_ = 0;
  plat::Ref<plat::Vehicle> subscribed_to_;
  uint32_t rng_ = 0x2545f491u;
  float sound_rpm_ = 0;
  float load_ = 0;
  float skid_ratio_ = 0;
  driving::TurboDumpRule dump_;
  bool reported_short_dump_list_ = false;
};

// Fits a car with its sound: two exhausts with flame emitters (unless it has some already),
// the synthesised impact, engine and skid clips, and the sound component. Call it when building
// the car, before the scene is live.
struct CarSoundFit {
  std::vector<plat::Vec3> exhausts{{-0.38f, 0.32f, -2.15f}, {0.38f, 0.32f, -2.15f}};  // local (m)
};
VehicleAudio1& fit_car_sound(plat::Object& car, const CarSoundFit& fit = {});
