// The career's missions and the per-level texts and scene names, loaded from data/missions.json.
//
// Design note
// - `DriftMaker` is one level's mission exactly as the evaluator copies it; the drift goals are
//   stored as one fifth of the score to reach (the evaluator multiplies them when the scene is
//   created). `TasksAll` holds the three parallel text columns.
// - The file is read once, with the other content tables, when the game starts (content's
//   `GameData`); every gameplay scene copies what it needs, so a scene can scale its own copy of
//   the records without touching anybody else's.
// - A malformed file is refused as a whole with a message naming the file, the entry and the
//   field, and the game does not start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"

namespace missions {

// One level's mission, fields in the order the level data declares them.
struct DriftMaker {
  float continousmaxEdgeDrift = 0;      // edge-drift goal (points)
  float continoustempmaxEdgeDrift = 0;  // ceiling of the current edge drift (points)
  float ContinousmaxDrift = 0;          // drift goal / 5 as stored; x5 in play (points)
  float continoustempmaxDrift = 0;      // ceiling of the current drift / 5 as stored (points)
  float continousEdgeDrift = 0;         // running values: present, never copied
  float continousDrift = 0;
  float continoustempDrift = 0;
  float continoustempEdgeDrift = 0;
  float FineshSpeedCheck = 0;           // least speedometer reading at the finish
  float DriftSeconds = 0;               // length of the timed drift (s)
  float remaintime = 0;                 // least seconds left at the finish
  float hitcount = 0;                   // starting value of the collision counter
  int32_t hitallowed = 0;               // most collisions allowed at the finish
  int32_t currentlap = 0;
  int32_t Totallap = 0;
  int32_t timermins = 0;
  int32_t timersec = 0;
  int32_t reachmaxspeed = 0;            // speedometer reading to exceed
  bool continousDriftcheck = false;
  bool minfinishspeedcheck = false;
  bool continousEdgeDriftcheck = false;
  bool timer = false;                   // drift goal judged per single drift
  bool RealTimeSecondsCheck = false;
  bool remainseconds = false;
  bool SpeedAtFinish = false;
  bool maxhitallowed = false;
  bool continousedgetimer = false;
  bool ReachmaxspeedCheck = false;
};

// The level text and scene table: three parallel columns indexed by the level index.
class TasksAll : public plat::Component {
 public:
  std::vector<std::string> Task1_text;  // mission text
  std::vector<std::string> Task2_text;  // bonus text
  std::vector<std::string> SceneName;   // scene that plays the level
};

struct MissionTable {
  std::vector<DriftMaker> records;
  std::vector<std::string> mission_text;
  std::vector<std::string> bonus_text;
  std::vector<std::string> scene_name;
  std::size_t career_levels() const { return scene_name.size(); }
};

// The eight gameplay scenes, in quick-play location order (India 0 ... Ship 7).
inline constexpr const char* kLocations[] = {"India", "Rome", "Usa", "London", "Japan", "Dubai", "France", "Ship"};
inline constexpr int kLocationCount = 8;
// The evaluator's normalisation walks this many records; the table must hold at least as many.
inline constexpr int kNormalisedRecords = 100;

// Parses a table from JSON text. On failure returns false and sets `error` to a message naming
// `file`, the entry and the field.
bool parse_mission_table(std::string_view json_text, std::string_view file, MissionTable& out, std::string& error);

// Copies the text columns into a scene's `TasksAll`.
void fill_tasks(TasksAll& tasks, const MissionTable& table);

// Level index from the store, checked against a list of `size` entries: a hand-edited value outside
// it is clamped and logged (`what` names the list in the log line). `size` 0 gives 0.
int checked_index(int32_t stored, std::size_t size, std::string_view what);

}  // namespace missions
