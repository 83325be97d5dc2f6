// What the level run's components look for in a gameplay scene is there, by name, tag and path,
// and the on-screen controls reach the control state the way a player's thumbs do.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/game_rig.hpp"
#include "engine/render/picture.hpp"
#include "engine/render/renderers.hpp"
#include "content/data/game_data.hpp"
#include "game/driving/myscript.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/race.hpp"

namespace {

// Lookups whose result is dereferenced further down are mostly asserted, which ends the test at a
// null. The rest are expectations, so one run reports every missing name, tag or path.
TEST(SceneContract, IndiaCarriesEverythingTheRunLooksFor) {
  testing_rig::GameRig rig;
  // The 3 picks the car: the checks below expect the one active car to be named Car3.
  rig.career(0, 3);
  ASSERT_TRUE(rig.load("India"));
  plat::Engine& e = rig.engine;
  ASSERT_EQ(e.find_all_with_tag("CAR").size(), 1u) << "only the selected car is active";
  plat::Object* car = e.find_with_tag("CAR");
  EXPECT_EQ(car->name, "Car3");
  for (const char* path : {"Colliders/Edge Collider FL/Collider", "Colliders/Edge Collider RL/Collider",
                           "Colliders/Edge Collider FR/Collider", "Colliders/Edge Collider RR/Collider",
                           "Colliders/Edge Point Left", "Colliders/Edge Point Right"})
    EXPECT_NE(car->find_child(path), nullptr) << path;
  EXPECT_NE(car->find_child("MyObject"), nullptr) << "the roof sensor";
  plat::Object* race = e.find_with_tag("RaceManager");
  ASSERT_NE(race, nullptr);
  EXPECT_NE(race->get<Timer_Script>(), nullptr);
  EXPECT_NE(race->get<RaceManager>(), nullptr);
  ASSERT_NE(race->get<Store_car_assets>(), nullptr);
  // The car kept in the store must be the very object the tag lookup finds, not merely one of the
  // same name.
  EXPECT_EQ(race->get<Store_car_assets>()->PresentCar.get(), car);
  EXPECT_EQ(driftchecker::dc->RaceManger_ref.get(), race);
  EXPECT_NE(e.find("Beep"), nullptr);
  EXPECT_NE(e.find("Car"), nullptr);
  EXPECT_NE(e.find_path("CountSound"), nullptr);
  EXPECT_EQ(e.find_path("CountSound")->tag, "Count");
  EXPECT_NE(e.find_with_tag("Skid"), nullptr);
  EXPECT_NE(e.find_with_tag("ground"), nullptr);
  EXPECT_GT(e.find_all_with_tag("EdgeFlag").size(), 20u);
  EXPECT_GT(e.find_all_with_tag("Left").size(), 20u);
  // Equal counts catch a way marker placed on one side of the road without its partner on the
  // other.
  EXPECT_EQ(e.find_all_with_tag("Left").size(), e.find_all_with_tag("Right").size());
  // The checkpoint chain: one active link, the finish line at its end.
  int active = 0;
  // Numbers with no object are skipped, so a course may have fewer than nine checkpoints. Each
  // active one adds 1, so the sum is 1 only when a single link is on.
  for (int k = 1; k < 10; ++k)
    if (plat::Object* cp = e.find_path("Checkpoint" + std::to_string(k))) active += cp->active_self();
  EXPECT_EQ(active, 1);
  EXPECT_FALSE(e.find_path("FinishLine")->active_self());
}

// Every object by path, with its tag, layer, activity and its components' types, in creation order.
std::vector<std::string> scene_outline(const plat::Engine& e) {
  // Parents come before their children, depth first. A line holds nothing about meshes or
  // positions, so scenes differing only in those give equal outlines. The type names are compared
  // only within one run, so their spelling doesn't matter.
  std::vector<std::string> out;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const plat::Object&)> walk = [&](const plat::Object& o) {
    std::string line = o.path() + " [" + o.tag + "] " + std::to_string(o.layer) + (o.active_self() ? "" : " off");
    for (const auto& c : o.components()) line += std::string(" ") + typeid(*c).name();
    out.push_back(line);
    for (const plat::Object* ch : o.children()) walk(*ch);
  };
  for (const plat::Object* r : e.roots()) walk(*r);
  return out;
}

TEST(SceneContract, ALevelThatNoOneDrawsHasTheSameObjectsWithEmptyScenery) {
  std::vector<std::string> outline[2];
  for (int drawn = 0; drawn < 2; ++drawn) {
    testing_rig::GameRig rig;
    // Set before the load, so that the scene is built under it.
    plat::Picture::of(rig.engine).drawn = drawn == 1;
    rig.career(0);
    ASSERT_TRUE(rig.load("India"));
    // Kept as strings, since the rig and its objects are gone before the two outlines are
    // compared.
    outline[drawn] = scene_outline(rig.engine);
    plat::Object* walls = rig.engine.find_path("Course/Location/Walls");
    ASSERT_NE(walls, nullptr);
    auto* r = walls->get<plat::MeshRenderer>();
    ASSERT_TRUE(r && r->mesh);
    // Checks both ways: triangles when drawn, and a mesh that exists but is empty when not.
    EXPECT_EQ(r->mesh->triangle_count() > 0, drawn == 1);
  }
  EXPECT_EQ(outline[0], outline[1]);
}

TEST(SceneContract, TheControlsDriveTheControlState) {
  testing_rig::GameRig rig;
  rig.career(0);
  ASSERT_TRUE(rig.load("India"));
  myscript* ms = myscript::myscript_ref.get();
  ASSERT_NE(ms, nullptr);
  struct Case {
    const char* button;
    bool myscript::*flag;
  };
  // The flag names run crosswise to the buttons: steering sets the _Accel pair, the pedals set the
  // _Steer pair. Keep the pairs as listed.
  for (const Case& c : {Case{"HUD/Driving/SteerRight", &myscript::Down_Accel}, Case{"HUD/Driving/SteerLeft", &myscript::Up_Accel},
                        Case{"HUD/Driving/Accelerator", &myscript::Down_Steer}, Case{"HUD/Driving/Brake", &myscript::Up_Steer},
                        Case{"HUD/Driving/Handbrake", &myscript::_HandBreakVal}}) {
    ASSERT_TRUE(rig.press(c.button)) << c.button;
    EXPECT_TRUE(ms->*c.flag) << c.button;
    ASSERT_TRUE(rig.release(c.button));
    EXPECT_FALSE(ms->*c.flag) << c.button;
  }
  // Two thumbs at once: steering and the accelerator held together.
  ASSERT_TRUE(rig.press("HUD/Driving/SteerLeft"));
  ASSERT_TRUE(rig.press("HUD/Driving/Accelerator"));
  EXPECT_TRUE(ms->Up_Accel && ms->Down_Steer);
  ASSERT_TRUE(rig.release("HUD/Driving/SteerLeft"));
  // Letting go of one control must leave the other held.
  EXPECT_TRUE(ms->Down_Steer);
}

TEST(SceneContract, EveryCourseIsALoopThatNeverCrossesItself) {
  for (const char* scene : missions::kLocations) {
    const content::TrackDef* course = content::shipped_game_data().track(scene);
    ASSERT_NE(course, nullptr) << scene;
    const content::TrackDef& def = *course;
    const content::TrackPath path(def);
    EXPECT_GT(path.length(), 500.0f) << scene;
    // Samples 4 m apart are compared only when at least 60 m apart along the lap, both ways round,
    // since neighbours on the same stretch are naturally close. On a 1000 m lap with a = 20, b
    // runs from 80 to 956, and 956 is still 64 m from a across the start.
    float closest = 1e9f;
    for (float a = 0; a < path.length(); a += 4)
      for (float b = a + 60; b < path.length() - (a < 60 ? 60 - a : 0); b += 4)
        closest = std::min(closest, plat::distance(path.position(a), path.position(b)));
    // The way markers stand 9 m beyond each road edge: another stretch must not come inside them,
    // or the way ray would read that stretch's markers.
    EXPECT_GT(closest, def.width + 2 * 9 + 2) << scene;
  }
}

TEST(SceneContract, DistancesAlongTheLapWrapAsTheRemainderDoes) {
  // Distances inside the lap skip the remainder: everywhere they must come out as it gives them.
  const content::TrackPath path(*content::shipped_game_data().track("India"));
  const float len = path.length();
  // The edges: both zeros, tiny values either side of zero, the lap's exact ends, the last float
  // inside it, several laps out, and infinity.
  std::vector<float> ss = {0.0f, -0.0f, 1e-30f, -1e-30f, len, -len, std::nextafter(len, 0.0f), 3 * len + 0.5f,
                           -2.5f * len, std::numeric_limits<float>::infinity()};
  // Just over three laps in each direction.
  for (int i = -300; i <= 300; ++i) ss.push_back(static_cast<float>(i) * len / 97.0f);
  for (float s : ss) {
    float want = std::fmod(s, len);
    // fmod keeps the sign of its input, so -2.5 laps leaves -0.5 and becomes 0.5. For -1e-30 the
    // sum rounds to len itself, and wrap must return that too.
    want = want < 0 ? want + len : want;
    const float got = path.wrap(s);
    // Infinity has no remainder, and NaN never equals itself, so it is checked apart.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << s;
    } else {
      // Compared by bits because == would take -0.0 for 0.0.
      EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want)) << s;
    }
  }
}

}  // namespace
