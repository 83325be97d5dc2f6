/*
 * Turns the mission JSON into a MissionTable and checks it on the way. Records are read through a
 * list that pairs each key with a struct member; level entries are then split into three columns
 * that share one index. Failures are reported on the JSON nodes, and the loops stop once the
 * document is no longer ok. The remaining functions serve a loaded table: one copies its text
 * columns into a scene, the other forces a stored level index into range.
 */
#include "game/missions/mission_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "engine/core/log.hpp"
#include "engine/data/table.hpp"

namespace missions {

namespace {

using Member = std::variant<float DriftMaker::*, int32_t DriftMaker::*, bool DriftMaker::*>;

// Pairs a JSON key with a pointer to the member it fills, so one loop can read the whole record. A
// new DriftMaker member is not loaded until it has a line in kFields.
struct Field {
  const char* name;
  Member member;
};

// Every field a record may carry; an absent field keeps the record's zero default.
const Field kFields[] = {
    {"continousmaxEdgeDrift", &DriftMaker::continousmaxEdgeDrift},
    {"continoustempmaxEdgeDrift", &DriftMaker::continoustempmaxEdgeDrift},
    {"ContinousmaxDrift", &DriftMaker::ContinousmaxDrift},
    {"continoustempmaxDrift", &DriftMaker::continoustempmaxDrift},
    {"continousEdgeDrift", &DriftMaker::continousEdgeDrift},
    {"continousDrift", &DriftMaker::continousDrift},
    {"continoustempDrift", &DriftMaker::continoustempDrift},
    {"continoustempEdgeDrift", &DriftMaker::continoustempEdgeDrift},
    {"FineshSpeedCheck", &DriftMaker::FineshSpeedCheck},
    {"DriftSeconds", &DriftMaker::DriftSeconds},
    {"remaintime", &DriftMaker::remaintime},
    {"hitcount", &DriftMaker::hitcount},
    {"hitallowed", &DriftMaker::hitallowed},
    {"currentlap", &DriftMaker::currentlap},
    {"Totallap", &DriftMaker::Totallap},
    {"timermins", &DriftMaker::timermins},
    {"timersec", &DriftMaker::timersec},
    {"reachmaxspeed", &DriftMaker::reachmaxspeed},
    {"continousDriftcheck", &DriftMaker::continousDriftcheck},
    {"minfinishspeedcheck", &DriftMaker::minfinishspeedcheck},
    {"continousEdgeDriftcheck", &DriftMaker::continousEdgeDriftcheck},
    {"timer", &DriftMaker::timer},
    {"RealTimeSecondsCheck", &DriftMaker::RealTimeSecondsCheck},
    {"remainseconds", &DriftMaker::remainseconds},
    {"SpeedAtFinish", &DriftMaker::SpeedAtFinish},
    {"maxhitallowed", &DriftMaker::maxhitallowed},
    {"continousedgetimer", &DriftMaker::continousedgetimer},
    {"ReachmaxspeedCheck", &DriftMaker::ReachmaxspeedCheck},
};

// The member's type selects the reader and its limits: whole numbers 0 to 100000, floats 0 to 10
// million, so negative values are outside both ranges.
void read_field(const Field& f, const plat::data::Node& v, DriftMaker& rec) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(rec.*member)>;
        if constexpr (std::is_same_v<T, bool>) rec.*member = v.flag();
        else if constexpr (std::is_same_v<T, int32_t>) rec.*member = static_cast<int32_t>(v.whole(0, 100000));
        else rec.*member = static_cast<float>(v.number(0, 1e7));
      },
      f.member);
}

DriftMaker read_record(const plat::data::Node& j) {
  DriftMaker rec;
  // The comma operator records the failure first and then returns the still zeroed record.
  if (!j.is_object()) return j.fail("expected an object"), rec;
  for (const Field& f : kFields) {
    const plat::data::Node v = j[f.name];
    if (v.present()) read_field(f, v, rec);
  }
  j.refuse_unknown();
  // The rules below compare several fields, so they run only when all of them were read without
  // error.
  if (!j.ok()) return rec;
  // The chain reports one broken rule per record. Exactly 60 seconds is accepted, and 2 minutes
  // with 0 seconds is fine, since only a zero total is refused. Totallap and currentlap default to
  // 0, so a record that omits either one fails.
  if (rec.timersec > 60) j.fail_at("timersec", "more than 60 seconds");
  else if (rec.timermins == 0 && rec.timersec == 0) j.fail_at("timersec", "the time limit is zero");
  else if (rec.Totallap < 1) j.fail_at("Totallap", "a level needs at least one lap");
  else if (rec.currentlap < 1 || rec.currentlap > rec.Totallap) j.fail_at("currentlap", "must lie in 1..Totallap");
  return rec;
}

}  // namespace

bool parse_mission_table(std::string_view json_text, std::string_view file, MissionTable& out, std::string& error) {
  return plat::data::read_table(json_text, file, out, error, [](const plat::data::Node& doc, MissionTable& table) {
    if (!doc.is_object()) doc.fail("expected an object at the top");
    const auto records = doc.list("records");
    for (std::size_t i = 0; i < records.size() && doc.ok(); ++i)
      table.records.push_back(read_record(records[i].as_entry("record " + std::to_string(i))));
    if (doc.ok() && table.records.size() < static_cast<std::size_t>(kNormalisedRecords))
      doc.fail_at("records", "needs at least " + std::to_string(kNormalisedRecords) + " records, has " +
                                 std::to_string(table.records.size()));
    const auto levels = doc.list("levels", 1);
    // A level index selects both a record and a text row, so each level needs a record; surplus
    // records are allowed.
    if (doc.ok() && levels.size() > table.records.size()) doc.fail_at("levels", "more levels than records");
    for (std::size_t i = 0; i < levels.size() && doc.ok(); ++i) {
      const plat::data::Node l = levels[i].as_entry("level " + std::to_string(i));
      if (!l.is_object()) {
        l.fail("expected an object");
        break;
      }
      table.mission_text.push_back(l.required_text("mission"));
      table.bonus_text.push_back(l.required_text("bonus"));
      std::string scene = l.required_text("scene");
      l.refuse_unknown();
      // The match is exact and case-sensitive: "India" passes, "india" does not.
      if (doc.ok() && std::find(std::begin(kLocations), std::end(kLocations), scene) == std::end(kLocations))
        l.fail_at("scene", "\"" + scene + "\" is not a gameplay scene");
      // Appended together with the two texts above, which keeps row i of all three columns on the
      // same level.
      table.scene_name.push_back(std::move(scene));
    }
    // These top-level keys are accepted although nothing here reads them.
    doc.refuse_unknown({"format", "version", "about", "comment"});
  });
}

void fill_tasks(TasksAll& tasks, const MissionTable& table) {
  tasks.Task1_text = table.mission_text;
  tasks.Task2_text = table.bonus_text;
  tasks.SceneName = table.scene_name;
}

// For an empty list the result 0 is not a usable index and nothing is logged, so the caller has to
// test for emptiness itself. With 40 entries, 57 becomes 39 and -3 becomes 0.
int checked_index(int32_t stored, std::size_t size, std::string_view what) {
  if (size == 0) return 0;
  // Capping the size first keeps the conversion to int in range for very long lists.
  const int last = static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()) - 1);
  if (stored >= 0 && stored <= last) return stored;
  const int clamped = stored < 0 ? 0 : last;
  std::string m = "stored ";
  m += what;
  m += " index " + std::to_string(stored) + " lies outside 0.." + std::to_string(last) + "; using " +
       std::to_string(clamped);
  plat::log_warn(m);
  return clamped;
}

}  // namespace missions
