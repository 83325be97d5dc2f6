// A preference file edited by hand, with stored indices far outside their lists: the menu and a
// level play on without reading past any list, and every value that had to be clamped is named
// in the log.
#include <filesystem>
#include <fstream>

#include "content/scenes/gameplay_scenes.hpp"
#include "game/menu/car_look.hpp"
#include "game/missions/mission_table.hpp"
#include "support/menu_fixture.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/progress/keys.hpp"

namespace menutest {
namespace {

namespace fs = std::filesystem;

class HandEditedStoreTest : public MenuTest {
 protected:
  std::unique_ptr<plat::PhysicsWorld> world;
  fs::path dir;
  void SetUp() override {
    MenuTest::SetUp();
    world = std::make_unique<plat::PhysicsWorld>(&e);
    content::register_gameplay_scenes(e);
    dir = fs::temp_directory_path() / ("slipangle-hand-edited-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    e.set_physics(nullptr);
    fs::remove_all(dir);
    MenuTest::TearDown();
  }
  void open_file(const std::string& ints) {
    const fs::path f = dir / "prefs.json";
    std::ofstream(f) << "{\n  \"format\": \"slipangle-prefs\",\n  \"version\": 1,\n  \"int\": {" << ints << "}\n}\n";
    ASSERT_TRUE(prefs.open(f.string()));
    prefs.set_sync_to_disk(false);
  }
  bool logged(const std::string& s) const { return plat::Log::get().contains(s); }
};

TEST_F(HandEditedStoreTest, OutOfRangeIndicesPlayWithoutACrashAndEveryClampIsLogged) {
  open_file(R"("Car0": 1, "Car0Neon0": 6, "Car0Light1": 6, "SelCar": 99, "Car0NeonStored": 57,
    "Car0lightStored": 12, "Car0wheelStored": -5, "helmetstore": -3, "Jercystore": 40, "Glousestore": 7,
    "SelLevel": 1000, "HighestLevel": 77, "Time": 1, "Month": 6, "Day": 1, "Claim_Day1": 40)");
  // A level straight from the edited store: car 99 of 23.
  ASSERT_TRUE(e.load_scene_now("India"));
  frame(30);
  EXPECT_TRUE(logged("SelCar=99"));
  load_menu();
  frame(5);
  EXPECT_FALSE(shown("Canvas/Daily")) << "a calendar step outside 0..14 offers nothing";
  EXPECT_TRUE(shown("Canvas/MainMenu"));
  EXPECT_TRUE(logged("Claim_Day1=40"));
  // The driver and the showroom car, clamped into their lists.
  EXPECT_TRUE(logged("stored helmetstore=-3 is outside 0..4; using 0"));
  EXPECT_TRUE(logged("stored Jercystore=40 is outside 0..4; using 4"));
  EXPECT_TRUE(logged("stored Glousestore=7 is outside 0..4; using 4"));
  EXPECT_EQ(cm().Mathelmets->main_texture, cm().Helmets_[0]);
  EXPECT_EQ(cm().MatSuits->main_texture, cm().Suits_[4]);
  EXPECT_TRUE(logged("stored Car0NeonStored=57 is outside 0..9; using 9"));
  EXPECT_TRUE(logged("stored Car0lightStored=12 is outside 0..9; using 9"));
  EXPECT_TRUE(logged("stored Car0wheelStored=-5 is outside 0..9; using 0"));
  EXPECT_TRUE(logged("stored SelLevel=1000 is outside 0..39; using 39"));

  // The shops work on the clamped values; the stored ones are only rewritten by the player.
  ASSERT_TRUE(tap("Canvas/MainMenu/Modify"));
  ASSERT_TRUE(tap("Canvas/CarModify/MainList/Neon"));
  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  ASSERT_TRUE(tap("Canvas/CarModify/Back"));
  ASSERT_TRUE(tap("Canvas/MainMenu/Outfit"));
  ASSERT_TRUE(tap("Canvas/Outfit/Back"));

  // No map holds level 77: the career screen opens on the first page; play loads the last level.
  ASSERT_TRUE(tap("Canvas/MainMenu/Career"));
  EXPECT_TRUE(shown("Canvas/Career/Pages/Page0"));
  const std::string last = cm().object().get<missions::TasksAll>()->SceneName.back();
  ASSERT_TRUE(tap("Canvas/Career/Play"));
  frame(2);
  EXPECT_EQ(e.scene_name(), last);
  EXPECT_EQ(key(progress::SelCar), 0) << "the menu hands over the car it shows";
  frame(120);
  EXPECT_EQ(key(progress::GamePlay), 1);
}

TEST_F(HandEditedStoreTest, ACarInPlayWithAppliedOptionsOutsideTheTablesIsDressedWithClampedOnes) {
  open_file(R"("Car0": 1, "DriftCheck": 1, "SelLevel": 0, "SelCar": 5, "Car5NeonStored": 58,
    "Car5lightStored": -7, "Car5wheelStored": 99)");
  ASSERT_TRUE(e.load_scene_now("India"));
  frame(3);
  auto* assets = e.find_with_tag("RaceManager")->get<Store_car_assets>();
  ASSERT_TRUE(assets->Neaon_);
  EXPECT_EQ(assets->Neaon_->get<plat::Projector>()->material->color, assets->Allneonlightcolors[9]);
  EXPECT_FALSE(assets->headlight->active_self()) << "-7 reads as 0: head-lights off";
  const float a = assets->values_tirerot.back();
  EXPECT_NEAR(assets->fr->local_euler().z, a, 1e-3);
  EXPECT_NEAR(assets->fl->local_euler().z, 360 - a, 1e-3);
  EXPECT_TRUE(logged("stored Car5NeonStored=58 is outside 0..9; using 9"));
  EXPECT_TRUE(logged("stored Car5wheelStored=99 is outside 0..9; using 9"));
  frame(60);
}

}  // namespace
}  // namespace menutest
