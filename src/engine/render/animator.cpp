/*
 * Plays named states on layers. play() looks a name up, writes the state's pose to the object and
 * its children once, and hands the callback its first sample; update() then advances each running
 * layer and calls the callback again with the new time. Layers refer to states by index, so the
 * state list is only ever replaced in place or appended to. Poses go straight to the transforms,
 * so the latest one written to a child stands, whichever layer it came from.
 */
#include "engine/render/animator.hpp"

#include <algorithm>
#include <cmath>

namespace plat {

void Animator::add_state(State s) {
  // Replacing in place keeps the indices held by layers valid; it also keeps names unique, which
  // the search in play() relies on.
  for (State& existing : states_)
    if (existing.name == s.name) {
      existing = std::move(s);
      return;
    }
  states_.push_back(std::move(s));
}

bool Animator::has_state(std::string_view name) const {
  return std::any_of(states_.begin(), states_.end(), [&](const State& s) { return s.name == name; });
}

void Animator::play(std::string_view state, int layer, float normalized_time) {
  if (layer == -1) layer = 0;
  // Recorded before any check, with known still false, so refused calls show up in last_play() and
  // play_count() too.
  last_ = {std::string(state), layer, normalized_time, false, engine().time().frame_count};
  has_last_ = true;
  ++play_count_;
  if (layer < 0 || layer >= kMaxLayers) {
    log_warn("animator on " + object().name + ": layer " + std::to_string(layer) + " outside 0.." +
             std::to_string(kMaxLayers - 1) + ", play of \"" + std::string(state) + "\" ignored");
    return;
  }
  int index = -1;
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == state) index = static_cast<int>(i);
  if (index < 0) {
    const std::string name(state);
    if (std::find(reported_.begin(), reported_.end(), name) == reported_.end()) {
      reported_.push_back(name);
      log_warn("animator on " + object().name + ": no state \"" + name + "\"");
    }
    return;
  }
  last_.known = true;
  Layer& l = layers_[layer];
  l.state = index;
  // A NaN or infinite start would never recover through the additions in update(), so it starts
  // from 0.
  l.time = std::isfinite(normalized_time) ? normalized_time : 0.0f;
  const State& s = states_[static_cast<std::size_t>(index)];
  apply_pose(s);
  if (s.on_sample) s.on_sample(*this, l.time);
}

std::string Animator::current_state(int layer) const {
  if (layer < 0 || layer >= kMaxLayers) return {};
  const State* s = state_at(layers_[layer].state);
  return s ? s->name : std::string();
}

float Animator::normalized_time(int layer) const {
  if (layer < 0 || layer >= kMaxLayers) return 0;
  return layers_[layer].time;
}

void Animator::apply_pose(const State& s) {
  for (const PoseEntry& e : s.pose) {
    Object* target = e.path.empty() ? &object() : object().find_child(e.path);
    if (!target) {
      if (std::find(reported_.begin(), reported_.end(), e.path) == reported_.end()) {
        reported_.push_back(e.path);
        log_warn("animator on " + object().name + ": state \"" + s.name + "\" names a missing child \"" + e.path + "\"");
      }
      continue;
    }
    if (e.set_position) target->set_local_position(e.local_position);
    if (e.set_rotation) target->set_local_rotation(e.local_rotation);
  }
}

void Animator::update() {
  const float dt = engine().time().delta_time * speed;
  for (Layer& l : layers_) {
    const State* s = state_at(l.state);
    if (!s || s->length <= 0) continue;
    if (!s->loop && l.time >= 1.0f) continue;  // finished: stays on its last frame
    // With length 2, speed 1 and a 0.5 s frame, time grows by 0.25.
    l.time += dt / s->length;
    if (s->loop)
      l.time -= std::floor(l.time);
    else
      l.time = std::min(l.time, 1.0f);
    if (s->on_sample) s->on_sample(*this, l.time);
  }
}

}  // namespace plat
