/*
 * Connects the wheel and suspension model to the engine's physics, scene objects and collision
 * events. Each physics step copies the rigid body's motion into a chassis state, lets the model
 * probe the ground and compute forces, applies these to the body and then lays tyre marks from the
 * updated wheels. Each frame only poses the wheel and caliper objects from that same wheel state.
 * The body has to exist before settings are applied, since mass and inertia are written to it, and
 * build_car_object fills in the settings before it activates the car.
 */
#include "engine/vehicle/vehicle.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/math/elementary.hpp"

namespace plat {

namespace {

// The tyres stand on whatever the world's rays find below them, except the car itself.
class WorldProbe final : public GroundProbe {
 public:
  WorldProbe(const PhysicsWorld& w, const Rigidbody* self, uint32_t mask) : world_(w), self_(self), mask_(mask) {}
  bool cast(const Vec3& origin, const Vec3& direction, float max_distance, GroundHit& out) const override {
    auto hit = world_.raycast(origin, direction, max_distance, mask_, false);
    // The single ray is enough unless it meets the car's own body; only then is the costlier list
    // of all hits searched. The first foreign hit in that list wins, so this relies on the list
    // running from near to far.
    if (hit && hit->body == self_) {
      hit.reset();
      for (const RaycastHit& h : world_.raycast_all(origin, direction, max_distance, mask_, false))
        if (h.body != self_) {
          hit = h;
          break;
        }
    }
    if (!hit) return false;
    out.point = hit->point;
    out.normal = hit->normal;
    out.distance = hit->distance;
    // Ground that is itself a moving body reports its speed at the contact point; a hit without a
    // body counts as standing still.
    out.velocity = hit->body ? hit->body->velocity_at_point(hit->point) : Vec3{};
    out.object = hit->object;
    return true;
  }

 private:
  const PhysicsWorld& world_;
  const Rigidbody* self_;
  uint32_t mask_;
};

}  // namespace

Vehicle::Vehicle() {
  op("ResetVehicle", [this] { reset(); });
}

// The returned token is the only handle for unsubscribe_impact, so a caller that wants to leave
// must keep it.
int Vehicle::subscribe_impact(ImpactHandler handler) {
  const int token = next_token_++;
  impact_handlers_.push_back({token, std::move(handler)});
  return token;
}

void Vehicle::unsubscribe_impact(int token) {
  std::erase_if(impact_handlers_, [token](const Subscriber& s) { return s.token == token; });
}

void Vehicle::apply_settings() {
  VehicleModel::apply_settings();
  if (Rigidbody* rb = body_.get()) {
    const BodySettings& b = settings.body;
    rb->mass = b.mass;
    rb->drag = 0;
    rb->angular_drag = b.angular_drag;
    rb->set_center_of_mass(b.center_of_mass);
    // A solid box of the hull's size: close enough for a car, and inertia_scale tunes it.
    const Vec3 e = b.hull_size;
    const float k = b.mass / 12.0f * b.inertia_scale;
    // Each axis uses the two hull sides across it. For 1200 kg, a hull of 1.8 × 1.2 × 4.5 m and
    // scale 1, k is 100 and the pitch inertia 100 × (1.44 + 20.25) = 2169 kg·m².
    rb->set_inertia_tensor({k * (e.y * e.y + e.z * e.z), k * (e.x * e.x + e.z * e.z), k * (e.x * e.x + e.y * e.y)});
  }
  applied_ = true;
}

void Vehicle::ensure_body() {
  // Called from both awake and on_enable, so a second call must leave the body already found
  // alone.
  if (body_) return;
  Rigidbody* rb = object().get<Rigidbody>();
  if (!rb) rb = &object().add<Rigidbody>();
  body_ = rb;
}

void Vehicle::awake() {
  ensure_body();
  apply_settings();
  reset_state();
}

void Vehicle::on_enable() {
  // The game relies on a fresh sensor at every enabling, made before the vehicle's own set-up.
  create_roof_sensor();
  ensure_body();
  // Settings are applied here only if that has not happened yet; later edits to them need an
  // explicit apply_settings call.
  if (!applied_) apply_settings();
}

void Vehicle::create_roof_sensor() {
  Object& car = object();
  Object& sensor = engine().create("MyObject");
  sensor.set_position(car.position() + Vec3{0, 2, 0});
  sensor.set_parent(&car, true);
  sensor.layer = car.layer;
  sensor.add<BoxCollider>().is_trigger = true;
  // Called last, so the handler gets a sensor that is already placed, parented and fitted with its
  // trigger collider.
  if (on_roof_sensor) on_roof_sensor(sensor);
}

void Vehicle::reset() {
  Object& car = object();
  const Quat q = car.rotation();
  Vec3 heading = q * Vec3::forward();
  heading.y = 0;
  // The flattened nose vector is shorter than 0.2 when the nose is within about 11.5 degrees of
  // vertical, too little for a dependable yaw.
  if (heading.length() < 0.2f) {
    // Nose straight up or down: the roof (or the floor) points where the nose did.
    const Vec3 up = q * Vec3::up();
    heading = (q * Vec3::forward()).y < 0 ? up : -up;
    heading.y = 0;
  }
  // Yaw is measured from +Z toward +X, so a heading of (1, 0, 0) gives 90 degrees. A zero heading
  // gives 0.
  const float yaw = heading.length() > 1e-6f ? plat::atan2(heading.x, heading.z) * kRad2Deg : 0.0f;
  car.set_rotation(Quat::euler(0, yaw, 0));
  car.set_position(car.position() + Vec3{0, 1.6f, 0});
  if (Rigidbody* rb = body_.get()) {
    rb->velocity = {};
    rb->angular_velocity = {};
  }
  reset_state();
  for (auto& t : trails_) t.end();  // no mark across the jump
}

void Vehicle::fixed_update() {
  Rigidbody* rb = body_.get();
  auto* world = dynamic_cast<PhysicsWorld*>(engine().physics());
  if (!rb || !world) return;
  if (rb->is_kinematic()) {
    // Frozen by the game (start countdown, results): nothing rolls, nothing slides.
    for (auto& w : wheels_) {
      // The early return skips both the model step and lay_marks, so stale contact and skid values
      // would otherwise stay visible to whatever reads the wheels, such as the smoke.
      w.contact = false;
      w.skid = 0;
      w.angular_velocity = 0;
    }
    for (auto& t : trails_) t.end();
    return;
  }
  const float dt = engine().time().fixed_delta_time > 0 ? engine().time().fixed_delta_time : 1.0f / 60.0f;
  ChassisState chassis;
  chassis.position = object().position();
  chassis.rotation = object().rotation();
  chassis.velocity = rb->velocity;
  chassis.angular_velocity = rb->angular_velocity;
  chassis.center_of_mass = rb->world_center_of_mass();
  const WorldProbe probe(*world, rb, wheel_ray_mask);
  const ChassisForces f = step(chassis, probe, dt);
  rb->add_force(f.force);
  rb->add_torque(f.torque);
  // Has to follow step, so that the marks use this step's contacts and skid.
  lay_marks();
}

void Vehicle::lay_marks() {
  TyreMarks* marks = marks_.get();
  // The lookup is repeated at most once per second of game time while nothing is found.
  if (!marks && engine().time().time >= next_marks_lookup_) {
    // A scene without marks is fine; look again now and then in case one turns up.
    marks = TyreMarks::active(engine());
    marks_ = marks;
    next_marks_lookup_ = engine().time().time + 1.0;
  }
  // Only the local pointer is cleared; marks_ keeps the component, so marks resume without a new
  // lookup once it is switched on again.
  if (marks && !marks->is_live()) marks = nullptr;  // switched off: strips end
  const Quat q = object().rotation();
  for (int i = 0; i < 4; ++i) {
    const WheelState& w = wheels_[static_cast<std::size_t>(i)];
    float steer_sin = 0, steer_cos = 1;
    // The wheel's forward in car space: a steer angle of 30 degrees gives about (0.5, 0, 0.87),
    // which the car's rotation then turns into world space.
    plat::sincos(w.steer_angle * kDeg2Rad, steer_sin, steer_cos);
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear.
    const float width = i < 2 ? settings.front.wheel_width : settings.rear.wheel_width;
    trails_[static_cast<std::size_t>(i)].update(marks, w, q * Vec3{steer_sin, 0, steer_cos}, width);
  }
}

void Vehicle::place_visuals() {
  for (int i = 0; i < 4; ++i) {
    const WheelState& w = wheels_[static_cast<std::size_t>(i)];
    // The wheel hangs below its anchor by the current suspension length: an anchor at 0.6 m and a
    // length of 0.25 m put the centre at 0.35 m. These are local positions, so the visuals must be
    // placed in the car's frame.
    const Vec3 centre = w.anchor - Vec3{0, w.suspension_length, 0};
    if (Object* o = wheel_visuals[static_cast<std::size_t>(i)].get()) {
      o->set_local_position(centre);
      o->set_local_rotation(Quat::euler(w.visible_spin, w.steer_angle, 0));
    }
    if (Object* o = caliper_visuals[static_cast<std::size_t>(i)].get()) {
      o->set_local_position(centre);
      // The caliper shares the wheel's centre but takes no spin.
      o->set_local_rotation(Quat::euler(0, w.caliper_angle, 0));
    }
  }
}

void Vehicle::update() { place_visuals(); }

void Vehicle::on_collision_enter(const Collision& c) {
  if (!process_contacts || impact_handlers_.empty()) return;
  if (c.collider && c.collider->is_trigger) return;
  Impact imp;
  imp.velocity = c.relative_velocity;
  if (imp.speed() < min_impact_speed) return;
  if (!c.contacts.empty()) {
    imp.point = c.contacts.front().point;
    imp.normal = c.contacts.front().normal;
  } else {
    imp.point = object().position();
  }
  // Only the speed along the contact normal counts, so a fast scrape along a wall can stay soft.
  // The absolute value makes the normal's direction irrelevant.
  imp.hard = std::fabs(dot(imp.velocity, imp.normal)) >= hard_impact_speed;
  imp.other = c.object;
  // Handlers may subscribe or unsubscribe while being called: walk a copy.
  const auto handlers = impact_handlers_;
  // Because of the copy, a handler removed during this loop is still called for this impact, and
  // one added during it waits for the next.
  for (const auto& h : handlers)
    if (h.fn) h.fn(imp);
}

Object& build_car_object(Engine& engine, const CarSettings& settings, const std::string& name, const Vec3& position,
                         float yaw_deg, Object* parent, const std::function<void(Vehicle&)>& configure) {
  Object& car = engine.create(name, parent);
  // Assembled inactive, so that nothing comes alive half set up.
  car.set_active(false);
  car.set_position(position);
  car.set_rotation(Quat::euler(0, yaw_deg, 0));
  auto& rb = car.add<Rigidbody>();
  rb.mass = settings.body.mass;
  auto& hull = car.add<BoxCollider>();
  hull.size = settings.body.hull_size;
  // Raising the box by half its height puts the car's origin at the bottom of the hull: a 1.2 m
  // hull is centred at 0.6 m.
  hull.center = {0, settings.body.hull_size.y * 0.5f, 0};
  hull.material.friction = 0.3f;  // scrapes along walls rather than sticking to them
  auto& vehicle = car.add<Vehicle>();
  vehicle.settings = settings;
  // Runs after the settings are copied and before activation, so the callback can still change
  // them or subscribe handlers before the car comes alive.
  if (configure) configure(vehicle);
  car.set_active(true);
  return car;
}

}  // namespace plat
