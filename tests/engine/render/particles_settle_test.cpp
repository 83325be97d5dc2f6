// Particles are stepped when something looks at them: an emitter looked at every frame and one
// looked at now and then must hold the same particles, bit for bit, whatever happened between.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/particles.hpp"

using namespace plat;

namespace {

bool same_bits(const Particle& a, const Particle& b) {
  const float fa[] = {a.position.x, a.position.y, a.position.z, a.velocity.x, a.velocity.y, a.velocity.z, a.age,
                      a.lifetime, a.size, a.color.r, a.color.g, a.color.b, a.color.a, a.spin};
  const float fb[] = {b.position.x, b.position.y, b.position.z, b.velocity.x, b.velocity.y, b.velocity.z, b.age,
                      b.lifetime, b.size, b.color.r, b.color.g, b.color.b, b.color.a, b.spin};
  return std::memcmp(fa, fb, sizeof fa) == 0;
}

void expect_same(const ParticleEmitter& watched, const ParticleEmitter& unwatched, const std::string& when) {
  const std::vector<Particle>& a = watched.particles();
  const std::vector<Particle>& b = unwatched.particles();
  ASSERT_EQ(a.size(), b.size()) << when;
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(same_bits(a[i], b[i])) << when << ", particle " << i;
}

struct EmitterCase {
  const char* name;
  bool world_space;
  int max_particles;  // small ones make the cap bite
  float rate;
  bool fixed_rate;    // every frame the same length, as in a run without a window
};

TEST(ParticleSettling, LookingLessOftenChangesNoParticle) {
  const EmitterCase setups[] = {
      {"smoke puffs only, world space", true, 400, 0, false},
      {"smoke puffs only, at a fixed rate", true, 400, 0, true},
      {"a stream with puffs, near its cap", true, 40, 90, false},
      {"a stream in the emitter's space, at a fixed rate", false, 300, 45, true},
      {"a tiny cap", true, 3, 120, false},
  };
  for (const EmitterCase& s : setups) {
    SCOPED_TRACE(s.name);
    Engine e;
    Object& a_obj = e.create("watched");
    Object& b_obj = e.create("unwatched");
    ParticleEmitter* em[2] = {&a_obj.add<ParticleEmitter>(), &b_obj.add<ParticleEmitter>()};
    for (ParticleEmitter* p : em) {
      p->world_space = s.world_space;
      p->max_particles = s.max_particles;
      p->rate = s.rate;
      p->emission = s.rate > 0;
      p->lifetime = 1.3f;
      p->lifetime_jitter = 0.4f;
      p->start_speed = 3;
      p->speed_jitter = 0.5f;
      p->shape_radius = 0.2f;
      p->gravity = -0.05f;
      p->drag = 1.2f;
      p->seed = 7;
    }
    uint32_t rng = 12345;
    auto next = [&] {
      rng = rng * 1664525u + 1013904223u;
      return static_cast<float>(rng >> 8) / 16777216.0f;
    };
    for (int frame = 0; frame < 1400; ++frame) {
      // Frame times that vary, as a window's do, and now and then a changed look or motion.
      const float dt = s.fixed_rate || frame % 97 < 60 ? 1.0f / 60.0f : 0.004f + 0.05f * next();
      const bool tweak = frame % 173 == 0;
      const Vec3 where{next() * 4, 0, next() * 4};
      const Quat turn = Quat::euler(0, next() * 360, 0);
      const int puffs = static_cast<int>(next() * 5);
      const Vec3 at{next(), 0.1f, next()}, drift{0, 0.5f, next()};
      const float drag = 0.5f + next(), size = 0.2f + next();
      const Color tint{next(), next(), next(), 0.6f};
      for (ParticleEmitter* p : em) {
        p->object().set_position(where);
        p->object().set_rotation(turn);
        if (tweak) {
          p->drag = drag;
          p->end_size = size;
          p->start_color = tint;
        }
        p->simulate(dt);
        p->emit_at(at, drift, puffs);
        if (frame % 211 == 5) p->emit(9);
      }
      (void)em[0]->particle_count();  // the watched one is looked at every frame
      if (frame % 150 == 149) expect_same(*em[0], *em[1], "frame " + std::to_string(frame));
      if (frame == 900) {
        for (ParticleEmitter* p : em) p->clear();
      }
    }
    expect_same(*em[0], *em[1], "the end");
    EXPECT_EQ(em[0]->alive(), em[1]->alive());
  }
}

}  // namespace
