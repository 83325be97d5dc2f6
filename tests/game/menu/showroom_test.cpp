// The menu's start-up, its screens, the showroom and the menu's rewarded videos.
#include "game/menu/car_look.hpp"
#include "support/menu_fixture.hpp"
#include "game/progress/keys.hpp"

namespace menutest {
namespace {

namespace k = progress;

TEST_F(MenuTest, FirstStartGrantsTheStartingItemsAndOffersDayOneBehindWhichTheMenuWaits) {
  load_menu();
  // The calendar is up and the controller has not started: no showroom state, no volume yet.
  EXPECT_TRUE(shown("Canvas/Daily"));
  EXPECT_FALSE(shown("Canvas/MainMenu"));
  EXPECT_FALSE(cm().enabled());
  EXPECT_FALSE(prefs.has_key(k::Volume));
  EXPECT_FALSE(prefs.has_key(k::car_owned(0)));

  ASSERT_TRUE(tap("Canvas/Daily/Back"));
  frame();
  EXPECT_TRUE(cm().enabled());
  EXPECT_TRUE(shown("Canvas/MainMenu"));
  EXPECT_EQ(key(k::car_owned(0)), 1);
  EXPECT_EQ(key(k::GamePlay), 0);
  EXPECT_EQ(key(k::quick(0)), 1);
  for (int car : {0, 11, 22}) {
    EXPECT_EQ(key(k::car_neon(car, 0)), 6);
    EXPECT_EQ(key(k::car_light(car, 1)), 6);
    EXPECT_EQ(key(k::car_wheel(car, 0)), 6);
    EXPECT_EQ(key(k::car_light_stored(car)), 1);
  }
  EXPECT_EQ(key(k::helmet(0)), 5);
  // The per-frame pass runs now: the slider's value is the master volume and is stored.
  EXPECT_TRUE(prefs.has_key(k::Volume));
  EXPECT_FLOAT_EQ(prefs.get_float(k::Volume), plat::Audio::of(e).master_volume());
  // Car 0 is owned: play buttons, no price.
  EXPECT_TRUE(shown("Canvas/MainMenu/Career"));
  EXPECT_FALSE(shown("Canvas/MainMenu/Buy"));
  // With the head-light granted, the first car shows its lights at once.
  EXPECT_TRUE(cm().shown_car()->Main_HeadLight->active_self());
}

TEST_F(MenuTest, ShowroomStepsThroughTheCarsWithOneDetailPanelAndBoundedArrows) {
  open_menu();
  ControllerMenu& c = cm();
  const int last = static_cast<int>(c.All_Cars.size()) - 1;
  ASSERT_EQ(last, 22);
  EXPECT_FALSE(shown("Canvas/MainMenu/Prev"));
  ASSERT_TRUE(tap("Canvas/MainMenu/Next"));
  EXPECT_EQ(c.presentcarid, 1);
  EXPECT_TRUE(shown("Canvas/MainMenu/Prev"));
  ASSERT_TRUE(tap("Canvas/MainMenu/Prev"));
  EXPECT_EQ(c.presentcarid, 0);
  EXPECT_FALSE(shown("Canvas/MainMenu/Prev"));
  for (int i = 0; i < last; ++i) c.NextCar();
  frame();
  EXPECT_EQ(c.presentcarid, last);
  EXPECT_FALSE(shown("Canvas/MainMenu/Next"));
  // A call past the hidden button must not step off the list.
  c.NextCar();
  EXPECT_EQ(c.presentcarid, last);
  ASSERT_TRUE(tap("Canvas/MainMenu/Prev"));
  EXPECT_TRUE(shown("Canvas/MainMenu/Next"));
  int panels = 0;
  for (const auto& d : c.cardetailes_) panels += d->active_self() ? 1 : 0;
  EXPECT_EQ(panels, 1);
  EXPECT_TRUE(c.cardetailes_[static_cast<std::size_t>(c.presentcarid)]->active_self());
  int cars = 0;
  for (const auto& car : c.All_Cars) cars += car->active_self() ? 1 : 0;
  EXPECT_EQ(cars, 1);
}

TEST_F(MenuTest, BuyingACarAtExactlyItsPriceAndOneBelow) {
  open_menu();
  ASSERT_TRUE(tap("Canvas/MainMenu/Next"));
  const int price = cm().All_Car_prices[1];
  ASSERT_GT(price, 0);
  EXPECT_TRUE(shown("Canvas/MainMenu/Buy"));
  EXPECT_EQ(caption("Canvas/MainMenu/Buy"), std::to_string(price));
  EXPECT_TRUE(shown("Canvas/MainMenu/Lock"));

  set(k::TCoins, price - 1);
  ASSERT_TRUE(tap("Canvas/MainMenu/Buy"));
  EXPECT_EQ(key(k::car_owned(1)), 0);
  EXPECT_EQ(key(k::TCoins), price - 1);
  EXPECT_EQ(unlock_sounds(), 0u);

  set(k::TCoins, price);
  ASSERT_TRUE(tap("Canvas/MainMenu/Buy"));
  EXPECT_EQ(key(k::car_owned(1)), 1);
  EXPECT_EQ(key(k::TCoins), 0);
  EXPECT_EQ(unlock_sounds(), 1u);
  // The next frame shows the owned car's buttons.
  EXPECT_TRUE(shown("Canvas/MainMenu/Career"));
  EXPECT_TRUE(shown("Canvas/MainMenu/Modify"));
  EXPECT_FALSE(shown("Canvas/MainMenu/Buy"));
  EXPECT_FALSE(shown("Canvas/MainMenu/Lock"));
  EXPECT_FALSE(shown("Canvas/MainMenu/Video"));

  // An owned car is never charged again.
  set(k::TCoins, price);
  cm().buy_car();
  EXPECT_EQ(key(k::TCoins), price);
}

TEST_F(MenuTest, CarVideosCountToFourFifthsAndTheSixthUnlocks) {
  open_menu();
  ASSERT_TRUE(tap("Canvas/MainMenu/Next"));
  ControllerMenu& c = cm();
  const struct {
    int before;
    const char* shown;
  } counters[] = {{0, "0/5"}, {3, "3/5"}, {4, "4/5"}, {5, "4/5"}};
  for (const auto& row : counters) {
    set(k::car_lock(1), row.before);
    frame();
    EXPECT_EQ(caption("Canvas/MainMenu/Video"), row.shown) << "after " << row.before << " videos";
  }
  c.Where_ = "Car";
  set(k::car_lock(1), 4);
  c.watchedvideo();
  EXPECT_EQ(key(k::car_owned(1)), 0);
  EXPECT_EQ(unlock_sounds(), 0u);
  c.watchedvideo();
  EXPECT_EQ(key(k::car_lock(1)), 6);
  EXPECT_EQ(key(k::car_owned(1)), 1);
  EXPECT_EQ(unlock_sounds(), 1u);
}

TEST_F(MenuTest, GiftVideoPaysFiveHundredOnceWatchedAndNothingWhenClosedEarly) {
  open_menu();
  frame(30);  // the primary video has loaded
  ASSERT_TRUE(ads()->rewarded_video().is_loaded());
  ASSERT_TRUE(tap("Canvas/MainMenu/Gift"));
  EXPECT_EQ(cm().Where_, "Gift");
  ASSERT_TRUE(wait_for_ad());
  // The overlay covers the game: the menu's buttons cannot be reached under it.
  EXPECT_TRUE(shown("AdService/AdOverlay"));
  EXPECT_FALSE(tap("Canvas/MainMenu/Next"));
  watch_ad_to_the_end();
  EXPECT_EQ(key(k::TCoins), 500);
  EXPECT_TRUE(plat::Log::get().contains("HandleRewardBasedVideoRewarded event received for 1 coins"));

  // Closed before its end: no reward.
  frame(30);
  ASSERT_TRUE(tap("Canvas/MainMenu/Gift"));
  ASSERT_TRUE(wait_for_ad());
  ASSERT_TRUE(tap("AdService/AdOverlay/Close"));
  frame(60);
  EXPECT_EQ(key(k::TCoins), 500);

  // A reward with no new request repeats the last kind.
  cm().watchedvideo();
  EXPECT_EQ(key(k::TCoins), 1000);
}

TEST_F(MenuTest, VolumeFollowsTheSliderOnTheSameFrame) {
  open_menu();
  ASSERT_TRUE(tap("Canvas/MainMenu/Settings"));
  EXPECT_TRUE(shown("Canvas/Settings"));
  EXPECT_FALSE(shown("Canvas/MainMenu"));
  auto* slider = obj("Canvas/Settings/Panel/Volume")->get<plat::ui::Slider>();
  slider->set_value(0.25f);
  frame();
  EXPECT_FLOAT_EQ(plat::Audio::of(e).master_volume(), 0.25f);
  EXPECT_FLOAT_EQ(prefs.get_float(progress::Volume), 0.25f);
  ASSERT_TRUE(tap("Canvas/Settings/Panel/OK"));
  EXPECT_TRUE(shown("Canvas/MainMenu"));
  // The next visit starts the slider where it was left.
  open_menu();
  EXPECT_FLOAT_EQ(obj("Canvas/Settings/Panel/Volume")->get<plat::ui::Slider>()->value(), 0.25f);
}

}  // namespace
}  // namespace menutest
