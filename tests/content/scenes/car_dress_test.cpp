// A level builds every car of the game but shows one: the others get their meshes, their driver's
// seat and their lamps only when they are first shown, and then exactly as the shown car has them.
#include <gtest/gtest.h>

#include <string>

#include "content/art/car_look.hpp"
#include "content/data/game_data.hpp"
#include "content/scenes/car_dress.hpp"
#include "engine/render/renderers.hpp"
#include "support/game_rig.hpp"

namespace {

plat::MeshRenderer* look(testing_rig::GameRig& rig, int car, const std::string& part) {
  plat::Object* o = rig.obj("Car" + std::to_string(car) + "/" + part);
  return o ? o->get<plat::MeshRenderer>() : nullptr;
}

void expect_near(const plat::Vec3& a, const plat::Vec3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(CarDress, OnlyTheShownCarIsDressedAndAnotherIsWhenFirstShown) {
  testing_rig::GameRig rig;
  rig.quick(0, true, 3);
  ASSERT_TRUE(rig.load("India"));
  rig.frames(1);
  const auto& cars = content::shipped_game_data().cars.cars;
  ASSERT_GT(cars.size(), 5u);
  for (int car = 0; car < static_cast<int>(cars.size()); ++car) {
    SCOPED_TRACE(car);
    auto* body = look(rig, car, "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mesh != nullptr, car == 3) << "built for the shown car only";
    EXPECT_EQ(rig.obj("Car" + std::to_string(car))->get<content::CarDress>()->dressed(), car == 3);
  }

  // Car 5 shown: every part it takes from its model is there, where the model puts it.
  plat::Object* other = rig.obj("Car5");
  other->set_active(true);
  rig.frames(1);
  const plat::CarModel& model = content::car_model(5, cars[5]);
  const plat::Vec3 ground{0, -cars[5].body.ride_height, 0};
  EXPECT_EQ(look(rig, 5, "Body")->mesh, model.body);
  EXPECT_EQ(look(rig, 5, "Shadow")->mesh, model.shadow);
  for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
    plat::Object* w = other->find_child(wheel);
    ASSERT_NE(w, nullptr) << wheel;
    auto* rim = w->get_in_children<plat::MeshRenderer>(true);
    ASSERT_NE(rim, nullptr) << wheel;
    const bool front = std::string(wheel).find("WheelF") == 0;
    EXPECT_EQ(rim->mesh, front ? model.wheel : model.rear_wheel) << wheel;
  }
  expect_near(other->find_child("Driver")->local_position(), model.seat + ground, "driver");
  expect_near(other->find_child("HeadLight")->local_position(), (model.head_lights[0] + model.head_lights[1]) * 0.5f + ground,
              "head-light");
  expect_near(other->find_child("FlareL")->local_position(), model.head_lights[0] + ground, "left flare");
  expect_near(other->find_child("FlareR")->local_position(), model.head_lights[1] + ground, "right flare");

  // A step asked for once dressed runs at once.
  bool ran = false;
  other->get<content::CarDress>()->then([&](const plat::CarModel& m) { ran = &m == &model; });
  EXPECT_TRUE(ran);
}

}  // namespace
