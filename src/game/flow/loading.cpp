#include "game/flow/loading.hpp"

#include <chrono>

void IntroLoader::update() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  // At least one job a frame, so a slow machine still gets there; more while the budget lasts.
  while (done_ < jobs.size()) {
    if (!jobs[done_].run()) ++failures_;
    ++done_;
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    if (ms >= budget_ms) break;
  }
  if (bar) bar->set_value(progress());
  if (status) {
    if (!finished()) status->text = jobs[done_].label;
    else status->text = failures_ ? "Ready (some content could not be read)" : "Ready";
  }
}
