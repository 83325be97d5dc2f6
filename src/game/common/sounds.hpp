// The names of the game's sound clips, the one list everyone plays them by: the sound set in
// content makes them, the game's components look them up in plat::Clips.
#pragma once

#include <string_view>

namespace sounds {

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

}  // namespace sounds
