// The ad placements: interstitials and the shared rewarded video on the primary network, the
// fallback network's videos when the primary has nothing loaded, and the routing of a watched
// rewarded video to whoever pays it (the menu or the level's results).
//
// Design note
// - `PrimaryAdsDemoScript` sits on the object named "ads"; `spotadsdisplay1` (rewarded) and
//   `spotadsdisplay2` (interstitial) on the object tagged "spotads". Both objects survive scene
//   loads, so one instance of each serves the whole run (`ensure_ad_objects` creates them).
// - The networks are the engine's PrimaryAdNetwork and FallbackAdNetwork services; their events
//   reach the handlers here on the main thread only (see engine/ads/ads.hpp).
// - Handlers hold checked references: an event arriving after its component is gone does nothing.
// - One rewarded video is asked for at a time, and its reward belongs to the scene that asked: a
//   request made in the menu never pays in a level. While a request waits for its video, further
//   requests are refused (thirty taps queue one video, not thirty). The request is paid at most
//   once, by whichever of the primary's rewarded event or the fallback's Finished result comes
//   first; later, duplicated or stray rewards pay nothing. Leaving the scene drops the request
//   and stops its fallback wait, and so does the requester giving up (a level that fails while
//   its continue video is on the way).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/ads.hpp"
#include "engine/core/core.hpp"

class PrimaryAdsDemoScript : public plat::Component {
 public:
  PrimaryAdsDemoScript();

  std::unique_ptr<plat::InterstitialAd> interstitial;  // replaced on every request
  plat::RewardedVideoAd* rewardBasedVideo = nullptr;   // the network's shared video, taken at start

  void start() override;
  void on_destroy() override;

  void ShowInterstitial();
  // False when a video asked for earlier is still on its way (this request is then refused).
  bool ShowRewardBasedVideo();
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  plat::AdRequest CreateAdRequest() const { return {}; }

  // Primary network events.
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded(double amount, const std::string& type);
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoLeftApplication();

  // The rewarded video asked for and not yet paid.
  struct VideoRequest {
    uint64_t scene = 0;     // the engine's scene serial when it was asked for
    bool closed = false;    // its video closed unpaid: a late reward still pays it, a new request replaces it
  };
  const std::optional<VideoRequest>& video_request() const { return request_; }
  // A video (of either network) was watched: pays the open request once, else nothing.
  void pay_video_request(const char* source);
  // The request's video closed or failed without paying.
  void video_closed_unpaid();
  // Forgets the open request and stops its fallback wait; nothing it asked for will pay.
  void drop_video_request(const std::string& why);

 private:
  plat::PrimaryAdNetwork* network() const;
  std::optional<VideoRequest> request_;
};

// The fallback network's videos. `freecoins` shows one and arms the reward; `Loadads` shows one
// without arming it. Each request starts its own waiting routine, which polls the network once a
// frame until it is ready and then shows the placement.
class spotadsdisplay : public plat::Component {
 public:
  bool addisp = false;  // a freecoins show is waiting for its Finished result

  void start() override;
  void freecoins();
  void Loadads();
  void ShowAdWhenReady();
  void HandleAdResult(plat::ShowResult result);
  // Stops every wait for a show and disarms the reward.
  void cancel_waits();

  virtual const char* placement() const = 0;

 protected:
  spotadsdisplay();
  // What a Finished result of an armed show does, and an armed show that did not finish.
  virtual void paid() {}
  virtual void unpaid() {}
  plat::FallbackAdNetwork* network() const;
  void initialise_network() const;
};

// Rewarded videos of the fallback network: a Finished armed show pays like a primary video.
class spotadsdisplay1 : public spotadsdisplay {
 public:
  const char* placement() const override { return "rewardedVideo"; }

 protected:
  void paid() override;
  void unpaid() override;
};

// Interstitials of the fallback network: they pay nothing.
class spotadsdisplay2 : public spotadsdisplay {
 public:
  const char* placement() const override { return "video"; }
};

namespace rewards {

// Pays a watched rewarded video: "GamePlay" 0 pays the menu (ControllerMenu.watchedvideo),
// otherwise the results of the car in play (the object tagged "CAR").
void reward_dispatch(plat::Engine& e);

// What the menu's and the level's video buttons call: ShowRewardBasedVideo on "ads". False when
// the request was refused (a video asked for earlier is still on its way, or there is no "ads").
bool show_reward_based_video(plat::Engine& e);
// The requester gives up its open video request (nothing it asked for will pay).
void drop_video_request(plat::Engine& e, const std::string& why);
void show_interstitial(plat::Engine& e);

// The ad objects of the run, created once: "ads", "spotads", and the local ad networks when no
// network service is provided yet. Safe to call from every scene builder.
void ensure_ad_objects(plat::Engine& e);

}  // namespace rewards
