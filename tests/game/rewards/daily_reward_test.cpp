// The fifteen-day calendar: what each creation of the menu offers, across days, months and a
// clock set back, and what a claim pays.
#include <gtest/gtest.h>

#include "game/menu/controller_menu.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/keys.hpp"
#include "game/rewards/daily_reward.hpp"

namespace {

namespace k = progress;
using rewards::UtcDate;

// A calendar scene of its own: the menu object with its controller and the calendar, 15 tiles.
class DailyTest : public ::testing::Test {
 protected:
  plat::Engine e;
  plat::PrefStore prefs;
  rewards::FixedClock clock{{3, 10}};

  // The scene is registered as a builder that runs again on each load, so the tiles and pop-ups
  // start fresh every time. Only prefs and clock outlive a load, and they carry the calendar's
  // progress from one visit to the next.
  void SetUp() override {
    // The log is shared by the whole process. Clearing it keeps the contains() checks from being
    // met by a line an earlier test wrote.
    plat::Log::get().clear();
    e.provide<plat::PrefStore>(&prefs);
    e.provide<rewards::UtcClock>(&clock);
    e.register_scene("Calendar", [](plat::Engine& eng) {
      plat::Object& main = eng.create("Main");
      main.tag = "Main";
      main.add<ControllerMenu>();
      auto& d = main.add<Daily_Reward1>();
      plat::Object& screen = eng.create("Screen");
      plat::Object& menu = eng.create("MainMenu");
      plat::Object& calendar = eng.create("Calendar", &screen);
      plat::Object& grid = eng.create("Grid", &calendar);
      d.Daily_Rewardscreen = &screen;
      d.mainmenu_ = &menu;
      d.Claim_Silver = &eng.create("ClaimSilver", &screen);
      d.Claim_Gold = &eng.create("ClaimGold", &screen);
      d.Claim_Silver->set_active(false);
      d.Claim_Gold->set_active(false);
      for (int i = 0; i < Daily_Reward1::kDays; ++i) {
        plat::Object& tile = eng.create("Tile" + std::to_string(i), &grid);
        tile.add<plat::ui::Button>();
        // The tween starts disabled, so finding it enabled later proves that the offer switched it
        // on.
        tile.add<plat::ui::TweenScale>().set_enabled(false);
        auto& take = tile.add<Reward_take>();
        // Even tiles pay silver and odd ones gold, but each tile carries both amounts, all
        // different: tile 2 has 300 silver and 3 gold. Paying the wrong tile or the wrong currency
        // therefore shows up in the balances.
        take.Silver_Reward = i % 2 == 0;
        take.silvercoins = 100 * (i + 1);
        take.GoldCoins = i + 1;
        take.Silverclaim = d.Claim_Silver;
        take.Goldclaim = d.Claim_Gold;
        // The creation order matters, because the tests reach these children by index: 3 is
        // "Highlight" and 4 is "Claimed".
        for (const char* c : {"Day", "Coin", "Amount", "Highlight", "Claimed"}) eng.create(c, &tile).set_active(false);
        d.Highlited_sprite.emplace_back(&tile);
        plat::Object& text = eng.create("Text" + std::to_string(i), &screen);
        d.Reward_Text.emplace_back(&text);
      }
    });
  }

  // One creation of the menu on `date`; returns the tile offered, or -1.
  int visit(UtcDate date) {
    // The date has to be set before the load, since the offer is worked out while the new scene
    // starts up.
    clock.date = date;
    EXPECT_TRUE(e.load_scene_now("Calendar"));
    e.tick(1.0f / 60);
    return daily().offered();
  }
  // Looked up again on every call, because each visit rebuilds the scene. Don't keep the reference
  // across visits.
  Daily_Reward1& daily() { return *e.find_path("Main")->get<Daily_Reward1>(); }
  ControllerMenu& controller() { return *e.find_path("Main")->get<ControllerMenu>(); }
  plat::Object* tile(int i) { return e.find_path("Screen/Calendar/Grid/Tile" + std::to_string(i)); }
};

// The rows depend on their order, as each one starts from the keys the row before left behind. The
// second {3, 18} shows that the clock set back to the 12th did not lower the stored day: with 12
// stored, the 18th would count as new and offer tile 3.
TEST_F(DailyTest, TheCalendarOffersOneTilePerNewDayAcrossDaysMonthsAndAClockSetBack) {
  const struct {
    UtcDate date;
    int offered;
    int next;  // "Claim_Day1" afterwards
    const char* why;
  } visits[] = {
      {{3, 10}, 0, 1, "first launch offers tile 0"},
      {{3, 10}, -1, 1, "later the same day: nothing"},
      {{3, 11}, 1, 2, "next day, same month"},
      {{3, 18}, 2, 3, "days missed: simply the next tile"},
      {{3, 12}, -1, 3, "clock set back within the month: nothing"},
      {{3, 18}, -1, 3, "not past the stored day yet"},
      {{4, 1}, 3, 4, "new month: offered even with a smaller day"},
      {{4, 1}, -1, 4, "same day again"},
  };
  for (const auto& v : visits) {
    EXPECT_EQ(visit(v.date), v.offered) << v.why;
    EXPECT_EQ(prefs.get_int(k::Claim_Day1), v.next) << v.why;
    EXPECT_EQ(prefs.get_int(k::Month), v.date.month) << v.why;
  }
  // The stored day has gone down from 18 to 1, so a new month replaces the day even with a smaller
  // number.
  EXPECT_EQ(prefs.get_int(k::Time), 1);
  EXPECT_EQ(prefs.get_int(k::Day), 1);
}

TEST_F(DailyTest, AfterTheFifteenthTileTheNextCreationStartsANewCycleAtTileZero) {
  EXPECT_EQ(visit({1, 1}), 0);
  // Day 1 took tile 0, so day d offers tile d - 1, up to day 15 with tile 14, the last one.
  for (int day = 2; day <= 15; ++day) EXPECT_EQ(visit({1, day}), day - 1);
  // Offering the last tile puts both keys back to 0, the state of a first launch. That is why the
  // next visit needs no later day to offer tile 0.
  EXPECT_EQ(prefs.get_int(k::Time), 0);
  EXPECT_EQ(prefs.get_int(k::Claim_Day1), 0);
  EXPECT_EQ(visit({1, 15}), 0) << "same day, new cycle";
  EXPECT_EQ(prefs.get_int(k::Time), 1);
  EXPECT_EQ(prefs.get_int(k::Claim_Day1), 1);
}

// The dates hold only a month and a day, so a visit exactly one year later can't be told from a
// second visit on the same day.
TEST_F(DailyTest, AYearLaterTheSameMonthWaitsForALaterDay) {
  visit({5, 20});
  EXPECT_EQ(visit({5, 20}), -1);  // a year on: same month number, same day
  EXPECT_EQ(visit({5, 21}), 1);
}

// While a tile is on offer the controller is off and the main menu hidden. Only the offered tile
// may react, so tile 1 stands for the others, which must keep their button disabled and their text
// hidden.
TEST_F(DailyTest, AnOfferHoldsTheMenuBackUntilTheBackButton) {
  ASSERT_EQ(visit({7, 4}), 0);
  EXPECT_FALSE(controller().enabled());
  EXPECT_FALSE(e.find_path("MainMenu")->active_self());
  EXPECT_TRUE(e.find_path("Screen")->active_self());
  EXPECT_TRUE(tile(0)->get<plat::ui::Button>()->enabled());
  EXPECT_FALSE(tile(1)->get<plat::ui::Button>()->enabled());
  EXPECT_TRUE(tile(0)->children()[3]->active_self());
  EXPECT_TRUE(tile(0)->get<plat::ui::TweenScale>()->enabled());
  EXPECT_TRUE(e.find_path("Screen/Text0")->active_self());
  EXPECT_FALSE(e.find_path("Screen/Text1")->active_self());
  daily().Back_Btn();
  EXPECT_TRUE(controller().enabled());
  EXPECT_FALSE(e.find_path("Screen")->active_self());
}

TEST_F(DailyTest, ClaimsPayExactlyTheTileOnceAndShowTheirPopUp) {
  visit({2, 1});  // tile 0: silver 100
  Reward_take& silver = *tile(0)->get<Reward_take>();
  // Both calls come before any frame runs, so the guard against paying twice must take effect
  // within the first call. Without it the balance would be 200.
  silver.Collect_Reward();
  silver.Collect_Reward();  // a second tap before the pop-up
  EXPECT_EQ(prefs.get_int(k::TCoins), 100);
  EXPECT_TRUE(plat::Log::get().contains("Get_Silver"));
  EXPECT_TRUE(tile(0)->children()[4]->active_self());
  // The pop-up comes after a short delay, so frames have to run before it can be checked. It takes
  // the place of the calendar, while the screen around both stays active.
  for (int i = 0; i < 14; ++i) e.tick(1.0f / 60);  // 0.22 s
  EXPECT_TRUE(e.find_path("Screen/ClaimSilver")->active_self());
  EXPECT_FALSE(e.find_path("Screen/Calendar")->active_self());

  visit({2, 2});  // tile 1: gold 2
  tile(1)->get<Reward_take>()->Collect_Reward();
  EXPECT_EQ(prefs.get_int(k::TotalGold), 2);
  // Tile 1 also carries 200 silver. The balance staying at 100 shows that a gold tile pays gold
  // only.
  EXPECT_EQ(prefs.get_int(k::TCoins), 100);
  for (int i = 0; i < 13; ++i) e.tick(1.0f / 60);
  EXPECT_TRUE(e.find_path("Screen/ClaimGold")->active_self());
  daily().Back_Btn();
  EXPECT_FALSE(e.find_path("Screen/ClaimGold")->active_self());
}

TEST_F(DailyTest, AStoredStepOutsideTheCalendarOffersNothingAndOnlyTheDateMoves) {
  prefs.set_int(k::Time, 1);
  prefs.set_int(k::Month, 3);
  prefs.set_int(k::Day, 1);
  // Valid steps are 0 to 14, so 40 names no tile. The visit on the 5th is later than the stored
  // 1st, so a tile would otherwise be due.
  prefs.set_int(k::Claim_Day1, 40);
  EXPECT_EQ(visit({3, 5}), -1);
  EXPECT_EQ(prefs.get_int(k::Claim_Day1), 40);
  EXPECT_EQ(prefs.get_int(k::Day), 5);
  EXPECT_TRUE(controller().enabled());
  EXPECT_TRUE(plat::Log::get().contains("Claim_Day1=40"));
  // Even a first-run offer of such a step shows no calendar over a frozen menu.
  prefs.set_int(k::Time, 0);
  // With Time at 0 the visit takes the first-run path, which writes 1 over the stored 40 although
  // no tile is offered.
  EXPECT_EQ(visit({3, 6}), -1);
  EXPECT_TRUE(controller().enabled());
  EXPECT_EQ(prefs.get_int(k::Claim_Day1), 1);
}

TEST_F(DailyTest, StoredExtremesNeitherWrapTheDayNorTheBalances) {
  // A day far below any real one counts as long ago, not as "not yet" through a wrap.
  prefs.set_int(k::Time, 1);
  prefs.set_int(k::Month, 3);
  // Subtracting this from 5 in 32 bits would wrap to a negative number, and the visit would look
  // earlier than the stored day.
  prefs.set_int(k::Day, INT32_MIN);
  prefs.set_int(k::Claim_Day1, 2);
  EXPECT_EQ(visit({3, 5}), 2);
  EXPECT_EQ(prefs.get_int(k::Day), 5);
  // A claim on a balance at the maximum keeps it there.
  for (const bool silver : {true, false}) {
    // Both balances are set again in each round, because a claim changes them. Adding 500 here
    // would pass the maximum by 490, so the silver round must stop at INT32_MAX, while the gold
    // round leaves the silver alone.
    prefs.set_int(k::TCoins, INT32_MAX - 10);
    prefs.set_int(k::TotalGold, INT32_MAX);
    // This object has no pop-ups assigned and no children, so the claim must also work with
    // nothing to show.
    auto& take = e.create("Take").add<Reward_take>();
    take.Silver_Reward = silver;
    take.silvercoins = 500;
    take.GoldCoins = 5;
    take.Collect_Reward();
    EXPECT_EQ(prefs.get_int(k::TCoins), silver ? INT32_MAX : INT32_MAX - 10);
    EXPECT_EQ(prefs.get_int(k::TotalGold), INT32_MAX);
  }
}

}  // namespace
