// Career and quick-play selection, and leaving the menu for a level.
#include "game/menu/selection.hpp"
#include "game/missions/mission_table.hpp"
#include "support/menu_fixture.hpp"
#include "game/presentation/effects.hpp"
#include "game/progress/keys.hpp"

namespace menutest {
namespace {

namespace k = progress;

// Adds empty level scenes to the menu fixture, so that a test can leave the menu and read from
// loaded which level was started and how often.
class SelectionTest : public MenuTest {
 protected:
  std::vector<std::string> loaded;
  void SetUp() override {
    MenuTest::SetUp();
    // Stand-ins for the levels: empty scenes that remember being loaded.
    for (const char* s : {"India", "Rome", "Usa", "London", "Japan", "Dubai", "France", "Ship"})
      e.register_scene(s, [this, s](plat::Engine& eng) {
        // The captured s points to a string literal, so it is still valid when the scene is loaded
        // long after the loop has ended.
        loaded.emplace_back(s);
        eng.create("Level");
      });
  }
  std::string level(int p, int i) { return "Canvas/Career/Pages/Page" + std::to_string(p) + "/Level" + std::to_string(i); }
};

TEST_F(SelectionTest, HighestLevelSevenOpensItsMapWithLevelSevenLitAndLaterLevelsLocked) {
  set(k::HighestLevel, 7);
  open_menu();
  ASSERT_TRUE(tap("Canvas/MainMenu/Career"));
  EXPECT_EQ(key(k::DriftCheck), 1);
  EXPECT_TRUE(shown("Canvas/Career/Pages/Page1"));
  EXPECT_FALSE(shown("Canvas/Career/Pages/Page0"));
  EXPECT_EQ(key(k::SelLevel), 7);
  // A page holds five levels, so level 7 is page 1, entry 2 (1 * 5 + 2).
  EXPECT_TRUE(shown(level(1, 2) + "/Glow"));
  EXPECT_EQ(text("Canvas/Career/Mission"), cm().object().get<missions::TasksAll>()->Task1_text[7]);
  frame();
  EXPECT_FALSE(shown(level(1, 2) + "/Lock"));
  EXPECT_TRUE(shown(level(1, 3) + "/Lock"));
  EXPECT_TRUE(shown(level(1, 4) + "/Lock"));
  EXPECT_TRUE(shown("Canvas/Career/MapWindow/Maps/Map2/Lock"));
  EXPECT_FALSE(shown("Canvas/Career/MapWindow/Maps/Map1/Lock"));

  // A locked level shows its texts but stays unselected; the play button plays level 7.
  ASSERT_TRUE(tap(level(1, 4)));
  EXPECT_EQ(text("Canvas/Career/Mission"), cm().object().get<missions::TasksAll>()->Task1_text[9]);
  EXPECT_EQ(key(k::SelLevel), 7);
  // An unlocked one is selected and lit alone.
  ASSERT_TRUE(tap(level(1, 0)));
  EXPECT_EQ(key(k::SelLevel), 5);
  EXPECT_TRUE(shown(level(1, 0) + "/Glow"));
  EXPECT_FALSE(shown(level(1, 2) + "/Glow"));

  // Copied before the tap, while the menu and its mission table are still loaded.
  const std::string scene = cm().object().get<missions::TasksAll>()->SceneName[5];
  ASSERT_TRUE(tap("Canvas/Career/Play"));
  frame();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], scene);
  EXPECT_EQ(key(k::freestyle), 0);
  EXPECT_EQ(key(k::SelCar), 0);
}

TEST_F(SelectionTest, QuickPlayLocationsCostEightThousandOnceAndShipFreeDriveStoresItsChoice) {
  open_menu();
  ASSERT_TRUE(tap("Canvas/MainMenu/QuickPlay"));
  EXPECT_EQ(key(k::DriftCheck), 0);
  const std::string ship = "Canvas/QuickPlay/Window/Strip/Card7";
  ASSERT_TRUE(obj(ship));
  // Locked: the buy button is on top; the mode buttons do nothing.
  cm().Levels_next();
  cm().Levels_next();
  cm().Levels_next();
  // Lets the strip come to rest before a card is tapped: from -1345 to -4896 is 3551 units, which
  // at 105 a frame takes 34 of these 60 frames.
  seconds(1);
  EXPECT_TRUE(shown(ship + "/Buy"));
  // Called directly because a tap would land on the buy button above it; the refusal must come
  // from the handler itself.
  obj(ship + "/Free")->get<QuickPlayUnlock_>()->QuickPlay_Redirect();
  frame();
  EXPECT_TRUE(loaded.empty());

  set(k::TCoins, 7999);
  // The tap itself succeeds; one coin short of the price, it must change neither the lock nor the
  // balance.
  ASSERT_TRUE(tap(ship + "/Buy"));
  EXPECT_EQ(key(k::quick(7)), 0);
  EXPECT_EQ(key(k::TCoins), 7999);
  set(k::TCoins, 8000);
  ASSERT_TRUE(tap(ship + "/Buy"));
  EXPECT_EQ(key(k::quick(7)), 1);
  EXPECT_EQ(key(k::TCoins), 0);
  EXPECT_EQ(unlock_sounds(), 1u);
  EXPECT_FALSE(shown(ship + "/Buy"));
  EXPECT_TRUE(shown(ship + "/Open"));
  // An open location is not paid for again.
  set(k::TCoins, 8000);
  // The buy button is hidden by now and cannot be tapped, so the handler is called directly to
  // show that it refuses a second payment.
  cm().Buy_Quickplay(obj(ship + "/Buy"));
  EXPECT_EQ(key(k::TCoins), 8000);

  ASSERT_TRUE(tap(ship + "/Free"));
  frame();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], "Ship");
  // In quick play this key holds the location's number, the same 7 as in the card's name, and not
  // a career level.
  EXPECT_EQ(key(k::SelLevel), 7);
  EXPECT_EQ(key(k::freestyle), 1);
  EXPECT_EQ(key(k::DriftCheck), 0);
}

TEST_F(SelectionTest, TheLocationStripMovesBetweenItsFourPagesAndStopsAtTheEnds) {
  open_menu();
  ASSERT_TRUE(tap("Canvas/MainMenu/QuickPlay"));
  auto* strip = obj("Canvas/QuickPlay/Window/Strip")->get<MoveEffect>();
  ControllerMenu& c = cm();
  const struct {
    bool next;
    float target;
    int page;
  } steps[] = {{false, -1345, 0}, {true, -2567, 1}, {true, -3730, 2}, {true, -4896, 3}, {true, -4896, 3},
               {false, -3730, 2}, {false, -2567, 1}, {false, -1345, 0}, {false, -1345, 0}};
  for (const auto& s : steps) {
    if (s.next)
      c.Levels_next();
    else
      c.Levels_previos();
    // The target changes at once, while the strip itself moves only when frames run. No frame runs
    // in this loop and the steps end on page 0, so the slide below starts from -1345.
    EXPECT_FLOAT_EQ(strip->targrt_.x, s.target);
    EXPECT_EQ(c.quickval, s.page);
  }
  // The strip slides there at 105 units a frame: 1222 units take 12 frames.
  c.Levels_next();
  frame(11);
  EXPECT_FLOAT_EQ(strip->object().local_position().x, -1345 - 11 * 105);
  // Eleven frames reach -2500. A full twelfth step would overshoot to -2605, so the last one is
  // cut to the remaining 67 units.
  frame();
  EXPECT_FLOAT_EQ(strip->object().local_position().x, -2567);
}

}  // namespace
}  // namespace menutest
