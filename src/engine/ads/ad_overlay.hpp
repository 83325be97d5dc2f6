// The in-game side of the local ads: one persistent scene object, "AdService", that owns a
// `LocalAds`, offers it as both ad networks, steps it every frame on real time (ads play on while
// the game is paused) and draws what is on screen as a full-screen overlay:
//
//   AdService/AdOverlay            canvas over everything, shown only while an ad plays
//   AdService/AdOverlay/Backdrop   full-screen dark image; it takes every touch meant for the game
//   AdService/AdOverlay/Title      "Test ad" in test mode, else "Advertisement"
//   AdService/AdOverlay/Countdown  "Reward in 4", "Reward earned", "Ad ends in 2", "Ad finished"
//   AdService/AdOverlay/Progress   bar filling over the ad's length
//   AdService/AdOverlay/Close      the close button (closing a rewarded video early pays nothing)
//
// An ad over the game sends it to the background, as a real network's full-screen ad does: with
// the pause-in-background option on (the game sets it), the engine is suspended while any ad is on
// screen, so game time, physics, the game's frame work and its sound stand still and resume when
// the ad closes; only this object keeps running. With the option off the game runs on under the
// overlay (the backdrop takes its touches).
#pragma once

#include <memory>

#include "engine/ads/local_ads.hpp"
#include "engine/core/core.hpp"

namespace plat {

class LocalAdRuntime : public Component {
 public:
  static constexpr const char* kObjectName = "AdService";

  explicit LocalAdRuntime(LocalAdSettings settings = {});
  ~LocalAdRuntime() override;

  LocalAds& ads() { return *ads_; }
  // The overlay's close button.
  void Close();

  void awake() override;
  void update() override;
  // Again after the frame's routines: an ad shown by a waiting routine is on screen this frame.
  void late_update() override {
    refresh_overlay();
    hold_game();
  }
  void on_destroy() override;

  // The name the ad service holds the engine's suspension under.
  static constexpr const char* kSuspendHolder = "ad on screen";

 private:
  void build_overlay();
  void refresh_overlay();
  void hold_game();

  std::unique_ptr<LocalAds> ads_;
  ObjRef overlay_, title_, countdown_, progress_;
};

// The engine's local ad service: creates "AdService" on first use (it survives scene loads) and
// returns it; later calls return the same one and ignore `settings`.
LocalAdRuntime& install_local_ads(Engine& e, const LocalAdSettings& settings = {});

}  // namespace plat
