#include "engine/render/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/live_list.hpp"

namespace plat {

namespace {
constexpr float kGravity = 9.81f;  // m/s^2
constexpr int kHardCap = 10000;    // whatever max_particles says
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
  particles_.push_back(p);
}

void ParticleEmitter::emit(int count) {
  const int room = std::clamp(max_particles, 0, kHardCap) - static_cast<int>(particles_.size());
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) spawn_one();
}

void ParticleEmitter::emit_at(const Vec3& world_position, const Vec3& world_velocity, int count) {
  const int cap = std::clamp(max_particles, 0, kHardCap);
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) {
    Particle p;
    p.lifetime = std::max(lifetime * (1.0f - clamp01(lifetime_jitter) * random01()), 1e-3f);
    p.spin = random01() * 360.0f;
    p.position = world_space ? world_position : object().inverse_transform_point(world_position);
    p.velocity = world_space ? world_velocity : object().inverse_transform_direction(world_velocity);
    p.size = start_size;
    p.color = start_color;
    particles_.push_back(p);
  }
}

void ParticleEmitter::clear() {
  particles_.clear();
  carry_ = 0;
  rng_ = 0;
}

Vec3 ParticleEmitter::world_position(const Particle& p) const {
  return world_space ? p.position : object().transform_point(p.position);
}

void ParticleEmitter::simulate(float dt) {
  if (!(dt > 0)) return;
  const float keep = drag > 0 ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
  const Vec3 fall{0, -kGravity * gravity * dt, 0};
  // The ramps in locals: written through the particles, the members would be read again each
  // time. The same arithmetic as lerp(start_color, end_color, t), in one pass that also drops
  // the particles whose time is up (keeping the others in order).
  const Color c0 = start_color;
  const Color dc{end_color.r - c0.r, end_color.g - c0.g, end_color.b - c0.b, end_color.a - c0.a};
  const float s0 = start_size, ds = end_size - start_size;
  std::size_t kept = 0;
  for (std::size_t i = 0, n = particles_.size(); i < n; ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = p.velocity * keep + fall;
    p.position += p.velocity * dt;
    const float t = clamp01(p.age / p.lifetime);
    p.color = {c0.r + dc.r * t, c0.g + dc.g * t, c0.b + dc.b * t, c0.a + dc.a * t};
    p.size = s0 + ds * t;
    particles_[kept++] = p;
  }
  particles_.resize(kept);

  if (emission && rate > 0) {
    carry_ = std::min(carry_ + rate * dt, static_cast<float>(kHardCap));
    const int n = static_cast<int>(carry_);
    carry_ -= static_cast<float>(n);
    emit(n);
  } else {
    carry_ = 0;
  }
}

void ParticleEmitter::update() { simulate(engine().time().delta_time); }

}  // namespace plat
