/*
 * Drives the car's looping engine and skid sources from the vehicle's state and plays one-shot
 * turbo dumps and impacts. awake makes the sources, on_enable subscribes to impacts, start fills
 * in clips, and update then sets pitch and volume frame by frame. The rules in the driving
 * namespace work on plain values, with their memory kept in the component's fields. Impacts arrive
 * through the vehicle's callback and also end the drift being scored. Dumps and impacts draw from
 * one random sequence, so adding or removing a draw changes the later ones.
 */
#include "game/driving/vehicle_audio.hpp"

#include <algorithm>
#include <cmath>

#include "game/driving/edge.hpp"
#include "game/driving/gauges.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/clips.hpp"
#include "game/common/sounds.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/particles.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/presentation/effects.hpp"

namespace {

// The index order is shared with the clips array in update and the gains in drive_engine.
constexpr const char* kLayerNames[3] = {"EngineCoast", "EngineDrive", "EngineHigh"};

float smoothstep(float a, float b, float x) {
  // An empty or reversed range becomes a hard step at b, which also avoids dividing by zero.
  if (b <= a) return x >= b ? 1.0f : 0.0f;
  const float t = plat::clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// A clip the scene gave, else the registry's clip of that name (made from its recipe on first need).
std::shared_ptr<plat::AudioClip> clip_or_named(const std::shared_ptr<plat::AudioClip>& given, std::string_view name) {
  if (given) return given;
  return plat::Clips::get().find(name);
}

plat::AudioSource& looping_source(plat::Object& car, const char* name) {
  plat::Object* o = car.find_child(name);
  // An existing child of that name is reused, so a scene can supply its own and a repeated call
  // adds no second source.
  if (!o) o = &car.engine().create(name, &car);
  auto* s = o->get<plat::AudioSource>();
  if (!s) s = &o->add<plat::AudioSource>();
  s->loop = true;
  s->spatial_blend = 1;
  s->min_distance = 6;   // the chase camera sits inside this: full volume for the player
  s->max_distance = 200;
  // Silent until update computes a volume, so the loop does not start with a burst.
  s->volume = 0;
  return *s;
}

}  // namespace

namespace driving {

float rev_fraction(float rpm, float idle_rpm, float max_rpm) {
  const float span = max_rpm - idle_rpm;
  // With idle 1000 and maximum 7000, 4000 rpm gives 0.5. Below idle the result is negative, so
  // callers that need 0..1 clamp it.
  return span > 0 ? (rpm - idle_rpm) / span : 0.0f;
}

// Example in first gear: pressing the brake from 0 to 1 unmutes, holding it keeps that state, and
// letting go counts as a change, so the sound stays on for one more frame. The next frame sees
// brakesOn with brake 0 and mutes. Any gear above first unmutes regardless of the brake.
bool skid_mute_step(float brake, int gear, float& tempBrake, bool& brakesOn, bool muted) {
  if (brake != tempBrake || gear > 1) {
    brakesOn = true;
    tempBrake = brake;
    return false;
  }
  if (brakesOn && brake == 0) {
    brakesOn = false;
    return true;
  }
  if (gear == 1) return muted;  // first gear with the brake unchanged: as it was
  brakesOn = false;             // neutral or reverse
  return true;
}

bool TurboDumpRule::step(bool have_clip, float throttle, int gear, float rpm, float dt, double now) {
  bool fire = false;
  // last_dump starts far in the past, so the interval does not hold back the first dump.
  if (have_clip && now - last_dump > min_interval && rpm > min_rpm) {
    // A: the throttle snapped shut (faster than 20 a second); B: an upshift from a real gear.
    const bool lift = throttle < 0.5f && dt > 0 && (throttle - last_throttle) / dt < -20.0f;
    const bool upshift = gear > last_gear && last_gear > 0;
    // The old lift time must be saved before the next line overwrites it. A throttle snapped to 0
    // sets last_lift to now, and measuring from that would give a held time of 0 and block the
    // dump.
    const double held_since = last_lift;
    if (throttle < 0.2f) last_lift = now;
    fire = (lift || upshift) && now - held_since > min_throttle_time;
  }
  // Stored even when the conditions above fail, so an old throttle drop or shift is not mistaken
  // for a new one later.
  last_throttle = throttle;
  last_gear = gear;
  return fire;
}

}  // namespace driving

VehicleAudio1::VehicleAudio1() = default;

plat::Vehicle* VehicleAudio1::vehicle() const { return object().get_in_parent<plat::Vehicle>(); }

// A xorshift generator: a nonzero state never becomes zero, so the seed must not be 0. The low 24
// bits fit a float exactly and the result includes both 0 and 1.
float VehicleAudio1::random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0xffffff);
}

plat::AudioSource* VehicleAudio1::engine_source(int layer) const {
  return layer >= 0 && layer < 3 ? engine_[layer].get() : nullptr;
}
plat::AudioSource* VehicleAudio1::skid_source() const { return skid_.get(); }

// --- lifecycle ---------------------------------------------------------------------------------

void VehicleAudio1::awake() {
  exhaustFire.clear();
  for (ExhaustFire* f : object().get_all_in_children<ExhaustFire>(true)) exhaustFire.emplace_back(f);
  // Overwrites a value set before awake; with the factor 60 in drive_engine it allows 7200 rpm a
  // second.
  wheelsRpmChangeRateLimit = 120;
  for (int i = 0; i < 3; ++i) engine_[i] = &looping_source(object(), kLayerNames[i]);
  skid_ = &looping_source(object(), "Skid");
}

void VehicleAudio1::on_enable() {
  plat::Vehicle* v = vehicle();
  if (!v) return;
  v->process_contacts = true;
  v->extended_tyre_data = true;
  // Pads the gearbox to at least three ratios, each 0.7 of the one before: an empty list becomes
  // 3.0, 2.1, 1.47. The settings are applied again only if something was added.
  if (v->settings.gearbox.ratios.size() < 3) {
    auto& r = v->settings.gearbox.ratios;
    if (r.empty()) r.push_back(3.0f);
    while (r.size() < 3) r.push_back(r.back() * 0.7f);
    v->apply_settings();
  }
  // The callback holds a Ref rather than a bare pointer, so an impact after the component is gone
  // does nothing.
  plat::Ref<VehicleAudio1> self(this);
  impact_token_ = v->subscribe_impact([self](const plat::Impact& i) {
    if (VehicleAudio1* a = self.get()) a->DoImpactAudio(driving::Impact{i.velocity, i.point, i.hard});
  });
  subscribed_to_ = v;
}

void VehicleAudio1::on_disable() {
  // The car falls silent with its sound component, not just deaf to impacts.
  for (auto& s : engine_)
    if (s) s->stop();
  if (skid_) skid_->stop();
  // Unsubscribes from the vehicle remembered in on_enable, not from a fresh lookup, because the
  // token belongs to that one.
  if (plat::Vehicle* v = subscribed_to_.get()) v->unsubscribe_impact(impact_token_);
  subscribed_to_ = {};
  impact_token_ = 0;
}

void VehicleAudio1::start() {
  engineCoastClip = clip_or_named(engineCoastClip, sounds::kEngineCoast);
  engineDriveClip = clip_or_named(engineDriveClip, sounds::kEngineDrive);
  engineHighClip = clip_or_named(engineHighClip, sounds::kEngineHigh);
  skidClip = clip_or_named(skidClip, sounds::kSkid);
  // Keeps the reference above zero, since drive_engine divides by it.
  engineReferenceRpm = engineReferenceRpm > 0 ? engineReferenceRpm : sounds::kEngineReferenceRpm;
  if (plat::Vehicle* v = vehicle()) {
    // Starting at the real engine speed spares the note a glide up from 0 rpm.
    sound_rpm_ = v->engine_rpm();
    dump_.last_throttle = v->throttle;
    dump_.last_gear = v->gear();
  }
}

void VehicleAudio1::update() {
  plat::Vehicle* v = vehicle();
  if (!v) return;
  const float dt = engine().time().delta_time;
  const std::shared_ptr<plat::AudioClip> clips[3] = {engineCoastClip, engineDriveClip, engineHighClip};
  for (int i = 0; i < 3; ++i)
    if (plat::AudioSource* s = engine_[i].get()) {
      // Assigned every frame, so a clip field changed during play takes effect; the check below
      // also restarts sources that on_disable stopped.
      s->clip = clips[i];
      if (!s->is_playing() && s->is_live()) s->play();
    }
  if (plat::AudioSource* s = skid_.get()) {
    s->clip = skidClip;
    if (!s->is_playing() && s->is_live()) s->play();
  }
  // Fed before the pause check, so the dial is also set while paused.
  feed_rev_counter(*v);
  if (engine().time().time_scale <= 0) {
    // Paused: the car stands still, and so does its noise (the menu's own sounds go on).
    for (auto& s : engine_)
      if (s) s->volume = 0;
    if (skid_) skid_->volume = 0;
    // Leaving here also freezes the smoothing, the mute rule and the dump timing until time runs
    // again.
    return;
  }
  drive_engine(*v, dt);
  // The mute flag and the volume are independent: a muted skid still gets its volume and pitch
  // below.
  skid_mute_rule(*v);
  drive_skid(*v, dt);
  turbo_dump(*v, dt);
}

// --- the rev counter -----------------------------------------------------------------------------

void VehicleAudio1::feed_rev_counter(const plat::Vehicle& v) {
  RPMMeterScript* meter = RPMMeterScript::rmp.get();
  if (!meter) return;
  const float r = driving::rev_fraction(v.engine_rpm(), v.idle_rpm(), v.max_rpm());
  // Half revs give -136 for the revs and -125 for the boost. The fraction is not clamped, so the
  // needles can pass either end.
  meter->rpmvalue = plat::Quat::euler(0, 0, -272.0f * r);
  meter->boostvalue = plat::Quat::euler(0, 0, -250.0f * r);
}

// --- engine ------------------------------------------------------------------------------------

void VehicleAudio1::drive_engine(const plat::Vehicle& v, float dt) {
  const float target = v.engine_rpm();
  // At 60 frames a second the heard speed moves at most 120 rpm a frame.
  sound_rpm_ = plat::move_towards(sound_rpm_, target, wheelsRpmChangeRateLimit * 60.0f * dt);
  // The cap at 1 keeps a long frame from overshooting the throttle; with smoothing 8 it takes
  // effect beyond 0.125 s.
  load_ += (plat::clamp01(v.throttle) - load_) * std::min(1.0f, loadSmoothing * dt);
  const float revs = plat::clamp01(driving::rev_fraction(sound_rpm_, v.idle_rpm(), v.max_rpm()));
  const float high = smoothstep(highLayerFrom, highLayerTo, revs);
  const float level =
      engineVolume * (engineIdleVolume + (1 - engineIdleVolume) * plat::clamp01(0.55f * load_ + 0.6f * revs));
  // Coast and drive crossfade by load, and both give way as the high layer enters. With the
  // default volumes, idle with no load leaves coast alone at about 0.16; full load at full revs
  // gives coast 0, drive about 0.29 and high about 0.32.
  const float gains[3] = {level * (1 - load_) * (1 - 0.7f * high), level * load_ * (1 - 0.35f * high),
                          level * high * (0.35f + 0.35f * load_)};
  // With a reference of 3000, 6000 rpm plays at pitch 2, and anything under 600 rpm stays at the
  // 0.2 floor.
  const float pitch = std::clamp(sound_rpm_ / engineReferenceRpm, engineMinPitch, engineMaxPitch);
  for (int i = 0; i < 3; ++i)
    if (plat::AudioSource* s = engine_[i].get()) {
      s->pitch = pitch;
      s->volume = plat::clamp01(gains[i]);
    }
}

// --- skid --------------------------------------------------------------------------------------

void VehicleAudio1::skid_mute_rule(const plat::Vehicle& v) {
  // The source's own mute flag is the rule's memory of the previous frame, so muting it elsewhere
  // feeds into the next result.
  if (plat::AudioSource* s = skid_.get()) s->mute = driving::skid_mute_step(v.brake, v.gear(), tempBrake, brakesOn, s->mute);
}

void VehicleAudio1::drive_skid(const plat::Vehicle& v, float dt) {
  float target = 0;
  for (const plat::WheelState& w : v.wheels())
    if (w.contact) target = std::max(target, plat::clamp01(w.skid));
  skid_ratio_ += (target - skid_ratio_) * std::min(1.0f, skidSmoothing * dt);
  plat::AudioSource* s = skid_.get();
  if (!s) return;
  s->pitch = plat::lerp(skidMinPitch, skidMaxPitch, skid_ratio_);
  // A body angle of 30 degrees allows at most 0.3 at the default maximum, and a ratio of 0.5
  // halves that to 0.15. A slide with no body angle is silent.
  const float loudest = skidMaxVolume * std::fabs(v.body_slip_angle()) * 0.01f;
  s->volume = plat::clamp01(plat::lerp(0.0f, loudest, skid_ratio_));
}

// --- turbo dump --------------------------------------------------------------------------------

void VehicleAudio1::pick_dump_clip() {
  auto* level = object().get_in_parent<Level_Manager>();
  // Drawn before the checks, so the sequence advances by one whether or not a level is found. The
  // factor 2.999 keeps a draw of exactly 1 from giving 3.
  const int pick = static_cast<int>(random01() * 2.999f);  // 0..2
  if (!level || level->Fire_Sounds.empty()) {
    // A null clip makes the dump rule refuse to fire.
    turboDumpClip = nullptr;
    return;
  }
  int index = pick;
  // With two clips a pick of 2 uses index 1. The warning appears once per component, as this runs
  // every unpaused frame.
  if (index >= static_cast<int>(level->Fire_Sounds.size())) {
    if (!reported_short_dump_list_) {
      reported_short_dump_list_ = true;
      plat::log_warn("Fire_Sounds on " + object().name + " has " + std::to_string(level->Fire_Sounds.size()) +
                     " clips, fewer than 3; the last stands in for the missing ones");
    }
    index = static_cast<int>(level->Fire_Sounds.size()) - 1;
  }
  turboDumpClip = plat::Clips::get().clip(level->Fire_Sounds[static_cast<std::size_t>(index)]);
}

void VehicleAudio1::turbo_dump(const plat::Vehicle& v, float dt) {
  pick_dump_clip();
  // Copied each frame so that tuning the public fields works during play.
  dump_.min_rpm = turboDumpMinRpm;
  dump_.min_interval = turboDumpMinInterval;
  dump_.min_throttle_time = turboDumpMinThrottleTime;
  const double now = engine().time().time;
  if (!dump_.step(turboDumpClip != nullptr, v.throttle, v.gear(), v.engine_rpm(), dt, now)) return;
  plat::log_info("turbo exhaust");
  for (auto& ex : exhaustFire) {
    ExhaustFire* f = ex.get();
    if (!f) continue;
    exhaustPos = f->object().position();
    plat::Audio::of(engine()).play_clip_at_point(turboDumpClip, exhaustPos, turboDumpVolume, 1.0f);
    // Inside the loop, so the interval starts when an exhaust has actually played; repeating it
    // for a second exhaust stores the same time.
    dump_.dumped(now);
    f->DoFlameAnimation();
  }
}

// --- impacts -------------------------------------------------------------------------------------

void VehicleAudio1::DoImpactAudio(const driving::Impact& impact) {
  if (!hardImpactAudioClip && !softImpactAudioClip) return;  // and the collision is not scored
  const float speed = impact.velocity.length();
  if (speed > minSpeed) {
    // With the defaults a 10.25 m/s hit gives r = 0.5, so volume 0.65 and pitch 0.95, each varied
    // by up to 0.05. The floor of 0.001 avoids division by zero when the two speeds are equal.
    const float r = plat::clamp01((speed - minSpeed) / std::max(1e-3f, maxSpeed - minSpeed));
    // A soft hit falls back to the hard clip when there is no soft one. A hard hit without a hard
    // clip stays silent but is still scored below.
    const auto& clip = softImpactAudioClip && !impact.hard ? softImpactAudioClip : hardImpactAudioClip;
    if (clip) {
      const float volume = minVolume + r * (maxVolume - minVolume) + (random01() * 2 - 1) * randomVolume;
      const float pitch = minPitch + r * (maxPitch - minPitch) + (random01() * 2 - 1) * randomPitch;
      plat::Audio::of(engine()).play_clip_at_point(clip, impact.point, volume, pitch);  // drops anything below 0.01
    }
  }
  auto* input = object().get<VehicleStandardInput>();
  if (!input) return;
  // Reached at any speed: an impact too slow to be heard still stops the drift score.
  input->Stop_MainDrift_Score();
  auto* edges = object().get<EdgeOnCarManager>();
  // Car_Hitted works as a latch: further impacts do not count again until it is cleared, and a hit
  // without rightway is not counted.
  if (!input->Car_Hitted && edges && edges->rightway) {
    input->Car_Hitted = true;
    if (auto* dc = driftchecker::dc.get()) dc->maxhitcountassign();
    input->Display_FailedScore();
    input->makestop = 0;
  }
}

// --- fitting a car -------------------------------------------------------------------------------

VehicleAudio1& fit_car_sound(plat::Object& car, const CarSoundFit& fit) {
  auto& clips = plat::Clips::get();
  // A car that already has exhausts keeps them, and fit.exhausts is then ignored.
  if (car.get_all_in_children<ExhaustFire>(true).empty()) {
    int n = 0;
    for (const plat::Vec3& at : fit.exhausts) {
      plat::Object& pipe = car.engine().create("Exhaust" + std::to_string(++n), &car);
      pipe.set_local_position(at);
      pipe.set_local_euler({0, 180, 0});  // flames shoot out backwards
      auto& flame = pipe.add<plat::ParticleEmitter>();
      // Created with emission off, so the pipe does not flame from the start.
      flame.emission = false;
      flame.rate = 180;
      flame.lifetime = 0.12f;
      flame.lifetime_jitter = 0.4f;
      flame.start_speed = 6;
      flame.speed_jitter = 0.3f;
      flame.cone_angle = 8;
      flame.start_color = plat::Color(1.0f, 0.62f, 0.2f, 1);
      flame.end_color = plat::Color(0.3f, 0.45f, 1.0f, 0);
      flame.start_size = 0.2f;
      flame.end_size = 0.06f;
      flame.world_space = false;
      // Numbering the seeds gives the pipes different flame patterns that still repeat between
      // runs.
      flame.seed = static_cast<uint32_t>(n);
      pipe.add<ExhaustFire>();
    }
  }
  VehicleAudio1* audio = car.get<VehicleAudio1>();
  if (!audio) audio = &car.add<VehicleAudio1>();
  // A sound component made before the exhausts (outside a scene build) learns of them now.
  audio->exhaustFire.clear();
  for (ExhaustFire* f : car.get_all_in_children<ExhaustFire>(true)) audio->exhaustFire.emplace_back(f);
  audio->hardImpactAudioClip = clips.find(sounds::kImpactHard);
  audio->softImpactAudioClip = clips.find(sounds::kImpactSoft);
  // The dump sounds are filled in only when the level's list is empty, so a level's own choice is
  // kept.
  if (auto* level = car.get<Level_Manager>(); level && level->Fire_Sounds.empty())
    level->Fire_Sounds = {std::string(sounds::kTurboDump1), std::string(sounds::kTurboDump2),
                          std::string(sounds::kTurboDump3)};
  return *audio;
}
