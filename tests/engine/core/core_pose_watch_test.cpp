/*
 * Checks who is told when an object's pose changes. A component that counts its notifications sits
 * on a grandchild object; setters are called on that object, on its ancestors and on objects
 * outside its chain, and the count shows which calls reached it. A second test reads the watched
 * state of ancestors after watchers are destroyed or moved to another parent. Counts accumulate,
 * so they are cleared where an earlier step has already been heard.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.hpp"

using plat::Component;
using plat::Engine;
using plat::Object;
using plat::Quat;
using plat::Vec3;

namespace {

class PoseWatcher : public Component {
 public:
  int heard = 0;
  void awake() override { watch_pose(true); }
  void on_pose_changed() override { ++heard; }
};

// Top / Mid / Leaf (watching), and a bystander beside Mid.
struct Family {
  // Members initialise in declaration order, so the engine must come before the objects it
  // creates, and each parent before its child.
  Engine e;
  Object& top = e.create("Top");
  Object& mid = e.create("Mid", &top);
  Object& leaf = e.create("Leaf", &mid);
  Object& aside = e.create("Aside", &top);
  Object& other = e.create("Other");
  PoseWatcher& w = leaf.add<PoseWatcher>();
};

struct WatchCase {
  std::string name;
  std::function<void(Family&)> act;
  bool heard;
};

TEST(CorePoseWatch, SettersOnTheObjectOrAnAncestorAreHeardOthersAreNot) {
  const std::vector<WatchCase> cases = {
      {"own position", [](Family& f) { f.leaf.set_position({1, 0, 0}); }, true},
      {"own local position", [](Family& f) { f.leaf.set_local_position({1, 0, 0}); }, true},
      {"own rotation", [](Family& f) { f.leaf.set_rotation(Quat::euler(0, 30, 0)); }, true},
      {"own local euler", [](Family& f) { f.leaf.set_local_euler({0, 30, 0}); }, true},
      {"own scale", [](Family& f) { f.leaf.set_local_scale({2, 2, 2}); }, true},
      {"parent", [](Family& f) { f.mid.set_local_position({0, 1, 0}); }, true},
      {"grandparent", [](Family& f) { f.top.set_euler({0, 90, 0}); }, true},
      {"a new parent", [](Family& f) { f.leaf.set_parent(&f.other); }, true},
      {"a new parent, world pose kept", [](Family& f) { f.leaf.set_parent(&f.other, true); }, true},
      {"a sibling of the parent", [](Family& f) { f.aside.set_position({5, 0, 0}); }, false},
      {"an unrelated object", [](Family& f) { f.other.set_position({5, 0, 0}); }, false},
      {"the old parent, once moved away",
       [](Family& f) {
         f.leaf.set_parent(&f.other);
         // The re-parenting above is itself heard, as the earlier case shows, so the count is
         // cleared to leave only the moves that follow.
         f.w.heard = 0;
         f.mid.set_position({3, 0, 0});
         f.top.set_position({3, 0, 0});
       },
       false},
      {"the new parent, once moved there",
       [](Family& f) {
         f.leaf.set_parent(&f.other);
         f.w.heard = 0;
         f.other.set_position({3, 0, 0});
       },
       true},
      {"after unwatching",
       [](Family& f) {
         f.w.watch_pose(false);
         f.leaf.set_position({3, 0, 0});
       },
       false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Family f;
    f.e.tick(1.0f / 60.0f);
    ASSERT_EQ(f.w.heard, 0);
    tc.act(f);
    // Only heard or not is compared, so a setter that notifies more than once still passes.
    EXPECT_EQ(f.w.heard > 0, tc.heard);
  }
}

// Ancestors count the watchers below them; a destroyed watcher (or its object) must leave no
// count behind, or a move of the ancestor would walk down to nothing, or to a reused object.
TEST(CorePoseWatch, DestroyedWatchersLeaveTheirAncestorsUnwatched) {
  Family f;
  PoseWatcher& second = f.mid.add<PoseWatcher>();
  f.e.tick(1.0f / 60.0f);
  f.top.set_position({1, 0, 0});
  EXPECT_EQ(f.w.heard, 1);
  EXPECT_EQ(second.heard, 1);
  f.e.destroy(second);
  f.leaf.destroy();
  // Both removals are judged after a tick, so nothing here depends on the counts between the
  // destroy calls and that tick.
  f.e.tick(1.0f / 60.0f);
  EXPECT_FALSE(f.top.pose_watched());
  EXPECT_FALSE(f.mid.pose_watched());
  // A new watcher elsewhere under the same root hears exactly its own moves.
  Object& again = f.e.create("Again", &f.aside);
  PoseWatcher& third = again.add<PoseWatcher>();
  f.e.tick(1.0f / 60.0f);
  // Mid is beside Aside, not above Again, so this move must stay unheard; Top is above both.
  f.mid.set_position({2, 0, 0});
  EXPECT_EQ(third.heard, 0);
  f.top.set_position({2, 0, 0});
  EXPECT_EQ(third.heard, 1);
  again.set_parent(&f.other);
  third.heard = 0;
  f.top.set_position({3, 0, 0});
  f.aside.set_position({3, 0, 0});
  EXPECT_EQ(third.heard, 0);
  // Re-parenting must carry the count from the old chain to the new one: Top has no watcher left
  // below it, and Other has one.
  EXPECT_FALSE(f.top.pose_watched());
  EXPECT_TRUE(f.other.pose_watched());
  f.other.destroy();
  f.e.tick(1.0f / 60.0f);
  EXPECT_FALSE(f.e.find_path("Other"));
}

}  // namespace
