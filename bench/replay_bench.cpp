// Recordings: what recording costs a three-minute career level (the same run with and without
// the recorder), the size of its recording, encoding and decoding it, and replaying it at 4x.
// Targets: recording under 1% of the level's simulation time; a three-minute run under 8 KB; a 4x
// replay far inside a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "../tests/support/game_rig.hpp"
#include "game/replay/director.hpp"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 180 * 60;

void BM_Replay_LevelWithoutRecorder(benchmark::State& state) {
  for (auto _ : state) {
    testing_rig::GameRig rig;
    rig.career(4);  // India, two laps in 3:00
    rig.load("India");
    content::attach_bot(rig.engine);
    for (int i = 0; i < kFrames; ++i) rig.engine.tick(kFrame);
    benchmark::DoNotOptimize(rig.prefs.get_int("TCoins"));
  }
}
BENCHMARK(BM_Replay_LevelWithoutRecorder)->Unit(benchmark::kMillisecond)->Iterations(5);

replay::Recording recorded_level(std::size_t* bytes = nullptr, double* recorder_s = nullptr, bool free_drive = false) {
  testing_rig::GameRig rig;
  replay::Director director(rig.engine, rig.input, rig.prefs, "");
  rig.engine.provide<replay::Director>(&director);
  director.profile = recorder_s != nullptr;
  if (free_drive) rig.quick(0, true);
  else rig.career(4);
  rig.load("India");
  content::attach_bot(rig.engine);
  for (int i = 0; i < kFrames; ++i) director.frame(kFrame);
  replay::Recording r = director.last_run() ? director.last_run()->recording : *director.unfinished();
  if (bytes) *bytes = replay::encode(r).size();
  if (recorder_s) *recorder_s = director.recorder_seconds;
  return r;
}

// The recorder's own time (its per-step and per-frame work, timed inside the run) against the
// whole run's: the share of the simulation that recording costs.
void BM_Replay_LevelWithRecorder(benchmark::State& state) {
  std::size_t bytes = 0;
  double seconds = 0, recorder = 0, total = 0;
  for (auto _ : state) {
    double r_s = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const replay::Recording r = recorded_level(&bytes, &r_s);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    recorder += r_s;
    seconds = static_cast<double>(r.frame_ticks.size()) / 60.0;
    benchmark::DoNotOptimize(r.controls.size());
  }
  state.counters["recording_bytes"] = static_cast<double>(bytes);
  state.counters["recorded_s"] = seconds;
  state.counters["recorder_share_pct"] = 100.0 * recorder / std::max(total, 1e-9);
}

// Three minutes of free driving (no finish ends it): the size of a three-minute recording.
void BM_Replay_ThreeMinutesOfFreeDriving(benchmark::State& state) {
  std::size_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const replay::Recording r = recorded_level(&bytes, nullptr, true);
    seconds = static_cast<double>(r.frame_ticks.size()) / 60.0;
  }
  state.counters["recording_bytes"] = static_cast<double>(bytes);
  state.counters["recorded_s"] = seconds;
}
BENCHMARK(BM_Replay_ThreeMinutesOfFreeDriving)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Replay_LevelWithRecorder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Replay_EncodeAndDecode(benchmark::State& state) {
  const replay::Recording r = recorded_level();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto b = replay::encode(r);
    bytes = b.size();
    auto d = replay::decode(b);
    benchmark::DoNotOptimize(d.recording);
  }
  state.counters["recording_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Replay_EncodeAndDecode)->Unit(benchmark::kMicrosecond);

// A displayed frame at 4x runs four recorded frames: its CPU time is what a phone must fit in
// 16.7 ms next to drawing.
void BM_Replay_At4x(benchmark::State& state) {
  const replay::Recording r = recorded_level();
  double worst_ms = 0, frames = 0, total_ms = 0;
  for (auto _ : state) {
    testing_rig::GameRig rig;
    replay::Director director(rig.engine, rig.input, rig.prefs, "");
    rig.engine.provide<replay::Director>(&director);
    director.start_replay(r, false);
    director.speed = 4.0f;
    for (int i = 0; i < kFrames / 4 + 10 && !director.replay_done(); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      director.frame(kFrame);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (i > 0) worst_ms = std::max(worst_ms, ms);  // the first frame loads the scene
      if (i > 0) total_ms += ms, frames += 1;
    }
    if (!director.replay_matched()) state.SkipWithError("the replay diverged");
  }
  state.counters["mean_ms_per_displayed_frame"] = total_ms / std::max(frames, 1.0);
  state.counters["worst_ms_per_displayed_frame"] = worst_ms;
}
BENCHMARK(BM_Replay_At4x)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
