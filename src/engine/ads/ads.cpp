#include "engine/ads/ads.hpp"

namespace plat {

void AdHandlers::fire(const AdEvent& e) const {
  // A handler may add handlers (a reload subscribes nothing new, but be safe): walk a copy.
  const auto snapshot = handlers_;
  for (const auto& [kind, fn] : snapshot)
    if (kind == e.kind && fn) fn(e);
}

const char* to_string(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Failed";
}

void MainThreadQueue::post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back(std::move(fn));
}

std::size_t MainThreadQueue::drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(items_);
  }
  // Run outside the lock: a handler may post (a reload raises events of its own).
  for (auto& fn : batch) fn();
  return batch.size();
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

}  // namespace plat
