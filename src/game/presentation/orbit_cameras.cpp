/*
 * Moves cameras around a target, or turns them toward it, once per frame. For the two orbit
 * cameras, set_up() seeds the angles, the distances and the looked-at point. After that each
 * late_update() changes xDeg and yDeg by a drag or by the idle drift, and blend_toward() turns
 * them into a rotation. distance_and_place() runs last because it places the camera from that
 * rotation. The two smaller cameras keep no state and work straight from the target's position.
 */
#include "game/presentation/orbit_cameras.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input.hpp"

namespace {

const plat::Input* input_of(const plat::Engine& e) { return e.service<plat::Input>(); }

// Reads 0 when the engine has no input service, so angles and distance then stay as they are.
float platform_axis(const plat::Engine& e, std::string_view name) {
  const plat::Input* in = input_of(e);
  return in ? in->axis(name) : 0.0f;
}

bool mouse_held(const plat::Engine& e, int button) {
  const plat::Input* in = input_of(e);
  return in && in->get_mouse_button(button);
}

bool key_held(const plat::Engine& e, int code) {
  const plat::Input* in = input_of(e);
  return in && in->get_key(code);
}

}  // namespace

// --- shared -----------------------------------------------------------------------------------------

float OrbitCamera::ClampAngle(float angle, float min, float max) {
  // One turn at most is added or taken: 370 becomes 10, while 800 becomes 440 and then ends at
  // max.
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

void OrbitCamera::set_up(bool set_current_and_desired) {
  plat::Object& self = object();
  // Without a target, one is created averageDistance straight ahead, so the camera orbits the
  // point it already faces.
  if (!targetObject) {
    plat::Object& target = engine().create("char");
    target.set_position(self.position() + self.forward() * averageDistance);
    targetObject = &target;
  }
  currentDistance = desiredDistance = averageDistance;
  position = self.position();
  rotation = self.rotation();
  if (set_current_and_desired) currentRotation = desiredRotation = rotation;
  xDeg = plat::angle_between(plat::Vec3::right(), self.right());
  yDeg = plat::angle_between(plat::Vec3::up(), self.up());
  aim = targetObject->position() - targetOffset;
  aimSet = true;
  // Only the field is set here; the object itself first moves in distance_and_place().
  position = aim - rotation * plat::Vec3::forward() * currentDistance;
}

void OrbitCamera::blend_toward(float rate) {
  desiredRotation = plat::Quat::euler(yDeg, xDeg, 0);
  // The blend starts from the object's actual rotation, so a turn made elsewhere is carried on
  // from and not undone at once. A drag passes 0.02 * 5 = 0.1, closing about a tenth of the gap
  // per frame; idling passes twice that.
  currentRotation = object().rotation();
  rotation = plat::nlerp(currentRotation, desiredRotation, rate);
  object().set_rotation(rotation);
}

void OrbitCamera::idle_step() {
  idleTimer += kStep;
  // With rotateOnOff at 1 and 0.02 added per call, the drift begins after about fifty idle frames.
  if (idleTimer > rotateOnOff && rotateOnOff > 0) {
    // The drift eases in: the first step adds 0.02 * 0.005 = 0.0001, later steps a little more, up
    // to 1. At 1 and an xSpeed of 200 the yaw moves 0.2 degrees a frame, until the clamp below
    // stops it at the limit.
    idleSmooth = plat::clamp01(idleSmooth + (idleSmooth + kStep) * 0.005f);
    xDeg += idleSmooth * xSpeed * 0.001f;
  }
  yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
  xDeg = ClampAngle(xDeg, static_cast<float>(XMinLimit), static_cast<float>(XMaxLimit));
  blend_toward(kStep * zoomDampening * 2);
}

void OrbitCamera::drag_step() {
  blend_toward(kStep * zoomDampening);
  idleTimer = 0;
  // Clearing this too makes the next drift ease in again instead of resuming at its old speed.
  idleSmooth = 0;
}

void OrbitCamera::distance_and_place() {
  // The zoom step grows with the distance: a wheel reading of 0.1 at distance 5 takes off 0.1 *
  // 0.02 * 40 * 5 = 0.4.
  desiredDistance -= platform_axis(engine(), "Mouse ScrollWheel") * kStep * static_cast<float>(zoomSpeed) *
                     std::fabs(desiredDistance);
  // std::clamp needs its lower bound not above the upper one, which the min() ensures even if the
  // two fields are set the wrong way round.
  desiredDistance = std::clamp(desiredDistance, std::min(minDistance, maxDistance), maxDistance);
  currentDistance = plat::lerp(currentDistance, desiredDistance, kStep * zoomDampening);
  plat::Object* target = targetObject.get();
  if (!target) return;  // the target went with its scene: hold still rather than orbit nothing
  const plat::Vec3 goal = target->position() - targetOffset;
  aim = glideToTarget && aimSet ? plat::lerp(aim, goal, kStep * zoomDampening) : goal;
  aimSet = true;
  position = aim - rotation * plat::Vec3::forward() * currentDistance;
  object().set_position(position);
}

// --- CameraRotate -----------------------------------------------------------------------------------

void CameraRotate::on_enable() { set_up(true); }

void CameraRotate::late_update() {
  const plat::Engine& e = engine();
  // Tested before the plain left drag, so the zoom chord wins when both buttons are held. This
  // branch leaves the rotation and the idle timer untouched.
  if (mouse_held(e, plat::mouse::middle) && key_held(e, plat::key::left_alt) && key_held(e, plat::key::left_control)) {
    desiredDistance -= platform_axis(e, "Mouse Y") * kStep * static_cast<float>(zoomSpeed) * 0.125f *
                       std::fabs(desiredDistance);
  } else if (mouse_held(e, plat::mouse::left)) {
    xDeg += plat::TouchAxes::get(e, "Mouse X") * xSpeed * kStep;
    yDeg -= plat::TouchAxes::get(e, "Mouse Y") * ySpeed * kStep;
    yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    xDeg = ClampAngle(xDeg, static_cast<float>(XMinLimit), static_cast<float>(XMaxLimit));
    drag_step();
  } else {
    idle_step();
  }
  distance_and_place();
}

// --- CamRotate -----------------------------------------------------------------------------------------

void CamRotate::start() {
  set_up(false);
  plat::log_info(plat::float_to_text(xDeg));
  plat::log_info(plat::float_to_text(yDeg));
}

void CamRotate::late_update() {
  const plat::Engine& e = engine();
  if (mouse_held(e, plat::mouse::left)) {
    const float mx = platform_axis(e, "Mouse X");
    xDeg += mx * xSpeed * kStep;
    yDeg -= platform_axis(e, "Mouse Y") * ySpeed * kStep;
    plat::log_info(plat::float_to_text(mx) + "xdegree" + plat::float_to_text(xDeg));
    drag_step();
  } else {
    idle_step();
  }
  distance_and_place();
}

// --- Cam_Rot, CameraRotationScript ----------------------------------------------------------------------

void Cam_Rot::update() {
  plat::Object* t = Target_Rot.get();
  if (!t) return;
  const plat::Quat q = plat::Quat::angle_axis(0.5f, plat::Vec3::up());
  const plat::Vec3 pivot = t->position();
  // Turning the offset from the pivot keeps the distance; the same turn applied to the rotation
  // keeps the target at the same place in view.
  object().set_position(pivot + q * (object().position() - pivot));
  object().set_rotation(q * object().rotation());
}

void CameraRotationScript::update() {
  plat::Object* t = target.get();
  if (!t) return;
  object().set_rotation(plat::Quat::look_rotation(t->position() - object().position(), plat::Vec3::up()));
}
