/*
 * Drives small visual effects whose components work alone and share no state with one another. The
 * texture cycler and the material blinker keep going because each step schedules the next, while
 * the flare, sky, billboard, mover and scroller recompute their result every frame. The exhaust
 * flame queues a routine for each burst, with one timer shared by the bursts in flight. Renderer,
 * image, flare and camera lookups are checked for null, so a missing one skips the change it was
 * needed for.
 */
#include "game/presentation/effects.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"
#include "engine/ui/ui.hpp"

// --- ExhaustFire -------------------------------------------------------------------------------

ExhaustFire::ExhaustFire() { op("DoFlameAnimation", [this] { DoFlameAnimation(); }); }

void ExhaustFire::awake() {
  // Clearing first keeps a repeated call from listing the same emitters twice.
  flames.clear();
  for (plat::ParticleEmitter* e : object().get_all_in_children<plat::ParticleEmitter>(true)) flames.emplace_back(e);
  exhaustCount = static_cast<int>(flames.size());
}

void ExhaustFire::start() { subEmissions = flames; }

void ExhaustFire::set_emission(bool on) {
  // Before the first activation the switches are the emitters themselves.
  for (auto& e : subEmissions.empty() ? flames : subEmissions)
    if (e) e->set_emission(on);
}

bool ExhaustFire::burning() const {
  for (const auto& e : flames)
    if (e && e->emission) return true;
  return false;
}

void ExhaustFire::DoFlameAnimation() {
  if (!object().active_in_hierarchy()) return;
  plat::Routine r;
  // An emitter that was just replaced comes back next frame.
  if (!flames.empty() && !flames.front()) r.next_frame();
  r.then([this] { set_emission(true); });
  // Every burst in flight adds its frame time, so overlapping bursts end the flame sooner.
  r.wait_until([this] {
    // At 0.02 s a frame one burst passes 0.3 s after about 16 frames; two in flight add 0.04 s a
    // frame and pass it after about 8.
    if (flameTime <= kBurstSeconds) {
      flameTime += engine().time().delta_time;
      return false;
    }
    return true;
  });
  r.then([this] {
    // Without this reset the next burst would find the time already used up and go dark at once.
    flameTime = 0;
    set_emission(false);
  });
  start_routine(std::move(r));
}

// --- flarescript -------------------------------------------------------------------------------

void flarescript::start() { object().layer = 0; }

void flarescript::update() {
  plat::LensFlare* flare = object().get<plat::LensFlare>();
  plat::Camera* cam = plat::Camera::main(engine());
  if (!flare || !cam) return;
  const plat::Vec3 pos = object().position();
  const plat::Vec3 cam_pos = cam->object().position();
  // This is the depth along the camera's view direction, not the straight distance: a light 10 m
  // ahead and 5 m to the side gives 10, and one behind the camera gives a negative value.
  const float d = plat::dot(pos - cam_pos, cam->object().forward());
  const plat::Vec3 v = cam->world_to_viewport(pos);
  if (v.x > coord1 || v.y > coord1 || v.x < coord2 || v.y < coord2 || !(d > 0)) {
    // Off screen. Behind the camera the viewport point mirrors onto the screen, so that is
    // dark too rather than a negative brightness.
    flare->brightness = 0;
  } else {
    auto* world = dynamic_cast<plat::PhysicsWorld*>(engine().physics());
    // The ray starts at the light and runs toward the camera for at most 20 m, so for a light 50 m
    // ahead only the 20 m nearest the light are tested.
    const float length = std::clamp(d, kMinRay, kMaxRay);
    const bool blocked = world && world->raycast(pos, (cam_pos - pos).normalized(), length).has_value();
    if (blocked) {
      flare->brightness = 0;
    } else {
      // The branch above guarantees d > 0, so the division is defined. A strength of 1 at a depth
      // of 4 m gives 0.25.
      flare->brightness = strength / d;
      if (count < 50) ++count;
    }
  }
  // The count never goes down here, so after 21 unobstructed frames the object stays on layer 1,
  // even when the flare is hidden again.
  if (count > 20) object().layer = 1;
}

// --- TextureChange -----------------------------------------------------------------------------

TextureChange::TextureChange() { op("Step", [this] { Step(); }); }

void TextureChange::start() {
  // An empty list gives -1 here, but Step returns before it uses the value.
  maxTextures = static_cast<int>(myTextures.size()) - 1;
  Step();
}

void TextureChange::Step() {
  // Returning without scheduling another step ends the cycle, which is why the warning is not
  // repeated every 0.1 s.
  if (myTextures.empty()) {
    plat::log_warn("TextureChange on " + object().name + " has no textures to show");
    return;
  }
  if (arrayPos < 0 || arrayPos >= static_cast<int>(myTextures.size())) {
    plat::log_warn("TextureChange on " + object().name + ": texture index " + std::to_string(arrayPos) +
                   " is outside its " + std::to_string(myTextures.size()) + " textures; starting over");
    arrayPos = 0;
  }
  plat::MeshRenderer* r = mainobject ? mainobject->get<plat::MeshRenderer>() : nullptr;
  if (auto m = r ? r->instance_material() : nullptr) m->main_texture = myTextures[static_cast<std::size_t>(arrayPos)];
  // With five textures the index runs 0 to 4 and then returns to 0. It advances even when there
  // was no renderer to paint.
  arrayPos = arrayPos >= maxTextures ? 0 : arrayPos + 1;
  invoke("Step", kInterval);
}

// --- Change_tex --------------------------------------------------------------------------------

Change_tex::Change_tex() {
  op("Off_", [this] { Off_(); });
  op("ON_", [this] { ON_(); });
}

namespace {
void set_object_material(plat::Object& o, const std::shared_ptr<plat::Material>& m) {
  if (auto* r = o.get<plat::MeshRenderer>()) r->set_material(m);
}
}  // namespace

void Change_tex::on_enable() {
  set_object_material(object(), maton);
  invoke("Off_", kInterval);
}

// A step left pending would keep the blinking going while disabled, and enabling again would start
// a second chain beside it.
void Change_tex::on_disable() { cancel_invoke(); }

void Change_tex::Off_() {
  set_object_material(object(), matoff);
  invoke("ON_", kInterval);
}

void Change_tex::ON_() {
  set_object_material(object(), maton);
  invoke("Off_", kInterval);
}

// --- the rest ----------------------------------------------------------------------------------

void PhotoChange::on_enable() {
  if (auto* image = object().get<plat::ui::Image>()) image->sprite = SpriteName_;
}

void ModifySkyAtRuntime::update() {
  plat::Sky* sky = plat::Sky::current(engine());
  if (!sky || !sky->current_profile()) return;
  float hue = std::fmod(engine().time().time_since_scene_load() * speed, 1.0f);
  // fmod keeps the sign of its input, so a negative speed can give -0.25, which becomes the hue
  // 0.75. At the default speed, 10 s give 1.5 turns and a hue of 0.5.
  if (hue < 0) hue += 1;
  const plat::Color c = plat::hsv_to_rgb(hue, 0.8f, 0.8f);
  sky->set_key(plat::SkyProfile::kMiddle, 0, c);
  sky->set_key(plat::SkyProfile::kUpper, 0, c);
  sky->refresh();
}

void noscript::start() {
  auto* r = object().get<plat::MeshRenderer>();
  auto m = r ? r->instance_material() : nullptr;
  if (!m) return;
  m->shader = "_Color";
  m->set_color("_Color", plat::Color(0, 1, 0, 1));
}

void CameraFacingBillBoard::awake() { m_Camera = plat::Camera::main(engine()); }

void CameraFacingBillBoard::late_update() {
  // The camera is looked up again here in case none existed at awake or the stored one has since
  // gone.
  if (!m_Camera) m_Camera = plat::Camera::main(engine());
  if (!object().children().empty()) object().children().front()->set_active(true);
  plat::Camera* cam = m_Camera.get();
  if (!cam) return;
  const plat::Object& co = cam->object();
  object().set_rotation(plat::Quat::look_rotation(co.forward(), co.up()));
}

void MoveEffect::update() {
  const plat::Vec3 from = object().local_position();
  const plat::Vec3 gap = targrt_ - from;
  const float dist = gap.length();
  // Landing exactly on the target within one step prevents overshoot and also avoids dividing by
  // zero once there. A gap of 250 is closed in three frames: 105, 105 and 40.
  object().set_local_position(dist <= kStep ? targrt_ : from + gap * (kStep / dist));
}

void Offset_::update() {
  auto* r = object().get<plat::MeshRenderer>();
  if (auto m = r ? r->instance_material() : nullptr) m->main_texture_offset -= plat::Vec2(Speed, 0);
}
