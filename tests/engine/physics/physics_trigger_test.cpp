#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "support/physics_context.hpp"

using plat::BoxCollider;
using plat::Collider;
using plat::Component;
using plat::Object;
using plat::Rigidbody;
using plat::Vec3;
using plat::testing::PhysicsContext;

namespace {

// Every trigger callback as "receiver:kind:other", in order.
struct Journal {
  std::vector<std::string> lines;
  int count(const std::string& s) const { return static_cast<int>(std::count(lines.begin(), lines.end(), s)); }
  int first(const std::string& s) const {
    auto it = std::find(lines.begin(), lines.end(), s);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
  int last(const std::string& s) const {
    auto it = std::find(lines.rbegin(), lines.rend(), s);
    return it == lines.rend() ? -1 : static_cast<int>(lines.rend() - it - 1);
  }
};

class TriggerLog : public Component {
 public:
  explicit TriggerLog(Journal& j) : j_(j) {}
  void on_trigger_enter(Collider& c) override { rec("enter", c); }
  void on_trigger_stay(Collider& c) override { rec("stay", c); }
  void on_trigger_exit(Collider& c) override { rec("exit", c); }

 private:
  void rec(const char* kind, Collider& c) { j_.lines.push_back(object().name + ":" + kind + ":" + c.object().name); }
  Journal& j_;
};

// A body flying at 5 m/s along +z, without gravity, carrying its collider on a child object.
Rigidbody& make_flyer(PhysicsContext& ctx, Journal& j, Vec3 start, bool trigger) {
  Object& root = ctx.engine.create("Car");
  root.set_position(start);
  Object& part = ctx.engine.create("Part", &root);
  auto& c = part.add<BoxCollider>();
  c.is_trigger = trigger;
  part.add<TriggerLog>(j);
  root.add<TriggerLog>(j);
  auto& rb = root.add<Rigidbody>();
  rb.use_gravity = false;
  rb.velocity = {0, 0, 5};
  return rb;
}

struct VolumeCase {
  std::string name;
  bool flyer_is_trigger;
  std::function<Object&(PhysicsContext&)> make_static;
};

TEST(PhysicsTrigger, EnterStayAndExitReachBothSidesInOrder) {
  const VolumeCase cases[] = {
      // A car's hull through a checkpoint.
      {"solid through a trigger", false,
       [](PhysicsContext& c) -> Object& { return c.create_static_box({0, 0, 5}, {4, 4, 1}, "Gate", true); }},
      // A corner volume along a kerb volume.
      {"trigger through a trigger", true,
       [](PhysicsContext& c) -> Object& { return c.create_static_box({0, 0, 5}, {4, 4, 1}, "Gate", true); }},
      // A roof sensor against the ground (a solid mesh, here standing up across the way).
      {"trigger through a solid mesh", true,
       [](PhysicsContext& c) -> Object& {
         Object& o = c.engine.create("Gate");
         o.add<plat::MeshCollider>().set_mesh({{-2, -2, 5}, {2, -2, 5}, {-2, 2, 5}, {2, 2, 5}}, {0, 2, 1, 1, 2, 3});
         return o;
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    PhysicsContext ctx;
    Journal j;
    Object& gate = tc.make_static(ctx);
    gate.add<TriggerLog>(j);
    make_flyer(ctx, j, {0, 0, 0}, tc.flyer_is_trigger);
    ctx.simulate(2.0f);
    for (const std::string who : {"Gate:%s:Part", "Part:%s:Gate", "Car:%s:Gate"}) {
      auto line = [&](const char* kind) {
        std::string s = who;
        return s.replace(s.find("%s"), 2, kind);
      };
      SCOPED_TRACE(who);
      EXPECT_EQ(j.count(line("enter")), 1);
      EXPECT_EQ(j.count(line("exit")), 1);
      // Stays come every step between enter and exit and nowhere else.
      EXPECT_GE(j.count(line("stay")), 1);
      EXPECT_GT(j.first(line("stay")), j.first(line("enter")));
      EXPECT_LT(j.last(line("stay")), j.first(line("exit")));
    }
    // The box volumes overlap over 2 m of travel: 0.4 s, 24 steps, the first an enter.
    if (tc.name != "trigger through a solid mesh") {
      EXPECT_NEAR(j.count("Gate:stay:Part"), 23, 1);
    }
  }
}

TEST(PhysicsTrigger, PairsThatMustNotReportDoNot) {
  PhysicsContext ctx;
  Journal j;
  // Two static volumes overlapping: no rigid body, no events.
  ctx.create_static_box({10, 0, 0}, {2, 2, 2}, "StaticA", true).add<TriggerLog>(j);
  ctx.create_static_box({10.5f, 0, 0}, {2, 2, 2}, "StaticB").add<TriggerLog>(j);
  // A body whose own trigger overlaps its own hull.
  Object& car = ctx.engine.create("Car");
  car.add<BoxCollider>().size = {2, 1, 4};
  Object& sensor = ctx.engine.create("Sensor", &car);
  sensor.add<BoxCollider>().is_trigger = true;
  sensor.add<TriggerLog>(j);
  car.add<TriggerLog>(j);
  car.add<Rigidbody>().use_gravity = false;
  // A body on a layer the matrix keeps away from the volume's layer.
  Object& volume = ctx.create_static_box({0, 0, 20}, {4, 4, 4}, "Volume", true);
  volume.layer = 5;
  volume.add<TriggerLog>(j);
  auto& other = ctx.create_box({0, 0, 20});
  other.use_gravity = false;
  other.object().layer = 6;
  ctx.world.set_layer_collision(5, 6, false);
  ctx.simulate(0.5f);
  EXPECT_TRUE(j.lines.empty()) << j.lines.front();
}

TEST(PhysicsTrigger, DisablingAVolumeEndsItsPairsSilentlyAndEnablingStartsAnew) {
  PhysicsContext ctx;
  Journal j;
  Object& gate = ctx.create_static_box({0, 0, 0}, {4, 4, 4}, "Gate", true);
  gate.add<TriggerLog>(j);
  auto& box = ctx.create_box({0, 0, 0});
  box.use_gravity = false;
  ctx.steps(3);
  EXPECT_EQ(j.count("Gate:enter:Box"), 1);
  EXPECT_EQ(j.count("Gate:stay:Box"), 2);
  box.object().get<BoxCollider>()->set_enabled(false);
  ctx.steps(3);
  EXPECT_EQ(j.count("Gate:exit:Box"), 0);
  EXPECT_EQ(j.count("Gate:stay:Box"), 2);
  box.object().get<BoxCollider>()->set_enabled(true);
  ctx.steps(1);
  EXPECT_EQ(j.count("Gate:enter:Box"), 2);
}

// A reaction that switches volumes off from inside a callback, as the corner volumes do.
class SwitchOff : public Component {
 public:
  std::vector<Object*> others;
  int enters = 0;
  void on_trigger_enter(Collider&) override {
    ++enters;
    for (Object* o : others) o->set_active(false);
  }
};

TEST(PhysicsTrigger, ACallbackMaySwitchOffOtherVolumesOfTheSameStep) {
  PhysicsContext ctx;
  ctx.create_static_box({0, 0, 3}, {10, 4, 1}, "Kerb", true);
  Object& car = ctx.engine.create("Car");
  std::vector<SwitchOff*> corners;
  std::vector<Object*> objs;
  for (float x : {-1.0f, 1.0f}) {
    Object& corner = ctx.engine.create("Corner", &car);
    corner.set_local_position({x, 0, 0});
    corner.add<BoxCollider>().is_trigger = true;
    corners.push_back(&corner.add<SwitchOff>());
    objs.push_back(&corner);
  }
  corners[0]->others = {objs[1]};
  corners[1]->others = {objs[0]};
  auto& rb = car.add<Rigidbody>();
  rb.use_gravity = false;
  rb.velocity = {0, 0, 5};
  ctx.simulate(1.0f);
  // Both corners reached the kerb in the same step; the first one's reaction silenced the other.
  EXPECT_EQ(corners[0]->enters + corners[1]->enters, 1);
}

TEST(PhysicsTrigger, DestroyedAndUnloadedObjectsLeaveTheWorld) {
  PhysicsContext ctx;
  ctx.engine.register_scene("A", [](plat::Engine& e) {
    e.create("Floor").add<BoxCollider>();
    Object& b = e.create("Ball");
    b.add<plat::SphereCollider>();
    b.add<Rigidbody>();
  });
  ctx.engine.register_scene("B", [](plat::Engine&) {});
  ASSERT_TRUE(ctx.engine.load_scene_now("A"));
  EXPECT_EQ(ctx.world.collider_count(), 2u);
  EXPECT_EQ(ctx.world.body_count(), 1u);
  ctx.engine.find("Ball")->destroy();
  ctx.steps(2);
  EXPECT_EQ(ctx.world.collider_count(), 1u);
  EXPECT_EQ(ctx.world.body_count(), 0u);
  ASSERT_TRUE(ctx.engine.load_scene_now("B"));
  EXPECT_EQ(ctx.world.collider_count(), 0u);
  ctx.steps(2);
}

}  // namespace
