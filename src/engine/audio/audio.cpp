/*
 * Keeps game sounds in step with an output backend. AudioSource::play() takes a voice id from the
 * Audio service and starts it, update() sends later changes and tracks the position, and stop()
 * ends the voice; one-shots are sent without a voice id and are not followed afterwards. Calls go
 * through Audio::backend(), which picks the receiver anew each time. NullAudioBackend plays
 * nothing but records what it was asked, so that it can be queried.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

namespace plat {

// --- the silent backend ----------------------------------------------------------------------

void NullAudioBackend::record(Event e) {
  // Counts events that are later dropped from the front of events_ as well, so it can exceed the
  // number kept.
  ++total_;
  events_.push_back(std::move(e));
  while (events_.size() > kKeptEvents) events_.pop_front();
}

void NullAudioBackend::start(VoiceId id, const VoiceParams& p) {
  voices_[id] = p;
  record({Kind::start, id, p.clip ? p.clip->name : std::string(), p});
}

void NullAudioBackend::update(VoiceId id, const VoiceParams& p) {
  // An update for an unknown id is recorded but does not create a voice, so sounding() is
  // unaffected.
  auto it = voices_.find(id);
  if (it != voices_.end()) it->second = p;
  record({Kind::update, id, p.clip ? p.clip->name : std::string(), p});
}

void NullAudioBackend::stop(VoiceId id) {
  // Only the id is passed in, so the clip name comes from the stored parameters; an unknown id is
  // recorded with an empty name.
  auto it = voices_.find(id);
  std::string name;
  VoiceParams p;
  if (it != voices_.end()) {
    p = it->second;
    name = p.clip ? p.clip->name : std::string();
    voices_.erase(it);
  }
  record({Kind::stop, id, name, p});
}

void NullAudioBackend::one_shot(const VoiceParams& p) { record({Kind::one_shot, 0, p.clip ? p.clip->name : "", p}); }

// An empty `clip` matches any name. Events already trimmed from the history are not counted.
std::size_t NullAudioBackend::count(Kind kind, std::string_view clip) const {
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) {
    return e.kind == kind && (clip.empty() || e.clip == clip);
  }));
}

// Searches from the newest event back. The pointer leads into events_, so it must not be used
// after clear() or once that event has been trimmed.
const NullAudioBackend::Event* NullAudioBackend::last(Kind kind) const {
  for (auto it = events_.rbegin(); it != events_.rend(); ++it)
    if (it->kind == kind) return &*it;
  return nullptr;
}

bool NullAudioBackend::sounding(std::string_view clip) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const auto& v) { return v.second.clip && v.second.clip->name == clip; });
}

void NullAudioBackend::clear() {
  events_.clear();
  voices_.clear();
  total_ = 0;
}

// --- the service -----------------------------------------------------------------------------

namespace {
// The one sound device of the process; never owned here.
AudioBackend*& device_slot() {
  static AudioBackend* d = nullptr;
  return d;
}
}  // namespace

Audio& Audio::of(Engine& e) { return e.own<Audio>(); }

void Audio::use_device(AudioBackend* device) { device_slot() = device; }
AudioBackend* Audio::device() { return device_slot(); }

AudioBackend& Audio::backend() {
  // A backend set on this service goes first, then the process-wide device, then the silent one,
  // so there is always something to call.
  if (backend_) return *backend_;
  if (AudioBackend* d = device_slot()) return *d;
  return silent_;
}

void Audio::use_backend(AudioBackend* b) {
  backend_ = b;
  // The newly chosen backend has not been told this service's volume. Passing null for `b` falls
  // back to the device or the silent backend.
  backend().set_master_volume(master_);
}

void Audio::set_master_volume(float v) {
  // std::clamp would let NaN through, so non-finite values are refused before it.
  if (!std::isfinite(v)) {
    log_warn("master volume " + std::to_string(v) + " is not a number; kept at " + std::to_string(master_));
    return;
  }
  master_ = std::clamp(v, 0.0f, 1.0f);
  backend().set_master_volume(master_);
}

bool Audio::play_clip_at_point(const std::shared_ptr<AudioClip>& clip, const Vec3& position, float volume, float pitch) {
  if (!clip) return false;
  // Written as !(x >= limit) so that NaN is refused too. A negative pitch also fails here, unlike
  // in play_one_shot().
  if (!(volume >= kMinAudible) || !(pitch >= kMinAudible)) return false;
  VoiceParams p;
  p.clip = clip;
  p.position = position;
  p.volume = std::min(volume, 1.0f);
  p.pitch = pitch;
  p.spatial_blend = 1;
  backend().one_shot(p);
  return true;
}

ScopedAudioBackend::ScopedAudioBackend(Engine& e, AudioBackend* b)
    : audio_(Audio::of(e)), previous_(audio_.backend_), previous_volume_(audio_.master_) {
  audio_.use_backend(b);
}

ScopedAudioBackend::~ScopedAudioBackend() {
  // The volume is restored first because use_backend() sends master_ on; the other way round, the
  // previous backend would be given the temporary volume.
  audio_.master_ = previous_volume_;
  audio_.use_backend(previous_);
}

// --- sources ---------------------------------------------------------------------------------

VoiceParams AudioSource::params() const {
  // Builds a cleaned snapshot: a non-finite volume becomes 0 and a non-finite pitch 1, leaving the
  // public fields as they are.
  VoiceParams p;
  p.clip = clip;
  p.position = object().position();
  p.volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  p.pitch = std::isfinite(pitch) ? pitch : 1.0f;
  p.loop = loop;
  p.mute = mute;
  p.spatial_blend = clamp01(spatial_blend);
  p.min_distance = min_distance;
  p.max_distance = max_distance;
  return p;
}

void AudioSource::play() {
  if (!is_live()) {
    log_warn("audio source on " + object().name + " is disabled or inactive; it cannot play");
    return;
  }
  if (!clip) return;
  // The old voice has to stop before voice_ is overwritten, since its id is lost after that.
  if (playing_) Audio::of(engine()).backend().stop(voice_);
  voice_ = Audio::of(engine()).new_voice();
  playing_ = true;
  position_ = 0;
  sent_ = params();
  Audio::of(engine()).backend().start(voice_, sent_);
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  position_ = 0;
  Audio::of(engine()).backend().stop(voice_);
}

bool AudioSource::play_one_shot(const std::shared_ptr<AudioClip>& c, float volume_scale) {
  if (!c) return false;
  if (!is_live()) {
    log_warn("audio source on " + object().name + " is disabled or inactive; it cannot play a one-shot");
    return false;
  }
  VoiceParams p = params();
  p.clip = c;
  p.loop = false;
  // A volume of 0.5 with a scale of 3 gives 1.5, capped to 1; a negative scale counts as 0.
  p.volume = std::min(p.volume * std::max(volume_scale, 0.0f), 1.0f);
  if (!(p.volume >= Audio::kMinAudible) || !(std::fabs(p.pitch) >= Audio::kMinAudible)) return false;
  Audio::of(engine()).backend().one_shot(p);
  return true;
}

void AudioSource::update() {
  if (!playing_) return;
  // A clip changed on a playing source is heard from the next play(); the old one goes on.
  VoiceParams now = params();
  // Keeping the started clip also stops a swapped clip from counting as a change in the comparison
  // below.
  now.clip = sent_.clip;
  if (!(now == sent_)) {
    sent_ = now;
    Audio::of(engine()).backend().update(voice_, sent_);
  }
  const float length = sent_.clip ? sent_.clip->duration() : 0.0f;
  // Position is in seconds of the clip on unscaled time, so a 2 s clip at pitch 2 ends after 1 s,
  // even when game time is slowed.
  position_ += engine().time().unscaled_delta_time * std::fabs(sent_.pitch);
  if (sent_.loop) {
    // With a 2 s clip, 2.03 wraps to 0.03. A zero length is skipped because fmod would return NaN.
    if (length > 0) position_ = std::fmod(position_, length);
  } else if (position_ >= length) {
    stop();
  }
}

void AudioSource::on_enable() {
  // Runs each time the source is enabled, not just the first, so a source switched off and on
  // again starts from the beginning.
  if (play_on_awake && clip) play();
}

void AudioSource::on_disable() {
  // Like switching a speaker off: the sound stops, and starts over when played again.
  stop();
}

// Ends a voice that is still playing, as no later update() would; if on_disable() has already
// stopped it, this does nothing.
void AudioSource::on_destroy() { stop(); }

// --- listener --------------------------------------------------------------------------------

void AudioListener::late_update() { Audio::of(engine()).backend().set_listener(object().position(), object().rotation()); }

}  // namespace plat
