/*
 * Sets up the run when the scene wakes: every car object is switched off, the one at the stored
 * index is switched on, and the follow camera is aimed at it. Each update then aims the camera
 * again from the stored camera preference, so camerachange only flips that preference and the next
 * update acts on it. The follow camera reads steering and the car's body through a host object
 * that awake registers as a service and on_destroy withdraws. Pausing swaps two screens and stops
 * game time; resuming reverses both.
 */
#include "game/missions/scene_setup.hpp"

#include <string>

#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "game/missions/mission_table.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"

GamePlay_scriptManager::GamePlay_scriptManager() { op("camerachange", [this] { camerachange(); }); }

// Callers rule out an empty All_cars first, because they use the result directly as an index.
int GamePlay_scriptManager::selected_car() const {
  // Read every frame: a hand-edited value outside the list is clamped, and reported once.
  return common::stored_index(engine(), progress::SelCar, All_cars.size());
}

void GamePlay_scriptManager::awake() {
  gpsm = this;
  // The owner is set before the host is published, since the host's checkcar dereferences it
  // without a check.
  host_.owner = this;
  engine().provide<plat::ChaseCameraHost>(&host_);
  const float volume = driving::pref_float(engine(), progress::Volume);
  plat::log_info(plat::float_to_text(volume));
  driving::set_master_volume(engine(), volume);
  for (auto& car : All_cars) driving::set_active(car.get(), false);
  if (All_cars.empty()) return;
  plat::Object* car = All_cars[selected_car()].get();
  driving::set_active(car, true);
  driving::set_camera_target(_camera_Main.get(), car);
  driving::set_camera_controller_enabled(_camera_Main.get(), true);
}

void GamePlay_scriptManager::update() {
  if (All_cars.empty()) return;
  const bool alternative = driving::pref_int(engine(), progress::camerachange) == 0;
  // The flag is set here and never cleared: once the alternative target has been followed in a
  // run, the camera keeps its roll adaptation for the rest of it.
  if (alternative) checkcar = true;
  const int car = selected_car();
  plat::Object* target = All_cars[car].get();
  // The target list may be shorter than the car list or hold empty entries; in either case the
  // camera stays on the car itself.
  if (alternative && car < static_cast<int>(All_car_checkpoints.size()) && All_car_checkpoints[car])
    target = All_car_checkpoints[car].get();
  driving::set_camera_target(_camera_Main.get(), target);
}

void GamePlay_scriptManager::on_destroy() {
  // The service is withdrawn only while it is still this host, so a host registered later by
  // another object survives.
  if (engine().service<plat::ChaseCameraHost>() == &host_) engine().provide<plat::ChaseCameraHost>(nullptr);
}

float GamePlay_scriptManager::CameraHost::steering() const {
  auto* ms = myscript::myscript_ref.get();
  return ms ? ms->AccelRat : 0.0f;
}

plat::Rigidbody* GamePlay_scriptManager::CameraHost::car_body() const {
  // The car found by tag is kept between calls and looked up again once it is gone or inactive.
  if (!car || !car->active_in_hierarchy()) car = owner->find_with_tag("CAR");
  return car ? driving::body_of(car.get()) : nullptr;
}

void GamePlay_scriptManager::camerachange() {
  driving::set_pref_int(engine(), progress::camerachange, driving::pref_int(engine(), progress::camerachange) == 0 ? 1 : 0);
}

pause_ScreenScript::pause_ScreenScript() {
  op("PauseBtn", [this] { PauseBtn(); });
  op("ResumeBtn", [this] { ResumeBtn(); });
}

void pause_ScreenScript::PauseBtn() {
  driving::set_active(canvas_ref.get(), false);
  driving::set_active(pausescreen.get(), true);
  engine().time().time_scale = 0;
}

void pause_ScreenScript::ResumeBtn() {
  driving::set_active(canvas_ref.get(), true);
  driving::set_active(pausescreen.get(), false);
  engine().time().time_scale = 1;
}

Gameplay_Redirect::Gameplay_Redirect() { op("wait_", [this] { wait_(); }); }
void Gameplay_Redirect::start() { invoke("wait_", 0.5f); }

Game_Manager_Ui::Game_Manager_Ui() { op("career_fun", [this] { career_fun(); }); }
void Game_Manager_Ui::career_fun() {
  driving::set_active(main.get(), false);
  driving::set_active(load.get(), true);
}
