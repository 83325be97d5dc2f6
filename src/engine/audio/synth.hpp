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
// - register_clips() puts each clip into plat::Assets under the names below. A clip already
//   registered with samples is kept; one known only by name and length (a scene's stand-in) gets
//   the synthesised samples in place, so whoever already holds it starts to hear it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.hpp"

namespace plat {
class Assets;
}

namespace plat::synth {

inline constexpr int kSampleRate = 22050;  // Hz
// The engine speed the engine loops sound like at pitch 1 (rpm).
inline constexpr float kEngineReferenceRpm = 3000.0f;

inline constexpr std::string_view kEngineCoast = "engine_coast";
inline constexpr std::string_view kEngineDrive = "engine_drive";
inline constexpr std::string_view kEngineHigh = "engine_high";
inline constexpr std::string_view kSkid = "skid";
inline constexpr std::string_view kImpactHard = "impact_hard";
inline constexpr std::string_view kImpactSoft = "impact_soft";
inline constexpr std::string_view kTurboDump1 = "turbo_1";  // blow-off hiss
inline constexpr std::string_view kTurboDump2 = "turbo_2";  // compressor flutter
inline constexpr std::string_view kTurboDump3 = "turbo_3";  // exhaust crackle and hiss
inline constexpr std::string_view kBeep = "beep";
inline constexpr std::string_view kClick = "click";
inline constexpr std::string_view kUnlock = "unlock";
inline constexpr std::string_view kCount = "counting";  // a loop of ticks while numbers roll
inline constexpr std::string_view kFinish = "finish";    // fanfare at the finish line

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

// All of the above into the registry (default: Assets::get()). Returns how many were made or filled in.
int register_clips(Assets* assets = nullptr);

// The names register_clips() uses, in a fixed order.
const std::vector<std::string_view>& clip_names();

}  // namespace plat::synth
