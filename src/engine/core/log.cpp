/*
 * Keeps diagnostic text in a bounded queue; searches see only lines not yet dropped. get() picks
 * the log, then write() echoes the line if enabled and stores it as given. printable() is a
 * separate step that callers apply to outside text beforehand.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <utility>

#include "engine/core/core.hpp"

namespace plat {

bool parse_log_level(std::string_view name, LogLevel& out) {
  constexpr std::pair<std::string_view, LogLevel> kNames[] = {
      {"debug", LogLevel::debug}, {"info", LogLevel::info}, {"warning", LogLevel::warning}, {"error", LogLevel::error}};
  // The match is exact and case-sensitive; out keeps its old value when no name fits.
  for (const auto& [n, level] : kNames)
    if (name == n) return out = level, true;
  return false;
}

Log& Log::process() {
  // Never destroyed: code that logs during static destruction still finds it.
  static Log* instance = new Log();
  return *instance;
}

Log& Log::get() {
  Engine* e = Engine::current();
  return e ? e->own<Log>() : process();
}

bool Log::first_time(std::string_view key) {
  if (told_.count(key)) return false;
  if (told_.size() >= 4096) return false;
  told_.emplace(key);
  return true;
}

void Log::write(LogLevel level, std::string_view text) {
  if (echo_ && level >= echo_level_) {
    const char* tag = level == LogLevel::error ? "error: " : (level == LogLevel::warning ? "warning: " : "");
    // A string_view need not end in a null byte, so its length is passed too.
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (lines_.size() >= capacity_) lines_.pop_front();
  lines_.push_back({level, std::string(text)});
}

std::vector<std::string> Log::lines() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const auto& l : lines_) out.push_back(l.text);
  return out;
}

bool Log::contains(std::string_view needle) const {
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

std::size_t Log::count(std::string_view needle) const {
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

void Log::clear() {
  lines_.clear();
  // Forgotten keys count as new, so once-only warnings can appear again.
  told_.clear();
}

std::string printable(std::string_view text, std::size_t max) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so bytes from 0x80 up, as in UTF-8, are not taken for control bytes. A newline,
  // 0x0a, gives digits 0 and 10, written as \x0a.
  for (unsigned char ch : text.substr(0, max)) {
    if (ch < 0x20 || ch == 0x7f) {
      out += "\\x";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

}  // namespace plat
