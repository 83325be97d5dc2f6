// Command-line options of the slipangle binary: the automation contract tests and QA rely on.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.hpp"

namespace plat {

struct PrefAssignment {
  std::string key;
  std::variant<int, float> value;  // a value with a decimal point is a float
};

struct AppOptions {
  bool headless = false;
  bool bot = false;
  bool dump_prefs = false;
  bool help = false;
  bool version = false;
  std::string prefs_path;              // empty: the user's data directory
  std::vector<PrefAssignment> sets;    // applied in order before the first scene
  std::string scene;                   // empty: the start-up chain
  std::optional<double> seconds;       // game seconds to run, then save and exit
  std::optional<long> frames;          // frames to run, then save and exit
  std::string script_path;
  std::string screenshot_path;         // PNG of the last frame (windowed builds)
  std::string record_path;             // the recording of the level run, written when it ends
  std::string replay_path;             // a recording to play instead of the start-up chain
  double fixed_step_hz = 60.0;
  double frame_hz = 60.0;
  LogLevel log_level = LogLevel::warning;  // least level printed; every line is logged anyway              // headless frame rate (fixed frame time)
};

struct ParseResult {
  AppOptions options;
  std::string error;  // non-empty: what was wrong, naming the flag or value
  bool ok() const { return error.empty(); }
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace plat
