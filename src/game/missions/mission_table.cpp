#include "game/missions/mission_table.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "engine/core/paths.hpp"

namespace missions {

namespace {

using Json = nlohmann::json;
using Member = std::variant<float DriftMaker::*, int32_t DriftMaker::*, bool DriftMaker::*>;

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

const Field* field_named(std::string_view name) {
  for (const Field& f : kFields)
    if (name == f.name) return &f;
  return nullptr;
}

struct Failure {
  std::string message;
};

[[noreturn]] void fail(std::string_view file, const std::string& entry, std::string_view field, std::string_view what) {
  std::string m(file);
  m += ": ";
  m += entry;
  if (!field.empty()) {
    m += ", field \"";
    m += field;
    m += "\"";
  }
  m += ": ";
  m += what;
  throw Failure{m};
}

void read_field(const Field& f, const Json& v, DriftMaker& rec, std::string_view file, const std::string& entry) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(rec.*member)>;
        if constexpr (std::is_same_v<T, bool>) {
          if (!v.is_boolean()) fail(file, entry, f.name, "expected true or false");
          rec.*member = v.get<bool>();
        } else if constexpr (std::is_same_v<T, int32_t>) {
          if (!v.is_number_integer()) fail(file, entry, f.name, "expected a whole number");
          const auto n = v.get<int64_t>();
          if (n < 0 || n > 100000) fail(file, entry, f.name, "out of range (0 to 100000)");
          rec.*member = static_cast<int32_t>(n);
        } else {
          if (!v.is_number()) fail(file, entry, f.name, "expected a number");
          const double d = v.get<double>();
          if (!std::isfinite(d) || d < 0 || d > 1e7) fail(file, entry, f.name, "out of range (0 to 10000000)");
          rec.*member = static_cast<float>(d);
        }
      },
      f.member);
}

DriftMaker read_record(const Json& j, std::string_view file, const std::string& entry) {
  if (!j.is_object()) fail(file, entry, "", "expected an object");
  DriftMaker rec;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Field* f = field_named(it.key());
    if (!f) fail(file, entry, it.key(), "unknown field");
    read_field(*f, it.value(), rec, file, entry);
  }
  if (rec.timersec > 60) fail(file, entry, "timersec", "more than 60 seconds");
  if (rec.timermins == 0 && rec.timersec == 0) fail(file, entry, "timersec", "the time limit is zero");
  if (rec.Totallap < 1) fail(file, entry, "Totallap", "a level needs at least one lap");
  if (rec.currentlap < 1 || rec.currentlap > rec.Totallap) fail(file, entry, "currentlap", "must lie in 1..Totallap");
  return rec;
}

std::string text_field(const Json& j, const char* name, std::string_view file, const std::string& entry) {
  auto it = j.find(name);
  if (it == j.end()) fail(file, entry, name, "missing");
  if (!it->is_string() || it->get<std::string>().empty()) fail(file, entry, name, "expected a non-empty text");
  return it->get<std::string>();
}

}  // namespace

bool parse_mission_table(std::string_view json_text, std::string_view file, MissionTable& out, std::string& error) {
  MissionTable table;
  try {
    Json doc;
    try {
      doc = Json::parse(json_text);
    } catch (const Json::parse_error& e) {
      fail(file, "the file", "", std::string("not valid JSON (") + e.what() + ")");
    }
    if (!doc.is_object()) fail(file, "the file", "", "expected an object at the top");
    const auto rec_it = doc.find("records");
    if (rec_it == doc.end() || !rec_it->is_array()) fail(file, "the file", "records", "expected a list of records");
    int i = 0;
    for (const Json& r : *rec_it) {
      table.records.push_back(read_record(r, file, "record " + std::to_string(i)));
      ++i;
    }
    if (table.records.size() < static_cast<std::size_t>(kNormalisedRecords))
      fail(file, "the file", "records", "needs at least " + std::to_string(kNormalisedRecords) + " records, has " +
                                            std::to_string(table.records.size()));
    const auto lev_it = doc.find("levels");
    if (lev_it == doc.end() || !lev_it->is_array() || lev_it->empty())
      fail(file, "the file", "levels", "expected a non-empty list of career levels");
    if (lev_it->size() > table.records.size()) fail(file, "the file", "levels", "more levels than records");
    i = 0;
    for (const Json& l : *lev_it) {
      const std::string entry = "level " + std::to_string(i);
      if (!l.is_object()) fail(file, entry, "", "expected an object");
      for (auto it = l.begin(); it != l.end(); ++it)
        if (it.key() != "mission" && it.key() != "bonus" && it.key() != "scene") fail(file, entry, it.key(), "unknown field");
      table.mission_text.push_back(text_field(l, "mission", file, entry));
      table.bonus_text.push_back(text_field(l, "bonus", file, entry));
      std::string scene = text_field(l, "scene", file, entry);
      if (std::find(std::begin(kLocations), std::end(kLocations), scene) == std::end(kLocations))
        fail(file, entry, "scene", "\"" + scene + "\" is not a gameplay scene");
      table.scene_name.push_back(std::move(scene));
      ++i;
    }
  } catch (const Failure& f) {
    error = f.message;
    return false;
  }
  out = std::move(table);
  return true;
}

const MissionTable& mission_table() {
  static const MissionTable table = [] {
    MissionTable t;
    std::string text, error;
    if (!plat::read_data_file("missions.json", text)) return t;
    if (!parse_mission_table(text, "missions.json", t, error)) plat::log_error(error);
    return t;
  }();
  return table;
}

void fill_tasks(TasksAll& tasks, const MissionTable& table) {
  tasks.Task1_text = table.mission_text;
  tasks.Task2_text = table.bonus_text;
  tasks.SceneName = table.scene_name;
}

int checked_index(int32_t stored, std::size_t size, std::string_view what) {
  if (size == 0) return 0;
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
