/*
 * Checks what loading a level does with stored progress: which car stays active, what the camera
 * follows and which master volume applies. The fixture owns the engine and the preference store,
 * and each build() loads a newly made scene against that same store. A test therefore writes its
 * preferences first, builds, and then reads the refreshed gsm, camera and cars pointers. Pausing
 * is checked on objects added after the load.
 */
#include <gtest/gtest.h>

#include "support/level_rig.hpp"
#include "game/missions/scene_setup.hpp"
#include "engine/audio/audio.hpp"
#include "engine/vehicle/chase_camera.hpp"

namespace {

struct SceneSetup : ::testing::Test {
  plat::Engine engine;
  plat::PrefStore prefs;
  GamePlay_scriptManager* gsm = nullptr;
  std::vector<plat::Object*> cars, alts;
  plat::Object* camera = nullptr;

  void SetUp() override {
    engine.provide<plat::PrefStore>(&prefs);
    plat::Log::get().clear();
  }
  // The builder appends, so both lists are emptied first; otherwise cars[0] would still point into
  // the previous scene after a second build.
  void build() {
    cars.clear();
    alts.clear();
    engine.register_scene("Level", [this](plat::Engine& e) {
      camera = &e.create("Camera");
      camera->add<plat::ChaseCamera>();
      gsm = &e.create("Manager").add<GamePlay_scriptManager>();
      gsm->_camera_Main = camera;
      for (int i = 0; i < 5; ++i) {
        plat::Object& c = e.create("Car" + std::to_string(i));
        c.tag = "CAR";
        cars.push_back(&c);
        alts.push_back(&e.create("Target", &c));
        gsm->All_cars.push_back(&c);
        gsm->All_car_checkpoints.push_back(alts.back());
      }
    });
    engine.load_scene_now("Level");
  }
  int active_cars() const {
    int n = 0;
    for (auto* c : cars) n += c->active_self();
    return n;
  }
};

TEST_F(SceneSetup, KeepsOnlyTheSelectedCarAndClampsAStoredIndexOutsideTheList) {
  struct Case {
    int stored, expected;
    bool logged;
  };
  // (The store reports each bad stored value once per run of the program: values no other test uses.)
  for (const Case& c : {Case{3, 3, false}, Case{0, 0, false}, Case{4077, 4, true}, Case{-93, 0, true}}) {
    plat::Log::get().clear();
    prefs.set_int(progress::SelCar, c.stored);
    build();
    EXPECT_EQ(active_cars(), 1);
    EXPECT_TRUE(cars[c.expected]->active_self()) << c.stored;
    // All five cars carry this tag, so for index 3 the lookup has to pass over cars 0 to 2.
    EXPECT_EQ(engine.find_with_tag("CAR"), cars[c.expected]);
    EXPECT_EQ(driving::camera_target(camera), cars[c.expected]);
    EXPECT_EQ(plat::Log::get().contains("SelCar"), c.logged) << c.stored;
  }
}

TEST_F(SceneSetup, CameraButtonSwitchesTargetsAndTheChoiceHolds) {
  build();
  engine.tick(1.0f / 60);
  EXPECT_TRUE(gsm->checkcar) << "a fresh install follows the alternative target";
  EXPECT_EQ(driving::camera_target(camera), alts[0]);
  gsm->camerachange();
  engine.tick(1.0f / 60);
  EXPECT_EQ(driving::camera_target(camera), cars[0]);
  // Replaces the manager and the camera, so the switched choice has to outlive the scene's
  // objects.
  build();  // the next run
  engine.tick(1.0f / 60);
  EXPECT_EQ(driving::camera_target(camera), cars[0]);
  EXPECT_FALSE(gsm->checkcar);
}

TEST_F(SceneSetup, PauseStopsGameTimeAndResumeRestartsIt) {
  build();
  plat::Object& canvas = engine.create("Canvas");
  plat::Object& panel = engine.create("Pause");
  // Starts hidden, so finding it active later shows that PauseBtn switched it on.
  panel.set_active(false);
  auto& p = engine.create("PauseCtl").add<pause_ScreenScript>();
  p.canvas_ref = &canvas;
  p.pausescreen = &panel;
  p.PauseBtn();
  EXPECT_EQ(engine.time().time_scale, 0.0f);
  EXPECT_FALSE(canvas.active_self());
  EXPECT_TRUE(panel.active_self());
  p.ResumeBtn();
  EXPECT_EQ(engine.time().time_scale, 1.0f);
  EXPECT_TRUE(canvas.active_self());
}

TEST_F(SceneSetup, SavedVolumeBecomesTheMasterVolume) {
  prefs.set_float(progress::Volume, 0.35f);
  build();
  EXPECT_FLOAT_EQ(plat::Audio::of(engine).master_volume(), 0.35f);
  // Zero is a valid stored volume: it must silence the scene rather than count as missing.
  prefs.set_float(progress::Volume, 0.0f);
  build();
  EXPECT_FLOAT_EQ(plat::Audio::of(engine).master_volume(), 0.0f);
}

}  // namespace
