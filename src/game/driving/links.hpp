// The few platform services the driving and mission components touch beyond the shared scene
// operations (game/common/scene_ops.hpp): animation, effects on the car, its vehicle physics, the
// follow camera, ray casts and keys.
//
// The game's components hold the widgets, effects and the car they drive as checked object
// references. Everything they do to those objects goes through these functions, so each rule
// reads the same everywhere and a missing object is one quiet no-op instead of a crash. None of
// them keeps state of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"
#include "game/common/scene_ops.hpp"

namespace plat {
class PrefStore;
class Rigidbody;
}  // namespace plat

namespace driving {

// The shared scene operations, under the names the driving code has always used.
using common::fill_of;
using common::is_active;
using common::play_sound;
using common::pref_float;
using common::pref_int;
using common::set_active;
using common::set_fill;
using common::set_pref_int;
using common::set_text;
using common::text_of;

// --- animation and sound -------------------------------------------------------------------------
// Plays a state of the object's animator at a normalized time (scrubbing a button, a pose).
void play_state(plat::Object* o, std::string_view state, int layer, float normalized_time);
// Switches the object's animation component (the completion animation, the finish flag's wave).
void set_animation_enabled(plat::Object* o, bool on);
// Switches the object's sound source on and off.
void set_sound_enabled(plat::Object* o, bool on);
void set_master_volume(plat::Engine& e, float v);

// --- effects on the car ----------------------------------------------------------------------------
// The tyre-mark renderer on the "Skid" object and the tyre particle emitter on the smoke object.
void set_tyre_marks_enabled(plat::Object* skid, bool on);
void set_tyre_smoke_enabled(plat::Object* smoke, bool on);

// The two-point edge line on the car's root.
struct EdgeLine {
  plat::Object* car = nullptr;
  void set_enabled(bool on) const;
  bool enabled() const;
  void set_points(const plat::Vec3& a, const plat::Vec3& b) const;
  plat::Color start_color() const;
  void set_start_color(const plat::Color& c) const;
};

// --- the car's vehicle physics component ---------------------------------------------------------
struct Impact {
  plat::Vec3 velocity{};  // relative velocity at the first contact (m/s)
  plat::Vec3 point{};     // world (m)
  bool hard = true;
};
bool has_vehicle(const plat::Object* car);
float vehicle_speed(const plat::Object* car);  // signed forward speed (m/s)
void feed_vehicle(plat::Object* car, float steering, float throttle, float brake, float handbrake);
void reset_vehicle(plat::Object* car);
void set_vehicle_enabled(plat::Object* car, bool on);
bool vehicle_enabled(const plat::Object* car);
// Calls `fn` for every impact the car's vehicle reports from now on, while `owner` lives.
void subscribe_impacts(plat::Object* car, plat::Component& owner, std::function<void(const Impact&)> fn);
plat::Rigidbody* body_of(plat::Object* car);
void set_kinematic(plat::Object* car, bool on);

// --- the follow camera ---------------------------------------------------------------------------
void set_camera_target(plat::Object* camera, plat::Object* target);
plat::Object* camera_target(const plat::Object* camera);
void set_camera_controller_enabled(plat::Object* camera, bool on);
bool camera_controller_enabled(const plat::Object* camera);

// --- ray casts -------------------------------------------------------------------------------------
struct RayHit {
  plat::Vec3 point{};
  plat::Object* object = nullptr;
};
bool raycast(plat::Engine& e, const plat::Vec3& origin, const plat::Vec3& direction, float max_distance,
             uint32_t layer_mask, RayHit& hit);

// --- keys and named axes ----------------------------------------------------------------------------
bool key_went_down(plat::Engine& e, int code);
bool key_held(plat::Engine& e, int code);
float input_axis(plat::Engine& e, std::string_view name);

// --- objects found by name ------------------------------------------------------------------------
// Calls an operation on the first component of the named object that offers it; logs when none does.
bool call_on_named(plat::Engine& e, std::string_view object_name, std::string_view op);

}  // namespace driving
