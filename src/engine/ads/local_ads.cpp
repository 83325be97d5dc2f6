/*
 * Simulates ad loads, fill, playback and payout with timers and turns the outcomes into events for
 * the game. A handle given to the game shares a Unit with LocalAds: a load starts a countdown in
 * it, update() settles the result, and a show fills showing_, which stays set until close().
 * Outcomes pass through deliver() into queue_, and handlers run when update() drains that queue.
 * The owner therefore has to keep calling update(): without it no load ends, no ad advances and no
 * event arrives.
 */
#include "engine/ads/local_ads.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdint>

#include "engine/core/log.hpp"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// Without threads thread_ stays null and deliver() runs its job in place. The event still goes
// through queue_, so handlers wait for update() here too.
#define SLIPANGLE_ADS_THREAD 0
#else
#define SLIPANGLE_ADS_THREAD 1
#endif

namespace plat {

// --- settings ------------------------------------------------------------------------------------

void read_local_ad_settings(const data::Node& j, LocalAdSettings& out) {
  if (!j.is_object()) {
    j.fail("expected an object");
    return;
  }
  // Fields are read into a copy that replaces `out` only if the node is still ok at the end, so
  // one bad field leaves the whole of `out` as it was.
  LocalAdSettings s = out;
  s.test_mode = j.flag("test_mode", s.test_mode);
  s.fail_loads = j.flag("fail_loads", s.fail_loads);
  s.fill_rate = j.real("fill_rate", 0, 1, s.fill_rate);
  s.fallback_fill_rate = j.real("fallback_fill_rate", 0, 1, s.fallback_fill_rate);
  s.load_latency = j.real("load_latency", 0, 600, s.load_latency);
  s.fallback_ready_latency = j.real("fallback_ready_latency", 0, 600, s.fallback_ready_latency);
  s.video_seconds = j.real("video_seconds", 0.1f, 600, s.video_seconds);
  s.interstitial_seconds = j.real("interstitial_seconds", 0.1f, 600, s.interstitial_seconds);
  s.reward_amount = j.number("reward_amount", -1e9, 1e9, s.reward_amount);
  s.reward_type = j.text("reward_type", s.reward_type);
  // The default is passed as a signed int, so a current seed above INT32_MAX is capped first; the
  // plain cast could make it negative.
  s.seed = static_cast<uint32_t>(j.whole("seed", 0, INT32_MAX, static_cast<int>(std::min<uint32_t>(s.seed, INT32_MAX))));
  j.refuse_unknown();
  if (j.ok()) out = s;
}

// --- the SDK's callback thread -------------------------------------------------------------------

class LocalAds::CallbackThread {
 public:
  CallbackThread() : worker_([this] { run(); }) {}
  ~CallbackThread() {
    {
      // stop_ changes under the mutex so that the worker cannot miss it between testing its wait
      // condition and going to sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  void post(std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(fn));
      // Counts queued and running jobs together. An empty jobs_ would not do for wait_idle(),
      // since the last job leaves the deque before it runs.
      ++outstanding_;
    }
    wake_.notify_one();
  }
  // Returns once everything posted so far has run.
  void wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return outstanding_ == 0; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, nothing left
      auto fn = std::move(jobs_.front());
      jobs_.pop_front();
      // The lock is released while the job runs, so post() is not held up by it.
      lock.unlock();
      fn();
      lock.lock();
      if (--outstanding_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  int outstanding_ = 0;
  bool stop_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

// --- ad objects ----------------------------------------------------------------------------------

struct LocalAds::Unit {
  AdShowing::Kind kind = AdShowing::Kind::interstitial;
  std::string ad_unit_id;
  AdHandlers handlers;
  bool loading = false;
  float load_left = 0;
  bool loaded = false;
  bool destroyed = false;
};

class LocalAds::Interstitial final : public InterstitialAd {
 public:
  Interstitial(LocalAds& ads, std::shared_ptr<Unit> u) : ads_(ads), unit_(std::move(u)) {}
  // Queued events and the ad on screen can still hold the Unit after its handle is gone; the mark
  // makes raise() drop what is left for it.
  ~Interstitial() override { unit_->destroyed = true; }
  void on(AdEventKind kind, AdHandler fn) override { unit_->handlers.add(kind, std::move(fn)); }
  void load(const AdRequest&) override {
    if (!unit_->destroyed) ads_.start_load(unit_);
  }
  bool is_loaded() const override { return !unit_->destroyed && unit_->loaded; }
  void show() override {
    if (!unit_->destroyed) ads_.show_unit(unit_);
  }
  void destroy() override {
    // An ad already on screen is not taken down by this: showing_ stays until close(), and the
    // closed event raised then is dropped.
    unit_->destroyed = true;
    unit_->loaded = unit_->loading = false;
  }

 private:
  LocalAds& ads_;
  std::shared_ptr<Unit> unit_;
};

class LocalAds::Rewarded final : public RewardedVideoAd {
 public:
  Rewarded(LocalAds& ads, std::shared_ptr<Unit> u) : ads_(ads), unit_(std::move(u)) {}
  void on(AdEventKind kind, AdHandler fn) override { unit_->handlers.add(kind, std::move(fn)); }
  void load(const AdRequest&, const std::string& ad_unit_id) override {
    // All callers share this Unit, so the latest load replaces the id and discards a video that
    // was ready. Handlers added earlier stay.
    unit_->ad_unit_id = ad_unit_id;
    ads_.start_load(unit_);
  }
  bool is_loaded() const override { return unit_->loaded; }
  void show() override { ads_.show_unit(unit_); }

 private:
  LocalAds& ads_;
  std::shared_ptr<Unit> unit_;
};

// --- the network ---------------------------------------------------------------------------------

namespace {
// Shared by all LocalAds in the process. The id is written on the callback thread and read from
// others, hence the mutex.
std::mutex g_raised_mutex;
std::thread::id g_last_raised_on{};
}  // namespace

// A xorshift state of zero would stay zero for good. The + 1 prevents that: seed 0 starts at 1,
// and the product of a 32-bit seed is too small to wrap round to zero.
LocalAds::LocalAds(LocalAdSettings settings) : settings_(std::move(settings)), rng_(settings_.seed * 2654435761ull + 1) {
#if SLIPANGLE_ADS_THREAD
  thread_ = std::make_unique<CallbackThread>();
#endif
  video_unit_ = std::make_shared<Unit>();
  video_unit_->kind = AdShowing::Kind::rewarded;
  units_.push_back(video_unit_);
  video_ = std::make_unique<Rewarded>(*this, video_unit_);
}

LocalAds::~LocalAds() {
  // Stop the callback thread first: nothing may post into the queue while it goes away.
  thread_.reset();
}

void LocalAds::initialize(const std::string& app_id) {
  app_id_ = app_id;
  primary_initialized_ = true;
}

std::unique_ptr<InterstitialAd> LocalAds::create_interstitial(const std::string& ad_unit_id) {
  auto u = std::make_shared<Unit>();
  u->kind = AdShowing::Kind::interstitial;
  u->ad_unit_id = ad_unit_id;
  // units_ holds weak pointers, so a Unit dies with its last user; the expired entries are swept
  // here and in update().
  std::erase_if(units_, [](const std::weak_ptr<Unit>& w) { return w.expired(); });
  units_.push_back(u);
  return std::make_unique<Interstitial>(*this, u);
}

RewardedVideoAd& LocalAds::rewarded_video() { return *video_; }

void LocalAds::initialize(const std::string& game_id, bool test_mode) {
  // A repeated call neither restarts the ready countdown nor changes the game id.
  if (fallback_initialized_) return;
  game_id_ = game_id;
  fallback_initialized_ = true;
  fallback_ready_in_ = settings_.fallback_ready_latency;
  // The argument can switch test mode on but not off; the setting wins when it is already true.
  if (test_mode) settings_.test_mode = true;
}

bool LocalAds::is_ready() const { return fallback_initialized_ && fallback_ready_in_ <= 0 && !showing_; }

float LocalAds::roll() {
  // xorshift64*: small, fast and the same on every build.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  const uint64_t r = rng_ * 2685821657736338717ull;
  // Takes the top 24 bits, which a float holds exactly, giving 0 up to but not including 1. With
  // the test `roll() >= rate`, a rate of 1 therefore never fails and a rate of 0 always does.
  return static_cast<float>((r >> 40) & 0xffffff) / static_cast<float>(1u << 24);
}

void LocalAds::start_load(const std::shared_ptr<Unit>& u) {
  ++loads_requested_;
  // Asking again gives up an ad that was ready and restarts a countdown under way. Even with zero
  // latency the result comes from update(), not from here.
  u->loaded = false;
  u->loading = true;
  u->load_left = settings_.load_latency;
}

void LocalAds::show_unit(const std::shared_ptr<Unit>& u) {
  if (!u->loaded) {
    log_info("local ads: show asked for an ad that is not loaded; nothing shown");
    return;
  }
  if (showing_) {
    // The player cannot reach a button under the overlay, but code can: refuse, as an SDK does.
    log_info("local ads: an ad is already on screen; this one closes unseen");
    raise(u, AdEvent::of(AdEventKind::closed));
    return;
  }
  // Showing spends the ad: is_loaded() turns false and another load is needed before the next
  // show.
  u->loaded = false;
  AdShowing s;
  s.kind = u->kind;
  s.rewarded_video = u->kind == AdShowing::Kind::rewarded;
  s.length = s.rewarded_video ? settings_.video_seconds : settings_.interstitial_seconds;
  s.test_mode = settings_.test_mode;
  showing_ = s;
  showing_unit_ = u;
  showing_result_ = nullptr;
  raise(u, AdEvent::of(AdEventKind::opening));
  if (s.rewarded_video) raise(u, AdEvent::of(AdEventKind::started));
}

void LocalAds::show(const std::string& placement, std::function<void(ShowResult)> result) {
  // Covers three cases: not initialised, still counting down, and another ad on screen. None of
  // them draws a random number.
  if (!is_ready()) {
    raise_result(std::move(result), ShowResult::Failed);
    return;
  }
  if (roll() >= settings_.fallback_fill_rate) {
    raise_result(std::move(result), ShowResult::Failed);
    return;
  }
  AdShowing s;
  s.kind = AdShowing::Kind::fallback;
  s.placement = placement;
  s.rewarded_video = placement == "rewardedVideo";
  s.length = s.rewarded_video ? settings_.video_seconds : settings_.interstitial_seconds;
  s.test_mode = settings_.test_mode;
  showing_ = s;
  // With no Unit set, update() raises no rewarded event for this ad; the caller learns the outcome
  // from `result` when it closes.
  showing_unit_.reset();
  showing_result_ = std::move(result);
}

void LocalAds::deliver(std::function<void()> fn) {
  if (thread_)
    thread_->post(std::move(fn));
  else
    fn();
}

void LocalAds::raise(const std::shared_ptr<Unit>& u, AdEvent e) {
  // Raised on the SDK's thread, handled on the main thread.
  deliver([this, u, e = std::move(e)] {
    {
      std::lock_guard<std::mutex> lock(g_raised_mutex);
      g_last_raised_on = std::this_thread::get_id();
    }
    queue_.post([this, u, e] {
      // Tested when the event runs rather than when it is raised, so destroying the ad in between
      // still silences it.
      if (u->destroyed) return;
      last_handled_on_ = std::this_thread::get_id();
      u->handlers.fire(e);
    });
  });
}

void LocalAds::raise_result(std::function<void(ShowResult)> fn, ShowResult r) {
  if (!fn) return;
  deliver([this, fn = std::move(fn), r] {
    {
      std::lock_guard<std::mutex> lock(g_raised_mutex);
      g_last_raised_on = std::this_thread::get_id();
    }
    queue_.post([this, fn, r] {
      last_handled_on_ = std::this_thread::get_id();
      fn(r);
    });
  });
}

std::thread::id LocalAds::last_raised_on() const {
  std::lock_guard<std::mutex> lock(g_raised_mutex);
  return g_last_raised_on;
}

void LocalAds::update(float real_dt) {
  if (real_dt < 0) real_dt = 0;
  std::erase_if(units_, [](const std::weak_ptr<Unit>& w) { return w.expired(); });
  // Copy: a raised event never changes the list, but stay safe against reentry later.
  const auto units = units_;
  for (const auto& w : units) {
    auto u = w.lock();
    if (!u || u->destroyed || !u->loading) continue;
    // With a latency of 0.5 and frames of 0.2 the rest goes 0.3, 0.1, -0.1, so the load settles on
    // the third update.
    u->load_left -= real_dt;
    if (u->load_left > 0) continue;
    u->loading = false;
    // The roll comes last, so loads that fail for the first two reasons leave the random sequence
    // where it was.
    if (!primary_initialized_) {
      raise(u, AdEvent::of(AdEventKind::failed_to_load, "the network is not initialised"));
    } else if (settings_.fail_loads) {
      raise(u, AdEvent::of(AdEventKind::failed_to_load, "Network error (test setting)"));
    } else if (roll() >= settings_.fill_rate) {
      raise(u, AdEvent::of(AdEventKind::failed_to_load, "No fill"));
    } else {
      u->loaded = true;
      raise(u, AdEvent::of(AdEventKind::loaded));
    }
  }
  if (fallback_initialized_ && fallback_ready_in_ > 0) fallback_ready_in_ = std::max(0.0f, fallback_ready_in_ - real_dt);
  if (showing_) {
    // Comparing before and after makes the reward fire once. At 4.9 of 5 s a 0.2 s step is clamped
    // to 5 and pays; on the next frame was_finished is already true.
    const bool was_finished = showing_->finished();
    showing_->elapsed = std::min(showing_->length, showing_->elapsed + real_dt);
    if (!was_finished && showing_->finished() && showing_->rewarded_video && showing_unit_) {
      AdEvent e = AdEvent::of(AdEventKind::rewarded);
      e.amount = settings_.reward_amount;
      e.reward_type = settings_.reward_type;
      raise(showing_unit_, e);
    }
  }
  // Waiting must come before draining, or an event raised this frame could still be on the
  // callback thread and slip to a later frame.
  if (thread_) thread_->wait_idle();
  queue_.drain();
}

void LocalAds::close() {
  if (!showing_) return;
  end_showing(true);
}

void LocalAds::end_showing(bool) {
  // The state is copied and cleared first, so the overlay is free for another ad before the
  // closing event reaches a handler at the next drain.
  const AdShowing s = *showing_;
  showing_.reset();
  if (s.kind == AdShowing::Kind::fallback) {
    // Closing a 5 s video at 2 s reports Skipped, at 5 s Finished. The member is then set to null
    // because a moved-from std::function has no specified content.
    raise_result(std::move(showing_result_), s.finished() ? ShowResult::Finished : ShowResult::Skipped);
    showing_result_ = nullptr;
  } else if (auto u = std::move(showing_unit_)) {
    raise(u, AdEvent::of(AdEventKind::closed));
  }
  showing_unit_.reset();
}

}  // namespace plat
