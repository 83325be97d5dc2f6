/*
 * Runs particle emitters, the sky and the animator on a bare engine and checks what they hold
 * after a known amount of time. Time moves either through run, which ticks the engine in 60ths of
 * a second, or through a direct simulate call on an emitter. Sky edits reach the readable state on
 * a refresh or as the engine ticks, while playing an animator state applies its pose at once. Some
 * tests clear the shared log first, because they count the messages that bad input leaves there.
 */
#include <gtest/gtest.h>

#include "engine/core/core.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/sky.hpp"

using namespace plat;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Rounds to the nearest whole number of ticks instead of truncating, so a product a hair under an
// integer does not lose a frame. A time of 0.3 s gives 18 ticks.
void run(Engine& e, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) e.tick(kFrame);
}

// A rate of 60 with a 0.5 s lifetime settles at about 30 live particles, which the bounds in the
// first test rely on.
ParticleEmitter& make_emitter(Engine& e, uint32_t seed = 1) {
  ParticleEmitter& p = e.create("Exhaust").add<ParticleEmitter>();
  p.rate = 60;
  p.lifetime = 0.5f;
  p.seed = seed;
  return p;
}

TEST(CatalogueParticles, EmissionOffStopsNewParticlesWhileOldOnesFinish) {
  Engine e;
  ParticleEmitter& p = make_emitter(e);
  run(e, 1.0f);
  const int alive = p.particle_count();
  EXPECT_GE(alive, 25);  // about rate x lifetime
  EXPECT_LE(alive, 31);

  p.set_emission(false);
  e.tick(kFrame);
  EXPECT_GT(p.particle_count(), 0);           // the old ones go on
  EXPECT_LE(p.particle_count(), alive);       // and none is added
  run(e, 0.25f);
  EXPECT_GT(p.particle_count(), 0);
  EXPECT_LT(p.particle_count(), alive);
  // Since emission stopped, 1 + 15 + 18 = 34 ticks have passed, about 0.57 s, which outlasts the
  // 0.5 s lifetime of the youngest particle.
  run(e, 0.3f);
  EXPECT_EQ(p.particle_count(), 0);           // all finished their lifetime
  EXPECT_FALSE(p.alive());

  p.set_emission(true);
  run(e, 0.2f);
  EXPECT_GT(p.particle_count(), 0);
}

TEST(CatalogueParticles, ParticlesAgeColourAndGrowOverTheirLifetime) {
  Engine e;
  ParticleEmitter& p = make_emitter(e);
  // With no steady rate, the single particle from emit is the only one. Simulating 0.25 s takes it
  // halfway through its life: size 0.2 + 0.5 * 0.8 = 0.6, and alpha halfway from 1 to 0.
  p.rate = 0;
  p.start_size = 0.2f;
  p.end_size = 1.0f;
  p.start_color = {1, 1, 1, 1};
  p.end_color = {1, 1, 1, 0};
  p.start_speed = 2;
  p.cone_angle = 0;
  p.emit(1);
  p.simulate(0.25f);
  ASSERT_EQ(p.particle_count(), 1);
  const Particle& q = p.particles()[0];
  EXPECT_NEAR(q.size, 0.6f, 1e-5f);
  EXPECT_NEAR(q.color.a, 0.5f, 1e-5f);
  EXPECT_NEAR(q.position.z, 0.5f, 1e-5f);  // 2 m/s along +Z for 0.25 s
}

TEST(CatalogueParticles, SameSeedSameParticlesAndPauseStandsStill) {
  Engine e;
  ParticleEmitter& a = make_emitter(e, 42);
  ParticleEmitter& b = make_emitter(e, 42);
  // Spread, radius and jitter are turned on so that the particles depend on random draws; without
  // them equal positions would prove little about the seed.
  for (ParticleEmitter* p : {&a, &b}) {
    p->cone_angle = 40;
    p->shape_radius = 0.3f;
    p->speed_jitter = 0.5f;
  }
  run(e, 0.5f);
  ASSERT_EQ(a.particle_count(), b.particle_count());
  for (int i = 0; i < a.particle_count(); ++i) EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);

  // The engine goes on ticking, but scaled time stands still, so particles neither move, age nor
  // appear.
  e.time().time_scale = 0;
  const Vec3 before = a.particles()[0].position;
  const int count = a.particle_count();
  run(e, 0.5f);
  EXPECT_EQ(a.particles()[0].position, before);
  EXPECT_EQ(a.particle_count(), count);
}

TEST(CatalogueParticles, NoMoreThanMaxParticlesHoweverHighTheRate) {
  Engine e;
  ParticleEmitter& p = make_emitter(e);
  // At this rate one tick asks for about 16.7 million particles, so the limit has to hold inside
  // the emission step and not just between ticks.
  p.rate = 1e9f;
  p.max_particles = 50;
  e.tick(kFrame);
  EXPECT_EQ(p.particle_count(), 50);
  p.emit(100);
  // Both manual ways of emitting must respect the same limit when the emitter is already full.
  p.emit_at({1, 2, 3}, {0, 1, 0}, 100);
  EXPECT_EQ(p.particle_count(), 50);
}

TEST(CatalogueSky, KeyChangeThenRefreshChangesTheCurrentColour) {
  Engine e;
  Sky& sky = e.create("Sky").add<Sky>();
  sky.profile = SkyProfile::fixed(Color::hex(0x2F6FD0), Color::hex(0x7FB2EC), Color::hex(0xC8DCF0), Color::white(),
                                  Color::hex(0x808080), Color::hex(0xB0C0D0));
  sky.refresh();
  const Color magenta = hsv_to_rgb(0.83f, 0.8f, 0.8f);
  // set_key edits the profile only; the state that readers see is worked out again by refresh.
  ASSERT_TRUE(sky.set_key(SkyProfile::kMiddle, 0, magenta));
  ASSERT_TRUE(sky.set_key(SkyProfile::kUpper, 0, magenta));
  EXPECT_EQ(sky.state().middle, Color::hex(0x7FB2EC));  // not shown before the refresh
  sky.refresh();
  EXPECT_EQ(sky.state().middle, magenta);
  EXPECT_EQ(sky.state().upper, magenta);
  EXPECT_EQ(sky.state().lower, Color::hex(0xC8DCF0));
}

TEST(CatalogueSky, UnknownGroupOrKeyframeChangesNothingAndIsLogged) {
  Engine e;
  Sky& sky = e.create("Sky").add<Sky>();
  Log::get().clear();
  EXPECT_FALSE(sky.set_key("SkyNoSuchColorKey", 0, Color::white()));
  // A known group with a bad index logs its own message for each call, hence the count of two
  // below.
  EXPECT_FALSE(sky.set_key(SkyProfile::kUpper, 99, Color::white()));
  EXPECT_FALSE(sky.set_key(SkyProfile::kUpper, -1, Color::white()));
  EXPECT_TRUE(Log::get().contains("no colour group \"SkyNoSuchColorKey\""));
  EXPECT_EQ(Log::get().count("has no keyframe"), 2u);
}

TEST(CatalogueSky, DayCycleBlendsBetweenKeysAndTheSunSetsAtNight) {
  Gradient g;
  g.keys = {{0.75f, Color(0, 0, 1)}, {0.25f, Color(1, 0, 0)}};  // any order
  EXPECT_EQ(g.evaluate(0.25f), Color(1, 0, 0));
  const Color noon = g.evaluate(0.5f);
  EXPECT_NEAR(noon.r, 0.5f, 1e-5f);
  EXPECT_NEAR(noon.b, 0.5f, 1e-5f);
  // The blend crosses the end of the day: from 0.75 to 0.25 of the next day is a span of 0.5, and
  // midnight lies 0.25 into it, so it is half blue and half red.
  const Color midnight = g.evaluate(0.0f);  // wraps from 18 h through to 6 h
  EXPECT_NEAR(midnight.r, 0.5f, 1e-5f);
  EXPECT_EQ(g.evaluate(1.25f), Color(1, 0, 0));

  Engine e;
  Sky& sky = e.create("Sky").add<Sky>();
  sky.time_of_day = 12;
  sky.refresh();
  EXPECT_GT(sky.state().sun_direction.y, 0.5f);
  EXPECT_GT(sky.state().sun_intensity, 0.9f);
  sky.time_of_day = 1;
  sky.refresh();
  EXPECT_LT(sky.state().sun_direction.y, 0);
  EXPECT_EQ(sky.state().sun_intensity, 0);
  sky.time_of_day = 25;  // wraps to 1 h
  sky.refresh();
  // The refresh writes the wrapped hour back into the field, so 25 reads as 1 afterwards.
  EXPECT_FLOAT_EQ(sky.time_of_day, 1);

  sky.hours_per_second = 2;
  sky.time_of_day = 6;
  run(e, 1.0f);
  // Sixty ticks make one second, and 6 h + 2 h per second * 1 s gives 8 h, with no refresh call
  // from the test.
  EXPECT_NEAR(sky.state().time_of_day, 8, 1e-3f);
}

TEST(CatalogueAnimator, PlayAppliesThePoseAndTheLastPlayIsObservable) {
  Engine e;
  Object& driver = e.create("Driver");
  Object& arm = e.create("Arm", &driver);
  Animator& anim = driver.add<Animator>();
  Animator::State wave;
  wave.name = "Wave";
  wave.length = 2;
  // The pose finds its target by object name, here the child of the object that carries the
  // animator.
  wave.pose = {{"Arm", {0, 1, 0}, Quat::euler(0, 0, 45)}};
  float sampled = -1;
  wave.on_sample = [&](Animator&, float t) { sampled = t; };
  anim.add_state(wave);

  anim.play("Wave", 0, 0.25f);
  ASSERT_NE(anim.last_play(), nullptr);
  EXPECT_EQ(anim.last_play()->state, "Wave");
  EXPECT_TRUE(anim.last_play()->known);
  EXPECT_EQ(arm.local_position(), Vec3(0, 1, 0));
  // The callback gets normalised time, not seconds: 0.25 of a 2 s state is 0.5 s in.
  EXPECT_FLOAT_EQ(sampled, 0.25f);
  run(e, 1.0f);
  // One second is half of the 2 s length, so 0.25 + 0.5 = 0.75. A further second would reach 1.25,
  // which is held at 1.
  EXPECT_NEAR(anim.normalized_time(), 0.75f, 1e-3f);
  run(e, 1.0f);
  EXPECT_FLOAT_EQ(anim.normalized_time(), 1.0f);  // not looping: holds the end
  EXPECT_EQ(anim.current_state(), "Wave");
}

TEST(CatalogueAnimator, UnknownStatesAndLayersAreRecordedLoggedAndOtherwiseIgnored) {
  Engine e;
  Animator& anim = e.create("Car").add<Animator>();
  Log::get().clear();
  anim.play("Missing", 0, 0);
  anim.play("Missing", 0, 0);
  // The repeated request is logged once, though both calls still count as plays.
  EXPECT_EQ(Log::get().count("no state \"Missing\""), 1u);
  EXPECT_EQ(anim.last_play()->state, "Missing");
  EXPECT_FALSE(anim.last_play()->known);
  EXPECT_EQ(anim.current_state(), "");

  anim.add_state({.name = "Idle"});
  anim.play("Idle", 12, 0);
  EXPECT_TRUE(Log::get().contains("layer 12 outside"));
  EXPECT_EQ(anim.current_state(12), "");
  anim.play("Idle", -1, 0.5f);  // -1: the base layer
  EXPECT_EQ(anim.current_state(0), "Idle");
  // Rejected requests count too: two for the missing state, one for layer 12 and one for the base
  // layer.
  EXPECT_EQ(anim.play_count(), 4);
}

}  // namespace
