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
#pragma once

#include <memory>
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
  void ShowRewardBasedVideo();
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

 private:
  plat::PrimaryAdNetwork* network() const;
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

  virtual const char* placement() const = 0;

 protected:
  spotadsdisplay();
  // What a Finished result of an armed show does.
  virtual void paid() {}
  plat::FallbackAdNetwork* network() const;
  void initialise_network() const;
};

// Rewarded videos of the fallback network: a Finished armed show pays like a primary video.
class spotadsdisplay1 : public spotadsdisplay {
 public:
  const char* placement() const override { return "rewardedVideo"; }

 protected:
  void paid() override;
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

// What the menu's and the level's video buttons call: ShowRewardBasedVideo on "ads".
void show_reward_based_video(plat::Engine& e);
void show_interstitial(plat::Engine& e);

// The ad objects of the run, created once: "ads", "spotads", and the local ad networks when no
// network service is provided yet. Safe to call from every scene builder.
void ensure_ad_objects(plat::Engine& e);

}  // namespace rewards
