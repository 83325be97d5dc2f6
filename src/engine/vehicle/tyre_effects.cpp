/*
 * Stores skid marks as a fixed ring of points and turns sliding wheels into smoke puffs. Each
 * physics step a wheel's trail either ends its strip or adds a point linked by serial number to
 * the one before; ribbon_quads later joins each linked pair that is still visible. A serial picks
 * its slot by remainder, so a link to an overwritten point is detected rather than followed. Smoke
 * works separately: it reads the wheel states of the car above it and emits whole puffs, carrying
 * the fraction over to the next step.
 */
#include "engine/vehicle/tyre_effects.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/render/assets.hpp"
#include "engine/render/live_list.hpp"
#include "engine/render/particles.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace plat {

// ---------------------------------------------------------------------------------------------
// Marks

uint32_t TyreMarks::add_point(const Vec3& position, const Vec3& normal, const Vec3& side, float width, float strength,
                              uint32_t previous) {
  const std::size_t cap = static_cast<std::size_t>(std::max(2, capacity));
  // The ring is allocated on the first point, and a changed capacity wipes every mark, because the
  // slot of a serial depends on the ring's size.
  if (points_.size() != cap) points_.assign(cap, TyreMarkPoint{});
  const uint32_t serial = next_serial_++;
  if (next_serial_ == 0) next_serial_ = 1;  // never hand out 0, the "none" serial
  // With 4096 slots, serial 4097 lands in slot 1 and replaces serial 1.
  TyreMarkPoint& p = points_[serial % cap];
  p.position = position + normal * ground_offset;
  p.normal = normal;
  p.side = side;
  p.width = width;
  p.strength = clamp01(strength);
  p.time = engine().time().time;
  p.serial = serial;
  p.previous = previous;
  return serial;
}

const TyreMarkPoint* TyreMarks::find(uint32_t serial) const {
  if (serial == 0 || points_.empty()) return nullptr;
  const TyreMarkPoint& p = points_[serial % points_.size()];
  // The slot may hold a newer point by now; comparing the full serial tells a live link from a
  // stale one.
  return p.serial == serial ? &p : nullptr;
}

const TyreMarkPoint* TyreMarks::previous_of(const TyreMarkPoint& p) const { return find(p.previous); }

float TyreMarks::alpha(const TyreMarkPoint& p) const {
  if (p.serial == 0 || fade_time <= 0) return 0;
  const float age = static_cast<float>(engine().time().time - p.time);
  // Strength 0.8 laid 45 s ago with a fade_time of 90 gives 0.4. The times are subtracted as
  // doubles, so a long session does not coarsen the age.
  return p.strength * clamp01(1.0f - age / fade_time);
}

int TyreMarks::live_points() const {
  int n = 0;
  for (const auto& p : points_) n += alpha(p) > 0 ? 1 : 0;
  return n;
}

void TyreMarks::ribbon_quads(std::vector<RibbonQuad>& out) const {
  for (const TyreMarkPoint& p : points_) {
    if (p.serial == 0) continue;
    const TyreMarkPoint* q = previous_of(p);
    if (!q) continue;
    // The quad has a single opacity, so the fainter end decides.
    const float a = std::min(alpha(p), alpha(*q));
    if (a <= 0.01f) continue;
    const Vec3 s0 = q->side * (q->width * 0.5f), s1 = p.side * (p.width * 0.5f);
    out.push_back({{q->position - s0, p.position - s1, p.position + s1, q->position + s0}, a});
  }
}

void TyreMarks::clear() {
  // next_serial_ keeps counting, so a trail still holding a serial from before the clear finds
  // nothing and starts a new strip.
  for (auto& p : points_) p = TyreMarkPoint{};
}

void TyreMarks::on_enable() { LiveList<TyreMarks>::add(this); }
void TyreMarks::on_disable() { LiveList<TyreMarks>::remove(this); }

TyreMarks* TyreMarks::active(const Engine& e) {
  for (TyreMarks* m : LiveList<TyreMarks>::in(e)) return m;
  return nullptr;
}

void TyreMarkTrail::update(TyreMarks* marks, const WheelState& wheel, const Vec3& wheel_forward, float width) {
  if (!marks || !wheel.contact || wheel.skid < kThreshold) {
    last_ = 0;
    return;
  }
  const Vec3 pos = wheel.contact_point;
  // Spacing counts only while the last point still exists; a wheel spinning on the spot adds
  // nothing until it has moved min_spacing.
  if (last_ != 0 && marks->find(last_) && distance(pos, last_pos_) < marks->min_spacing) return;
  const Vec3 n = wheel.contact_normal;
  Vec3 side = cross(n, wheel_forward).normalized();
  // A unit vector has squared length 1, so this catches the zero result when the wheel's forward
  // lies along the normal.
  if (side.length_sq() < 0.5f) side = {1, 0, 0};
  last_ = marks->add_point(pos, n, side, width, wheel.skid, marks->find(last_) ? last_ : 0);
  last_pos_ = pos;
}

// ---------------------------------------------------------------------------------------------
// Smoke

void TyreSmoke::awake() {
  // An emitter already on the object keeps its own look; only its emission flag is changed.
  ParticleEmitter* e = object().get<ParticleEmitter>();
  if (!e) {
    // Thick white-grey smoke that grows, drifts up and lingers.
    e = &object().add<ParticleEmitter>();
    e->rate = 0;
    e->lifetime = 2.6f;
    e->lifetime_jitter = 0.3f;
    e->start_speed = 0;
    e->start_color = Color(0.86f, 0.86f, 0.88f, 0.55f);
    e->end_color = Color(0.8f, 0.8f, 0.82f, 0.0f);
    e->start_size = 0.6f;
    e->end_size = 3.2f;
    e->gravity = -0.02f;
    e->drag = 1.2f;
    e->max_particles = 400;
    e->world_space = true;
    // Blended over the scene, not added to it as light: smoke veils what is behind it, and a
    // glow pass (which takes what adds light) leaves it out.
    static const std::shared_ptr<Material> blended = std::make_shared<Material>("tyre smoke", "transparent", Color::white());
    e->material = blended;
  }
  // Puffs come only from the wheels: the emitter's own stream stays off.
  e->emission = false;
  emitter_ = e;
}

ParticleEmitter* TyreSmoke::emitter() const { return emitter_.get(); }

void TyreSmoke::fixed_update() {
  ParticleEmitter* e = emitter_.get();
  const Vehicle* car = object().get_in_parent<Vehicle>();
  if (!e || !car) return;
  const float dt = engine().time().fixed_delta_time;
  for (int i = 0; i < 4; ++i) {
    const WheelState& w = car->wheel(i);
    float& owed = owed_[static_cast<std::size_t>(i)];
    if (!w.contact || w.skid < min_skid) {
      // Dropping the fraction makes the next slide start from nothing owed.
      owed = 0;
      continue;
    }
    // At rate 40, skid 0.5 and a 0.02 s step, 0.4 puff is owed per step: the third step reaches
    // 1.2, emits one and carries 0.2.
    owed += rate * w.skid * dt;
    const int n = static_cast<int>(owed);
    if (n <= 0) continue;
    owed -= static_cast<float>(n);
    // Smoke leaves the patch slowly, carried a little by the car and rising.
    const Vec3 drift = w.contact_normal * rise_speed + (car->body() ? car->body()->velocity * 0.15f : Vec3{});
    e->emit_at(w.contact_point + w.contact_normal * 0.15f, drift, n);
  }
}

}  // namespace plat
