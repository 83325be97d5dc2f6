// The game's sounds, made from code at start-up: no sound files ship with the game.
//
// Design note
// - Every clip is 16-bit mono PCM at kSampleRate, made by additive synthesis (harmonic series with
//   decaying partials) plus filtered noise, from the clip's own random sequence (a fixed seed, no
//   shared generator), so the same build makes the same samples on every run.
// - Loops (the engine layers, the skid, the counting tick) are whole numbers of their periods long
//   and their filtered noise is run round the loop twice, so the end joins the start without a
//   click. One-shots start and end at zero.
// - The engine is three loops recorded at kEngineReferenceRpm: "coast" (throttle shut: soft,
//   few harmonics), "drive" (under load: stronger upper harmonics and combustion rasp) and "high"
//   (a bright, thin top end). A car's sound component plays them together, pitched by
//   rpm / kEngineReferenceRpm and faded by load and engine speed, so pitch and timbre both follow
//   the engine.
// - provide_sound_set() hands plat::Clips a recipe per name (game/common/sounds.hpp), made on
//   first lookup; register_clips() also makes them all at once, for a game with a sound device.
//   A clip already registered with samples is kept; one known only by name and length (a
//   scene's stand-in) gets the synthesised samples in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.hpp"
#include "engine/audio/clips.hpp"
#include "game/common/sounds.hpp"

namespace content::synth {

using plat::AudioClip;

inline constexpr int kSampleRate = 22050;  // Hz
// The engine speed the engine loops sound like at pitch 1 (rpm).
using sounds::kEngineReferenceRpm;

using namespace sounds;  // the clip names

enum class EngineLayer { coast, drive, high };

// A sound of the engine at kEngineReferenceRpm, loopable.
std::shared_ptr<AudioClip> engine_loop(EngineLayer layer);
// Tyre squeal over road roar, loopable.
std::shared_ptr<AudioClip> skid_loop();
// A crash of metal (hard) or a dull knock (soft).
std::shared_ptr<AudioClip> impact(bool hard);
// variant 1..3 (others are taken as 1).
std::shared_ptr<AudioClip> turbo_dump(int variant);
std::shared_ptr<AudioClip> beep();
std::shared_ptr<AudioClip> click();
std::shared_ptr<AudioClip> unlock();
std::shared_ptr<AudioClip> count_loop();
std::shared_ptr<AudioClip> finish_fanfare();

// A recipe for each of the above in the registry (default: Clips::get()); nothing is made yet.
void provide_sound_set(plat::Clips* clips = nullptr);
// The recipes, and every clip made now. Returns how many were made or filled in.
int register_clips(plat::Clips* clips = nullptr);

// The names of the set, in a fixed order.
const std::vector<std::string_view>& clip_names();

}  // namespace content::synth
