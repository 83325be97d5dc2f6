// Ads over a level in play: the game stands still (clock, physics, the offer's bar, its sound)
// while an ad covers it, the continue bought with a video continues the run and the failure is
// paid once, and a reward only ever pays the placement that asked for it.
#include <gtest/gtest.h>

#include "support/game_rig.hpp"
#include "engine/ads/ad_overlay.hpp"
#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/race.hpp"
#include "game/rewards/ads.hpp"
#include "game/rewards/settings.hpp"

namespace {

struct AdLevel : ::testing::Test {
  testing_rig::GameRig rig;
  rewards::GameSettings settings;
  plat::NullAudioBackend sound;
  plat::ScopedAudioBackend scoped{rig.engine, &sound};

  void SetUp() override {
    settings.local.load_latency = 0.1f;
    settings.local.fallback_ready_latency = 0.5f;
    settings.local.video_seconds = 5.0f;  // longer than the offer's 250-frame bar
    rig.engine.provide<rewards::GameSettings>(&settings);
    rewards::ensure_ad_objects(rig.engine);
  }
  plat::LocalAds& ads() { return rig.engine.find_path("AdService")->get<plat::LocalAdRuntime>()->ads(); }
  Timer_Script& clock() { return *rig.engine.find_with_tag("RaceManager")->get<Timer_Script>(); }
  // Career level 2 with a few seconds left, run down to the time-up offer.
  void run_to_time_up() {
    rig.career(2);
    rig.prefs.set_int("TCoins", 10);
    ASSERT_TRUE(rig.load("India"));
    rig.seconds(3.2f);
    clock().Minutes = 0;
    clock().Sec_ = 2;
    rig.seconds(2.1f);
    ASSERT_TRUE(rig.shown("HUD/TimeUp"));
  }
  // Career level 0 through Ready and Go, then over the finish line on the last lap.
  void run_to_the_finish() {
    rig.career(0);
    ASSERT_TRUE(rig.load("India"));
    rig.seconds(3.2f);
    auto* laps = RaceManager::rm.get();
    ASSERT_NE(laps, nullptr);
    laps->CurrentLap = laps->TotalNoOfLaps;
    plat::Object* line = rig.obj("FinishLine");
    ASSERT_NE(line, nullptr);
    line->set_active(true);
    auto* body = rig.engine.find_with_tag("CAR")->get_in_children<plat::Collider>();
    ASSERT_NE(body, nullptr);
    line->get<Level_Cmpt>()->on_trigger_enter(*body);
    ASSERT_TRUE(line->get<Level_Cmpt>()->Once);
  }
  Level_Manager& results() { return *rig.engine.find_with_tag("CAR")->get<Level_Manager>(); }
  void watch_to_the_end_and_close() {
    ASSERT_TRUE(rig.until([&] { return ads().showing() && ads().showing()->finished(); }, 20));
    ASSERT_TRUE(rig.tap("AdService/AdOverlay/Close"));
    rig.frames(2);
  }
};

TEST_F(AdLevel, AContinueBoughtWithAVideoContinuesTheRunAndItsFailureIsPaidOnce) {
  run_to_time_up();
  rig.frames(30);  // the primary video has loaded by now
  ASSERT_TRUE(rig.tap("HUD/TimeUp/ContinueVideo"));
  ASSERT_TRUE(ads().showing().has_value());
  EXPECT_TRUE(rig.engine.suspended());
  const float fill = plat::ui::fill_amount(rig.engine, "HUD/TimeUp/BarBack/Bar").value_or(-1);
  // The whole video plays while the offer would long have run out (5 s against ~4.2 s).
  rig.seconds(5.5f);
  EXPECT_FLOAT_EQ(plat::ui::fill_amount(rig.engine, "HUD/TimeUp/BarBack/Bar").value_or(-2), fill)
      << "the offer's bar stands still under the ad";
  EXPECT_FALSE(rig.shown("HUD/LevelFailed"));
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 10) << "nothing is paid under the ad";
  watch_to_the_end_and_close();
  EXPECT_FALSE(rig.engine.suspended());
  EXPECT_FALSE(rig.shown("HUD/TimeUp"));
  EXPECT_TRUE(rig.shown("HUD/Driving"));
  EXPECT_FALSE(rig.shown("HUD/LevelFailed"));
  EXPECT_FALSE(clock().TimerOn);
  EXPECT_GT(clock().Sec_, 9.0f) << "ten more seconds";

  // Some drifting banked in the extra time, so the failure pays something.
  auto* in = rig.engine.find_with_tag("CAR")->get<VehicleStandardInput>();
  in->_totaldriftscore = 330;
  auto* dc = driftchecker::dc.get();
  const missions::Payout p = missions::failed_payout(330, in->_totaledgedriftscore, dc->_Task1, dc->_Task2);
  ASSERT_GT(p.silver, 0);

  // The second time-up fails at once and pays the failure once.
  rig.seconds(10.5f);
  EXPECT_TRUE(clock().TimerOn);
  EXPECT_TRUE(rig.shown("HUD/LevelFailed"));
  rig.seconds(2.0f);
  EXPECT_TRUE(rig.shown("HUD/Results/Failed"));
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 10 + p.silver);
  // Stray continues and payouts (a late reward, a second call) change nothing.
  clock().Continue_afterwatchvideo();
  clock().Continue_withGoldCoins();
  rig.engine.find_with_tag("CAR")->get<Level_Manager>()->Next_();
  rig.seconds(1.0f);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), 10 + p.silver);
  EXPECT_TRUE(rig.shown("HUD/Results/Failed"));
  EXPECT_FALSE(rig.shown("HUD/Driving"));
}

TEST_F(AdLevel, AContinueVideoThatComesTooLatePaysNothingOnTheFailedLevel) {
  ads().settings().fill_rate = 0;                // the primary never fills...
  ads().settings().fallback_ready_latency = 30;  // ...and the fallback is slow
  run_to_time_up();
  ASSERT_TRUE(rig.tap("HUD/TimeUp/ContinueVideo"));
  rig.seconds(6.0f);  // the bar runs out while the video is still on its way
  EXPECT_TRUE(rig.shown("HUD/Results/Failed"));
  const int32_t coins = rig.prefs.get_int("TCoins");
  // The request went with the failure: the fallback never plays it, and a reward that arrives
  // anyway neither continues the run nor pays.
  EXPECT_FALSE(rig.engine.find_path("spotads")->get<spotadsdisplay1>()->addisp);
  rig.engine.find_path("ads")->get<PrimaryAdsDemoScript>()->HandleRewardBasedVideoRewarded(1, "coins");
  rig.frames(2);
  EXPECT_FALSE(rig.shown("HUD/Driving"));
  EXPECT_TRUE(clock().TimerOn);
  EXPECT_EQ(rig.prefs.get_int("TCoins"), coins);
}

// The finish banner has the screen first; the interstitial comes with the results card and covers
// neither, and the breakdown's rolling digits and count-up run only once it has closed.
TEST_F(AdLevel, TheFinishInterstitialFollowsTheBannerAndTheCountUpFollowsTheInterstitial) {
  run_to_the_finish();
  EXPECT_TRUE(rig.shown("HUD/RaceComplete"));
  rig.seconds(1.2f);
  EXPECT_FALSE(ads().showing().has_value()) << "nothing covers the finish banner";
  EXPECT_TRUE(rig.shown("HUD/RaceComplete"));
  EXPECT_FALSE(rig.shown("HUD/Results"));
  rig.seconds(0.2f);
  ASSERT_TRUE(ads().showing().has_value()) << "the interstitial comes with the results card";
  EXPECT_FALSE(ads().showing()->rewarded_video);
  EXPECT_TRUE(rig.shown("HUD/Results"));
  // It plays to its end; under it the breakdown neither pays nor counts.
  ASSERT_TRUE(rig.until([&] { return ads().showing()->finished(); }, 10));
  rig.seconds(2.0f);
  EXPECT_FALSE(results().results_paid());
  EXPECT_FALSE(rig.shown("HUD/Results/Total/Counting"));
  ASSERT_TRUE(rig.tap("AdService/AdOverlay/Close"));
  EXPECT_FALSE(ads().showing().has_value());
  // The rolling digits, then the breakdown counting up from nothing.
  rig.seconds(1.4f);
  EXPECT_FALSE(results().results_paid());
  ASSERT_TRUE(rig.until([&] { return results().results_paid(); }, 1));
  rig.frames(2);
  ASSERT_TRUE(rig.shown("HUD/Results/Total/Counting"));
  const std::string final_total = plat::ui::label_text(rig.engine, "HUD/Results/Total").value_or("?");
  const std::string counting = plat::ui::label_text(rig.engine, "HUD/Results/Total/Counting").value_or("?");
  EXPECT_LT(std::stol(counting), std::stol(final_total));
  rig.seconds(1.5f);
  EXPECT_FALSE(rig.shown("HUD/Results/Total/Counting")) << "the count-up has ended on the exact figures";
}

// A fallback interstitial that becomes ready only after the player has left the results stays
// unseen: it was the finished level's, not the next screen's.
TEST_F(AdLevel, AFinishInterstitialReadyOnlyAfterTheResultsWereLeftIsNotShownInTheNextScene) {
  ads().settings().fill_rate = 0;                // nothing on the primary...
  ads().settings().fallback_ready_latency = 20;  // ...and the fallback slow to be ready
  run_to_the_finish();
  rig.seconds(1.4f);
  ASSERT_TRUE(rig.shown("HUD/Results"));
  EXPECT_FALSE(ads().showing().has_value());
  rig.seconds(2.0f);
  ASSERT_TRUE(rig.tap("HUD/Results/Home"));
  rig.frames(2);
  ASSERT_EQ(rig.engine.scene_name(), "MainMenu");
  rig.seconds(20.0f);
  ASSERT_TRUE(ads().is_ready()) << "the fallback has become ready";
  EXPECT_FALSE(ads().showing().has_value());
  EXPECT_TRUE(plat::Log::get().contains("show asked for in a scene since left is not shown"));
}

TEST_F(AdLevel, GameTimeAndSoundStandStillWhileAnAdCoversTheLevelAndOnlyWhenThePauseOptionIsOn) {
  for (const bool pause_option : {true, false}) {
    SCOPED_TRACE(pause_option ? "pause in background on" : "off");
    testing_rig::GameRig r;
    plat::NullAudioBackend heard;
    plat::ScopedAudioBackend scoped_r(r.engine, &heard);
    r.engine.provide<rewards::GameSettings>(&settings);
    rewards::ensure_ad_objects(r.engine);
    r.career(0);
    ASSERT_TRUE(r.load("India"));
    r.seconds(4.0f);
    auto& local = r.engine.find_path("AdService")->get<plat::LocalAdRuntime>()->ads();
    local.set_pause_in_background(pause_option);  // the ad set-up turns it on; honoured either way
    Timer_Script& clk = *r.engine.find_with_tag("RaceManager")->get<Timer_Script>();
    rewards::show_interstitial(r.engine);
    r.frames(1);
    ASSERT_TRUE(local.showing().has_value());
    const double game_time = r.engine.time().time;
    const float sec = clk.Sec_, milli = clk.Milli_;
    EXPECT_EQ(plat::Audio::of(r.engine).paused(), pause_option);
    EXPECT_EQ(heard.paused(), pause_option);
    r.seconds(2.0f);
    if (pause_option) {
      EXPECT_EQ(r.engine.time().time, game_time);
      EXPECT_FLOAT_EQ(clk.Sec_, sec);
      EXPECT_FLOAT_EQ(clk.Milli_, milli);
    } else {
      EXPECT_GT(r.engine.time().time, game_time + 1.5);
      EXPECT_LT(clk.Sec_, sec);
    }
    ASSERT_TRUE(r.until([&] { return local.showing() && local.showing()->finished(); }, 10));
    ASSERT_TRUE(r.tap("AdService/AdOverlay/Close"));
    EXPECT_FALSE(plat::Audio::of(r.engine).paused());
    EXPECT_FALSE(heard.paused());
    const float before = clk.Sec_ * 60 + clk.Milli_;
    r.seconds(1.0f);
    EXPECT_LT(clk.Sec_ * 60 + clk.Milli_, before) << "the clock runs again once the ad is gone";
  }
}

}  // namespace
