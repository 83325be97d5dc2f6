// The car modification shop and the driver outfit shop.
#include "content/data/game_data.hpp"
#include "game/menu/car_look.hpp"
#include "support/menu_fixture.hpp"
#include "engine/render/renderers.hpp"
#include "game/presentation/neon_cycle.hpp"
#include "game/presentation/orbit_cameras.hpp"
#include "game/progress/keys.hpp"

namespace menutest {
namespace {

namespace k = progress;

plat::Color neon_color(MyStuff& car) { return car.Myneon->get<plat::Projector>()->material->color; }
plat::Color flare_color(MyStuff& car) { return car.HeadLights[0]->get<plat::LensFlare>()->color; }

class CarShopTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    open_menu();
    ASSERT_TRUE(tap("Canvas/MainMenu/Modify"));
    ASSERT_TRUE(shown("Canvas/CarModify/MainList"));
  }
  MyStuff& car() { return *cm().shown_car(); }
};

TEST_F(CarShopTest, BuyingANeonAtExactlyItsPriceAppliesAndAnnouncesItOnceNextFrame) {
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Neon"));
  ASSERT_TRUE(tap("Canvas/CarModify/NeonList/Option4"));
  const int price = cm().Costs_ForAll[4];
  // Previewed at once, locked: buy and video buttons, the counter at 0/5.
  EXPECT_EQ(neon_color(car()), cm().All_neoncolors[4]);
  EXPECT_TRUE(shown("Canvas/CarModify/Buy"));
  EXPECT_TRUE(shown("Canvas/CarModify/NeonVideo"));
  EXPECT_EQ(caption("Canvas/CarModify/NeonVideo"), "0/5");
  EXPECT_EQ(key(k::car_neon_stored(0)), 0);

  set(k::TCoins, price - 1);
  ASSERT_TRUE(tap("Canvas/CarModify/Buy"));
  EXPECT_EQ(key(k::car_neon(0, 4)), 0);
  EXPECT_EQ(key(k::TCoins), price - 1);

  set(k::TCoins, price);
  plat::ui::automation_press(e, "Canvas/CarModify/Buy");
  frame();
  plat::ui::automation_release(e, "Canvas/CarModify/Buy");
  frame();  // the click buys
  EXPECT_EQ(key(k::TCoins), 0);
  frame();  // the per-frame state applies and announces
  EXPECT_EQ(key(k::car_neon_stored(0)), 4);
  EXPECT_EQ(key(k::car_neon(0, 4)), 7);
  EXPECT_FALSE(shown("Canvas/CarModify/Buy"));
  frame(10);
  EXPECT_EQ(unlock_sounds(), 1u);
}

TEST_F(CarShopTest, HeadLightOptionsSwitchTheLightsAndOptionOneIsAnnouncedOnceButNeonZeroNever) {
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Lights"));
  // Option 1 is selected when the menu starts and owned since the first run: shown, it is
  // announced once.
  frame(3);
  EXPECT_EQ(key(k::car_light(0, 1)), 7);
  EXPECT_EQ(unlock_sounds(), 1u);
  ASSERT_TRUE(tap("Canvas/CarModify/LightList/Option0"));
  EXPECT_FALSE(car().Main_HeadLight->active_self());
  for (const auto& f : car().HeadLights) EXPECT_FALSE(f->active_self());
  EXPECT_EQ(key(k::car_light_stored(0)), 0);  // owned: applied at once
  ASSERT_TRUE(tap("Canvas/CarModify/LightList/Option3"));
  EXPECT_TRUE(car().Main_HeadLight->active_self());
  EXPECT_EQ(flare_color(car()), cm().All_neoncolors[3]);
  // Buying head-light 3 takes exactly its price.
  set(k::TCoins, 10000);
  ASSERT_TRUE(tap("Canvas/CarModify/Buy"));
  EXPECT_EQ(key(k::TCoins), 10000 - cm().Costs_ForAll[3]);

  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Neon"));
  frame(5);
  EXPECT_EQ(key(k::car_neon(0, 0)), 6);  // neon 0 stays 6 for ever, unannounced
}

TEST_F(CarShopTest, BackingOutOfAListRestoresTheAppliedLookAndThePreviewShowsEverything) {
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Neon"));
  ASSERT_TRUE(tap("Canvas/CarModify/NeonList/Option7"));  // locked: previewed only
  EXPECT_EQ(neon_color(car()), cm().All_neoncolors[7]);
  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  EXPECT_TRUE(shown("Canvas/CarModify/MainList"));
  EXPECT_EQ(neon_color(car()), cm().All_neoncolors[0]);
  EXPECT_FALSE(shown("Canvas/CarModify/Buy"));

  // Hold to preview: cycling neon, flickering lights, wheel pose 3; let go: the applied look.
  set(k::car_light_stored(0), 0);
  cm().Modification_apply();
  ASSERT_TRUE(plat::ui::automation_press(e, "Canvas/CarModify/Preview"));
  frame(2);
  EXPECT_TRUE(car().Myneon->get<neon_Change>()->enabled());
  EXPECT_TRUE(car().flickering());
  EXPECT_TRUE(car().Main_HeadLight->active_self());
  EXPECT_EQ(car().Tire1->position(), car().mydata[3].MyTransform[0]->position());
  EXPECT_EQ(car().Tire1->rotation(), car().mydata[3].MyTransform[0]->rotation());
  ASSERT_TRUE(plat::ui::automation_release(e, "Canvas/CarModify/Preview"));
  frame(2);
  EXPECT_FALSE(car().Myneon->get<neon_Change>()->enabled());
  EXPECT_FALSE(car().Main_HeadLight->active_self());  // the applied head-light is "off"
  for (const auto& f : car().HeadLights) EXPECT_FALSE(f->active_self());
  EXPECT_EQ(car().Tire1->rotation(), car().mydata[0].MyTransform[0]->rotation());

  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  EXPECT_TRUE(shown("Canvas/MainMenu"));
}

TEST_F(CarShopTest, TheFlickerStepsEveryThirdOfASecondAsOneSequenceHoweverOftenStarted) {
  MyStuff& c = car();
  c.start_flicker();
  c.start_flicker();
  c.start_flicker();
  seconds(0.31f);
  EXPECT_EQ(c.k(), 1);
  seconds(0.3f * 8);
  EXPECT_EQ(c.k(), 9);
  seconds(0.3f);
  EXPECT_EQ(c.k(), 0);
  EXPECT_EQ(flare_color(c), cm().All_neoncolors[0]);
  c.cancel_inv();
  seconds(1);
  EXPECT_EQ(c.k(), 0);
}

TEST_F(CarShopTest, EveryWheelOptionHasItsPriceAndNoneIsFree) {
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Wheels"));
  ASSERT_TRUE(tap("Canvas/CarModify/WheelList/Option2"));
  EXPECT_EQ(car().Tire2->rotation(), car().mydata[2].MyTransform[1]->rotation());
  set(k::TCoins, 100000);
  ASSERT_TRUE(tap("Canvas/CarModify/Buy"));
  EXPECT_EQ(key(k::TCoins), 100000 - cm().Wheel_prices[2]);
  EXPECT_GT(cm().Wheel_prices[2], 0);
  ASSERT_TRUE(tap("Canvas/CarModify/WheelList/Option1"));
  ASSERT_TRUE(tap("Canvas/CarModify/Buy"));
  EXPECT_EQ(cm().forthis(), 4000);
  EXPECT_EQ(key(k::TCoins), 100000 - cm().Wheel_prices[2] - 4000);
  frame();
  EXPECT_EQ(key(k::car_wheel_stored(0)), 1);
}

TEST_F(CarShopTest, AnOptionVideoCountsUpAndTheSixthMakesItOwned) {
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Neon"));
  ASSERT_TRUE(tap("Canvas/CarModify/NeonList/Option5"));
  set(k::car_neon(0, 5), 5);
  frame();
  EXPECT_EQ(caption("Canvas/CarModify/NeonVideo"), "4/5");
  cm().Where_ = "Neon";
  cm().watchedvideo();
  frame(2);
  EXPECT_EQ(key(k::car_neon(0, 5)), 7);
  EXPECT_EQ(key(k::car_neon_stored(0)), 5);
  EXPECT_FALSE(shown("Canvas/CarModify/NeonVideo"));
}

// Each list frames what it changes, the camera gliding there rather than cutting, and the car's
// own view comes back however the list is left.
TEST_F(CarShopTest, EachListFramesWhatItChangesAndTheCarViewComesBackWhenItCloses) {
  CameraRotate& orbit = *cm().Mycamera->get<CameraRotate>();
  plat::Object& camera = *cm().Mycamera;
  frame(120);  // the garage view settled
  const struct {
    const char* list;
    plat::Object* subject;
    float max_distance;
  } cases[] = {{"Canvas/CarModify/MainList/Wheels", car().Tire1.get(), 1.2f},
               {"Canvas/CarModify/MainList/Lights", car().Main_HeadLight.get(), 2.0f},
               {"Canvas/CarModify/MainList/Neon", car().Myneon.get(), 2.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const plat::Vec3 before = camera.position();
    ASSERT_TRUE(tap(c.list));
    EXPECT_EQ(orbit.targetObject.get(), c.subject);
    EXPECT_LT(orbit.maxDistance, c.max_distance);
    // A frame on, the camera has set off but most of the way is still ahead of it.
    frame();
    const plat::Vec3 one_frame = camera.position();
    EXPECT_GT((one_frame - before).length(), 1e-3f);
    frame(150);
    const plat::Vec3 there = camera.position();
    EXPECT_GT((there - one_frame).length(), 0.5f * (there - before).length());
    // Settled: as far from its aim as the view asks, and looking at it.
    EXPECT_NEAR((there - orbit.aim).length(), orbit.maxDistance, 0.02f);
    EXPECT_GT(plat::dot(camera.forward(), (orbit.aim - there).normalized()), 0.999f);
    // The subject is close to the centre of the view, beside what the aim leaves room for.
    EXPECT_LT((c.subject->position() - orbit.aim).length(), 0.25f);

    ASSERT_TRUE(tap("Canvas/CarModify/Back"));
    ASSERT_TRUE(shown("Canvas/CarModify/MainList"));
    frame(150);
    EXPECT_EQ(orbit.targetObject.get(), cm().Car_.get());
    EXPECT_FLOAT_EQ(orbit.maxDistance, 3);
    EXPECT_EQ(orbit.XMinLimit, -180);
    EXPECT_EQ(orbit.XMaxLimit, -20);
    EXPECT_EQ(orbit.yMinLimit, 4);
    EXPECT_NEAR((camera.position() - orbit.aim).length(), 3, 0.02f);
  }
  // The wheel framed is the front one on the camera's side, not the one behind the car.
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Wheels"));
  frame(150);
  const float near_wheel = (camera.position() - car().Tire1->position()).length();
  const float far_wheel = (camera.position() - car().Tire2->position()).length();
  EXPECT_LT(near_wheel, far_wheel);
  // Leaving the whole shop from a list (the back button twice) ends at the car as well.
  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  ASSERT_TRUE(shown("Canvas/MainMenu"));
  EXPECT_EQ(orbit.targetObject.get(), cm().Car_.get());
}

// --- the outfit shop -------------------------------------------------------------------------------

class OutfitTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    open_menu();
    ASSERT_TRUE(tap("Canvas/MainMenu/Outfit"));
  }
  CameraRotate& orbit() { return *cm().Mycamera->get<CameraRotate>(); }
};

TEST_F(OutfitTest, HelmetZeroIsOneVideoShortAndThatVideoMakesItWornAndAnnounced) {
  EXPECT_EQ(orbit().targetObject.get(), cm().Driver.get());
  EXPECT_FLOAT_EQ(orbit().maxDistance, 1);
  ASSERT_TRUE(tap("Canvas/Outfit/Icons/Helmet"));
  EXPECT_TRUE(shown("Canvas/Outfit/HelmetBox/HelmetVideo"));
  EXPECT_TRUE(shown("Canvas/Outfit/Buy"));
  EXPECT_EQ(caption("Canvas/Outfit/HelmetBox/HelmetVideo"), "4/5");
  cm().Where_ = "Helmet";
  cm().watchedvideo();
  frame(2);
  EXPECT_EQ(key(k::helmet(0)), 7);
  EXPECT_EQ(key(k::helmetstore), 0);
  EXPECT_EQ(unlock_sounds(), 1u);
  EXPECT_FALSE(shown("Canvas/Outfit/Buy"));
}

TEST_F(OutfitTest, AnItemCostsExactlyFiveThousandAndPreviewsGiveWayToTheWornItem) {
  ASSERT_TRUE(tap("Canvas/Outfit/Icons/Jersey"));
  ASSERT_TRUE(tap("Canvas/Outfit/JerseyBox/Item3"));
  EXPECT_EQ(cm().MatSuits->main_texture, cm().Suits_[3]);
  set(k::TCoins, 4999);
  cm().Purchase_withcoins_DriverCustm();
  EXPECT_EQ(key(k::jercy(3)), 0);
  EXPECT_EQ(key(k::TCoins), 4999);
  set(k::TCoins, 5000);
  ASSERT_TRUE(tap("Canvas/Outfit/Buy"));
  EXPECT_EQ(key(k::TCoins), 0);
  frame();
  EXPECT_EQ(key(k::Jercystore), 3);
  EXPECT_EQ(key(k::jercy(3)), 7);

  ASSERT_TRUE(tap("Canvas/Outfit/JerseyBox/Item2"));  // a locked one, previewed
  EXPECT_EQ(cm().MatSuits->main_texture, cm().Suits_[2]);
  ASSERT_TRUE(tap("Canvas/Outfit/Back"));
  EXPECT_TRUE(shown("Canvas/Outfit/Icons"));
  EXPECT_EQ(cm().MatSuits->main_texture, cm().Suits_[3]);  // the worn one again
  // Nothing is bought with every box closed.
  set(k::TCoins, 9000);
  cm().Purchase_withcoins_DriverCustm();
  EXPECT_EQ(key(k::TCoins), 9000);
  ASSERT_TRUE(tap("Canvas/Outfit/Back"));
  EXPECT_TRUE(shown("Canvas/MainMenu"));
  EXPECT_EQ(orbit().targetObject.get(), cm().Car_.get());
  EXPECT_FLOAT_EQ(orbit().maxDistance, 3);
  EXPECT_FLOAT_EQ(orbit().minDistance, 3);
  EXPECT_EQ(orbit().XMinLimit, -180);
  EXPECT_EQ(orbit().XMaxLimit, -20);
}

// The buy button's price and the price a purchase takes come from the same garage table.
class CheapOutfitTest : public MenuTest {
 protected:
  content::GameData data = content::shipped_game_data();
  void SetUp() override {
    MenuTest::SetUp();
    data.garage.outfit_price = 100;
    e.provide<content::GameData>(&data);
    open_menu();
    ASSERT_TRUE(tap("Canvas/MainMenu/Outfit"));
  }
};

TEST_F(CheapOutfitTest, TheBuyButtonShowsThePriceThePurchaseTakes) {
  ASSERT_TRUE(tap("Canvas/Outfit/Icons/Helmet"));
  ASSERT_TRUE(tap("Canvas/Outfit/HelmetBox/Item2"));
  ASSERT_TRUE(shown("Canvas/Outfit/Buy"));
  EXPECT_EQ(caption("Canvas/Outfit/Buy"), "BUY $100");
  set(k::TCoins, 150);
  ASSERT_TRUE(tap("Canvas/Outfit/Buy"));
  EXPECT_EQ(key(k::TCoins), 50);
  frame();
  EXPECT_EQ(key(k::helmet(2)), 7);
  EXPECT_EQ(key(k::helmetstore), 2);
}

TEST_F(OutfitTest, TheNextStartDressesTheDriverInTheWornItems) {
  set(k::helmetstore, 3);
  set(k::Glousestore, 2);
  set(k::Jercystore, 4);
  open_menu();
  EXPECT_EQ(cm().Mathelmets->main_texture, cm().Helmets_[3]);
  EXPECT_EQ(cm().MatGloves->main_texture, cm().Gloves_[2]);
  EXPECT_EQ(cm().MatSuits->main_texture, cm().Suits_[4]);
}

}  // namespace
}  // namespace menutest
