/*
 * Reads an automation script and turns each non-blank line into a ScriptCommand, giving up on the
 * whole text at the first bad line. parse_script splits and numbers the lines and parses their
 * JSON; parse_line finds the one command word, then checks its value and fills in the command.
 * Errors travel as strings, with empty meaning success. ScriptRunner casts amounts to int, long or
 * float without checking them again, so it relies on the ranges enforced here.
 */
#include "app/script.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/data/table.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

namespace plat {

namespace {

using json = nlohmann::json;
using Kind = ScriptCommand::Kind;

struct Name {
  const char* word;
  Kind kind;
};
// A new command needs a row here, a case in parse_line and a case in ScriptRunner::run.
constexpr Name kNames[] = {
    {"tap", Kind::tap},           {"press", Kind::press},         {"release", Kind::release},
    {"touch", Kind::touch},       {"touch_down", Kind::touch_down}, {"touch_up", Kind::touch_up},
    {"drag", Kind::drag},         {"key_down", Kind::key_down},   {"key_up", Kind::key_up},
    {"key", Kind::key},           {"wait_frames", Kind::wait_frames}, {"wait_seconds", Kind::wait_seconds},
    {"wait_scene", Kind::wait_scene}, {"set", Kind::set},         {"get", Kind::get},
    {"read", Kind::read},         {"call", Kind::call},           {"dump", Kind::dump},
    {"tilt", Kind::tilt},         {"gamepad", Kind::gamepad},
    {"widgets", Kind::widgets},
};
// Keys that qualify a command rather than name one.
constexpr const char* kModifiers[] = {"id", "frames", "timeout", "value", "op"};

constexpr double kMaxPoint = 1e6;     // px: a screen point
// need_number casts this to long for its message, and long has 32 bits on some platforms; 1e9
// stays below 2147483647.
constexpr double kMaxAmount = 1e9;    // seconds of a wait or a timeout (decades)

// A JSON whole number inside [lo, hi] (a JSON integer, not 2.5, not 1e400).
bool whole_in(const json& v, int64_t lo, int64_t hi) {
  // The tests on the signs of hi and lo come before the casts, because a negative bound cast to
  // unsigned would turn into a huge one. With lo 0 and hi INT32_MAX, 3000000000 is refused here.
  if (v.is_number_unsigned()) {  // every integer >= 0 parses as unsigned, up to 2^64 - 1
    const uint64_t u = v.get<uint64_t>();
    return hi >= 0 && u <= static_cast<uint64_t>(hi) && (lo <= 0 || u >= static_cast<uint64_t>(lo));
  }
  // Only negative integers get past this test; a number written as 2.0 is a float to the parser
  // and is refused although it is whole.
  if (!v.is_number_integer()) return false;
  const int64_t n = v.get<int64_t>();
  return n >= lo && n <= hi;
}

// Modifiers are accepted beside any command: {"tap": "A", "timeout": 5} parses, and the timeout is
// ignored.
bool is_modifier(const std::string& k) {
  for (const char* m : kModifiers)
    if (k == m) return true;
  return false;
}

// Returns an empty string on success, otherwise the reason without a line number, which
// parse_script puts in front. After an error c may be half filled and must be dropped.
std::string parse_line(const json& j, ScriptCommand& c) {
  if (!j.is_object()) return "expected a JSON object";
  const Name* found = nullptr;
  // The library keeps object keys sorted, so errors follow that order and not the written one:
  // {"tap": "A", "get": "k"} reports "get and tap".
  for (const auto& [k, v] : j.items()) {
    const Name* n = nullptr;
    for (const Name& cand : kNames)
      if (k == cand.word) n = &cand;
    if (n) {
      if (found) return std::string("two commands on one line: ") + found->word + " and " + n->word;
      found = n;
    } else if (!is_modifier(k)) {
      return "unknown command '" + k + "'";
    }
  }
  if (!found) return "no command on the line";
  c.kind = found->kind;
  const json& v = j.at(found->word);
  auto need_string = [&]() -> std::string {
    if (!v.is_string() || v.get<std::string>().empty()) return std::string(found->word) + " needs a non-empty string";
    c.text = v.get<std::string>();
    return {};
  };
  auto need_numbers = [&](std::size_t n) -> std::string {
    if (!v.is_array() || v.size() != n) return std::string(found->word) + " needs an array of " + std::to_string(n) + " numbers";
    for (const auto& x : v) {
      // Screen points: far beyond any screen is a mistake, and beyond a float it cannot be held.
      if (!x.is_number() || !(std::fabs(x.get<double>()) <= kMaxPoint))
        return std::string(found->word) + " needs numbers (screen pixels within +-" + std::to_string(static_cast<int>(kMaxPoint)) + ")";
      c.numbers.push_back(x.get<float>());
    }
    return {};
  };
  auto need_number = [&](double min) -> std::string {
    // The comparisons are negated so that a NaN would fail them too.
    if (!v.is_number() || !(v.get<double>() >= min) || !(v.get<double>() <= kMaxAmount))
      return std::string(found->word) + " needs a number from " + std::to_string(static_cast<int>(min)) + " to " +
             std::to_string(static_cast<long>(kMaxAmount));
    c.amount = v.get<double>();
    return {};
  };
  if (j.contains("id")) {
    // Both modifiers are read before the switch, so a bad one is an error even on a command that
    // does not use it.
    if (!whole_in(j["id"], INT32_MIN, INT32_MAX)) return "id must be a whole number";
    c.id = j["id"].get<int>();
  }
  if (j.contains("frames")) {
    // At least 1, because the runner divides by this count, and a drag of 0 frames would put its
    // finger down and never lift it.
    if (!whole_in(j["frames"], 1, INT32_MAX)) return "frames must be a whole number >= 1";
    c.frames = j["frames"].get<int>();
  }
  switch (c.kind) {
    case Kind::tap: case Kind::press: case Kind::release: case Kind::get: case Kind::read:
      return need_string();
    case Kind::wait_scene:
      if (auto e = need_string(); !e.empty()) return e;
      // Without a "timeout" the runner gives the scene 60 seconds before it fails the script.
      c.amount = 60;
      if (j.contains("timeout")) {
        if (!j["timeout"].is_number() || !(j["timeout"].get<double>() > 0) || !(j["timeout"].get<double>() <= kMaxAmount))
          return "timeout must be a number of seconds > 0";
        c.amount = j["timeout"].get<double>();
      }
      return {};
    case Kind::call:
      if (auto e = need_string(); !e.empty()) return e;
      if (!j.contains("op") || !j["op"].is_string() || j["op"].get<std::string>().empty()) return "call needs an \"op\" name";
      c.op = j["op"].get<std::string>();
      return {};
    case Kind::set:
      if (auto e = need_string(); !e.empty()) return e;
      if (!j.contains("value") || !j["value"].is_number()) return "set needs a numeric \"value\"";
      // The type follows how the number is written: 100 is stored as an integer, 100.0 and 1e2 as
      // floats.
      c.value_is_float = j["value"].is_number_float();
      c.amount = j["value"].get<double>();
      // The store holds 32-bit integers and floats: a value that does not fit is refused here
      // rather than wrapped or turned infinite.
      if (c.value_is_float ? !(std::fabs(c.amount) <= std::numeric_limits<float>::max())
                           : !whole_in(j["value"], INT32_MIN, INT32_MAX))
        return std::string("set value ") + j["value"].dump() + " does not fit a stored " + (c.value_is_float ? "number" : "32-bit integer");
      return {};
    case Kind::touch: case Kind::touch_down: return need_numbers(2);
    case Kind::drag: return need_numbers(4);
    case Kind::touch_up:
      if (!whole_in(v, INT32_MIN, INT32_MAX)) return "touch_up needs the touch id";
      // The command's own value is the touch id, and it replaces an "id" modifier read above.
      c.id = v.get<int>();
      return {};
    case Kind::key_down: case Kind::key_up: case Kind::key:
      if (!whole_in(v, 0, INT32_MAX)) return std::string(found->word) + " needs a key code";
      // A double holds every 32-bit integer exactly, so the runner's cast back to int gives the
      // same key code.
      c.amount = v.get<int>();
      return {};
    case Kind::wait_frames:
      if (!whole_in(v, 0, INT32_MAX)) return "wait_frames needs a whole number >= 0";
      c.amount = static_cast<double>(v.get<long>());
      return {};
    case Kind::wait_seconds: return need_number(0);
    case Kind::widgets:
      if (!v.is_boolean() || !v.get<bool>()) return "widgets takes true";
      return {};
    case Kind::dump:
      // paths stays empty here, and dump_json then leaves out its "objects" entry.
      if (v.is_boolean()) return {};
      if (!v.is_array()) return "dump takes true or an array of object paths";
      for (const auto& p : v) {
        if (!p.is_string()) return "dump paths must be strings";
        c.paths.push_back(p.get<std::string>());
      }
      return {};
    case Kind::tilt:
      // null is tested before the number check, which would refuse it; it means the sensor stops.
      if (v.is_null()) {
        c.off = true;
        return {};
      }
      if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 360)
        return "tilt needs a roll in degrees (-360..360) or null";
      c.amount = v.get<double>();
      return {};
    case Kind::gamepad: {
      if (v.is_null()) {
        c.off = true;
        return {};
      }
      if (!v.is_object()) return "gamepad needs {\"axes\": [...], \"buttons\": [...]} or null";
      // Checked before the arrays are read, so a misspelt field is an error and not a control that
      // silently stays at its default.
      for (const auto& [k, x] : v.items())
        if (k != "axes" && k != "buttons") return "gamepad: unknown field '" + k + "'";
      if (v.contains("axes")) {
        const json& a = v["axes"];
        // Shorter arrays are accepted, and both fields may be missing: {"gamepad": {}} is a
        // connected pad with nothing set.
        if (!a.is_array() || a.size() > 4) return "gamepad axes: an array of up to 4 numbers";
        for (const auto& x : a) {
          if (!x.is_number()) return "gamepad axes must be numbers";
          c.numbers.push_back(x.get<float>());
        }
      }
      if (v.contains("buttons")) {
        const json& b = v["buttons"];
        if (!b.is_array() || b.size() > 17) return "gamepad buttons: an array of up to 17 values";
        for (const auto& x : b) {
          if (x.is_boolean()) c.buttons.push_back(x.get<bool>() ? 1.0f : 0.0f);
          else if (x.is_number()) c.buttons.push_back(x.get<float>());
          else return "gamepad buttons must be numbers or true/false";
        }
      }
      return {};
    }
  }
  // A Kind that has a row in kNames but no case above ends here as a refused line.
  return "unhandled command";
}

}  // namespace

ScriptParse parse_script(const std::string& text) {
  ScriptParse out;
  std::string line;
  int number = 0;
  // Line by line, as std::getline would split it (no stream: see read_text_file).
  for (std::size_t at = 0; at < text.size();) {
    // find gives npos on a last line without a newline, and min turns that into the end of the
    // text. For "a\nb" the lines end at 1 and 3 and at becomes 2, then 4, which ends the loop; a
    // trailing newline adds no extra line.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    line.assign(text, at, end - at);
    at = end + 1;
    // Counted before blank lines are skipped, so the numbers match what an editor shows.
    ++number;
    // Drops the carriage return of a Windows line ending, and does so before the blank test so
    // that a lone one counts as blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;  // blank lines are allowed
    // Parsed without exceptions: the browser build cannot catch them.
    const json j = json::parse(line, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error shows up only as a discarded value, so the line goes to
    // json_syntax_error for the wording.
    if (j.is_discarded()) {
      out.error = "line " + std::to_string(number) + ": not valid JSON (" + data::json_syntax_error(line) + ")";
      out.commands.clear();
      return out;
    }
    ScriptCommand c;
    // Kept for failures at run time, where ScriptRunner::fail quotes it.
    c.line = number;
    if (std::string e = parse_line(j, c); !e.empty()) {
      out.error = "line " + std::to_string(number) + ": " + e;
      // Commands already parsed are dropped as well, so no part of a malformed script can run.
      out.commands.clear();
      return out;
    }
    out.commands.push_back(std::move(c));
  }
  return out;
}

}  // namespace plat
