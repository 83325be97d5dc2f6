// The two ad networks the game talks to, as interfaces: a primary network (interstitials and one
// shared rewarded video, addressed by ad-unit id) and a fallback video network (named placements,
// addressed by game id).
//
// Design note
// - Threads. A real ad SDK calls back on threads of its own. Every implementation here hands its
//   events to a `MainThreadQueue` and the handlers run only when the main thread drains that queue,
//   so game handlers always run on the main thread, between components' frame work, never in the
//   middle of it. No handler ever runs inside the call that caused it (show, load).
// - Lifetimes. An interstitial belongs to whoever created it; once it is destroyed (or released)
//   none of its events are delivered any more, even those already queued. Handlers that capture a
//   component should capture a checked `Ref`, since an event may arrive after a scene change.
// - The networks are engine services, looked up by interface type:
//   `engine.service<plat::PrimaryAdNetwork>()`, `engine.service<plat::FallbackAdNetwork>()`.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// What a load asks for. Empty by default: no keywords, no test devices.
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::string> test_devices;
};

enum class AdEventKind { loaded, failed_to_load, opening, started, rewarded, closed, left_application };

struct AdEvent {
  AdEventKind kind = AdEventKind::loaded;
  std::string message;      // failed_to_load: why
  double amount = 0;        // rewarded: how much
  std::string reward_type;  // rewarded: of what

  static AdEvent of(AdEventKind k, std::string why = {}) {
    AdEvent e;
    e.kind = k;
    e.message = std::move(why);
    return e;
  }
};

using AdHandler = std::function<void(const AdEvent&)>;

// Handlers by event kind; the ad objects of both networks keep one.
class AdHandlers {
 public:
  void add(AdEventKind kind, AdHandler fn) { handlers_.emplace_back(kind, std::move(fn)); }
  // Runs the handlers of e.kind in the order they were added. Main thread only.
  void fire(const AdEvent& e) const;
  void clear() { handlers_.clear(); }

 private:
  std::vector<std::pair<AdEventKind, AdHandler>> handlers_;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void on(AdEventKind kind, AdHandler fn) = 0;
  virtual void load(const AdRequest& request) = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
  // Nothing more is delivered for this ad, queued events included.
  virtual void destroy() = 0;
};

class RewardedVideoAd {
 public:
  virtual ~RewardedVideoAd() = default;
  virtual void on(AdEventKind kind, AdHandler fn) = 0;
  virtual void load(const AdRequest& request, const std::string& ad_unit_id) = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
};

class PrimaryAdNetwork {
 public:
  virtual ~PrimaryAdNetwork() = default;
  // Pause the game's sound and time while an ad covers it (the app is "in the background").
  virtual void set_pause_in_background(bool on) = 0;
  virtual void initialize(const std::string& app_id) = 0;
  virtual std::unique_ptr<InterstitialAd> create_interstitial(const std::string& ad_unit_id) = 0;
  // The one rewarded-video object of the network, shared by every caller.
  virtual RewardedVideoAd& rewarded_video() = 0;
};

// Results of a fallback show, with the fallback SDK's codes.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
const char* to_string(ShowResult r);

class FallbackAdNetwork {
 public:
  virtual ~FallbackAdNetwork() = default;
  virtual void initialize(const std::string& game_id, bool test_mode) = 0;
  virtual bool is_initialized() const = 0;
  // Ready to show the default placement now.
  virtual bool is_ready() const = 0;
  // Shows a placement; `result` arrives later on the main thread, once, whatever happens.
  virtual void show(const std::string& placement, std::function<void(ShowResult)> result) = 0;
};

// Work handed to the main thread from any thread. `post` may be called from anywhere; `drain`
// only from the main thread, which runs what was posted before the call, in posting order.
// Work posted while draining runs at the next drain.
class MainThreadQueue {
 public:
  void post(std::function<void()> fn);
  std::size_t drain();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> items_;
};

}  // namespace plat
