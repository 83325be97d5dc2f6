// The scene operations the game's subsystems share, and the one rule for an engine without a
// preference store.
#include <gtest/gtest.h>

#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/common/scene_ops.hpp"
#include "game/driving/links.hpp"
#include "game/menu/links.hpp"

namespace {

TEST(SceneOps, WithoutAStoreNothingIsKeptWhicheverSubsystemWrites) {
  plat::Engine e;
  menu::set_pref_int(e, "TCoins", 500);
  EXPECT_EQ(menu::pref_int(e, "TCoins"), 0);
  driving::set_pref_int(e, "TCoins", 700);
  EXPECT_EQ(driving::pref_int(e, "TCoins"), 0);
  common::prefs(e).set_int("HighestLevel", 9);
  plat::Engine other;
  EXPECT_EQ(common::prefs(other).get_int("HighestLevel"), 0) << "a write reached another engine";

  // With a store, both subsystems read and write the same keys.
  plat::PrefStore store;
  e.provide<plat::PrefStore>(&store);
  menu::set_pref_int(e, "TCoins", 7);
  EXPECT_EQ(driving::pref_int(e, "TCoins"), 7);
  EXPECT_EQ(&common::prefs(e), &store);
}

TEST(SceneOps, AMissingObjectIsAQuietNoOp) {
  plat::Engine e;
  common::set_active(nullptr, true);
  common::set_text(nullptr, "x");
  common::set_fill(nullptr, 1);
  common::play_tagged(e, "Nobody");
  EXPECT_EQ(common::text_of(nullptr), "");
  EXPECT_FALSE(common::active_self(plat::ObjRef{}));
  EXPECT_FALSE(common::is_active(nullptr));
  EXPECT_EQ(common::child(nullptr, 0), nullptr);

  plat::Object& o = e.create("Label");
  o.add<plat::ui::Label>();
  common::set_first_child_text(&o, "no child");
  common::set_text(&o, "SCORE");
  EXPECT_EQ(menu::text_of(&o), "SCORE");
  EXPECT_EQ(driving::text_of(&o), "SCORE");
}

}  // namespace
