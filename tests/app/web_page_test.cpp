// The browser page's decisions, tested natively: which saved copy of the store wins at start,
// and what a page going to the background does to a level in play.
#include <gtest/gtest.h>

#include "support/prefs_test_util.hpp"
#include "app/app.hpp"
#include "app/web_page.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/automation.hpp"
#include "engine/ui/ui.hpp"

namespace {

using plat::StoreChoice;
using plat::StoreCopy;

std::string store_text(int coins) {
  plat::PrefStore s;
  s.set_int("TCoins", coins);
  return s.serialize();
}

TEST(WebStoreCopies, TheNewerWholeCopyWins) {
  const std::string saved = store_text(500), later = store_text(6500);
  struct Case {
    const char* what;
    StoreCopy file, mirror;
    StoreChoice want;
  };
  const Case cases[] = {
      {"no mirror: first run or local storage cleared", {true, 1000, saved}, {}, StoreChoice::keep_file},
      {"the mirror of the save IndexedDB already has", {true, 1000, saved}, {true, 1002, saved}, StoreChoice::keep_file},
      {"a later save that never reached IndexedDB", {true, 1000, saved}, {true, 2000, later}, StoreChoice::use_mirror},
      {"IndexedDB holds a later save than the mirror", {true, 3000, later}, {true, 2000, saved}, StoreChoice::keep_file},
      {"IndexedDB empty, the mirror has the only save", {}, {true, 2000, later}, StoreChoice::use_mirror},
      {"a mirror cut short", {true, 1000, saved}, {true, 2000, later.substr(0, later.size() / 2)}, StoreChoice::keep_file},
      {"a mirror that is not a store", {}, {true, 2000, "{\"TCoins\": 99}"}, StoreChoice::keep_file},
      {"an empty mirror", {true, 1000, saved}, {true, 2000, ""}, StoreChoice::keep_file},
      // Damaged copies are judged without throwing (the web build has no exceptions to catch).
      {"a format that is a number", {true, 1000, saved}, {true, 2000, "{\"format\":7}"}, StoreChoice::keep_file},
      {"a format that is a list", {}, {true, 2000, "{\"format\":[],\"int\":{}}"}, StoreChoice::keep_file},
      {"sections that are not objects", {true, 1000, saved},
       {true, 2000, "{\"format\":\"slipangle-prefs\",\"version\":1,\"int\":3}"}, StoreChoice::keep_file},
      {"a number beyond a double", {true, 1000, saved},
       {true, 2000, "{\"format\":\"slipangle-prefs\",\"version\":1,\"int\":{\"A\":1e400}}"}, StoreChoice::keep_file},
      {"another version", {true, 1000, saved},
       {true, 2000, "{\"format\":\"slipangle-prefs\",\"version\":\"1\",\"int\":{}}"}, StoreChoice::keep_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::choose_store_copy(c.file, c.mirror), c.want);
  }
}

// A career level in the real gameplay scene, run headless.
struct LevelInPlay : ::testing::Test {
  prefs_test::TempDir dir;
  std::unique_ptr<plat::App> app;

  void start(const char* scene) {
    plat::AppOptions o;
    o.headless = true;
    o.scene = scene;
    o.prefs_path = dir.file("prefs.json");
    o.sets = {{"DriftCheck", 1}, {"SelLevel", 0}, {"SelCar", 0}};
    app = std::make_unique<plat::App>(o);
    ASSERT_EQ(app->start(), 0);
    frames(90);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60.0f);
  }
  plat::Engine& e() { return app->engine(); }
  bool active(const char* path) {
    plat::Object* o = e().find_path(path);
    return o && o->active_in_hierarchy();
  }
};

TEST_F(LevelInPlay, HidingThePagePausesLikeThePauseButtonOnce) {
  start("India");
  ASSERT_TRUE(active("HUD/Driving/Pause")) << "the level's pause button is not on screen";
  ASSERT_FALSE(active("HUD/PausePanel"));

  EXPECT_TRUE(plat::pause_for_background(e()));
  EXPECT_TRUE(active("HUD/PausePanel"));
  EXPECT_FALSE(active("HUD/Driving"));
  EXPECT_EQ(e().time().time_scale, 0.0f);
  // Hidden again before the player came back (visibilitychange, then pagehide): still paused.
  EXPECT_FALSE(plat::pause_for_background(e()));
  EXPECT_TRUE(active("HUD/PausePanel"));

  // The panel's resume button brings the level back as usual.
  ASSERT_TRUE(plat::ui::automation_press(e(), "HUD/PausePanel/Resume"));
  frames(1);
  ASSERT_TRUE(plat::ui::automation_release(e(), "HUD/PausePanel/Resume"));
  frames(2);
  EXPECT_FALSE(active("HUD/PausePanel"));
  EXPECT_EQ(e().time().time_scale, 1.0f);
}

TEST_F(LevelInPlay, NothingToPauseWhenTheButtonIsCoveredOrAbsent) {
  start("India");
  // Something over the whole screen, as an ad or a panel would be: no finger reaches the button.
  plat::Object& cover = e().create("Cover");
  auto& canvas = cover.add<plat::ui::Canvas>();
  canvas.sort_order = 100;
  plat::Object& backdrop = e().create("Backdrop", &cover);
  plat::ui::Rect::add(backdrop, {.anchor_min = {0, 0}, .anchor_max = {1, 1}, .size = {0, 0}});
  backdrop.add<plat::ui::Image>();
  frames(1);
  EXPECT_FALSE(plat::pause_for_background(e()));
  EXPECT_FALSE(active("HUD/PausePanel"));
  EXPECT_EQ(e().time().time_scale, 1.0f);

  // The menu has no pause button at all.
  e().load_scene_now("MainMenu");
  frames(2);
  EXPECT_FALSE(plat::pause_for_background(e()));
}

}  // namespace
