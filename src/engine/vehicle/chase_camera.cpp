#include "engine/vehicle/chase_camera.hpp"

#include <cmath>

#include "engine/math/elementary.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"

namespace plat {

namespace {

float yaw_of(const Vec3& forward) { return plat::atan2(forward.x, forward.z) * kRad2Deg; }
Vec3 heading_dir(float yaw_deg) {
  float s = 0, c = 1;
  plat::sincos(yaw_deg * kDeg2Rad, s, c);
  return {s, 0, c};
}

}  // namespace

void ChaseCamera::set_target(Object* o) {
  if (ObjRef(o) == target) return;
  target = o;
  have_last_ = false;
}

Object* ChaseCamera::camera_object() const {
  for (Object* c : object().children())
    if (c->get<Camera>()) return c;
  return object().get<Camera>() ? &object() : nullptr;
}

Camera* ChaseCamera::camera() const {
  Object* o = camera_object();
  return o ? o->get<Camera>() : nullptr;
}

void ChaseCamera::start() {
  if (Camera* c = camera()) fov_ = c->field_of_view;
  snap();
}

void ChaseCamera::snap() { place(0, true); }

void ChaseCamera::place(float dt, bool snap_now) {
  Object* t = target.get();
  if (!t) return;
  const Vec3 tp = t->position();
  Vec3 f = t->forward();
  f.y = 0;
  float target_yaw = f.length() > 1e-3f ? yaw_of(f) : heading_;
  travel_angle_ = 0;
  if (!snap_now && travel_.length_sq() > 0.25f && f.length() > 1e-3f) {
    // Partly toward the travel while the target slides; never for a car rolling backwards.
    const float slide = delta_angle(target_yaw, yaw_of(travel_));
    travel_angle_ = slide;
    if (std::fabs(slide) < 100.0f)
      target_yaw += slide * travel_swing * clamp01((std::fabs(slide) - swing_from) / 20.0f);
  }

  if (snap_now || !placed_) {
    heading_ = target_yaw;
    rig_pos_ = tp - heading_dir(heading_) * distance + Vec3{0, height, 0};
    placed_ = true;
  } else if (dt > 0) {
    heading_ = lerp_angle(heading_, target_yaw, 1.0f - plat::exp(-heading_damping * dt));
    const Vec3 wanted = tp - heading_dir(heading_) * distance + Vec3{0, height, 0};
    rig_pos_ = lerp(rig_pos_, wanted, 1.0f - plat::exp(-follow_damping * dt));
  }
  object().set_position(rig_pos_);
  object().set_rotation(Quat::look_rotation(tp + Vec3{0, look_height, 0} - rig_pos_));
}

void ChaseCamera::late_update() {
  Object* t = target.get();
  if (!t) return;
  const float dt = engine().time().delta_time;

  // The target's horizontal speed, measured from how far it moved since the last frame.
  const Vec3 tp = t->position();
  if (have_last_ && dt > 0) {
    Vec3 d = tp - last_target_pos_;
    d.y = 0;
    target_speed_ = d.length() / dt;
    // The direction of travel, once the target really moves (frame to frame it is noisy).
    if (target_speed_ > 3.0f) travel_ = lerp(travel_, d / d.length(), 1.0f - plat::exp(-10.0f * dt));
    else travel_ = lerp(travel_, Vec3{}, 1.0f - plat::exp(-10.0f * dt));
  } else if (!have_last_) {
    target_speed_ = 0;
    travel_ = {};
  }
  last_target_pos_ = tp;
  have_last_ = true;

  place(dt, false);

  // Field of view: wider with speed.
  fov_ = lerp(fov_, target_speed_ > 1.0f ? fast_fov : slow_fov, dt);
  Object* cam_obj = camera_object();
  if (Camera* cam = cam_obj ? cam_obj->get<Camera>() : nullptr) cam->field_of_view = fov_;

  // Roll and drop toward the steering side, while the game allows it and the car is moving.
  const ChaseCameraHost* host = engine().service<ChaseCameraHost>();
  const Rigidbody* body = host ? host->car_body() : nullptr;
  if (host && host->checkcar() && body && body->velocity.length_sq() > 10.0f) {
    const float steer = host->steering();
    float wanted_height = 0;
    if (steer > 0) {
      m_value = lerp(m_value, 4.0f, 2.0f * dt);
      wanted_height = -0.25f;
    } else if (steer < 0) {
      m_value = lerp(m_value, -4.0f, 2.0f * dt);
      wanted_height = -0.25f;
    } else {
      m_value = lerp(m_value, 0.0f, dt);
    }
    currentpos = lerp(currentpos, wanted_height, 2.0f * dt);
  }
  // Roll and offset hold their values when the condition fails; they are applied every frame.
  if (cam_obj && cam_obj != &object()) {
    cam_obj->set_local_rotation(Quat::euler(0, 0, m_value));
    cam_obj->set_local_position({0, currentpos, 0});
  } else if (cam_obj) {
    const Quat aim = object().rotation();
    object().set_rotation(aim * Quat::euler(0, 0, m_value));
    object().set_position(rig_pos_ + aim * Vec3{0, currentpos, 0});
  }
}

}  // namespace plat
