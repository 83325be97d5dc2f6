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

void Clips::provide(std::string name, Recipe make) { recipes_[std::move(name)] = std::move(make); }

bool Clips::make(std::string_view name) {
  auto r = recipes_.find(name);
  if (r == recipes_.end() || !r->second) return false;
  auto have = clips_.find(name);
  if (have != clips_.end() && !have->second->samples.empty()) return false;
  std::shared_ptr<AudioClip> made = r->second();
  if (!made) return false;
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

std::shared_ptr<AudioClip> Clips::find(std::string_view name) {
  make(name);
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
