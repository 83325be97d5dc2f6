// The ad networks and the game's placements: the main-thread hand-over, the local networks'
// loads and shows, and who gets paid for a watched video.
#include <gtest/gtest.h>

#include <thread>

#include "support/menu_fixture.hpp"
#include "engine/ads/local_ads.hpp"
#include "game/progress/keys.hpp"
#include "game/rewards/ads.hpp"

namespace {

namespace k = progress;
using plat::AdEventKind;

TEST(MainThreadQueue, WorkPostedFromAnotherThreadRunsOnlyWhenTheMainThreadDrains) {
  plat::MainThreadQueue q;
  std::thread::id ran_on{};
  int runs = 0;
  // The outer lambda runs on the worker and just posts; the inner one is the work, which waits in
  // the queue until `drain` calls it.
  std::thread t([&] { q.post([&] {
                  ran_on = std::this_thread::get_id();
                  ++runs;
                }); });
  // Joining first makes sure the post has happened, so the zero runs below show that posting does
  // not execute the work.
  t.join();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(q.pending(), 1u);
  EXPECT_EQ(q.drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(q.drain(), 0u);
}

// The local networks on their own, stepped by hand.
class LocalAdsTest : public ::testing::Test {
 protected:
  // Short latencies keep the tests quick. The primary and fallback networks get different ones,
  // 0.5 and 0.25 seconds, and a video lasts 2 seconds.
  plat::LocalAdSettings s = [] {
    plat::LocalAdSettings x;
    x.load_latency = 0.5f;
    x.video_seconds = 2.0f;
    x.fallback_ready_latency = 0.25f;
    return x;
  }();
  std::vector<std::string> events;
  // Advances the networks in frames of 1/60 second, rounded to the nearest whole frame: 0.4
  // seconds is 24 updates and 2.1 seconds is 126.
  void step(plat::LocalAds& ads, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) ads.update(1.0f / 60);
  }
  // Subscribes to six event kinds and appends their names to `events` in order of delivery, with
  // the message added when there is one, as in "failed: No fill". The handlers keep a pointer to
  // the fixture, so the ads object must not outlive it; the tests hold it as a local.
  void record(plat::RewardedVideoAd& v) {
    const std::pair<AdEventKind, const char*> kinds[] = {
        {AdEventKind::loaded, "loaded"},   {AdEventKind::failed_to_load, "failed"}, {AdEventKind::opening, "opening"},
        {AdEventKind::started, "started"}, {AdEventKind::rewarded, "rewarded"},     {AdEventKind::closed, "closed"}};
    for (const auto& [kind, name] : kinds)
      v.on(kind, [this, n = std::string(name)](const plat::AdEvent& e) {
        events.push_back(e.message.empty() ? n : n + ": " + e.message);
      });
  }
};

TEST_F(LocalAdsTest, ARewardedVideoLoadsAfterItsLatencyAndPaysOnlyWhenWatchedToTheEnd) {
  plat::LocalAds ads(s);
  ads.initialize("app");
  plat::RewardedVideoAd& v = ads.rewarded_video();
  record(v);
  v.load({}, "unit");
  step(ads, 0.4f);
  EXPECT_FALSE(v.is_loaded());
  // 0.4 seconds fell short of the 0.5 second latency; this brings the total to 0.6.
  step(ads, 0.2f);
  EXPECT_TRUE(v.is_loaded());
  // Handed over: raised on the SDK's thread where there are threads, handled on this one.
  EXPECT_EQ(ads.last_handled_on(), std::this_thread::get_id());
  EXPECT_NE(ads.last_raised_on(), std::this_thread::get_id());

  v.show();
  // Showing uses up the loaded video, so a second show needs another load first.
  EXPECT_FALSE(v.is_loaded());
  step(ads, 1.0f);
  // One of the video's two seconds has played, so closing now gives a closed event without a
  // reward.
  ads.close();  // too early
  step(ads, 0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "started", "closed"}));

  events.clear();
  v.load({}, "unit");
  step(ads, 0.6f);
  v.show();
  step(ads, 2.1f);
  // A finished video stays on screen until it is closed, and the reward is delivered ahead of the
  // closed event.
  EXPECT_TRUE(ads.showing()->finished());
  ads.close();
  step(ads, 0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "started", "rewarded", "closed"}));
}

TEST_F(LocalAdsTest, NoFillAndNetworkFailuresAreReportedWithAMessage) {
  const struct {
    float fill;
    bool fail;
    bool initialise;
    const char* expect;
  } cases[] = {{0.0f, false, true, "failed: No fill"},
               {1.0f, true, true, "failed: Network error (test setting)"},
               {1.0f, false, false, "failed: the network is not initialised"},
               {1.0f, false, true, "loaded"}};
  for (const auto& c : cases) {
    // Works on a copy, so one case's fill rate or failure setting does not carry over to the next.
    plat::LocalAdSettings x = s;
    x.fill_rate = c.fill;
    x.fail_loads = c.fail;
    plat::LocalAds ads(x);
    if (c.initialise) ads.initialize("app");
    events.clear();
    record(ads.rewarded_video());
    ads.rewarded_video().load({}, "unit");
    step(ads, 1);
    // A load gives exactly one event, success or failure. Even a network that was not initialised
    // answers with a message and does not stay silent.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], c.expect);
  }
}

TEST_F(LocalAdsTest, AnInterstitialDestroyedWithEventsQueuedDeliversNothing) {
  plat::LocalAds ads(s);
  ads.initialize("app");
  auto ad = ads.create_interstitial("unit");
  int heard = 0;
  ad->on(AdEventKind::loaded, [&](const plat::AdEvent&) { ++heard; });
  ad->load({});
  step(ads, 1);
  EXPECT_EQ(heard, 1);
  // No step runs between this load and the destroy, so its event is still outstanding when the ad
  // goes away. The count must stay at the one from the first load.
  ad->load({});
  ads.settings().load_latency = 0;
  ad->destroy();
  step(ads, 1);
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(ad->is_loaded());
}

TEST_F(LocalAdsTest, FallbackShowsResultFinishedSkippedOrFailed) {
  plat::LocalAds ads(s);
  std::vector<plat::ShowResult> results;
  auto note = [&](plat::ShowResult r) { results.push_back(r); };
  // The callback is still called when the show cannot start, which puts Failed first in the
  // results.
  ads.show("rewardedVideo", note);  // not initialised
  ads.initialize("game", true);
  EXPECT_FALSE(ads.is_ready());
  step(ads, 0.3f);
  EXPECT_TRUE(ads.is_ready());
  ads.show("rewardedVideo", note);
  EXPECT_FALSE(ads.is_ready());  // one ad at a time
  // Half a second of a two-second video counts as skipped; the 2.1 seconds further down count as
  // finished.
  step(ads, 0.5f);
  ads.close();
  step(ads, 0.1f);
  ads.show("rewardedVideo", note);
  step(ads, 2.1f);
  ads.close();
  step(ads, 0.1f);
  EXPECT_EQ(results, (std::vector<plat::ShowResult>{plat::ShowResult::Failed, plat::ShowResult::Skipped,
                                                     plat::ShowResult::Finished}));
}

// The game's placements in the menu scene.
class PlacementTest : public menutest::MenuTest {};

TEST_F(PlacementTest, WithNothingLoadedTheFallbackVideoPaysOnceAndASkippedOneLeavesTheRewardArmed) {
  settings.local.fill_rate = 0;  // the primary network never fills
  open_menu();
  auto* spot = e.find_path("spotads")->get<spotadsdisplay1>();
  ASSERT_TRUE(spot);
  // The tap finds no primary video, so it arms the reward in `addisp` and turns to the fallback
  // network.
  ASSERT_TRUE(tap("Canvas/MainMenu/Gift"));
  EXPECT_TRUE(plat::Log::get().contains("Reward based video ad is not ready yet"));
  EXPECT_TRUE(spot->addisp);
  ASSERT_TRUE(wait_for_ad());
  EXPECT_EQ(ads()->showing()->placement, "rewardedVideo");
  ASSERT_TRUE(tap("AdService/AdOverlay/Close"));  // skipped
  frame(5);
  EXPECT_EQ(key(k::TCoins), 0);
  EXPECT_TRUE(spot->addisp) << "a skipped video leaves the reward armed";

  spot->Loadads();  // a show that does not arm: finished, it pays the armed reward once
  ASSERT_TRUE(wait_for_ad());
  watch_ad_to_the_end();
  EXPECT_EQ(key(k::TCoins), 500);
  EXPECT_FALSE(spot->addisp);
  // The payout has cleared `addisp`, so another finished video has nothing to pay and the coins
  // stay at 500.
  spot->Loadads();
  ASSERT_TRUE(wait_for_ad());
  watch_ad_to_the_end();
  EXPECT_EQ(key(k::TCoins), 500);
}

TEST_F(PlacementTest, TapsWhileAVideoIsOnItsWayQueueNoMoreAndAFallbackInterstitialPaysNothing) {
  settings.local.fill_rate = 0;
  settings.local.fallback_ready_latency = 0.5f;
  open_menu();
  // The first call opens a request and the other 29 are ignored while it is outstanding.
  for (int i = 0; i < 30; ++i) cm().GiftCoins_Add();
  // Were this accepted, `Where_` would change and the gift video would pay out for something else.
  cm().Watch_A_video_tounlock();  // refused too: the gift video keeps its own reward
  EXPECT_EQ(cm().Where_, "Gift");
  ASSERT_TRUE(wait_for_ad());
  watch_ad_to_the_end();
  EXPECT_EQ(key(k::TCoins), 500);
  EXPECT_FALSE(wait_for_ad(120)) << "thirty taps, one video";
  EXPECT_EQ(key(k::TCoins), 500);

  cm().GiftCoins_Add();  // the last one was paid: a new request goes through
  ASSERT_TRUE(wait_for_ad());
  watch_ad_to_the_end();
  EXPECT_EQ(key(k::TCoins), 1000);

  // With no interstitial loaded, the request goes to the fallback's "video" placement. Watching
  // that to the end must not pay, unlike "rewardedVideo".
  rewards::show_interstitial(e);
  EXPECT_TRUE(plat::Log::get().contains("Interstitial is not ready yet"));
  ASSERT_TRUE(wait_for_ad());
  EXPECT_EQ(ads()->showing()->placement, "video");
  watch_ad_to_the_end();
  EXPECT_EQ(key(k::TCoins), 1000);
}

TEST_F(PlacementTest, AVideoAskedForInTheMenuIsDroppedWhenTheSceneIsLeft) {
  settings.local.fill_rate = 0;  // it waits for the fallback network...
  settings.local.fallback_ready_latency = 2.0f;
  open_menu();
  cm().GiftCoins_Add();
  auto* spot = e.find_path("spotads")->get<spotadsdisplay1>();
  EXPECT_TRUE(spot->addisp);
  open_menu();  // ...and the scene changes before it is ready
  // `spot` was fetched before the scene changed and is read after it, so the test relies on the
  // object outliving the scene. Leaving must disarm the reward as well as drop the request.
  EXPECT_FALSE(spot->addisp);
  EXPECT_FALSE(e.find_path("ads")->get<PrimaryAdsDemoScript>()->video_request().has_value());
  EXPECT_FALSE(wait_for_ad(240)) << "the video of the scene that was left never plays";
  EXPECT_EQ(key(k::TCoins), 0);
  // A reward that still arrives (a network delivering late) pays nothing either.
  e.find_path("ads")->get<PrimaryAdsDemoScript>()->HandleRewardBasedVideoRewarded(1, "coins");
  EXPECT_EQ(key(k::TCoins), 0);
}

// Ad events in every order a network might deliver them: each request pays at most once, and
// only in the scene that asked.
TEST_F(PlacementTest, AnAdEventStormPaysEachRequestOnceAndOnlyWhereItWasAsked) {
  settings.local.fill_rate = 0;
  settings.local.fallback_ready_latency = 100;  // the real fallback never shows: events come by hand
  // These are the steps a case is made of: callbacks from either network, a scene change, or a new
  // gift request. The loop below calls the handlers directly, so a case fixes the exact order.
  enum Ev { reward, close, fallback_finished, fallback_skipped, leave_scene, ask_again };
  // A close leaves the request open, so a later reward still pays, while a payout or a scene
  // change ends it. In the last case the first reward pays 500, the new request survives its close
  // and pays 500 more, and the final reward finds nothing open: 1000 in all.
  const struct {
    const char* name;
    std::vector<Ev> events;
    int paid;  // gift payouts of 500
  } cases[] = {
      {"rewarded", {reward}, 1},
      {"rewarded twice", {reward, reward}, 1},
      {"closed, then a late reward", {close, reward}, 1},
      {"rewarded, closed, rewarded", {reward, close, reward}, 1},
      {"both networks report it", {fallback_finished, reward}, 1},
      {"fallback twice", {fallback_finished, fallback_finished}, 1},
      {"skipped, then finished", {fallback_skipped, fallback_finished}, 1},
      {"closed early, never rewarded", {close}, 0},
      {"never finishing", {}, 0},
      {"reward after the scene changed", {leave_scene, reward, fallback_finished}, 0},
      {"paid, then asked again and paid", {reward, ask_again, close, reward, reward}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the store starts the coins at zero, so the expected total is simply 500 times
    // `paid`.
    prefs.clear();
    open_menu();
    auto* script = e.find_path("ads")->get<PrimaryAdsDemoScript>();
    auto* spot = e.find_path("spotads")->get<spotadsdisplay1>();
    cm().GiftCoins_Add();
    for (Ev ev : c.events) {
      switch (ev) {
        case reward: script->HandleRewardBasedVideoRewarded(1, "coins"); break;
        case close: script->HandleRewardBasedVideoClosed(); break;
        case fallback_finished: spot->HandleAdResult(plat::ShowResult::Finished); break;
        case fallback_skipped: spot->HandleAdResult(plat::ShowResult::Skipped); break;
        case leave_scene: open_menu(); break;
        case ask_again: cm().GiftCoins_Add(); break;
      }
      // A frame runs after each event, so the game can react to it before the next one arrives.
      frame();
    }
    EXPECT_EQ(key(k::TCoins), 500 * c.paid);
    // Cases such as "closed early" end with a request still open, which would make the next case's
    // gift request be refused.
    script->drop_video_request("next case");
  }
}
// Records a payout on the car in play.
class FakeResults : public plat::Component {
 public:
  int paid = 0;
  FakeResults() { op("watchedvideo", [this] { ++paid; }); }
};

TEST_F(PlacementTest, GamePlayDecidesWhoIsPaid) {
  open_menu();
  // The dispatch is called directly below, without a gift request, so the test sets the reward's
  // destination itself.
  cm().Where_ = "Gift";
  plat::Object& car = e.create("Car");
  car.tag = "CAR";
  auto& results = car.add<FakeResults>();
  set(k::GamePlay, 0);
  // With GamePlay at 0 the menu's gift pays 500 coins and the car is left alone. With 1 the car's
  // "watchedvideo" operation runs and the coins stay as they were.
  rewards::reward_dispatch(e);
  EXPECT_EQ(key(k::TCoins), 500);
  EXPECT_EQ(results.paid, 0);
  set(k::GamePlay, 1);
  rewards::reward_dispatch(e);
  EXPECT_EQ(key(k::TCoins), 500);
  EXPECT_EQ(results.paid, 1);
}

TEST_F(PlacementTest, AnInterstitialLoadedOnThePrimaryShowsAndIsReplaced) {
  open_menu();
  // Gives the primary network time to finish loading the interstitial that the menu asked for.
  frame(30);
  auto* script = e.find_path("ads")->get<PrimaryAdsDemoScript>();
  ASSERT_TRUE(script->interstitial && script->interstitial->is_loaded());
  // Kept just to compare addresses: `ShowInterstitial` puts a new ad in its place, so this pointer
  // must not be used to reach the old one afterwards.
  plat::InterstitialAd* first = script->interstitial.get();
  script->ShowInterstitial();
  EXPECT_NE(script->interstitial.get(), first);
  ASSERT_TRUE(wait_for_ad());
  watch_ad_to_the_end();
  EXPECT_TRUE(plat::Log::get().contains("HandleInterstitialLoaded event received"));
  EXPECT_FALSE(plat::Log::get().contains("Interstitial is not ready yet"));
  // The ad objects outlive the scene.
  open_menu();
  // The same address after reopening the menu shows that the script was kept and not created
  // again.
  EXPECT_EQ(e.find_path("ads")->get<PrimaryAdsDemoScript>(), script);
}

}  // namespace
