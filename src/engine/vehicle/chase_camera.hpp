// The chase camera: follows a target from behind and above, smoothly.
//
// Design note
// - The component sits on a rig object and moves it every frame in the after-updates pass, so it
//   sees the car where the frame left it. The camera proper (a Camera component) is a child of
//   the rig, or the rig itself; field of view, roll and the height offset go to it.
// - Smooth follow: the rig eases toward a point `distance` behind and `height` above the target
//   along the target's heading, with exponential damping (the same feel at any frame rate), and
//   looks at a point `look_height` above the target.
// - In a slide the followed heading swings part of the way (`travel_swing` of the slide angle,
//   fading in from `swing_from` degrees) toward where the target travels, so the camera sits
//   outside the slide and the player sees the car's flank.
// - The game's adaptations: the field of view blends toward 75 degrees while the target moves
//   faster than 1 m/s and back to 56 when it stops; while the game says so (ChaseCameraHost), the
//   camera rolls toward the steering side and drops a little.
// - What the game supplies goes through ChaseCameraHost, a service the game provides
//   (engine.provide<ChaseCameraHost>(this)); without one the camera never rolls.
#pragma once

#include "engine/core/core.hpp"

namespace plat {

class Camera;
class Rigidbody;

class ChaseCameraHost {
 public:
  virtual ~ChaseCameraHost() = default;
  // Roll and drop are allowed (the game's alternative camera target is followed).
  virtual bool checkcar() const = 0;
  // The on-screen steering value, + to the right.
  virtual float steering() const = 0;
  // The rigid body of the car in play, or null.
  virtual Rigidbody* car_body() const = 0;
};

class ChaseCamera : public Component {
 public:
  ObjRef target;                  // what is followed
  float distance = 6.2f;          // behind the target (m)
  float height = 2.1f;            // above the target (m)
  float look_height = 0.9f;       // aim point above the target (m)
  float follow_damping = 6.0f;    // position catch-up rate (1/s)
  float heading_damping = 3.5f;   // heading catch-up rate (1/s)
  float travel_swing = 0.45f;     // share of the slide angle the camera swings toward the travel (1)
  float swing_from = 4.0f;        // slide angle from which the swing fades in, over the next 20 (deg)
  float slow_fov = 56.0f;         // (deg)
  float fast_fov = 75.0f;         // (deg)

  // The game's roll state: camera roll (deg) and height offset (m).
  float m_value = 0;
  float currentpos = 0;

  void set_target(Object* o);
  // Horizontal speed of the target as last measured from its motion (m/s).
  float target_speed() const { return target_speed_; }
  // Angle from the target's heading to its direction of travel as last measured, + right (deg).
  float travel_angle() const { return travel_angle_; }
  float field_of_view() const { return fov_; }
  // The Camera driven: a child's, else the rig's own; null when there is none.
  Camera* camera() const;
  // Puts the rig straight behind the target, no easing (after a teleport or a target change).
  void snap();

  void start() override;
  void late_update() override;

 private:
  void place(float dt, bool snap_now);
  Object* camera_object() const;
  float fov_ = 56.0f;
  float heading_ = 0;       // followed heading (deg)
  Vec3 last_target_pos_{};
  bool have_last_ = false;
  float target_speed_ = 0;
  Vec3 travel_{};             // horizontal direction of travel, smoothed (unit or zero)
  float travel_angle_ = 0;
  Vec3 rig_pos_{};
  bool placed_ = false;
};

}  // namespace plat
