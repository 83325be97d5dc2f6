// The intro's loading work: a list of jobs run a few per frame, with the progress shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/ui/ui.hpp"

struct LoadJob {
  std::string label;           // what the player reads while it runs ("Tuning the cars")
  std::function<bool()> run;   // false: the job failed (it logs why); loading goes on
};

// Runs its jobs in order, at most `budget_ms` of work per frame, and moves a bar and a label.
class IntroLoader : public plat::Component {
 public:
  std::vector<LoadJob> jobs;
  plat::Ref<plat::ui::ProgressBar> bar;
  plat::Ref<plat::ui::Label> status;
  float budget_ms = 4.0f;
  // Real seconds each job is shown at least, so the player can follow the bar; 0: as fast as
  // the budget allows. The work is not slowed: it runs while the start-up chain's timers run.
  float min_job_seconds = 0.0f;

  void update() override;
  float progress() const { return jobs.empty() ? 1.0f : static_cast<float>(done_) / static_cast<float>(jobs.size()); }
  bool finished() const { return done_ >= jobs.size(); }
  int failures() const { return failures_; }

 private:
  std::size_t done_ = 0;
  int failures_ = 0;
  float since_job_ = 1e9f;  // the first job runs at once
};
