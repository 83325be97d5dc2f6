// Runs an automation script against a live engine, one frame at a time.
#pragma once

#include <string>
#include <vector>

#include "app/script.hpp"
#include "engine/core/core.hpp"

namespace plat {

class Input;
class PrefStore;

class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, Input& input, PrefStore& prefs, std::vector<ScriptCommand> commands);

  bool has_commands() const { return !commands_.empty(); }
  // Every command has run and nothing it started is still under way (a drag, a tap's release).
  bool finished() const {
    return next_ >= commands_.size() && !waiting() && drag_frames_left_ == 0 && releases_.empty() && key_releases_.empty();
  }
  // More commands after the ones given (a console, a test that goes on with the same devices).
  void add_commands(std::vector<ScriptCommand> more) {
    for (auto& c : more) commands_.push_back(std::move(c));
  }
  // Runs the commands due before the next frame. False on a run-time failure (see error()).
  bool step();
  const std::string& error() const { return error_; }

  // The state a dump prints: scene, frame, game time, every key, and the asked objects.
  static std::string dump_json(Engine& engine, PrefStore& prefs, const std::vector<std::string>& paths);
  // What a player sees of one object: active flag, label text, fill amount, button state.
  static std::string read_json(Engine& engine, const std::string& path);
  // Every widget on screen, in draw order, as one JSON line (see script.hpp).
  static std::string widgets_json(Engine& engine);

 private:
  // Game seconds, plus the seconds the game stood still under an ad: a wait goes on through an ad
  // as a player's would, so a script never waits for ever on one nobody closes.
  double clock() const { return engine_.time().time + engine_.time().suspended_time; }
  bool waiting() const { return wait_frames_ > 0 || wait_until_ >= 0 || !wait_scene_.empty(); }
  bool run(const ScriptCommand& c);
  bool fail(const ScriptCommand& c, const std::string& msg);

  Engine& engine_;
  Input& input_;
  PrefStore& prefs_;
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  long wait_frames_ = 0;
  double wait_until_ = -1;   // game time
  std::string wait_scene_;
  double wait_scene_deadline_ = 0;
  std::vector<std::string> releases_;  // taps release on the following frame
  std::vector<int> key_releases_;
  // Fingers of the script's own touches: a tap and a drag each press and lift with one id.
  static constexpr int kTouchFinger = 91;
  static constexpr int kDragFinger = 90;
  int drag_id_ = kDragFinger;
  int drag_frames_left_ = 0;
  int drag_total_ = 0;
  float drag_[4]{};
  std::string error_;
  bool tilt_on_ = false;  // the scripted tilt sensor reports every frame while on
  float tilt_ = 0;
};

}  // namespace plat
