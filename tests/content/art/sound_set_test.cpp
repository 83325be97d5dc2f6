#include "content/art/sound_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/clips.hpp"

namespace {

using plat::AudioClip;
namespace synth = content::synth;

// Samples are widened to int before abs, as 32768 does not fit in an int16_t. An empty clip gives
// 0.
float peak(const AudioClip& c) {
  int m = 0;
  for (int16_t s : c.samples) m = std::max(m, std::abs(static_cast<int>(s)));
  return m / 32767.0f;
}

// The max with 1 keeps an empty clip from dividing by zero; it comes out as 0.
float rms(const AudioClip& c) {
  double sum = 0;
  for (int16_t s : c.samples) sum += (s / 32767.0) * (s / 32767.0);
  return static_cast<float>(std::sqrt(sum / std::max<std::size_t>(1, c.samples.size())));
}

// Sign changes per second: a rough measure of how bright a sound is.
float zero_crossings_per_second(const AudioClip& c) {
  // A sample of 0 counts as positive, so 5, 0, -3 is one change and not two.
  int n = 0;
  for (std::size_t i = 1; i < c.samples.size(); ++i)
    if ((c.samples[i - 1] < 0) != (c.samples[i] < 0)) ++n;
  return n / c.duration();
}

// The biggest step between neighbouring samples inside the clip, ignoring the worst 0.1%.
int typical_max_step(const AudioClip& c) {
  // Needs at least two samples, or there is no step to pick. With 10,000 steps the index is 9990,
  // which leaves the nine largest out.
  std::vector<int> steps;
  for (std::size_t i = 1; i < c.samples.size(); ++i) steps.push_back(std::abs(c.samples[i] - c.samples[i - 1]));
  std::sort(steps.begin(), steps.end());
  return steps[steps.size() * 999 / 1000];
}

struct ClipCase {
  std::string_view name;
  bool loop;
  float min_s, max_s;  // length
};

// The tests compare the size of this table with what register_clips and clip_names report, so a
// clip added to the set needs a row here too.
const ClipCase kClips[] = {
    {synth::kEngineCoast, true, 0.9f, 1.1f}, {synth::kEngineDrive, true, 0.9f, 1.1f},
    {synth::kEngineHigh, true, 0.9f, 1.1f},  {synth::kSkid, true, 0.9f, 1.1f},
    {synth::kImpactHard, false, 0.3f, 1.0f}, {synth::kImpactSoft, false, 0.15f, 0.6f},
    {synth::kTurboDump1, false, 0.3f, 1.0f}, {synth::kTurboDump2, false, 0.3f, 1.0f},
    {synth::kTurboDump3, false, 0.3f, 1.0f}, {synth::kBeep, false, 0.05f, 0.4f},
    {synth::kClick, false, 0.01f, 0.1f},     {synth::kUnlock, false, 0.3f, 1.0f},
    {synth::kCount, true, 0.2f, 1.0f},      {synth::kFinish, false, 0.8f, 2.0f},
};

// Clips::get() is shared by the whole process, so it is emptied on both sides of each test.
// Synthesis is switched back on in TearDown because a failed ASSERT can leave a test while it is
// still off.
class SynthClips : public ::testing::Test {
 protected:
  void SetUp() override { plat::Clips::get().clear(); }
  void TearDown() override {
    plat::Clips::get().clear();
    plat::Clips::get().set_synthesis(true);
  }
};

TEST_F(SynthClips, EveryClipIsRegisteredOnceAndSoundsClean) {
  EXPECT_EQ(synth::register_clips(), static_cast<int>(std::size(kClips)));
  ASSERT_EQ(synth::clip_names().size(), std::size(kClips));
  for (const ClipCase& k : kClips) {
    SCOPED_TRACE(std::string(k.name));
    auto c = plat::Clips::get().find(k.name);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, k.name);
    EXPECT_EQ(c->channels, 1);
    EXPECT_EQ(c->sample_rate, synth::kSampleRate);
    EXPECT_GE(c->duration(), k.min_s);
    EXPECT_LE(c->duration(), k.max_s);
    EXPECT_LE(peak(*c), 0.95f) << "clips at full scale";
    EXPECT_GE(peak(*c), 0.3f) << "too quiet";
    EXPECT_GT(rms(*c), 0.02f) << "mostly silence";
    // A loop is measured from its last sample to its first, a one-shot from its last sample to 0.
    // The limit is the clip's own typical step, but at least 200, so a very smooth clip is not
    // failed for a tiny jump.
    const int seam = std::abs(c->samples.back() - (k.loop ? c->samples.front() : 0));
    const int start = k.loop ? 0 : std::abs(static_cast<int>(c->samples.front()));
    // A loop's end must run into its start as smoothly as any two neighbouring samples; a
    // one-shot starts and ends at silence.
    EXPECT_LE(seam, std::max(typical_max_step(*c), 200)) << "click at the end";
    EXPECT_LE(start, 200) << "click at the start";
  }
  // Again: nothing new, the same clips.
  auto engine = plat::Clips::get().find(synth::kEngineDrive);
  // The return value counts only newly made clips, so a second call gives 0, and the pointer check
  // shows that the first clips were not replaced.
  EXPECT_EQ(synth::register_clips(), 0);
  EXPECT_EQ(plat::Clips::get().find(synth::kEngineDrive), engine);
}

TEST_F(SynthClips, RecipesMakeAClipOnlyWhenItIsFirstAskedFor) {
  synth::provide_sound_set();
  // The size counts clips that exist, not recipes waiting, so it is still 0 after the whole set
  // has been provided.
  EXPECT_EQ(plat::Clips::get().size(), 0u) << "nothing made up front";
  auto skid = plat::Clips::get().find(synth::kSkid);
  ASSERT_TRUE(skid);
  EXPECT_FALSE(skid->samples.empty());
  EXPECT_EQ(plat::Clips::get().size(), 1u) << "only the clip asked for";
  EXPECT_EQ(plat::Clips::get().find(synth::kSkid), skid) << "made once";
  EXPECT_EQ(plat::Clips::get().find("no_such_clip"), nullptr);
}

TEST_F(SynthClips, StandInsKnownOnlyByNameAreFilledInPlace) {
  auto stand_in = plat::Clips::get().add(plat::AudioClip::named(std::string(synth::kBeep), 0.2f));
  const uint64_t version = stand_in->version;
  synth::register_clips();
  EXPECT_EQ(plat::Clips::get().find(synth::kBeep), stand_in) << "holders keep the same clip";
  EXPECT_FALSE(stand_in->samples.empty());
  EXPECT_GT(stand_in->version, version) << "so a backend uploads the new samples";
  EXPECT_NEAR(stand_in->duration(), synth::beep()->duration(), 1e-6f);
}

// Where nothing sounds, no samples are made, yet every clip plays for exactly as long as the
// made one would (a countdown or a results screen timed by its sounds runs the same); turning
// synthesis on later fills in the clips already handed out.
TEST_F(SynthClips, WithSynthesisOffEveryClipIsAStandInOfTheMadeLength) {
  auto& clips = plat::Clips::get();
  synth::provide_sound_set();
  clips.set_synthesis(false);
  std::vector<std::shared_ptr<AudioClip>> held;
  for (std::string_view name : synth::clip_names()) {
    SCOPED_TRACE(std::string(name));
    auto c = clips.find(name);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->samples.empty()) << "made although nothing sounds";
    EXPECT_EQ(clips.find(name), c) << "one stand-in per name";
    // The clips are held in the order of clip_names(), which lets the second loop pair held[i]
    // with name i.
    held.push_back(c);
  }
  clips.set_synthesis(true);
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::string_view name = synth::clip_names()[i];
    SCOPED_TRACE(std::string(name));
    const float stood_in = held[i]->duration();
    ASSERT_EQ(clips.find(name), held[i]) << "filled in place";
    EXPECT_FALSE(held[i]->samples.empty());
    EXPECT_EQ(held[i]->duration(), stood_in) << "to the last bit";
  }
}

TEST_F(SynthClips, WithSynthesisOffARecipeOfUnknownLengthIsStillMade) {
  auto& clips = plat::Clips::get();
  clips.provide("tone", [] { return synth::beep(); });
  clips.set_synthesis(false);
  auto c = clips.find("tone");
  clips.set_synthesis(true);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->samples.empty()) << "a stand-in of length 0 would end at once";
}

TEST_F(SynthClips, SameSamplesEveryTime) {
  // Two separate calls are compared sample by sample, so any noise in a recipe has to be
  // repeatable.
  EXPECT_EQ(synth::engine_loop(synth::EngineLayer::drive)->samples,
            synth::engine_loop(synth::EngineLayer::drive)->samples);
  EXPECT_EQ(synth::turbo_dump(3)->samples, synth::turbo_dump(3)->samples);
  EXPECT_EQ(synth::skid_loop()->samples, synth::skid_loop()->samples);
  EXPECT_NE(synth::turbo_dump(1)->samples, synth::turbo_dump(2)->samples);
  // An unknown variant is the first one, not a crash or silence.
  EXPECT_EQ(synth::turbo_dump(7)->samples, synth::turbo_dump(1)->samples);
}

TEST_F(SynthClips, EngineLayersBrightenWithLoadAndSpeed) {
  const float coast = zero_crossings_per_second(*synth::engine_loop(synth::EngineLayer::coast));
  const float drive = zero_crossings_per_second(*synth::engine_loop(synth::EngineLayer::drive));
  const float high = zero_crossings_per_second(*synth::engine_loop(synth::EngineLayer::high));
  EXPECT_LT(coast, drive);
  EXPECT_LT(drive, high);
  // Pitched for the engine: the coasting layer's energy sits near the firing frequency.
  const float fire_hz = synth::kEngineReferenceRpm / 60.0f * 2.0f;
  // The firing frequency is two per turn: 3000 rpm would give 100 Hz and a range of 100 to 800
  // crossings a second. A pure tone crosses zero twice per cycle, so 100 Hz alone would measure
  // about 200, inside the range.
  EXPECT_GT(coast, fire_hz);
  EXPECT_LT(coast, fire_hz * 8);
}

}  // namespace
