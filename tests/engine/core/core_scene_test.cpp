/*
 * Exercises scene changes, object lookup and transform maths on real engines. The scene tests
 * register builder functions by name, load one and then check what is left after a swap, either
 * immediate or deferred to the end of a tick. The lookup tests build small trees and search them
 * by name, tag, path and component type. The transform tests compare world poses with hand-worked
 * numbers or with a separate walk up the parent chain.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/core.hpp"

using plat::Component;
using plat::Engine;
using plat::Object;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Holder : public Component {
 public:
  static inline plat::StaticRef<Holder> instance;
  void awake() override { instance = this; }
};

class Loader : public Component {
 public:
  // The builder sets this only after add has returned; empty means there is nothing to request.
  std::string next;
  int updates_after_request = 0;
  bool requested = false;
  void update() override {
    if (requested) ++updates_after_request;
    if (!requested && !next.empty()) {
      requested = true;
      load_scene(next);
    }
  }
};

TEST(CoreScenes, LoadRequestedInsideACallbackHappensAtTheFrameEnd) {
  Engine e;
  int built_b = 0;
  e.register_scene("A", [](Engine& en) { en.create("loader").add<Loader>().next = "B"; });
  e.register_scene("B", [&](Engine& en) {
    ++built_b;
    en.create("b-root");
  });
  e.load_scene_now("A");
  // The loader's update asks for B during this tick and the swap is complete when the tick
  // returns, so one tick takes the engine from A to B.
  e.tick(kFrame);  // start
  EXPECT_EQ(e.scene_name(), "B");
  EXPECT_EQ(built_b, 1);
  EXPECT_EQ(e.find("loader"), nullptr);
  EXPECT_NE(e.find("b-root"), nullptr);
}

TEST(CoreScenes, PersistentObjectsSurviveAndStaticInstancesReset) {
  Engine e;
  e.register_scene("A", [](Engine& en) {
    auto& keep = en.create("ads");
    keep.set_persistent();
    // Only the parent is marked persistent; the child must survive through it.
    en.create("child", &keep);
    en.create("holder").add<Holder>();
  });
  e.register_scene("B", [](Engine& en) { en.create("other"); });
  e.load_scene_now("A");
  ASSERT_TRUE(Holder::instance);
  plat::ObjRef ads(e.find("ads"));
  e.load_scene("B");
  e.tick(kFrame);
  EXPECT_FALSE(Holder::instance);
  // B's builder makes no ads object, so a match means the old one was kept. Two nulls would match
  // as well, which the path check below rules out.
  EXPECT_EQ(ads.get(), e.find("ads"));
  EXPECT_NE(e.find_path("ads/child"), nullptr);
  EXPECT_EQ(e.find("holder"), nullptr);
  EXPECT_EQ(e.scene_name(), "B");
}

TEST(CoreScenes, UnknownSceneIsRefusedWithALogLine) {
  Engine e;
  plat::Log::get().clear();
  e.register_scene("A", [](Engine& en) { en.create("x"); });
  e.load_scene_now("A");
  e.load_scene("Nowhere");
  e.tick(kFrame);
  EXPECT_EQ(e.scene_name(), "A");
  EXPECT_TRUE(plat::Log::get().contains("Nowhere"));
  EXPECT_FALSE(e.load_scene_now("Nowhere"));
}

TEST(CoreScenes, FindByNameTagAndPath) {
  Engine e;
  auto& canvas = e.create("Canvas");
  auto& panel = e.create("Panel", &canvas);
  auto& button = e.create("Button", &panel);
  button.tag = "Button";
  auto& hidden = e.create("Hidden", &canvas);
  // Shares Button's tag but is inactive, so the tag lookup has to pass over it.
  hidden.tag = "Button";
  hidden.set_active(false);
  EXPECT_EQ(e.find("Button"), &button);
  EXPECT_EQ(e.find("Canvas/Panel/Button"), &button);
  EXPECT_EQ(e.find_with_tag("Button"), &button);
  EXPECT_EQ(e.find("Hidden"), nullptr);        // inactive objects are not found by name
  EXPECT_EQ(e.find_path("Canvas/Hidden"), &hidden);  // but are by path
  EXPECT_EQ(button.path(), "Canvas/Panel/Button");
  EXPECT_EQ(canvas.find_child("Panel/Button"), &button);
  EXPECT_EQ(canvas.find_child("Panel/Nope"), nullptr);
}

TEST(CoreScenes, ComponentsFoundOnChildrenAndParents) {
  struct A : Component {};
  struct B : Component {};
  Engine e;
  auto& root = e.create("root");
  auto& mid = e.create("mid", &root);
  auto& leaf = e.create("leaf", &mid);
  auto& a = root.add<A>();
  auto& b = leaf.add<B>();
  EXPECT_EQ(leaf.get_in_parent<A>(), &a);
  EXPECT_EQ(root.get_in_children<B>(), &b);
  // Leaf's own flag is untouched; an inactive ancestor is enough to hide its components from the
  // search unless inactive ones are asked for.
  mid.set_active(false);
  EXPECT_EQ(root.get_in_children<B>(), nullptr);
  EXPECT_EQ(root.get_in_children<B>(true), &b);
}

TEST(CoreTransforms, WorldAndLocalPosesCompose) {
  Engine e;
  auto& parent = e.create("p");
  parent.set_position({10, 0, 0});
  parent.set_rotation(plat::Quat::euler(0, 90, 0));
  parent.set_local_scale({2, 2, 2});
  auto& child = e.create("c", &parent);
  child.set_local_position({0, 0, 1});
  // Yaw 90 turns +Z to +X; scale 2 doubles the offset.
  const plat::Vec3 p = child.position();
  // The offset (0, 0, 1) scales to (0, 0, 2), turns to (2, 0, 0) and is added to the parent's x of
  // 10, giving 12.
  EXPECT_NEAR(p.x, 12, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  child.set_position({10, 5, 0});
  // World y is 5 above the parent; yaw leaves y alone and the scale of 2 halves it to 2.5.
  EXPECT_NEAR(child.local_position().y, 2.5f, 1e-5);
  EXPECT_NEAR(child.forward().x, 1, 1e-5);
  // Re-parenting with keep_world keeps the world pose.
  child.set_parent(nullptr, true);
  EXPECT_NEAR(child.position().y, 5, 1e-5);
  EXPECT_NEAR(child.forward().x, 1, 1e-5);
}

// The world pose worked out from the local poses up the chain, the long way, every time.
struct WorldPose {
  plat::Vec3 position, scale;
  plat::Quat rotation;
};
WorldPose world_pose_of(const Object& o) {
  if (!o.parent()) return {o.local_position(), o.local_scale(), o.local_rotation()};
  const WorldPose p = world_pose_of(*o.parent());
  // Scale and rotation come from the recursion, position from the parent's own transform_point.
  // Results are compared with EXPECT_EQ and no tolerance, so the product order and the normalising
  // here matter.
  return {o.parent()->transform_point(o.local_position()), plat::scale(p.scale, o.local_scale()),
          (p.rotation * o.local_rotation()).normalized()};
}

TEST(CoreTransforms, WorldPosesReadAgainFollowEveryChangeAboveThem) {
  // World poses are remembered between reads: whatever moves, re-parents or is destroyed
  // anywhere in the chain, the next read must give what working it out afresh gives.
  Engine e;
  auto& root = e.create("root");
  auto& mid = e.create("mid", &root);
  auto& leaf = e.create("leaf", &mid);
  auto& other = e.create("other");
  other.set_position({-3, 1, 2});
  other.set_rotation(plat::Quat::euler(0, 0, 40));
  leaf.set_local_position({0, 0.5f, 1});
  leaf.set_local_rotation(plat::Quat::euler(5, 0, 0));
  // The changes build on one another, so their order matters: mid goes under other and back to
  // root, and leaf ends up under other.
  const std::function<void()> changes[] = {
      [&] { root.set_position({1, 2, 3}); },
      [&] { root.set_rotation(plat::Quat::euler(0, 33, 0)); },
      [&] { root.set_local_scale({2, 1, 0.5f}); },
      [&] { mid.set_local_position({0, 1, 0}); },
      [&] { mid.set_local_rotation(plat::Quat::euler(12, -40, 7)); },
      [&] { mid.set_euler({0, 90, 0}); },
      [&] { mid.set_position({5, 5, 5}); },
      [&] { mid.set_rotation(plat::Quat::euler(1, 2, 3)); },
      [&] { mid.set_parent(&other); },
      [&] { mid.set_parent(&root, true); },
      [&] { leaf.set_local_scale({1, 3, 1}); },
      [&] { leaf.set_parent(nullptr, true); },
      [&] { leaf.set_parent(&other); },
      [&] { other.set_local_position({7, 0, 0}); },
  };
  int step = 0;
  for (const auto& change : changes) {
    SCOPED_TRACE("change " + std::to_string(step++));
    // Reading first gives the engine a pose to remember, which the change must then invalidate;
    // without these reads a stale value could go unnoticed.
    for (int read = 0; read < 2; ++read) {
      (void)leaf.position();
      (void)leaf.rotation();
      (void)mid.lossy_scale();
    }
    change();
    for (const Object* o : {&root, &mid, &leaf, &other}) {
      const WorldPose want = world_pose_of(*o);
      EXPECT_EQ(o->position(), want.position) << o->name;
      EXPECT_EQ(o->rotation(), want.rotation) << o->name;
      EXPECT_EQ(o->lossy_scale(), want.scale) << o->name;
    }
  }
  // A destroyed parent takes its children along; the survivors still read true.
  mid.set_parent(&root);
  (void)leaf.position();
  // Leaf has been under other since the last re-parenting in the list, so it is destroyed too,
  // while mid sits under root and survives.
  other.destroy();
  e.tick(kFrame);
  EXPECT_EQ(e.find("leaf"), nullptr);
  EXPECT_EQ(mid.position(), world_pose_of(mid).position);
}

}  // namespace
