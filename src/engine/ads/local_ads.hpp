// A local stand-in for both ad networks that needs no network: ads "load" after a set latency
// with a set fill rate, and "play" as a full-screen overlay in the game with a countdown and a
// close button (see ad_overlay.hpp). A rewarded video pays only when it has played to the end
// before the player closes it.
//
// Design note
// - Engine-free and deterministic: `update(real_dt)` on the main thread advances loads and the ad
//   on screen; randomness (the fill rate) comes from a seeded generator, so a run with the same
//   settings and frames gives the same ads.
// - Events take the same road a real SDK's would: where the build has threads they are raised on
//   a callback thread of the local SDK, which posts them to the main-thread queue; `update` waits
//   for that thread to hand over what it raised this frame and then drains the queue, so handlers
//   run on the main thread in the frame the event happened, every run alike.
// - One ad is on screen at a time. While one shows, nothing else is loaded-and-ready from the
//   fallback network and a show request of the primary network fails with a closed event.
// - Test mode (on by default) marks every ad "Test ad" on screen, as an SDK's test ads are.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/table.hpp"
#include "engine/ads/ads.hpp"

namespace plat {

struct LocalAdSettings {
  bool test_mode = true;
  float fill_rate = 1.0f;              // 0..1: share of primary loads that succeed
  float load_latency = 0.5f;           // s of real time a primary load takes
  bool fail_loads = false;             // every primary load fails ("network error")
  float fallback_fill_rate = 1.0f;     // 0..1: share of fallback shows that play
  float fallback_ready_latency = 1.0f; // s after initialising until the fallback network is ready
  float video_seconds = 5.0f;          // s a rewarded video plays before it pays
  float interstitial_seconds = 3.0f;   // s an interstitial or fallback "video" plays
  double reward_amount = 1;            // what the primary rewarded event reports
  std::string reward_type = "coins";
  uint32_t seed = 1;
};

// Reads the "local" object of the ad settings into `out`. Missing fields keep their values; a field
// of the wrong type or out of range is recorded in the node's table (file, entry and field).
void read_local_ad_settings(const data::Node& local, LocalAdSettings& out);

// What is on screen, for the overlay.
struct AdShowing {
  enum class Kind { interstitial, rewarded, fallback };
  Kind kind = Kind::interstitial;
  std::string placement;   // fallback placement name; empty for the primary network
  float length = 0;        // s the ad plays
  float elapsed = 0;       // s played so far
  bool rewarded_video = false;  // pays when played to the end
  bool test_mode = true;
  bool finished() const { return elapsed >= length; }
  float seconds_left() const { return length > elapsed ? length - elapsed : 0.0f; }
};

class LocalAds final : public PrimaryAdNetwork, public FallbackAdNetwork {
 public:
  explicit LocalAds(LocalAdSettings settings = {});
  ~LocalAds() override;
  LocalAds(const LocalAds&) = delete;
  LocalAds& operator=(const LocalAds&) = delete;

  // --- PrimaryAdNetwork ---------------------------------------------------------------------
  void set_pause_in_background(bool on) override { pause_in_background_ = on; }
  void initialize(const std::string& app_id) override;
  std::unique_ptr<InterstitialAd> create_interstitial(const std::string& ad_unit_id) override;
  RewardedVideoAd& rewarded_video() override;

  // --- FallbackAdNetwork --------------------------------------------------------------------
  void initialize(const std::string& game_id, bool test_mode) override;
  bool is_initialized() const override { return fallback_initialized_; }
  bool is_ready() const override;
  void show(const std::string& placement, std::function<void(ShowResult)> result) override;

  // --- the local SDK ------------------------------------------------------------------------
  // Advances loads and the ad on screen, then delivers this frame's events. Main thread.
  void update(float real_dt);
  // The player closes the ad on screen (the overlay's close button).
  void close();
  const std::optional<AdShowing>& showing() const { return showing_; }
  bool pause_in_background() const { return pause_in_background_; }
  bool primary_initialized() const { return primary_initialized_; }
  const std::string& app_id() const { return app_id_; }
  const std::string& game_id() const { return game_id_; }
  const LocalAdSettings& settings() const { return settings_; }
  LocalAdSettings& settings() { return settings_; }
  MainThreadQueue& queue() { return queue_; }
  // Threads the last delivered event was raised on and handled on (tests check the hand-over).
  std::thread::id last_raised_on() const;
  std::thread::id last_handled_on() const { return last_handled_on_; }
  // How many primary loads and shows were asked for (tests, the benchmark).
  int loads_requested() const { return loads_requested_; }

  struct Unit;  // one interstitial or the rewarded video

 private:
  class CallbackThread;
  class Interstitial;
  class Rewarded;

  void start_load(const std::shared_ptr<Unit>& u);
  void show_unit(const std::shared_ptr<Unit>& u);
  void raise(const std::shared_ptr<Unit>& u, AdEvent e);
  void raise_result(std::function<void(ShowResult)> fn, ShowResult r);
  void deliver(std::function<void()> fn);
  void end_showing(bool closed_by_player);
  float roll();

  LocalAdSettings settings_;
  MainThreadQueue queue_;
  std::unique_ptr<CallbackThread> thread_;
  std::vector<std::weak_ptr<Unit>> units_;
  std::shared_ptr<Unit> video_unit_;
  std::unique_ptr<Rewarded> video_;
  bool pause_in_background_ = false;
  bool primary_initialized_ = false;
  bool fallback_initialized_ = false;
  float fallback_ready_in_ = 0;
  std::string app_id_, game_id_;
  std::optional<AdShowing> showing_;
  std::shared_ptr<Unit> showing_unit_;                // primary ad on screen
  std::function<void(ShowResult)> showing_result_;    // fallback ad on screen
  uint64_t rng_;
  int loads_requested_ = 0;
  std::thread::id last_handled_on_{};
};

}  // namespace plat
