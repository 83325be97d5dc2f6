// The diagnostic log: one process-wide sink of text lines.
//
// Game code writes its diagnostic lines ("at success", "Check_" ...); nothing behaves
// differently because of them. Tests read back what was written. Lines are kept in a bounded ring
// so a long headless run cannot grow memory without limit. Every line is kept whatever its level;
// with echo on (the app turns it on, tests leave it off unless asked) the lines at or above the
// echo level also go to stderr: warnings and errors unless the player asks for more.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class LogLevel { debug, info, warning, error };

// "debug", "info", "warning", "error"; false for anything else.
bool parse_log_level(std::string_view name, LogLevel& out);

class Log {
 public:
  static Log& get();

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
  bool echo_ = false;
  LogLevel echo_level_ = LogLevel::warning;
};

inline void log_debug(std::string_view t) { Log::get().debug(t); }
inline void log_info(std::string_view t) { Log::get().info(t); }
inline void log_warn(std::string_view t) { Log::get().warn(t); }
inline void log_error(std::string_view t) { Log::get().error(t); }

}  // namespace plat
