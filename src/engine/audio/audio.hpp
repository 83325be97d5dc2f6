// Sound: sources on scene objects, one-shots, the listener and the master volume, in front of a
// small backend interface. The OpenAL backend lives in audio/backend/; headless, and whenever no
// device opens, a silent backend stands in and records what would have sounded, so tests and
// automation can read it.
//
// Design note
// - A source's play state is the component's own, not the backend's: a non-looping source stops
//   playing once its clip's length has passed (at its pitch), counted in real frame time like the
//   sound a player hears, so it also ends while the game is paused, and the same frames give the
//   same result in every run. The backend is told start, changes and stop; it never reports back.
// - Voices are named by ids the platform hands out; a backend keeps whatever it needs per id.
// - The master volume is the listener's gain, one per engine; the game sets it from the saved
//   "Volume" when a scene starts. It is clamped to 0..1.
// - One-shots quieter or slower than 0.01 (volume or pitch) are dropped: inaudible, or so slow
//   they would hold a voice for minutes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/clip.hpp"
#include "engine/core/core.hpp"

namespace plat {

using VoiceId = uint64_t;

struct VoiceParams {
  std::shared_ptr<const AudioClip> clip{};
  Vec3 position{};              // m, world
  float volume = 1;           // 0..1, the source's gain before the master volume
  float pitch = 1;            // playback speed, 1 = as recorded
  bool loop = false;
  bool mute = false;          // plays on silently
  float spatial_blend = 0;    // 0: flat, 1: positional
  float min_distance = 1;     // m, full volume within
  float max_distance = 500;   // m, no further fall-off beyond
  bool operator==(const VoiceParams&) const = default;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // A source starts its clip from the beginning.
  virtual void start(VoiceId id, const VoiceParams& p) = 0;
  // A playing source changed position, volume, pitch, mute or loop.
  virtual void update(VoiceId id, const VoiceParams& p) = 0;
  virtual void stop(VoiceId id) = 0;
  // A clip played once, owned by the backend until it ends.
  virtual void one_shot(const VoiceParams& p) = 0;
  virtual void set_master_volume(float v) = 0;
  virtual void set_listener(const Vec3& position, const Quat& rotation) = 0;
};

// Records instead of sounding: the last events (bounded, so a long headless run stays small),
// the voices now sounding, the master volume and the listener.
class NullAudioBackend : public AudioBackend {
 public:
  enum class Kind { start, update, stop, one_shot };
  struct Event {
    Kind kind = Kind::start;
    VoiceId voice = 0;  // 0 for one-shots
    std::string clip{};  // clip name, empty when none
    VoiceParams params{};
  };
  static constexpr std::size_t kKeptEvents = 4096;

  void start(VoiceId id, const VoiceParams& p) override;
  void update(VoiceId id, const VoiceParams& p) override;
  void stop(VoiceId id) override;
  void one_shot(const VoiceParams& p) override;
  void set_master_volume(float v) override { master_volume_ = v; }
  void set_listener(const Vec3& position, const Quat& rotation) override {
    listener_position_ = position;
    listener_rotation_ = rotation;
  }

  const std::deque<Event>& events() const { return events_; }
  // Kept events of a kind, of one clip when `clip` is not empty.
  std::size_t count(Kind kind, std::string_view clip = {}) const;
  // The last kept event of a kind, or null.
  const Event* last(Kind kind) const;
  const std::map<VoiceId, VoiceParams>& voices() const { return voices_; }
  bool sounding(std::string_view clip) const;
  float master_volume() const { return master_volume_; }
  Vec3 listener_position() const { return listener_position_; }
  Quat listener_rotation() const { return listener_rotation_; }
  uint64_t total_events() const { return total_; }
  void clear();

 private:
  void record(Event e);
  std::deque<Event> events_;
  std::map<VoiceId, VoiceParams> voices_;
  float master_volume_ = 1;
  Vec3 listener_position_;
  Quat listener_rotation_;
  uint64_t total_ = 0;
};

// The sound service of one engine: its backend, master volume and voice ids. Engines never
// share it, so a test that silences its game leaves the next one's sound alone.
class Audio {
 public:
  static constexpr float kMinAudible = 0.01f;

  // The engine's sound service, made on first use.
  static Audio& of(Engine& e);
  // The sound device for the process (the OpenAL backend, or null): the backend of every engine
  // that installed none of its own. The device hears the master volume of the engine that
  // played through it last.
  static void use_device(AudioBackend* device);
  static AudioBackend* device();

  AudioBackend& backend();
  // Installs a backend for this engine (null: the device, else the built-in silent one); the
  // master volume carries over.
  void use_backend(AudioBackend* b);
  NullAudioBackend& silent_backend() { return silent_; }

  void set_master_volume(float v);
  float master_volume() const { return master_; }

  // A positional one-shot of `clip` at a world point. Returns whether it was played.
  bool play_clip_at_point(const std::shared_ptr<AudioClip>& clip, const Vec3& position, float volume = 1,
                          float pitch = 1);

  VoiceId new_voice() { return next_voice_++; }

 private:
  friend class ScopedAudioBackend;
  NullAudioBackend silent_;
  AudioBackend* backend_ = nullptr;
  float master_ = 1;
  VoiceId next_voice_ = 1;
};

// Installs a backend for a scope and puts the previous one back (tests).
class ScopedAudioBackend {
 public:
  ScopedAudioBackend(Engine& e, AudioBackend* b);
  ~ScopedAudioBackend();
  ScopedAudioBackend(const ScopedAudioBackend&) = delete;
  ScopedAudioBackend& operator=(const ScopedAudioBackend&) = delete;

 private:
  Audio& audio_;
  AudioBackend* previous_;
  float previous_volume_;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;            // 0..1
  float pitch = 1;             // playback speed
  bool loop = false;
  bool mute = false;
  bool play_on_awake = false;  // plays at every enabling
  float spatial_blend = 0;     // 0: flat, 1: positional at the object
  float min_distance = 1;      // m
  float max_distance = 500;    // m

  // From the start of the clip. A source that is not live (disabled or inactive) does not play;
  // that is logged. Without a clip nothing plays.
  void play();
  void stop();
  bool is_playing() const { return playing_; }
  float time() const { return position_; }  // s into the clip
  // The clip once at the source, at volume x volume_scale and the source's pitch; it does not
  // change is_playing. Returns whether it was played.
  bool play_one_shot(const std::shared_ptr<AudioClip>& c, float volume_scale = 1);
  VoiceParams params() const;
  VoiceId voice() const { return voice_; }

  void update() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  bool playing_ = false;
  float position_ = 0;  // s
  VoiceId voice_ = 0;
  VoiceParams sent_;    // what the backend last heard
};

// The ears of the scene, usually on the main camera: its pose goes to the backend every frame.
class AudioListener : public Component {
 public:
  void late_update() override;
  void start() override { late_update(); }
};

}  // namespace plat
