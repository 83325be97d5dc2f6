// Sound through OpenAL: the desktop's OpenAL Soft, and Emscripten's OpenAL on Web Audio.
//
// Design note
// - Only the OpenAL 1.1 core and ALC core: no extensions, so the same code runs in the browser.
// - One device and context for the process. open() returns null (and logs one line) when no
//   device opens; the game then keeps the silent backend and plays on without sound.
// - A clip becomes one buffer the first time it sounds, kept while the clip lives; a clip whose
//   `version` changed is uploaded again. Clips without samples (known only by name) stay silent.
// - Sources come from a pool of at most kMaxSources. A source voice keeps its source until it is
//   stopped; a one-shot holds one until it has played out. When the pool is empty a new one-shot
//   takes the oldest one-shot's source; a source voice that finds none is silent (and logged once).
// - The world is left-handed (+Z forward); OpenAL is right-handed (-Z forward), so z is negated
//   on the way in. A voice with spatial_blend 0 is placed on the listener (flat); above 0 it sits
//   at its position with inverse-distance fall-off from min_distance, none beyond max_distance.
// - Master volume is the listener's gain. Mute is a gain of 0 on a voice that plays on.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"

namespace plat {

class OpenAlBackend : public AudioBackend {
 public:
  static constexpr int kMaxSources = 48;

  // The default device, or null when there is none.
  static std::unique_ptr<OpenAlBackend> open();
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  void start(VoiceId id, const VoiceParams& p) override;
  void update(VoiceId id, const VoiceParams& p) override;
  void stop(VoiceId id) override;
  void one_shot(const VoiceParams& p) override;
  void set_master_volume(float v) override;
  void set_listener(const Vec3& position, const Quat& rotation) override;
  void set_paused(bool paused) override;

  // The device's name, as OpenAL reports it.
  const std::string& device_name() const { return device_name_; }
  // Sources that are sounding now (voices and one-shots not yet played out).
  int playing_sources();
  std::size_t buffer_count() const { return buffers_.size(); }

 private:
  struct BufferEntry {
    std::weak_ptr<const AudioClip> clip;
    uint64_t version = 0;
    unsigned buffer = 0;
  };
  struct OneShot {
    unsigned source = 0;
    unsigned buffer = 0;
  };

  OpenAlBackend() = default;
  unsigned buffer_for(const std::shared_ptr<const AudioClip>& clip);
  unsigned take_source(bool may_steal);
  void give_back(unsigned source);
  void apply(unsigned source, const VoiceParams& p);
  void reclaim_finished();
  void release_unused_buffers();
  bool check(const char* what);

  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  std::string device_name_;
  std::vector<unsigned> free_sources_;
  int sources_made_ = 0;
  std::map<VoiceId, std::pair<unsigned, unsigned>> voices_;  // voice -> source, buffer
  std::deque<OneShot> one_shots_;                            // oldest first
  std::map<const AudioClip*, BufferEntry> buffers_;
  std::vector<unsigned> retired_;  // buffers of gone or changed clips, deleted once unused
  std::vector<unsigned> paused_;    // sources held by set_paused(true), resumed by (false)
  bool reported_full_ = false;
  bool reported_error_ = false;
  uint64_t calls_ = 0;
};

// Opens the default device and makes it the game's sound, or leaves the silent backend in place
// when there is no device. Keep the result for as long as the game runs; destroying it puts the
// silent backend back.
class OpenAlAudio {
 public:
  OpenAlAudio();
  ~OpenAlAudio();
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;
  bool audible() const { return backend_ != nullptr; }
  OpenAlBackend* backend() const { return backend_.get(); }

 private:
  std::unique_ptr<OpenAlBackend> backend_;
};

}  // namespace plat
