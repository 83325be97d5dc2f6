/*
 * Gives the driving code one narrow way to reach engine components. The functions that take a
 * scene object look up the component on each call; when the object or component is absent, setters
 * do nothing and queries return a neutral value such as 0, false or null. Services are fetched
 * from the engine in the same way. Callers therefore needn't check first, but they also can't tell
 * a neutral answer from a missing component unless they ask, as with has_vehicle.
 */
#include "game/driving/links.hpp"

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "engine/vehicle/chase_camera.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace driving {

// --- animation and sound -----------------------------------------------------------------------

void play_state(plat::Object* o, std::string_view state, int layer, float t) {
  if (!o) return;
  // The component is looked up on the object itself, not on its children.
  if (auto* a = o->get<plat::Animator>()) a->play(state, layer, t);
}

void set_animation_enabled(plat::Object* o, bool on) {
  if (!o) return;
  if (auto* a = o->get<plat::Animator>()) a->set_enabled(on);
}

void set_sound_enabled(plat::Object* o, bool on) {
  if (!o) return;
  if (auto* s = o->get<plat::AudioSource>()) s->set_enabled(on);
}

// Acts on the engine's audio as a whole, not on one source, so there is no object to check.
void set_master_volume(plat::Engine& e, float v) { plat::Audio::of(e).set_master_volume(v); }

// --- effects ------------------------------------------------------------------------------------

// The tyre-mark and smoke objects carry nothing but their effect, so switching the object's
// components switches the effect whatever it is made of.
static void switch_components(plat::Object* o, bool on) {
  // Every component on the object is switched, so an unrelated one added to it would go on and off
  // with the effect. Those already in the wanted state are left alone.
  if (!o) return;
  for (const auto& c : o->components())
    if (c->enabled() != on) c->set_enabled(on);
}

void set_tyre_marks_enabled(plat::Object* skid, bool on) { switch_components(skid, on); }
// The smoke object's emitter keeps drawing the puffs already in the air; only what makes new
// smoke is switched.
void set_tyre_smoke_enabled(plat::Object* smoke, bool on) {
  if (!smoke) return;
  // The cast recognises the emitter by type, and it is left as it is for both on and off.
  for (const auto& c : smoke->components())
    if (!dynamic_cast<plat::ParticleEmitter*>(c.get()) && c->enabled() != on) c->set_enabled(on);
}

void EdgeLine::set_enabled(bool on) const {
  if (!car) return;
  // Callers may ask for the same state every frame; only a real change reaches the renderer.
  if (auto* l = car->get<plat::LineRenderer>(); l && l->enabled() != on) l->set_enabled(on);
}

bool EdgeLine::enabled() const {
  auto* l = car ? car->get<plat::LineRenderer>() : nullptr;
  return l && l->enabled();
}

void EdgeLine::set_points(const plat::Vec3& a, const plat::Vec3& b) const {
  auto* l = car ? car->get<plat::LineRenderer>() : nullptr;
  if (!l) return;
  // The line needs two points before indices 0 and 1 are written. It is resized only when the
  // count differs, as this runs every frame during an edge drift.
  if (l->position_count() != 2) l->set_position_count(2);
  l->set_position(0, a);
  l->set_position(1, b);
}

plat::Color EdgeLine::start_color() const {
  auto* l = car ? car->get<plat::LineRenderer>() : nullptr;
  // White stands in when there is no line, so a caller that stores the colour still has a visible
  // one.
  return l ? l->start_color : plat::Color::white();
}

void EdgeLine::set_start_color(const plat::Color& c) const {
  if (auto* l = car ? car->get<plat::LineRenderer>() : nullptr) l->start_color = c;
}

// --- the vehicle ----------------------------------------------------------------------------------

static plat::Vehicle* vehicle(const plat::Object* car) { return car ? car->get<plat::Vehicle>() : nullptr; }

bool has_vehicle(const plat::Object* car) { return vehicle(car) != nullptr; }

float vehicle_speed(const plat::Object* car) {
  auto* v = vehicle(car);
  // Without a vehicle the speed reads as 0, so a check for a minimum speed above zero simply
  // fails.
  return v ? v->speed() : 0.0f;
}

void feed_vehicle(plat::Object* car, float steering, float throttle, float brake, float handbrake) {
  if (auto* v = vehicle(car)) {
    // The four values are written as given, with no clamping here, and all of them are replaced on
    // each call.
    v->steering = steering;
    v->throttle = throttle;
    v->brake = brake;
    v->handbrake = handbrake;
  }
}

void reset_vehicle(plat::Object* car) {
  if (auto* v = vehicle(car)) v->reset();
}

void set_vehicle_enabled(plat::Object* car, bool on) {
  if (auto* v = vehicle(car); v && v->enabled() != on) v->set_enabled(on);
}

bool vehicle_enabled(const plat::Object* car) {
  auto* v = vehicle(car);
  return v && v->enabled();
}

void subscribe_impacts(plat::Object* car, plat::Component& owner, std::function<void(const Impact&)> fn) {
  auto* v = vehicle(car);
  // Nothing is remembered for later: a vehicle added after this call is not subscribed.
  if (!v) return;
  // The subscription isn't removed when the owner goes away, so the callback holds a checked
  // reference to it and turns into a no-op. Without this, fn could run with captured pointers to a
  // destroyed component.
  plat::Ref<plat::Component> alive(&owner);
  v->subscribe_impact([alive, fn = std::move(fn)](const plat::Impact& i) {
    if (!alive) return;
    // The engine's impact is copied into the driving type, so listeners don't depend on the
    // vehicle header.
    fn(Impact{i.velocity, i.point, i.hard});
  });
}

// The result may be null and has to be checked by the caller.
plat::Rigidbody* body_of(plat::Object* car) { return car ? car->get<plat::Rigidbody>() : nullptr; }

void set_kinematic(plat::Object* car, bool on) {
  if (auto* b = body_of(car)) b->set_kinematic(on);
}

// --- the follow camera -------------------------------------------------------------------------

static plat::ChaseCamera* chase(const plat::Object* camera) { return camera ? camera->get<plat::ChaseCamera>() : nullptr; }

void set_camera_target(plat::Object* camera, plat::Object* target) {
  auto* c = chase(camera);
  // The target is set only when it differs, so passing the same one repeatedly has no effect on
  // the controller.
  if (c && c->target.get() != target) c->set_target(target);
}

plat::Object* camera_target(const plat::Object* camera) {
  auto* c = chase(camera);
  // Null can mean either no chase camera or a chase camera without a target.
  return c ? c->target.get() : nullptr;
}

void set_camera_controller_enabled(plat::Object* camera, bool on) {
  if (auto* c = chase(camera); c && c->enabled() != on) c->set_enabled(on);
}

bool camera_controller_enabled(const plat::Object* camera) {
  auto* c = chase(camera);
  return c && c->enabled();
}

// --- ray casts ---------------------------------------------------------------------------------------

bool raycast(plat::Engine& e, const plat::Vec3& origin, const plat::Vec3& direction, float max_distance,
             uint32_t layer_mask, RayHit& hit) {
  // The engine hands out a general physics interface, and the ray cast is on the concrete world.
  // No world, or one of another type, counts as a miss.
  auto* world = dynamic_cast<plat::PhysicsWorld*>(e.physics());
  if (!world) return false;
  auto h = world->raycast(origin, direction, max_distance, layer_mask, true);
  if (!h) return false;
  // Written only on a hit; after a miss the caller's hit keeps its old contents and must not be
  // read as a result.
  hit.point = h->point;
  hit.object = h->object;
  return true;
}

// --- input -----------------------------------------------------------------------------------------

bool key_went_down(plat::Engine& e, int code) {
  auto* in = e.service<plat::Input>();
  // Without an input service no key counts as pressed, and input_axis likewise reads 0.
  return in && in->get_key_down(code);
}

bool key_held(plat::Engine& e, int code) {
  auto* in = e.service<plat::Input>();
  return in && in->get_key(code);
}

float input_axis(plat::Engine& e, std::string_view name) {
  auto* in = e.service<plat::Input>();
  return in ? in->axis(name) : 0.0f;
}

bool call_on_named(plat::Engine& e, std::string_view object_name, std::string_view op) {
  plat::Object* o = e.find(object_name);
  if (o)
    for (const auto& c : o->components())
      if (c->has_op(op)) return c->call(op);
  // Reached both when the object doesn't exist and when none of its components offers the
  // operation; the message is the same for both.
  plat::log_info(std::string("no \"") + std::string(object_name) + "\" object offers " + std::string(op));
  return false;
}

}  // namespace driving
