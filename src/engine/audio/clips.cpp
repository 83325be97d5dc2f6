#include "engine/audio/clips.hpp"

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"

namespace plat {

Clips& Clips::get() {
  if (Engine* e = Engine::current()) return of(*e);
  // Never destroyed: what is built with no engine alive (tools, plain unit tests) stays valid.
  static Clips* process = new Clips();
  return *process;
}

Clips& Clips::of(Engine& e) { return e.own<Clips>(); }

std::shared_ptr<AudioClip> Clips::add(std::shared_ptr<AudioClip> c) {
  if (c) clips_[c->name] = c;
  return c;
}

void Clips::provide(std::string name, Recipe make, float length) {
  recipes_[std::move(name)] = Kept{std::move(make), length > 0 ? length : 0.0f};
}

bool Clips::make(std::string_view name) {
  auto r = recipes_.find(name);
  if (r == recipes_.end() || !r->second.make) return false;
  auto have = clips_.find(name);
  if (have != clips_.end() && !have->second->samples.empty()) return false;
  std::shared_ptr<AudioClip> made = r->second.make();
  if (!made) return false;
  log_debug("sound: made the samples of '" + std::string(name) + "'");
  if (have == clips_.end()) {
    made->name = std::string(name);
    clips_.emplace(std::string(name), std::move(made));
    return true;
  }
  // A stand-in someone already holds: fill it in, so every holder hears the sound.
  AudioClip& c = *have->second;
  c.samples = std::move(made->samples);
  c.sample_rate = made->sample_rate;
  c.channels = made->channels;
  c.length = c.duration();
  ++c.version;
  return true;
}

void Clips::prepare(std::string_view name) {
  if (synthesis_) {
    make(name);
    return;
  }
  if (clips_.count(name)) return;  // a stand-in, or made before synthesis was switched off
  auto r = recipes_.find(name);
  if (r == recipes_.end() || !r->second.make) return;
  if (r->second.length <= 0) {
    make(name);  // no length to stand in with: a clip that lasts as long as it should comes first
    return;
  }
  clips_.emplace(std::string(name), AudioClip::named(std::string(name), r->second.length));
}

std::shared_ptr<AudioClip> Clips::find(std::string_view name) {
  prepare(name);
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

std::shared_ptr<AudioClip> Clips::clip(std::string_view name) {
  std::shared_ptr<AudioClip> c = find(name);
  if (!c && reported_.insert(std::string(name)).second) log_warn("missing clip asset \"" + std::string(name) + "\"");
  return c;
}

void Clips::clear() {
  clips_.clear();
  recipes_.clear();
  reported_.clear();
}

}  // namespace plat
