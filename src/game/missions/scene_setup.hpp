// Turns a gameplay scene into the player's run: the saved volume, the selected car, the follow
// camera and its two targets; pause and resume.
#pragma once

#include <vector>

#include "engine/core/core.hpp"
#include "engine/vehicle/chase_camera.hpp"

class GamePlay_scriptManager : public plat::Component {
 public:
  GamePlay_scriptManager();

  plat::ObjRef _camera_Main;                    // carries the follow camera controller
  std::vector<plat::ObjRef> All_cars;           // every car of the game, by car index
  std::vector<plat::ObjRef> All_car_checkpoints;  // one alternative camera target per car
  bool checkcar = false;                        // the camera follows the alternative target

  static inline plat::StaticRef<GamePlay_scriptManager> gpsm;

  void camerachange();

  void awake() override;
  void update() override;
  void on_destroy() override;


  // "SelCar" checked against the car list (clamped and logged when a stored value lies outside).
  int selected_car() const;

 private:
  // What the follow camera asks of the game: whether it may roll, the steering, the car's body.
  struct CameraHost : plat::ChaseCameraHost {
    const GamePlay_scriptManager* owner = nullptr;
    bool checkcar() const override { return owner->checkcar; }
    float steering() const override;
    plat::Rigidbody* car_body() const override;
    mutable plat::ObjRef car;
  };
  CameraHost host_;
};

class pause_ScreenScript : public plat::Component {
 public:
  pause_ScreenScript();
  plat::ObjRef canvas_ref, pausescreen;
  void PauseBtn();
  void ResumeBtn();
};

class Gameplay_Redirect : public plat::Component {
 public:
  Gameplay_Redirect();
  void start() override;
  void wait_() {}
};

class Game_Manager_Ui : public plat::Component {
 public:
  Game_Manager_Ui();
  plat::ObjRef main, load;
  void career_fun();
};
