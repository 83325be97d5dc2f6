// Cameras that move around a target: the garage's orbit camera `CameraRotate` (drag to turn,
// drifts slowly on its own when left alone, keeps a damped distance), its variant `CamRotate`,
// the turntable `Cam_Rot` and the look-at `CameraRotationScript`.
//
// The orbit cameras step once per frame after all other frame work with a fixed step of 0.02 in
// place of the frame time, so their speeds are per frame. Angles are degrees: `xDeg` is the yaw,
// `yDeg` the pitch; limits are whole degrees.
#pragma once

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"

// What CameraRotate and CamRotate share: the fields, the distance smoothing and the idle drift.
class OrbitCamera : public plat::Component {
 public:
  static constexpr float kStep = 0.02f;  // stands in for the frame time

  plat::ObjRef targetObject;
  plat::Vec3 targetOffset{0, 0, 0};
  float averageDistance = 5;  // m, starting distance
  float maxDistance = 20;     // m
  float minDistance = 0.6f;   // m
  float xSpeed = 200;
  float ySpeed = 200;
  int yMinLimit = -80, yMaxLimit = 80;  // pitch limits
  int XMinLimit = -80, XMaxLimit = 80;  // yaw limits
  int zoomSpeed = 40;
  float zoomDampening = 5;
  float rotateOnOff = 1;  // idle time (in 0.02 steps) before the drift starts; <= 0: never
  // When set, a new target (or offset) is reached by gliding the looked-at point over frames, at
  // the distance's own damping, instead of jumping to it: the garage swings from the car to one
  // of its wheels and back this way.
  bool glideToTarget = false;

  float xDeg = 0, yDeg = 0;
  float currentDistance = 0, desiredDistance = 0;
  plat::Quat currentRotation{}, desiredRotation{}, rotation{};
  plat::Vec3 position{};
  float idleTimer = 0, idleSmooth = 0;
  plat::Vec3 aim{};  // the point looked at: the target less its offset, or on its way there
  bool aimSet = false;

  static float ClampAngle(float angle, float min, float max);

 protected:
  // Set-up steps shared by both: target, distances, angles, the first position.
  void set_up(bool set_current_and_desired);
  // The idle branch: drift after a while, hold the limits, blend toward the wanted rotation.
  void idle_step();
  // A drag turned the camera this frame: follow it and restart the idle wait.
  void drag_step();
  // Zoom by the scroll wheel, keep the distance in its limits, damp it, and move the camera.
  void distance_and_place();
  void blend_toward(float rate);
};

class CameraRotate : public OrbitCamera {
 public:
  void on_enable() override;  // set-up: when first active and at every enabling
  void late_update() override;
};

// The variant: set up once, no zoom drag, dragging through the platform's own pointer axes and
// without limits (they are put back on the first idle frame), and it logs its angles.
class CamRotate : public OrbitCamera {
 public:
  void start() override;
  void late_update() override;
};

// Turns its object 0.5 degrees a frame about the world vertical through `Target_Rot`.
class Cam_Rot : public plat::Component {
 public:
  plat::ObjRef Target_Rot;
  void update() override;
};

// Keeps its object facing `target`, world up as up.
class CameraRotationScript : public plat::Component {
 public:
  plat::ObjRef target;
  void update() override;
};
