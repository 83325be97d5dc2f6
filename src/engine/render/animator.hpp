// Animators: named states played on layers at a normalized time, the way the game starts its
// wheel and driver poses. Kept small on purpose: a state is a pose (local positions and
// rotations of named children) and/or a callback, with a length over which its normalized time
// runs; no blending.
//
// The last play call is recorded, whether or not the state is known, so tests and automation can
// see what the game asked for; an unknown state changes nothing else and is logged once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {

class Animator : public Component {
 public:
  static constexpr int kMaxLayers = 8;

  struct PoseEntry {
    std::string path{};  // child path below the animator's object ("" is the object itself)
    Vec3 local_position{};
    Quat local_rotation{};
    bool set_position = true;
    bool set_rotation = true;
  };
  struct State {
    std::string name{};
    float length = 0;   // s for normalized time 0..1; 0: a still pose
    bool loop = false;
    std::vector<PoseEntry> pose{};  // applied when the state is played
    // Called when played and every frame while the state runs, with its normalized time.
    std::function<void(Animator&, float normalized_time)> on_sample{};
  };
  struct Play {
    std::string state{};
    int layer = 0;
    float normalized_time = 0;
    bool known = false;     // the state was registered
    uint64_t frame = 0;     // engine frame of the call
  };

  float speed = 1;  // multiplier of how fast normalized time runs

  // Registers a state; a state of the same name is replaced.
  void add_state(State s);
  bool has_state(std::string_view name) const;
  // Layer -1 means the base layer; layers outside 0..kMaxLayers-1 are ignored and logged.
  void play(std::string_view state, int layer = 0, float normalized_time = 0);
  // The last play call, or null before the first.
  const Play* last_play() const { return has_last_ ? &last_ : nullptr; }
  int play_count() const { return play_count_; }
  // What a layer plays now: empty before its first known play.
  std::string current_state(int layer = 0) const;
  float normalized_time(int layer = 0) const;

  void update() override;

 private:
  struct Layer {
    int state = -1;  // index into states_
    float time = 0;  // normalized
  };
  const State* state_at(int i) const { return i >= 0 && i < static_cast<int>(states_.size()) ? &states_[i] : nullptr; }
  void apply_pose(const State& s);
  std::vector<State> states_;
  Layer layers_[kMaxLayers];
  Play last_;
  bool has_last_ = false;
  int play_count_ = 0;
  std::vector<std::string> reported_;
};

}  // namespace plat
