// How a drift feels, in figures, from the telemetry of a run: while the drift score runs, is the car
// sideways; does a held drift stay held; does centring the steering straighten the car. Shared by
// the feel tests (a thumb on every location and car archetype) and the bot's career runs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/driving/telemetry.hpp"

namespace testing_rig {

struct DriftFeel {
  int scoring_steps = 0;
  int sliding_steps = 0;       // scoring steps with |slip| at or above kSlideDeg
  double slip_sum = 0;         // |slip| over the scoring steps (deg)
  float max_held_slip = 0;     // |slip| at most while the drift score runs (deg)
  int centrings = 0;           // the steering centred in a slide and left there for the recovery window
  int slow_recoveries = 0;     // ... of which did not get under kStraightDeg within kRecoverSeconds
  float worst_recovery = 0;    // longest of them (s)
  float worst_swing = 0;       // biggest slip on the other side after centring (deg)

  static constexpr float kSlideDeg = 15.0f;
  static constexpr float kStraightDeg = 5.0f;
  static constexpr float kRecoverSeconds = 1.5f;
  static constexpr float kSpinDeg = 100.0f;

  float sliding_share() const { return scoring_steps ? static_cast<float>(sliding_steps) / scoring_steps : 0.0f; }
  float mean_slip() const { return scoring_steps ? static_cast<float>(slip_sum / scoring_steps) : 0.0f; }

  void add(const DriftFeel& o) {
    scoring_steps += o.scoring_steps;
    sliding_steps += o.sliding_steps;
    slip_sum += o.slip_sum;
    max_held_slip = std::max(max_held_slip, o.max_held_slip);
    centrings += o.centrings;
    slow_recoveries += o.slow_recoveries;
    worst_recovery = std::max(worst_recovery, o.worst_recovery);
    worst_swing = std::max(worst_swing, o.worst_swing);
  }

  std::string row() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%5.1f%% sliding, mean %4.1f deg, held max %5.1f, recoveries %d (slow %d, worst %.2f s, swing %.1f)",
                  100.0f * sliding_share(), mean_slip(), max_held_slip, centrings, slow_recoveries, worst_recovery,
                  worst_swing);
    return buf;
  }
};

// `dt` is the physics step. Only samples at speed say anything about a slide; the rest count as
// scoring steps that were not sliding, which is what a player would see.
inline DriftFeel measure_drift_feel(const std::vector<driving::TelemetrySample>& s, float dt) {
  DriftFeel f;
  const int window = static_cast<int>(std::lround(DriftFeel::kRecoverSeconds / dt));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& x = s[i];
    const float slip = std::fabs(x.slip_deg);
    const bool reversing = x.speed < 0;
    if (x.scoring) {
      ++f.scoring_steps;
      f.slip_sum += slip;
      if (slip >= DriftFeel::kSlideDeg && !reversing) ++f.sliding_steps;
    }
    // Rolling backwards (backing away from a wall) is a manoeuvre, not a drift: it never counts
    // as sliding.
    if (x.scoring && !reversing) f.max_held_slip = std::max(f.max_held_slip, slip);
    // A centring: the steering comes back to 0 with the car sideways. It is judged until the
    // steering is pressed again or the recovery time is up; pressed again before either the car
    // straightened or the time ran out, it says nothing.
    if (i == 0 || x.steer != 0 || s[i - 1].steer == 0 || slip < DriftFeel::kSlideDeg || reversing) continue;
    const float side = x.slip_deg > 0 ? 1.0f : -1.0f;
    int k = 0, straight_at = -1;
    float swing = 0;
    for (; k <= window && i + static_cast<std::size_t>(k) < s.size(); ++k) {
      const auto& y = s[i + static_cast<std::size_t>(k)];
      if (y.steer != 0) break;
      if (straight_at < 0 && std::fabs(y.slip_deg) < DriftFeel::kStraightDeg) straight_at = k;
      swing = std::max(swing, -side * y.slip_deg);
    }
    if (straight_at < 0 && k <= window) continue;  // pressed again (or the run ended) first
    ++f.centrings;
    f.worst_swing = std::max(f.worst_swing, swing);
    if (straight_at < 0) {
      ++f.slow_recoveries;
      f.worst_recovery = std::max(f.worst_recovery, DriftFeel::kRecoverSeconds);
    } else {
      f.worst_recovery = std::max(f.worst_recovery, static_cast<float>(straight_at) * dt);
    }
  }
  return f;
}

}  // namespace testing_rig
