// The diagnostic log: text lines, kept per engine.
//
// Game code writes its diagnostic lines ("at success", "Check_" ...); nothing behaves
// differently because of them. Tests read back what was written. Lines are kept in a bounded ring
// so a long headless run cannot grow memory without limit. Every line is kept whatever its level;
// with echo on (the app turns it on, tests leave it off unless asked) the lines at or above the
// echo level also go to stderr: warnings and errors unless the player asks for more.
//
// Whose log: `Log::get()` is the log of the current engine (`Engine::current()`, the newest alive),
// made with it and gone with it, so one test's lines and "said once" notes never reach the next.
// Code running with no engine alive (start-up before the engine, tools, plain unit tests) writes
// to the process log. The log functions are free functions on purpose: the store, the table
// reader and the math have no engine at hand, and threading one through every call that may
// report would change every signature for no gain. Echo is one setting for the process: there is
// one terminal.
#pragma once

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class LogLevel { debug, info, warning, error };

// "debug", "info", "warning", "error"; false for anything else.
bool parse_log_level(std::string_view name, LogLevel& out);

class Log {
 public:
  // The current engine's log, or the process log when no engine is alive.
  static Log& get();
  // The process log, whatever engine is alive.
  static Log& process();

  void write(LogLevel level, std::string_view text);
  void debug(std::string_view text) { write(LogLevel::debug, text); }
  void info(std::string_view text) { write(LogLevel::info, text); }
  void warn(std::string_view text) { write(LogLevel::warning, text); }
  void error(std::string_view text) { write(LogLevel::error, text); }

  // Lines still kept, oldest first (text only, no level prefix).
  std::vector<std::string> lines() const;
  // True when some kept line contains `needle`.
  bool contains(std::string_view needle) const;
  // How many kept lines contain `needle`.
  std::size_t count(std::string_view needle) const;
  void clear();

  // True the first time `key` is asked about in this log: for a warning worth one line however
  // often its cause recurs (a missing sprite drawn every frame). After 4096 keys it answers false.
  bool first_time(std::string_view key);

  void set_echo(bool on) { echo_ = on; }
  // The least level echoed (default: warning).
  void set_echo_level(LogLevel least) { echo_level_ = least; }
  LogLevel echo_level() const { return echo_level_; }
  void set_capacity(std::size_t lines) { capacity_ = lines ? lines : 1; }

 private:
  struct Line {
    LogLevel level;
    std::string text;
  };
  std::deque<Line> lines_;
  std::size_t capacity_ = 20000;
  std::set<std::string, std::less<>> told_;
  static inline bool echo_ = false;
  static inline LogLevel echo_level_ = LogLevel::warning;
};

// Text from outside (a file's keys, a path) as a log line may show it: cut to `max` bytes (with
// "..."), control bytes as \xNN, so a hostile file cannot forge lines in the log.
std::string printable(std::string_view text, std::size_t max = 200);

inline void log_debug(std::string_view t) { Log::get().debug(t); }
inline void log_info(std::string_view t) { Log::get().info(t); }
inline void log_warn(std::string_view t) { Log::get().warn(t); }
inline void log_error(std::string_view t) { Log::get().error(t); }

}  // namespace plat
