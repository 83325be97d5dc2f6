/*
 * Plays clips through one OpenAL device and context, recycling a bounded pool of sources. Starting
 * a voice or a one-shot first finds or uploads the clip's buffer, then takes a source, attaches
 * the buffer, applies the parameters and plays. Voices are tracked by id until stopped, while
 * finished one-shots are noticed only when a source is next requested or the playing sources are
 * counted. Buffers go to a retired list when their clip dies or changes, and are deleted once no
 * tracked sound refers to them.
 */
#include "engine/backend/openal/openal_backend.hpp"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// Left-handed world to OpenAL's right-handed space.
void to_al(const Vec3& v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open() {
  ALCdevice* d = alcOpenDevice(nullptr);
  if (!d) {
    log_info("no sound device; the game plays silent");
    return nullptr;
  }
  ALCcontext* c = alcCreateContext(d, nullptr);
  if (!c || !alcMakeContextCurrent(c)) {
    log_warn("the sound device opened but gave no context; the game plays silent");
    // The context can exist here and still have failed to become current, so it is destroyed
    // before its device is closed.
    if (c) alcDestroyContext(c);
    alcCloseDevice(d);
    return nullptr;
  }
  std::unique_ptr<OpenAlBackend> b(new OpenAlBackend());
  b->device_ = d;
  b->context_ = c;
  const ALCchar* name = alcGetString(d, ALC_DEVICE_SPECIFIER);
  b->device_name_ = name ? name : "";
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, 1.0f);
  b->check("opening the device");
  log_info("sound device: " + b->device_name_);
  return b;
}

OpenAlBackend::~OpenAlBackend() {
  if (!context_) return;
  // Source and buffer calls act on the current context, so ours must be current before the
  // clean-up below.
  alcMakeContextCurrent(ctx(context_));
  for (auto& [id, sb] : voices_) {
    alSourceStop(sb.first);
    // Detaching comes before the buffer deletions further down, because OpenAL refuses to delete a
    // buffer that is still attached to a source.
    alSourcei(sb.first, AL_BUFFER, 0);
    alDeleteSources(1, &sb.first);
  }
  for (OneShot& s : one_shots_) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
  }
  for (unsigned s : free_sources_) alDeleteSources(1, &s);
  for (auto& [key, e] : buffers_) alDeleteBuffers(1, &e.buffer);
  for (unsigned b : retired_) alDeleteBuffers(1, &b);
  alGetError();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(ctx(context_));
  alcCloseDevice(dev(device_));
}

// alGetError also clears the error, so each check covers the calls since the previous read. Only
// the first failure is logged, but false is returned every time.
bool OpenAlBackend::check(const char* what) {
  const ALenum e = alGetError();
  if (e == AL_NO_ERROR) return true;
  if (!reported_error_) {
    reported_error_ = true;
    log_warn(std::string("sound: OpenAL error ") + std::to_string(e) + " while " + what);
  }
  return false;
}

unsigned OpenAlBackend::buffer_for(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip || clip->samples.empty() || clip->sample_rate <= 0 || (clip->channels != 1 && clip->channels != 2))
    return 0;
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    BufferEntry& e = it->second;
    if (e.clip.lock() == clip && e.version == clip->version) return e.buffer;
    // A new clip at an old clip's address, or the samples changed: the old buffer may still be
    // playing, so it is deleted once nothing uses it.
    retired_.push_back(e.buffer);
    buffers_.erase(it);
  }
  // Whole frames only: a stereo clip with a stray sample would be refused.
  const std::size_t frames = clip->samples.size() / static_cast<std::size_t>(clip->channels);
  // Seven stereo samples give 3 frames, so 12 bytes are uploaded; a single stereo sample gives
  // none and the clip stays silent.
  if (frames == 0) return 0;
  ALuint b = 0;
  alGenBuffers(1, &b);
  if (!check("making a buffer")) return 0;
  alBufferData(b, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
               static_cast<ALsizei>(frames * static_cast<std::size_t>(clip->channels) * sizeof(int16_t)),
               clip->sample_rate);
  if (!check(("filling the buffer of " + clip->name).c_str())) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  // The entry holds the clip weakly, so caching a buffer doesn't keep its clip alive.
  buffers_[clip.get()] = BufferEntry{clip, clip->version, b};
  return b;
}

void OpenAlBackend::reclaim_finished() {
  for (auto it = one_shots_.begin(); it != one_shots_.end();) {
    ALint state = AL_STOPPED;
    alGetSourcei(it->source, AL_SOURCE_STATE, &state);
    // Paused sources are neither stopped nor initial, so they stay with their one-shot.
    if (state == AL_STOPPED || state == AL_INITIAL) {
      give_back(it->source);
      it = one_shots_.erase(it);
    } else {
      ++it;
    }
  }
}

// Works in two passes: buffers of expired clips are retired first, then every retired buffer
// without a voice or one-shot is deleted. One still in use waits for a later sweep.
void OpenAlBackend::release_unused_buffers() {
  auto in_use = [&](unsigned b) {
    for (const auto& [id, sb] : voices_)
      if (sb.second == b) return true;
    for (const OneShot& s : one_shots_)
      if (s.buffer == b) return true;
    return false;
  };
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      retired_.push_back(it->second.buffer);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (!in_use(*it)) {
      alDeleteBuffers(1, &*it);
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
  alGetError();
}

unsigned OpenAlBackend::take_source(bool may_steal) {
  // The caller may already hold a buffer it hasn't attached yet. The sweep spares it, because the
  // caller's parameters keep the clip alive and the entry unexpired.
  if (++calls_ % 128 == 0) release_unused_buffers();
  reclaim_finished();
  if (!free_sources_.empty()) {
    const unsigned s = free_sources_.back();
    free_sources_.pop_back();
    return s;
  }
  if (sources_made_ < kMaxSources) {
    ALuint s = 0;
    alGenSources(1, &s);
    if (check("making a source")) {
      ++sources_made_;
      return s;
    }
    // Counting the pool as full stops further attempts: if the 33rd source fails, the game carries
    // on with 32.
    sources_made_ = kMaxSources;  // the device has no more to give
  }
  if (may_steal && !one_shots_.empty()) {
    const unsigned s = one_shots_.front().source;
    one_shots_.pop_front();
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alGetError();
    return s;
  }
  if (!reported_full_) {
    reported_full_ = true;
    log_warn("sound: every source is in use; a sound was dropped");
  }
  return 0;
}

void OpenAlBackend::give_back(unsigned source) {
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  alGetError();
  free_sources_.push_back(source);
}

// Sources are reused, so both branches set the relative flag and the rolloff; otherwise a flat
// sound could inherit the placement of a spatial one.
void OpenAlBackend::apply(unsigned s, const VoiceParams& p) {
  const float gain = p.mute ? 0.0f : std::clamp(finite_or(p.volume, 0.0f), 0.0f, 1.0f);
  // A pitch of -1.5 plays at 1.5, and 0 becomes 0.01.
  const float pitch = std::clamp(std::fabs(finite_or(p.pitch, 1.0f)), 0.01f, 10.0f);
  alSourcef(s, AL_GAIN, gain);
  alSourcef(s, AL_PITCH, pitch);
  alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  ALfloat pos[3] = {0, 0, 0};
  if (p.spatial_blend > 0) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    to_al(p.position, pos);
    const float min_d = std::max(0.01f, finite_or(p.min_distance, 1.0f));
    alSourcef(s, AL_REFERENCE_DISTANCE, min_d);
    alSourcef(s, AL_MAX_DISTANCE, std::max(min_d, finite_or(p.max_distance, 500.0f)));
    // With a minimum distance of 1, a sound 4 units away plays at a quarter of its gain: 1 / (1 +
    // (4 - 1)).
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
  } else {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
  }
  if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !std::isfinite(pos[2])) pos[0] = pos[1] = pos[2] = 0;
  alSourcefv(s, AL_POSITION, pos);
}

void OpenAlBackend::start(VoiceId id, const VoiceParams& p) {
  // Restarting an id frees its old source first, so the old sound ends even if the new one can't
  // start.
  stop(id);
  const unsigned b = buffer_for(p.clip);
  if (!b) return;
  const unsigned s = take_source(false);
  if (!s) return;
  alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
  apply(s, p);
  alSourcePlay(s);
  if (!check("starting a sound")) {
    give_back(s);
    return;
  }
  voices_[id] = {s, b};
}

void OpenAlBackend::update(VoiceId id, const VoiceParams& p) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  apply(it->second.first, p);
  check("changing a sound");
}

void OpenAlBackend::stop(VoiceId id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  give_back(it->second.first);
  voices_.erase(it);
}

void OpenAlBackend::one_shot(const VoiceParams& p) {
  const unsigned b = buffer_for(p.clip);
  if (!b) return;
  const unsigned s = take_source(true);
  if (!s) return;
  VoiceParams once = p;
  // A looping one-shot would never reach the stopped state, and it has no id to stop it by.
  once.loop = false;
  alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
  apply(s, once);
  alSourcePlay(s);
  if (!check("playing a one-shot")) {
    give_back(s);
    return;
  }
  // Appending keeps the oldest at the front, where take_source steals.
  one_shots_.push_back({s, b});
}

void OpenAlBackend::set_master_volume(float v) {
  alListenerf(AL_GAIN, std::clamp(finite_or(v, 1.0f), 0.0f, 1.0f));
  check("setting the master volume");
}

void OpenAlBackend::set_listener(const Vec3& position, const Quat& rotation) {
  ALfloat pos[3];
  to_al(position, pos);
  const Vec3 f = rotation * Vec3::forward(), u = rotation * Vec3::up();
  ALfloat orient[6];
  to_al(f, orient);
  // OpenAL expects six floats, forward then up.
  to_al(u, orient + 3);
  bool finite = true;
  for (float x : pos) finite = finite && std::isfinite(x);
  for (float x : orient) finite = finite && std::isfinite(x);
  // One bad component drops the whole update, leaving the listener where it was.
  if (!finite) return;
  alListenerfv(AL_POSITION, pos);
  alListenerfv(AL_ORIENTATION, orient);
  check("placing the listener");
}

int OpenAlBackend::playing_sources() {
  reclaim_finished();
  return static_cast<int>(voices_.size() + one_shots_.size());
}

// --- installing it -----------------------------------------------------------------------------

OpenAlAudio::OpenAlAudio() : backend_(OpenAlBackend::open()) {
  if (backend_) Audio::use_device(backend_.get());
}

OpenAlAudio::~OpenAlAudio() {
  // Detaches only if this backend is still the installed one, so a device set later is left alone.
  // This runs before the backend_ member is destroyed.
  if (backend_ && Audio::device() == backend_.get()) Audio::use_device(nullptr);
}

}  // namespace plat
