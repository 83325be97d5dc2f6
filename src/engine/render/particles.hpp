// Particle emitters: a CPU particle list simulated every frame in game time, drawn by a backend
// as camera-facing billboards (exhaust flames, tyre smoke, sparks).
//
// Design note
// - The emission switch only stops new particles; the ones alive finish their lifetime, so
//   smoke lingers after the slide ends and a flame burst dies out instead of vanishing.
// - Simulation runs in the component's per-frame work with the scaled frame time: at time scale
//   0 (pause) the particles stand still. Inactive or disabled, an emitter neither simulates nor
//   draws, and keeps its particles for when it comes back.
// - Deterministic: spawning uses the emitter's own random sequence from `seed`, never a shared
//   one, so the same inputs give the same particles on every run and build.
// - Spawned particles join after the frame's integration and first move on the next frame.
// - Lazy: a frame's step is noted and carried out on the particles when something looks at them
//   (the renderer every frame, a test) or the notes pile up. Most smoke dies unseen in a run
//   without a picture, and a particle found dead by its age alone is never moved. The steps are
//   carried out with the same arithmetic in the same order, so what is seen is what stepping
//   every frame gives, bit for bit; new particles need no stepping to be counted against the cap
//   unless the count comes near it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/assets.hpp"

namespace plat {

struct Particle {
  Vec3 position{};    // m; world space, or the emitter's local space when !world_space
  Vec3 velocity{};    // m/s, same space as position
  float age = 0;      // s
  float lifetime = 1; // s
  float size = 0.1f;  // m, current billboard width
  Color color{};      // current
  float spin = 0;     // degrees, billboard rotation
};

class ParticleEmitter : public Component {
 public:
  bool emission = true;          // the emission switch
  float rate = 20;               // new particles per second of game time
  float lifetime = 1;            // s
  float lifetime_jitter = 0;     // 0..1: each lifetime is cut by up to this fraction at random
  float start_speed = 2;         // m/s along the emission direction
  float speed_jitter = 0;        // 0..1: each speed is cut by up to this fraction at random
  float cone_angle = 15;         // degrees, half angle about the object's +Z
  float shape_radius = 0;        // m, new particles start within this sphere around the object
  Color start_color = Color::white();
  Color end_color{1, 1, 1, 0};   // colour at the end of the lifetime (fades out by default)
  float start_size = 0.2f;       // m
  float end_size = 0.4f;         // m
  float gravity = 0;             // multiples of 9.81 m/s^2, pulling toward -Y
  float drag = 0;                // 1/s, velocity lost per second as a fraction
  int max_particles = 256;       // new particles beyond this are dropped
  bool world_space = true;       // false: particles move with the emitter
  uint32_t seed = 1;             // the random sequence; reset by clear()
  std::shared_ptr<Material> material;  // null: a soft round additive sprite

  bool emission_enabled() const { return emission; }
  void set_emission(bool on) { emission = on; }
  // New particles now, whether or not emission is on.
  void emit(int count);
  // One particle at a world position with a world velocity (tyre smoke from a contact patch).
  void emit_at(const Vec3& world_position, const Vec3& world_velocity, int count = 1);
  void clear();
  const std::vector<Particle>& particles() const {
    settle();
    return particles_;
  }
  int particle_count() const {
    settle();
    return static_cast<int>(particles_.size());
  }
  // Emitting, or particles still alive.
  bool alive() const { return emission || particle_count() > 0; }
  Vec3 world_position(const Particle& p) const;

  // Advances by dt seconds: ages, moves and retires particles, then emits for the interval.
  // update() calls it with the frame time; tests and tools may call it directly.
  void simulate(float dt);

  void update() override;
  void on_enable() final;
  void on_disable() final;

 private:
  float random01();
  void spawn_one();
  // Adds a new particle, which has none of the noted steps behind it.
  void join(const Particle& p);
  // Carries out the noted steps.
  void settle() const;
  // A frame's step as simulate() was asked for it, with the ramps as they were then.
  struct Step {
    float dt, keep;
    Vec3 fall;
    Color c0, dc;
    float s0, ds;
  };
  mutable std::vector<Particle> particles_;
  // Per particle: how many of the noted steps were taken before it joined (they pass it by).
  mutable std::vector<uint32_t> joined_;
  mutable std::vector<Step> steps_;
  mutable std::vector<float> ages_;  // settling's scratch, kept for its capacity
  float carry_ = 0;  // fraction of a particle owed from earlier frames
  uint32_t rng_ = 0;  // 0: not started yet
};

}  // namespace plat
