// Records every level run, keeps the personal bests, and plays recordings back.
//
// Design note
// - The app hands every frame to Director::frame(), which ticks the engine. While a gameplay
//   scene runs (and no replay plays) the frame time is snapped to the recording grid and kept,
//   and the on-screen control state's `before_step` hook keeps one control byte per physics step.
//   Presses that are not driving controls (pause, resume, continues) come in through RunMarks.
// - A run ends at its payout (Level_Manager::run_paid). Its recording and the ghost track (the
//   car's pose every kGhostStride steps, sampled live) go to the bests when it beats the stored
//   best of that career level or quick-play location, and to `on_run_finished`.
// - A replay loads the recording's scene with a sandbox store seeded from the recording's keys,
//   puts the recorded control bytes into the control state before every step and feeds the
//   engine the recorded frame times: the game logic runs again. A replay frame never runs with
//   another frame time, so pause and slow motion tick fewer recorded frames per displayed frame
//   (the widget toolkit still routes touches on frames that tick none). Scrubbing back reloads
//   the scene and runs forward as fast as the frame budget allows.
// - At the end a replay compares its scores, payout and final car pose with the recorded totals;
//   any difference is reported as a divergence instead of a result. Only a replay started with
//   `pays` (the command-line `--replay`) merges the sandbox's changes into the player's store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "game/replay/recording.hpp"

class myscript;
class VehicleStandardInput;
class Level_Manager;

namespace plat {
class Input;
class PrefStore;
}  // namespace plat

namespace replay {

struct GhostSample {
  float x = 0, y = 0, z = 0;
  float yaw = 0;  // degrees about +y
};
constexpr uint32_t kGhostStride = 6;  // physics steps between ghost samples

struct BestRun {
  Recording recording;
  std::vector<GhostSample> ghost;
};

// The best file of one level: its recording and ghost track, CRC-checked.
std::vector<uint8_t> encode_best(const BestRun& best);
std::optional<BestRun> decode_best(std::span<const uint8_t> bytes);

// Personal bests, one file per career level or quick-play location, in `folder`.
class Bests {
 public:
  explicit Bests(std::string folder) : folder_(std::move(folder)) {}
  static std::string name_for(const Start& s);  // "career-3" or "quick-Rome"
  std::string path_for(const Start& s) const;
  // The stored best of the run `s` starts, loaded once from its file.
  const BestRun* find(const Start& s);
  const BestRun* find_career(int32_t level);
  // Keeps `run` when it has totals and beats the stored best by points. True when kept.
  bool offer(const BestRun& run);
  std::function<void()> on_written;  // after every file written (the browser syncs its files)
  const std::string& folder() const { return folder_; }

 private:
  const BestRun* load(const std::string& name, const std::string& path);
  std::string folder_;
  struct Entry {
    std::string name;
    std::optional<BestRun> run;
  };
  std::vector<Entry> cache_;
};

enum class ReplayCamera { chase = 0, trackside = 1, orbit = 2 };

class Director {
 public:
  Director(plat::Engine& engine, plat::Input& input, plat::PrefStore& store, std::string bests_folder);
  ~Director();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  // One displayed frame: ticks the engine once, or as many recorded frames as the replay asks.
  void frame(float real_dt);

  // --- recording --------------------------------------------------------------------------
  bool recording() const { return capturing_; }
  const Recording& current() const { return capture_; }
  // The last run that reached its results (or the replay just watched), for REPLAY.
  const std::optional<BestRun>& last_run() const { return last_; }
  std::function<void(const Recording&)> on_run_finished;
  // Where the SHARE button sends a finished run (the browser makes a link of it); unset: no button.
  std::function<void(const Recording&)> share;
  // The run in progress, finished or not (for `--record` when the program ends mid-run).
  std::optional<Recording> unfinished() const;
  void mark(EventKind kind);  // a non-driving press in the run being recorded
  void mark_camera() { camera_pressed_ = true; }
  // When set, the time spent recording (the per-step control byte, the per-frame bookkeeping)
  // adds up in recorder_seconds, for the benchmark that holds it against the simulation's.
  bool profile = false;
  double recorder_seconds = 0;

  // --- bests and ghosts --------------------------------------------------------------------
  Bests& bests() { return bests_; }
  // The ghost the current attempt races (the best of this level, or a shared run to race).
  const BestRun* ghost() const { return ghost_ ? &*ghost_ : nullptr; }
  // The next attempt at that run's level races `run` instead of the stored best.
  void race_next(BestRun run) { race_next_ = std::move(run); }

  // --- replay -------------------------------------------------------------------------------
  // Loads the recording's scene and plays it. `pays`: the sandbox's changes reach the store at
  // the end (when the replay did not diverge). False (with `error`) when it cannot start.
  bool start_replay(const Recording& rec, bool pays, std::string* error = nullptr);
  // Leaves a replay: the player's store comes back, and `scene` loads (empty: the menu).
  void end_replay(const std::string& scene = {});
  // Leaves a finished replay for an attempt at its level, racing the replayed run as the ghost.
  // The player drives their own selected car.
  bool race_replay();
  bool replaying() const { return replay_ != nullptr; }
  bool replay_done() const;
  // Non-empty when the replay came out otherwise than its recording said.
  const std::string& divergence() const;
  bool replay_matched() const;  // done, checked and identical
  float speed = 1.0f;           // 0.25, 1 or 4
  bool lockstep = false;        // one recorded frame per displayed frame (headless runs)
  bool paused = false;
  ReplayCamera camera = ReplayCamera::chase;  // the scene places it (chase: its follow camera)
  // 0..1 of the recorded frames played.
  float progress() const;
  void seek(float fraction);
  const Recording* replay_recording() const;

 private:
  struct Replay;
  void on_scene_loaded(const std::string& name);
  void begin_capture(const std::string& scene);
  void on_step(myscript& ms);
  void after_tick();
  void finish_capture();
  void replay_tick();
  void restart_replay_scene();
  void check_replay_end();
  void sampled();
  void sample_ghost();

  plat::Object* car();  // the car in play, looked up once per scene

  plat::Engine& engine_;
  plat::Input& input_;
  plat::ObjRef car_;
  VehicleStandardInput* car_input_ = nullptr;  // components of car_, valid while it is
  Level_Manager* car_results_ = nullptr;
  plat::PrefStore& store_;
  Bests bests_;
  bool capturing_ = false;
  bool camera_pressed_ = false;
  Recording capture_;
  std::vector<GhostSample> capture_ghost_;
  std::optional<BestRun> last_;
  std::optional<BestRun> ghost_;
  std::optional<BestRun> race_next_;
  std::unique_ptr<Replay> replay_;
  std::string no_divergence_;
};

}  // namespace replay
