#include "game/flow/loading.hpp"

#include <chrono>

void IntroLoader::update() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  since_job_ += engine().time().unscaled_delta_time;
  // At least one job a frame, so a slow machine still gets there; more while the budget lasts.
  while (done_ < jobs.size()) {
    if (min_job_seconds > 0 && since_job_ < min_job_seconds) break;
    since_job_ = 0;
    if (!jobs[done_].run()) ++failures_;
    ++done_;
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    if (ms >= budget_ms || min_job_seconds > 0) break;
  }
  if (bar) bar->set_value(progress());
  if (status) {
    if (!finished()) status->text = jobs[done_].label;
    else status->text = failures_ ? "Ready (some content could not be read)" : "Ready";
  }
}
