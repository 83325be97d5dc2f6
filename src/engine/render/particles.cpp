#include "engine/render/particles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/render/live_list.hpp"

namespace plat {

namespace {
constexpr float kGravity = 9.81f;  // m/s^2
constexpr int kHardCap = 10000;    // whatever max_particles says
// Steps noted before they are carried out anyway: about five seconds of frames, longer than
// most smoke lives.
constexpr std::size_t kMostNotedSteps = 300;
}  // namespace

void ParticleEmitter::on_enable() { LiveList<ParticleEmitter>::add(this); }
void ParticleEmitter::on_disable() { LiveList<ParticleEmitter>::remove(this); }

float ParticleEmitter::random01() {
  // xorshift32: small, fast and the same on every compiler.
  // The sequence starts from `seed` on first use, so a seed set after adding the component counts.
  if (rng_ == 0) rng_ = seed ? seed : 1;
  uint32_t x = rng_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng_ = x;
  return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::spawn_one() {
  const int cap = std::clamp(max_particles, 0, kHardCap);
  if (static_cast<int>(particles_.size()) >= cap) return;
  Particle p;
  // Direction inside the cone about +Z, uniform over the cap's solid angle.
  const float half = std::clamp(cone_angle, 0.0f, 180.0f) * kDeg2Rad;
  const float cos_t = 1.0f - random01() * (1.0f - std::cos(half));
  const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
  const float phi = random01() * 2.0f * kPi;
  Vec3 dir{sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t};
  Vec3 offset;
  if (shape_radius > 0) {
    // Rejection sampling keeps the points uniform in the sphere; a few tries are plenty.
    for (int i = 0; i < 8; ++i) {
      offset = Vec3{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
      if (offset.length_sq() <= 1.0f) break;
    }
    offset *= shape_radius;
  }
  const float speed = start_speed * (1.0f - clamp01(speed_jitter) * random01());
  p.lifetime = std::max(lifetime * (1.0f - clamp01(lifetime_jitter) * random01()), 1e-3f);
  p.spin = random01() * 360.0f;
  if (world_space) {
    const Quat r = object().rotation();
    p.position = object().position() + r * offset;
    p.velocity = r * dir * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  p.size = start_size;
  p.color = start_color;
  join(p);
}

void ParticleEmitter::join(const Particle& p) {
  particles_.push_back(p);
  joined_.push_back(static_cast<uint32_t>(steps_.size()));
}

void ParticleEmitter::emit(int count) {
  // Counted as if every particle lived through the noted steps: when all the new ones fit even
  // so, the true count (no more) would take them all as well.
  if (static_cast<int>(particles_.size()) + count > std::clamp(max_particles, 0, kHardCap)) settle();
  const int room = std::clamp(max_particles, 0, kHardCap) - static_cast<int>(particles_.size());
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) spawn_one();
}

void ParticleEmitter::emit_at(const Vec3& world_position, const Vec3& world_velocity, int count) {
  const int cap = std::clamp(max_particles, 0, kHardCap);
  if (static_cast<int>(particles_.size()) + count > cap) settle();
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) {
    Particle p;
    p.lifetime = std::max(lifetime * (1.0f - clamp01(lifetime_jitter) * random01()), 1e-3f);
    p.spin = random01() * 360.0f;
    p.position = world_space ? world_position : object().inverse_transform_point(world_position);
    p.velocity = world_space ? world_velocity : object().inverse_transform_direction(world_velocity);
    p.size = start_size;
    p.color = start_color;
    join(p);
  }
}

void ParticleEmitter::clear() {
  particles_.clear();
  joined_.clear();
  steps_.clear();
  carry_ = 0;
  rng_ = 0;
}

Vec3 ParticleEmitter::world_position(const Particle& p) const {
  return world_space ? p.position : object().transform_point(p.position);
}

void ParticleEmitter::simulate(float dt) {
  if (!(dt > 0)) return;
  Step s;
  s.dt = dt;
  s.keep = drag > 0 ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
  s.fall = {0, -kGravity * gravity * dt, 0};
  // The ramps as lerp(start_color, end_color, t) and lerp(start_size, end_size, t) take them.
  s.c0 = start_color;
  s.dc = {end_color.r - s.c0.r, end_color.g - s.c0.g, end_color.b - s.c0.b, end_color.a - s.c0.a};
  s.s0 = start_size;
  s.ds = end_size - start_size;
  if (!particles_.empty()) steps_.push_back(s);
  if (steps_.size() >= kMostNotedSteps) settle();

  if (emission && rate > 0) {
    carry_ = std::min(carry_ + rate * dt, static_cast<float>(kHardCap));
    const int n = static_cast<int>(carry_);
    carry_ -= static_cast<float>(n);
    emit(n);
  } else {
    carry_ = 0;
  }
}

void ParticleEmitter::settle() const {
  if (steps_.empty()) return;
  const std::size_t n = steps_.size();
  const Step* steps = steps_.data();
  // With one frame time throughout (a fixed-rate run) every particle new since the last settling
  // ages alike: its age after m steps is ages[m], a rising list, and where its time runs out is
  // a search there instead of a walk through its steps.
  bool uniform = true;
  for (std::size_t k = 1; k < n && uniform; ++k)
    // Compared bit for bit; memcmp, as the web build's standard library has no std::bit_cast.
    uniform = std::memcmp(&steps[k].dt, &steps[0].dt, sizeof(float)) == 0;
  std::vector<float>& ages = ages_;
  ages.clear();
  if (uniform) {
    ages.resize(n + 1);
    ages[0] = 0.0f;
    for (std::size_t k = 0; k < n; ++k) ages[k + 1] = ages[k] + steps[0].dt;
  }
  // One pass that drops the particles whose time is up, keeping the others in order. A particle
  // is aged through its steps first: one found dead there is never moved.
  std::size_t kept = 0;
  for (std::size_t i = 0, count = particles_.size(); i < count; ++i) {
    Particle p = particles_[i];
    const std::size_t from = joined_[i];
    bool dead = false;
    if (uniform && p.age == 0.0f) {
      const float life = p.lifetime;
      // The first age at or past the lifetime (none for a NaN lifetime, as stepping finds).
      const float* first = ages.data() + 1;
      const float* end = first + (n - from);
      dead = std::partition_point(first, end, [life](float a) { return !(a >= life); }) != end;
    } else {
      float age = p.age;
      for (std::size_t k = from; k < n && !dead; ++k) {
        age += steps[k].dt;
        dead = age >= p.lifetime;
      }
    }
    if (dead) continue;
    if (from < n) {
      for (std::size_t k = from; k < n; ++k) {
        const Step& s = steps[k];
        p.age += s.dt;
        p.velocity = p.velocity * s.keep + s.fall;
        p.position += p.velocity * s.dt;
      }
      // Colour and size follow the age: only the last step's stay.
      const Step& s = steps[n - 1];
      const float t = clamp01(p.age / p.lifetime);
      p.color = {s.c0.r + s.dc.r * t, s.c0.g + s.dc.g * t, s.c0.b + s.dc.b * t, s.c0.a + s.dc.a * t};
      p.size = s.s0 + s.ds * t;
    }
    particles_[kept] = p;
    joined_[kept] = 0;
    ++kept;
  }
  particles_.resize(kept);
  joined_.resize(kept);
  steps_.clear();
}

void ParticleEmitter::update() { simulate(engine().time().delta_time); }

}  // namespace plat
