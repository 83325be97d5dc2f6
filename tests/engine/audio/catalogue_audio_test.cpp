/*
 * Drives the engine's audio layer against a backend that records what it is told, so no sound
 * device is needed. The fixture installs the recorder for the length of each test, sources and
 * one-shots send it events, and the checks read its event log, its live voices or the source's own
 * state. Tests move time on by ticking the engine, which is when clips run out and changed
 * settings reach a playing voice.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/core.hpp"

using namespace plat;
using Kind = NullAudioBackend::Kind;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CatalogueAudio : public ::testing::Test {
 protected:
  // Declaration order matters: the recorder exists before the scope that installs it, and on
  // teardown the scope is undone before the engine and the recorder are destroyed.
  NullAudioBackend rec;
  Engine engine;
  ScopedAudioBackend scoped{engine, &rec};
  Audio& audio = Audio::of(engine);

  // The clip is named after the object, so a source made as "beep" is looked up in the recorder as
  // "beep_clip".
  AudioSource& source(const std::string& name, float clip_length, Vec3 at = {}) {
    Object& o = engine.create(name);
    o.set_position(at);
    AudioSource& s = o.add<AudioSource>();
    s.clip = AudioClip::named(name + "_clip", clip_length);
    return s;
  }
  void run(float seconds) {
    // Adding a half rounds to the nearest whole tick instead of cutting off: 0.4 s gives 24 ticks
    // and 0.15 s gives 9.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) engine.tick(kFrame);
  }
};

TEST_F(CatalogueAudio, OneShotsAreRecordedWithPositionVolumeAndPitch) {
  auto hit = AudioClip::named("hard_impact", 0.4f);
  EXPECT_TRUE(audio.play_clip_at_point(hit, {3, 0.5f, -2}, 0.7f, 1.2f));
  const auto* e = rec.last(Kind::one_shot);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->clip, "hard_impact");
  EXPECT_EQ(e->params.position, Vec3(3, 0.5f, -2));
  EXPECT_FLOAT_EQ(e->params.volume, 0.7f);
  EXPECT_FLOAT_EQ(e->params.pitch, 1.2f);
  EXPECT_FLOAT_EQ(e->params.spatial_blend, 1.0f);

  // Too quiet or too slow to hear: dropped.
  struct Case {
    float volume, pitch;
    bool played;
  };
  // The limit of 0.01 itself still plays for both volume and pitch. A negative pitch is refused,
  // not played backwards.
  for (const Case c : {Case{0.009f, 1, false}, Case{1, 0.009f, false}, Case{0.01f, 0.01f, true}, Case{1, -1, false}})
    EXPECT_EQ(audio.play_clip_at_point(hit, {}, c.volume, c.pitch), c.played) << c.volume << " " << c.pitch;

  // From a source: at the source, scaled by its volume, at its pitch, muted with it.
  AudioSource& exhaust = source("exhaust", 1, {1, 0, -2});
  exhaust.volume = 0.5f;
  exhaust.pitch = 0.9f;
  exhaust.mute = true;
  EXPECT_TRUE(exhaust.play_one_shot(AudioClip::named("turbo2", 0.6f), 0.8f));
  // Fetched again because the earlier pointer refers to the first shot's event.
  e = rec.last(Kind::one_shot);
  EXPECT_EQ(e->clip, "turbo2");
  EXPECT_EQ(e->params.position, Vec3(1, 0, -2));
  // The source's volume times the shot's own: 0.5 x 0.8 = 0.4.
  EXPECT_FLOAT_EQ(e->params.volume, 0.4f);
  EXPECT_FLOAT_EQ(e->params.pitch, 0.9f);
  EXPECT_TRUE(e->params.mute);
  // A one-shot does not occupy the source, which counts as playing only through its own clip.
  EXPECT_FALSE(exhaust.is_playing());
  EXPECT_FALSE(audio.play_clip_at_point(nullptr, {}, 1, 1));
}

TEST_F(CatalogueAudio, ANonLoopingSourceStopsAfterItsClipLengthAtItsPitch) {
  AudioSource& beep = source("beep", 0.5f);
  beep.play();
  EXPECT_TRUE(beep.is_playing());
  EXPECT_TRUE(rec.sounding("beep_clip"));
  run(0.4f);
  EXPECT_TRUE(beep.is_playing());
  // 24 ticks and 9 more make 0.55 s, just past the 0.5 s clip.
  run(0.15f);
  EXPECT_FALSE(beep.is_playing());
  EXPECT_FALSE(rec.sounding("beep_clip"));
  EXPECT_EQ(rec.count(Kind::stop, "beep_clip"), 1u);

  beep.pitch = 2;  // twice as fast: over in half the time
  beep.play();
  run(0.2f);
  EXPECT_TRUE(beep.is_playing());
  run(0.1f);
  EXPECT_FALSE(beep.is_playing());

  // Sound goes on while the game is paused: it is the player's real time.
  engine.time().time_scale = 0;
  beep.pitch = 1;
  beep.play();
  run(0.6f);
  EXPECT_FALSE(beep.is_playing());
}

TEST_F(CatalogueAudio, LoopingSourcePlaysOnAndFollowsItsChanges) {
  AudioSource& eng = source("engine", 0.25f);
  eng.loop = true;
  eng.play();
  run(1.0f);
  EXPECT_TRUE(eng.is_playing());
  // After four passes of the clip the time still lies within one pass, so it wraps instead of
  // adding up.
  EXPECT_LT(eng.time(), 0.25f);

  eng.pitch = 1.8f;
  eng.volume = 0.3f;
  eng.mute = true;
  eng.object().set_position({0, 0, 5});
  engine.tick(kFrame);
  const VoiceParams& v = rec.voices().at(eng.voice());
  EXPECT_FLOAT_EQ(v.pitch, 1.8f);
  EXPECT_FLOAT_EQ(v.volume, 0.3f);
  EXPECT_TRUE(v.mute);
  EXPECT_EQ(v.position, Vec3(0, 0, 5));

  // Counted after the tick that delivered the changes, so the next 30 ticks must add nothing.
  const std::size_t updates = rec.count(Kind::update);
  run(0.5f);
  EXPECT_EQ(rec.count(Kind::update), updates);  // nothing changed, nothing sent

  eng.stop();
  EXPECT_FALSE(eng.is_playing());
  EXPECT_TRUE(rec.voices().empty());
}

TEST_F(CatalogueAudio, DisabledSourcesCannotPlayAndDisablingStopsTheSound) {
  AudioSource& click = source("click", 1);
  click.set_enabled(false);
  // Emptied first so that the message checked below can only come from the calls in between.
  Log::get().clear();
  click.play();
  EXPECT_FALSE(click.is_playing());
  EXPECT_FALSE(click.play_one_shot(click.clip));
  EXPECT_TRUE(Log::get().contains("cannot play"));

  click.set_enabled(true);
  click.play();
  // Here the object is switched off, not the component, and the voice must end all the same.
  click.object().set_active(false);
  EXPECT_FALSE(click.is_playing());
  EXPECT_TRUE(rec.voices().empty());

  // A source that plays on awake starts at every enabling (the counting sound of the results).
  AudioSource& count = source("count", 3);
  // Disabled before the flag is set, so that the later enabling is a real change and starts the
  // sound without a tick.
  count.set_enabled(false);
  count.play_on_awake = true;
  count.set_enabled(true);
  EXPECT_TRUE(count.is_playing());
}

TEST_F(CatalogueAudio, MasterVolumeIsAppliedClampedAndCarriedToANewBackend) {
  audio.set_master_volume(0.35f);
  EXPECT_FLOAT_EQ(audio.master_volume(), 0.35f);
  EXPECT_FLOAT_EQ(rec.master_volume(), 0.35f);

  audio.set_master_volume(4);
  EXPECT_FLOAT_EQ(rec.master_volume(), 1.0f);
  audio.set_master_volume(-1);
  EXPECT_FLOAT_EQ(rec.master_volume(), 0.0f);
  Log::get().clear();
  // A value that is not a number passes through ordinary comparisons, so it needs its own check;
  // the volume still reads the 0 left by the call before.
  audio.set_master_volume(std::nanf(""));
  EXPECT_FLOAT_EQ(audio.master_volume(), 0.0f);
  EXPECT_TRUE(Log::get().contains("not a number"));

  audio.set_master_volume(0.6f);
  NullAudioBackend other;
  {
    ScopedAudioBackend inner(engine, &other);
    // The new backend gets the volume on being installed, with no further call to set it.
    EXPECT_FLOAT_EQ(other.master_volume(), 0.6f);
  }
  EXPECT_EQ(&audio.backend(), &rec);
}

TEST_F(CatalogueAudio, EachEngineKeepsItsOwnMasterVolume) {
  // A game that mutes itself (a store saying "Volume" 0) leaves every other engine's sound alone,
  // whatever order they ran in.
  audio.set_master_volume(0.8f);
  {
    Engine muted;
    Audio::of(muted).set_master_volume(0);
    EXPECT_FLOAT_EQ(Audio::of(muted).master_volume(), 0.0f);
  }
  EXPECT_FLOAT_EQ(audio.master_volume(), 0.8f);
  Engine fresh;
  EXPECT_FLOAT_EQ(Audio::of(fresh).master_volume(), 1.0f);
  EXPECT_EQ(&Audio::of(fresh).backend(), &Audio::of(fresh).silent_backend());
}

TEST_F(CatalogueAudio, TheListenerReportsItsPose) {
  Object& cam = engine.create("Cam");
  cam.add<AudioListener>();
  cam.set_position({1, 2, 3});
  engine.tick(kFrame);
  EXPECT_EQ(rec.listener_position(), Vec3(1, 2, 3));
}

TEST_F(CatalogueAudio, TheRecordStaysBoundedOverALongRun) {
  auto c = AudioClip::named("tick", 0.1f);
  // No tick runs in this loop, so the limit on kept events must hold as they are added, while the
  // total goes on counting.
  for (int i = 0; i < 10000; ++i) audio.play_clip_at_point(c, {}, 1, 1);
  EXPECT_EQ(rec.events().size(), NullAudioBackend::kKeptEvents);
  EXPECT_EQ(rec.total_events(), 10000u);
}

}  // namespace
