// The vehicle physics component: the car simulation (vehicle_model.hpp) on a rigid body.
//
// Design note
// - Needs a Rigidbody on its object (added if missing) and a PhysicsWorld as the engine's physics.
//   The hull colliders are the scene's (build_car_object makes a plain box hull).
// - Every physics step, before the world integrates, it hands the body's state and a ray-cast
//   ground probe to the model and adds the resulting force and torque to the body.
// - Inputs (steering, throttle, brake, handbrake) are plain fields the game writes each step;
//   outputs are read-only accessors, with the per-wheel "extended tyre data" in WheelState.
// - The roof sensor "MyObject" is created on every enabling, 2 units above the car, as a child
//   box trigger; the game adds its own reset component to it through `on_roof_sensor`.
// - Hull contacts become impacts for every subscriber of the impact notification.
// - Sliding wheels lay marks into the scene's TyreMarks (found by itself) while it is switched on.
#pragma once

#include <functional>
#include <vector>

#include "engine/physics/physics.hpp"
#include "engine/vehicle/tyre_effects.hpp"
#include "engine/vehicle/vehicle_model.hpp"

namespace plat {

// What the impact notification reports of a hull contact.
struct Impact {
  Vec3 velocity{};   // of the other side relative to the car at the contact (m/s)
  Vec3 point{};      // world (m)
  Vec3 normal{};     // world, unit, pointing toward the car
  bool hard = false; // a real knock rather than a brush or a scrape
  ObjRef other;
  float speed() const { return velocity.length(); }
};

class Vehicle : public Component, public VehicleModel {
 public:
  Vehicle();

  // Switches the sound component turns on.
  bool process_contacts = true;     // report hull impacts
  bool extended_tyre_data = true;   // kept for callers; the data is always there
  float min_impact_speed = 0.5f;    // slower contacts are not reported (m/s)
  float hard_impact_speed = 4.0f;   // impact speed along the normal from which an impact is hard (m/s)
  uint32_t wheel_ray_mask = kAllLayers;  // layers the tyres stand on

  // Visual wheels and calipers (children of the car), placed every frame. Optional.
  std::array<ObjRef, 4> wheel_visuals{};
  std::array<ObjRef, 4> caliper_visuals{};
  // Called with every new roof sensor object (the game adds its reset component).
  std::function<void(Object& sensor)> on_roof_sensor;

  Rigidbody* body() const { return body_.get(); }

  // Impact notification: every reported hull impact goes to every subscriber, in order.
  using ImpactHandler = std::function<void(const Impact&)>;
  int subscribe_impact(ImpactHandler handler);
  void unsubscribe_impact(int token);

  // Puts the car back on its wheels: heading kept, pitch and roll gone, 1.6 units straight up,
  // at rest. Also the named operation "ResetVehicle".
  void reset();
  // Copies the tuning into the rigid body too (mass, centre of mass, inertia).
  void apply_settings();

  void awake() override;
  void on_enable() override;
  void fixed_update() override;
  void update() override;
  void on_collision_enter(const Collision& c) override;

 private:
  void create_roof_sensor();
  void ensure_body();
  void place_visuals();
  void lay_marks();

  Ref<Rigidbody> body_;
  bool applied_ = false;
  std::array<TyreMarkTrail, 4> trails_{};
  Ref<TyreMarks> marks_;
  double next_marks_lookup_ = 0;  // game time of the next search for the scene's tyre marks
  struct Subscriber {
    int token;
    ImpactHandler fn;
  };
  std::vector<Subscriber> impact_handlers_;
  int next_token_ = 1;
};

// A car as the scene builders make it: a root object with a Rigidbody, a box hull collider and a
// Vehicle tuned by `settings`, placed at `position` facing `yaw_deg`. `configure` runs on the
// Vehicle before it first comes alive (set on_roof_sensor, visuals, switches there), since
// outside a scene builder components come alive as soon as their object is active.
Object& build_car_object(Engine& engine, const CarSettings& settings, const std::string& name, const Vec3& position,
                         float yaw_deg = 0, Object* parent = nullptr,
                         const std::function<void(Vehicle&)>& configure = {});

}  // namespace plat
