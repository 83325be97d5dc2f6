#include "app/script.hpp"

#include "engine/data/table.hpp"

#include <nlohmann/json.hpp>
#include <sstream>

namespace plat {

namespace {

using json = nlohmann::json;
using Kind = ScriptCommand::Kind;

struct Name {
  const char* word;
  Kind kind;
};
constexpr Name kNames[] = {
    {"tap", Kind::tap},           {"press", Kind::press},         {"release", Kind::release},
    {"touch", Kind::touch},       {"touch_down", Kind::touch_down}, {"touch_up", Kind::touch_up},
    {"drag", Kind::drag},         {"key_down", Kind::key_down},   {"key_up", Kind::key_up},
    {"key", Kind::key},           {"wait_frames", Kind::wait_frames}, {"wait_seconds", Kind::wait_seconds},
    {"wait_scene", Kind::wait_scene}, {"set", Kind::set},         {"get", Kind::get},
    {"read", Kind::read},         {"call", Kind::call},           {"dump", Kind::dump},
};
// Keys that qualify a command rather than name one.
constexpr const char* kModifiers[] = {"id", "frames", "timeout", "value", "op"};

bool is_modifier(const std::string& k) {
  for (const char* m : kModifiers)
    if (k == m) return true;
  return false;
}

std::string parse_line(const json& j, ScriptCommand& c) {
  if (!j.is_object()) return "expected a JSON object";
  const Name* found = nullptr;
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
      if (!x.is_number()) return std::string(found->word) + " needs numbers";
      c.numbers.push_back(x.get<float>());
    }
    return {};
  };
  auto need_number = [&](double min) -> std::string {
    if (!v.is_number() || v.get<double>() < min) return std::string(found->word) + " needs a number >= " + std::to_string(static_cast<int>(min));
    c.amount = v.get<double>();
    return {};
  };
  if (j.contains("id")) {
    if (!j["id"].is_number_integer()) return "id must be an integer";
    c.id = j["id"].get<int>();
  }
  if (j.contains("frames")) {
    if (!j["frames"].is_number_integer() || j["frames"].get<int>() < 1) return "frames must be a whole number >= 1";
    c.frames = j["frames"].get<int>();
  }
  switch (c.kind) {
    case Kind::tap: case Kind::press: case Kind::release: case Kind::get: case Kind::read:
      return need_string();
    case Kind::wait_scene:
      if (auto e = need_string(); !e.empty()) return e;
      c.amount = 60;
      if (j.contains("timeout")) {
        if (!j["timeout"].is_number() || j["timeout"].get<double>() <= 0) return "timeout must be a number > 0";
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
      c.value_is_float = j["value"].is_number_float();
      c.amount = j["value"].get<double>();
      return {};
    case Kind::touch: case Kind::touch_down: return need_numbers(2);
    case Kind::drag: return need_numbers(4);
    case Kind::touch_up:
      if (!v.is_number_integer()) return "touch_up needs the touch id";
      c.id = v.get<int>();
      return {};
    case Kind::key_down: case Kind::key_up: case Kind::key:
      if (!v.is_number_integer() || v.get<int>() < 0) return std::string(found->word) + " needs a key code";
      c.amount = v.get<int>();
      return {};
    case Kind::wait_frames:
      if (!v.is_number_integer() || v.get<long>() < 0) return "wait_frames needs a whole number >= 0";
      c.amount = static_cast<double>(v.get<long>());
      return {};
    case Kind::wait_seconds: return need_number(0);
    case Kind::dump:
      if (v.is_boolean()) return {};
      if (!v.is_array()) return "dump takes true or an array of object paths";
      for (const auto& p : v) {
        if (!p.is_string()) return "dump paths must be strings";
        c.paths.push_back(p.get<std::string>());
      }
      return {};
  }
  return "unhandled command";
}

}  // namespace

ScriptParse parse_script(const std::string& text) {
  ScriptParse out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;  // blank lines are allowed
    // Parsed without exceptions: the browser build cannot catch them.
    const json j = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
      out.error = "line " + std::to_string(number) + ": not valid JSON (" + data::json_syntax_error(line) + ")";
      out.commands.clear();
      return out;
    }
    ScriptCommand c;
    c.line = number;
    if (std::string e = parse_line(j, c); !e.empty()) {
      out.error = "line " + std::to_string(number) + ": " + e;
      out.commands.clear();
      return out;
    }
    out.commands.push_back(std::move(c));
  }
  return out;
}

}  // namespace plat
