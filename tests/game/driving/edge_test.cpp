/*
 * Checks the score for driving along a road edge and the wrong-way warning, on a small stage built
 * in code. Each test calls build first, which loads the scene and runs one frame, then sets the
 * manager's state or calls a corner's trigger handler by hand and moves time on with glide. A
 * corner passes an entry to the manager on the car, which turns time at the edge into a score,
 * shows it as text and hands it to the driftchecker. Which of two way markers is active decides
 * whether the car counts as going the right way.
 */
#include <gtest/gtest.h>

#include "support/level_rig.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace {

// Layer numbers, not masks: build puts the volume and the markers on these layers and shifts them
// into the manager's masks, so 8 becomes 256. Both uses must agree or the manager looks on the
// wrong layer.
constexpr int kEdge = 8, kWay = 9;

// A car gliding along +z at a set speed (no gravity, no ground: the wheels never touch), an edge
// volume 3 m to its right, and a way marker 20 m to its right.
struct EdgeStage : ::testing::Test {
  plat::Engine engine;
  plat::PrefStore prefs;
  plat::PhysicsWorld world{&engine};
  plat::Object* car = nullptr;
  EdgeOnCarManager* em = nullptr;
  EdgeOnCar* corner = nullptr;
  plat::Collider* flag = nullptr;
  plat::Object *left_marker = nullptr, *right_marker = nullptr, *warning = nullptr, *floating = nullptr;
  driftchecker* dc = nullptr;
  float speed = 12;

  // Runs before the members are destroyed, so the engine lets go of world while it still exists;
  // world is declared later than engine and goes first.
  ~EdgeStage() override { engine.set_physics(nullptr); }

  void build() {
    engine.provide<plat::PrefStore>(&prefs);
    plat::Log::get().clear();
    // A test may call build more than once. The scene is then registered and loaded again, and
    // this function refills the pointers, so none taken from an earlier build may be kept.
    engine.register_scene("Edge", [this](plat::Engine& e) {
      dc = &e.create("Missions").add<driftchecker>();
      plat::Object& f = e.create("Kerb");
      f.tag = "EdgeFlag";
      f.layer = kEdge;
      f.set_position({3, 0.5f, 0});
      auto& box = f.add<plat::BoxCollider>();
      box.size = {0.5f, 1.2f, 400};
      box.is_trigger = true;
      flag = &box;
      // Both markers stand in the same place and differ by tag, so a test picks the reading by
      // switching one on and the other off. The stage starts with Left active.
      for (auto [tag, obj] : {std::pair{"Left", &left_marker}, std::pair{"Right", &right_marker}}) {
        plat::Object& m = e.create(tag);
        m.tag = tag;
        m.layer = kWay;
        m.set_position({20, 1, 0});
        auto& mb = m.add<plat::BoxCollider>();
        mb.size = {0.4f, 4, 400};
        mb.is_trigger = true;
        *obj = &m;
      }
      right_marker->set_active(false);
      warning = &e.create("WrongWay");
      warning->set_active(false);

      plat::CarSettings settings;
      car = &plat::build_car_object(e, settings, "Car0", {0, 0.5f, -100}, 0);
      car->tag = "CAR";
      car->get<plat::Rigidbody>()->use_gravity = false;
      plat::Object& cols = e.create("Colliders", car);
      const char* names[4] = {"Edge Collider FL", "Edge Collider RL", "Edge Collider FR", "Edge Collider RR"};
      // The order of names matters: 0 and 1 are left, 2 and 3 right, and odd indexes are at the
      // rear. So i = 2, the front right, lands at x 1, z 1.8 with iamleft false.
      for (int i = 0; i < 4; ++i) {
        plat::Object& c = e.create(names[i], &cols);
        c.set_local_position({i < 2 ? -1.0f : 1.0f, 0.5f, i % 2 ? -1.8f : 1.8f});
        plat::Object& v = e.create("Collider", &c);
        auto& vb = v.add<plat::BoxCollider>();
        vb.size = {0.5f, 0.5f, 0.5f};
        vb.is_trigger = true;
        v.add<EdgeOnCar>().iamleft = i < 2;
      }
      plat::Object& right = e.create("Edge Point Right", &cols);
      right.set_local_position({0.7f, 0.5f, 0});
      right.set_local_euler({0, 90, 0});
      e.create("Edge Point Left", &cols).set_local_position({-0.7f, 0.5f, 0});
      plat::Object& from = e.create("From_Ray", car);
      from.set_local_position({0, 0.8f, 0});
      car->add<plat::LineRenderer>();
      floating = &e.create("EdgeScore");
      plat::Object& right3d = e.create("Right", floating);
      right3d.add<plat::TextMesh>();
      em = &car->add<EdgeOnCarManager>();
      em->layerMask = 1u << kEdge;
      em->wayfinder = 1u << kWay;
      em->From_Ray = &from;
      em->WrongwatUi = warning;
      em->_Text3d = floating;
      em->Right_edge_ui = &right3d;
      // The corner on the kerb's side. Its box ends at x 1.25 and the volume begins at 2.75, so
      // they do not touch and the tests call the trigger handlers themselves.
      corner = cols.find_child("Edge Collider FR/Collider")->get<EdgeOnCar>();
    });
    engine.load_scene_now("Edge");
    glide(speed);
  }
  void glide(float v) {
    car->get<plat::Rigidbody>()->velocity = {0, 0, v};
    frame();  // the vehicle reads its speed in the physics step
  }
  void frame() { engine.tick(1.0f / 60.0f); }
  std::string shown() const { return driving::text_of(em->Rightui.get()); }
};

TEST_F(EdgeStage, TheEdgeScoreGrowsAFifthOfAPointPerFrame) {
  build();
  // Puts the manager in the middle of an edge drift without an entry, so the score starts from
  // zero on the first frame of the loop.
  em->rightway = true;
  em->Rightleft_edge = true;
  em->carEdgeTransform = corner->object().parent();
  em->activeEdgePoint = em->edgepointRight;
  const float raw[5] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  const char* text[5] = {"0", "0", "1", "1", "1"};
  // The driftchecker gets the score rounded to a whole number, as the text does: 0.4 gives 0 and
  // 0.6 gives 1. It is replaced and not added up, or three frames at 1 would make 3.
  const float fed[5] = {0, 0, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    glide(speed);
    EXPECT_NEAR(em->rightdriftscore, raw[i], 1e-5f) << "frame " << i + 1;
    EXPECT_EQ(shown(), text[i]) << "frame " << i + 1;
    EXPECT_FLOAT_EQ(dc->TotalEdgetempdrift, fed[i]) << "frame " << i + 1;
  }
  // Below 8 m/s nothing accrues and the line goes, but the edge drift stays in progress.
  glide(7.5f);
  EXPECT_NEAR(em->rightdriftscore, 1.0f, 1e-5f);
  EXPECT_TRUE(em->Rightleft_edge);
  EXPECT_FALSE(car->get<plat::LineRenderer>()->enabled());
  EXPECT_FALSE(floating->active_self());
}

TEST_F(EdgeStage, AnEntryCountsFromEightAndAHalfMetresASecondGoingTheRightWay) {
  struct Case {
    float speed;
    bool rightway, counts;
  };
  // The limit itself counts, as 8.5 shows, and it lies above the 8 m/s at which a running edge
  // drift stops gaining. At 20 m/s the direction alone rules the entry out.
  for (const Case& c : {Case{8.4f, true, false}, Case{8.5f, true, true}, Case{20, false, false}}) {
    // Must come before build, whose closing glide uses it to give the vehicle its speed before the
    // entry is judged.
    speed = c.speed;
    build();
    em->rightway = c.rightway;
    corner->on_trigger_enter(*flag);
    EXPECT_EQ(em->Rightleft_edge, c.counts) << c.speed;
    EXPECT_EQ(em->isOnEdge, c.counts);
    if (c.counts) {
      EXPECT_FALSE(car->find_child("Colliders/Edge Collider FL/Collider")->active_self()) << "the other corners wait";
      corner->on_trigger_exit(*flag);
      EXPECT_TRUE(car->find_child("Colliders/Edge Collider FL/Collider")->active_self());
      EXPECT_TRUE(em->Rightleft_edge) << "leaving the volume does not end the edge drift";
    }
  }
}

TEST_F(EdgeStage, WrongWayNeedsMoreThanASecondOfLeftReadings) {
  build();
  auto read = [&](bool left, float seconds) {
    left_marker->set_active(left);
    right_marker->set_active(!left);
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one: 0.6 s is 36 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) glide(speed);
  };
  read(false, 0.1f);
  EXPECT_TRUE(em->rightway);
  read(true, 0.6f);
  read(false, 0.1f);
  // Left has now been read for 0.6 + 0.5 = 1.1 s in all, but the Right reading between them split
  // it. The next 0.6 s follows straight on from this 0.5 s and passes the second.
  read(true, 0.5f);
  EXPECT_FALSE(warning->active_self()) << "a Right reading starts the count again";
  EXPECT_TRUE(em->rightway);
  read(true, 0.6f);
  EXPECT_TRUE(warning->active_self());
  EXPECT_FALSE(em->rightway);
  read(false, 0.1f);
  EXPECT_FALSE(warning->active_self());
  // Free driving never warns.
  prefs.set_int(progress::freestyle, 1);
  read(true, 2.0f);
  EXPECT_TRUE(em->rightway);
  EXPECT_FALSE(warning->active_self());
}

}  // namespace
