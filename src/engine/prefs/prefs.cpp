#include "engine/prefs/prefs.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/prefs/atomic_file.hpp"

namespace plat {

namespace {

namespace fs = std::filesystem;
// A std::map object: loading and saving stay O(n log n) in the number of keys (an insertion-
// ordered object searches linearly on every insert, which made 80,000 keys take seconds).
using json = nlohmann::json;

// A hand-edited file of this size is not a preference file; refuse before reading it all.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

std::string errno_text() { return std::strerror(errno); }

// The shortest decimal that reads back as exactly `f`, as the double the JSON layer will carry.
// Going through the same double the loader sees makes the round trip exact by construction and
// keeps the file readable ("0.7", not "0.699999988079071"). A candidate beyond the float range
// (3.40282347e+38 for the largest float) is passed over, so the loader never sees one to clamp;
// the exact double of the float is the last resort and always qualifies.
double short_double(float f) {
  if (!std::isfinite(f)) return static_cast<double>(f);
  constexpr double kMax = std::numeric_limits<float>::max();
  char buf[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    const double d = std::strtod(buf, nullptr);
    if (std::fabs(d) <= kMax && static_cast<float>(d) == f) return d;
  }
  return static_cast<double>(f);
}

int32_t float_to_int(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

std::string dump(const json& j, int indent) {
  // Keys come from the game and from the command line; bytes that are not UTF-8 are written as
  // U+FFFD instead of making the writer throw.
  return j.dump(indent, ' ', true, json::error_handler_t::replace);
}

// Reads a whole file. Empty `why` and true: read. False with `why` empty: no such file.
bool read_whole(const std::string& path, std::string& out, std::string& why) {
  std::error_code ec;
  if (file_kind_at(path, &why) != FileKind::regular) return false;  // the caller refuses anything else
  why.clear();
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    why = "file too large (" + std::to_string(size) + " bytes)";
    return false;
  }
  errno = 0;
  if (!read_text_file(path, out)) {
    why = "cannot read: " + errno_text();
    return false;
  }
  return true;
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // Formatted by hand: strftime brings the browser build a JavaScript date formatter of its own.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

// Moves a bad file out of the way under a name that does not exist yet. Returns the new name,
// or "" when it could not be moved (it is then left where it is and overwritten by the next save).
std::string set_aside(const std::string& path) {
  if (file_kind_at(path) != FileKind::regular) return "";
  const std::string base = path + ".corrupt-" + utc_stamp();
  std::error_code ec;
  for (int n = 0; n < 1000; ++n) {
    const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
    if (fs::exists(name, ec)) continue;
    if (std::rename(path.c_str(), name.c_str()) == 0) return name;
    return "";
  }
  return "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// In memory

std::size_t PrefStore::Hash::operator()(std::string_view s) const noexcept {
  return std::hash<std::string_view>{}(s);
}

namespace {
// One sequence for every store, so a revision names one state of one store.
std::atomic<uint64_t> g_revisions{0};
}  // namespace

PrefStore::PrefStore() { changed(); }

void PrefStore::changed() { revision_ = g_revisions.fetch_add(1, std::memory_order_relaxed) + 1; }

PrefStore::~PrefStore() {
  if (dirty_ && !path_.empty()) save();
}

const PrefStore::Value* PrefStore::find(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void PrefStore::put(std::string_view key, Value v) {
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), v);
    dirty_ = true;
    changed();
    return;
  }
  Value& cur = it->second;
  // Compare bit patterns for floats so that -0.0 over 0.0 (or one NaN over another) still counts.
  const bool same = cur.is_float == v.is_float &&
                    (v.is_float ? std::memcmp(&cur.f, &v.f, sizeof(float)) == 0 : cur.i == v.i);
  if (same) return;
  cur = v;
  dirty_ = true;
  changed();
}

int32_t PrefStore::get_int(std::string_view key) const {
  const Value* v = find(key);
  if (!v) return 0;
  return v->is_float ? float_to_int(v->f) : v->i;
}

void PrefStore::set_int(std::string_view key, int32_t value) {
  Value v;
  v.i = value;
  put(key, v);
}

float PrefStore::get_float(std::string_view key) const {
  const Value* v = find(key);
  if (!v) return 0.0f;
  return v->is_float ? v->f : static_cast<float>(v->i);
}

void PrefStore::set_float(std::string_view key, float value) {
  // JSON has no infinity or NaN: such a value would be saved as null and lost at the next start.
  if (!std::isfinite(value)) {
    log_warn("preference '" + printable(key) + "': " + std::to_string(value) + " is not a finite number; not set");
    return;
  }
  Value v;
  v.f = value;
  v.is_float = true;
  put(key, v);
}

bool PrefStore::has_key(std::string_view key) const { return find(key) != nullptr; }

bool PrefStore::is_float(std::string_view key) const {
  const Value* v = find(key);
  return v && v->is_float;
}

std::vector<std::string> PrefStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& kv : values_) out.push_back(kv.first);
  std::sort(out.begin(), out.end());
  return out;
}

void PrefStore::clear() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
  changed();
}

std::string PrefStore::to_json_line() const {
  json j = json::object();  // sorted by key
  for (const auto& [k, v] : values_) {
    if (v.is_float) j[k] = short_double(v.f);
    else j[k] = v.i;
  }
  return dump(j, -1);
}

std::string PrefStore::serialize() const {
  json ints = json::object();  // sorted by key
  json floats = json::object();
  for (const auto& [k, v] : values_) {
    if (v.is_float) floats[k] = short_double(v.f);
    else ints[k] = v.i;
  }
  // The top level in its fixed order, the sections indented one level in (a dumped section has no
  // raw line breaks inside its strings, so indenting every line break is exact).
  auto section = [](const json& j) {
    std::string text = dump(j, 2);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
      out += ch;
      if (ch == '\n') out += "  ";
    }
    return out;
  };
  std::string out = "{\n  \"format\": " + dump(json(kFormatName), -1) + ",\n  \"version\": " +
                    std::to_string(kFormatVersion) + ",\n  \"int\": ";
  out += section(ints);
  out += ",\n  \"float\": ";
  out += section(floats);
  out += "\n}\n";
  return out;
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

struct Entry {
  std::string key;
  bool is_float = false;
  int32_t i = 0;
  float f = 0.0f;
};

// Checks the file's shape and collects its entries. False with `why` for a file that is not a
// preference file at all; a good file with a few bad entries loads the rest and logs those.
bool parse_prefs(const std::string& text, const std::string& path, std::vector<Entry>* out, std::string& why) {
  // Never throws: a number beyond the double range ("1e400") fails the parse like any damage.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    why = text.empty() ? "empty file" : "not valid JSON (truncated or damaged)";
    return false;
  }
  if (!j.is_object()) {
    why = "not a JSON object";
    return false;
  }
  const auto fmt = j.find("format");
  if (fmt == j.end() || !fmt->is_string() || fmt->get<std::string>() != PrefStore::kFormatName) {
    why = "not a slipangle preference file";
    return false;
  }
  const auto ver = j.find("version");
  if (ver == j.end() || !ver->is_number_integer()) {
    why = "no format version";
    return false;
  }
  if (ver->get<int64_t>() != PrefStore::kFormatVersion) {
    why = "unsupported format version " + ver->dump();
    return false;
  }
  for (const char* section : {"int", "float"}) {
    const auto s = j.find(section);
    if (s != j.end() && !s->is_object()) {
      why = std::string("\"") + section + "\" is not an object";
      return false;
    }
  }
  if (!out) return true;
  out->clear();
  auto complain = [&](const std::string& key, const json& val, const char* what) {
    log_warn("preference file " + printable(path) + ": key '" + printable(key) + "' holds " + printable(dump(val, -1)) + ", " + what);
  };
  if (const auto ints = j.find("int"); ints != j.end()) {
    for (const auto& [key, val] : ints->items()) {
      int64_t n = 0;
      if (val.is_number_unsigned()) {
        n = static_cast<int64_t>(std::min<uint64_t>(val.get<uint64_t>(), INT32_MAX + 1ull));
      } else if (val.is_number_integer()) {
        n = val.get<int64_t>();
      } else if (val.is_number_float() && std::isfinite(val.get<double>()) &&
                 val.get<double>() == std::floor(val.get<double>())) {
        n = static_cast<int64_t>(std::clamp(val.get<double>(), -4e9, 4e9));
      } else {
        complain(key, val, "not a whole number; skipped");
        continue;
      }
      const int64_t c = std::clamp<int64_t>(n, INT32_MIN, INT32_MAX);
      if (c != n) complain(key, val, "out of range; clamped");
      Entry e;
      e.key = key;
      e.i = static_cast<int32_t>(c);
      out->push_back(std::move(e));
    }
  }
  if (const auto floats = j.find("float"); floats != j.end()) {
    for (const auto& [key, val] : floats->items()) {
      if (!val.is_number()) {
        complain(key, val, "not a number; skipped");
        continue;
      }
      const double d = val.get<double>();
      const double lim = std::numeric_limits<float>::max();
      // Up to half a step above the largest float still rounds to it (older files wrote it as
      // 3.40282347e+38): only beyond that is a value out of range.
      const double rounds_to_max = lim + std::ldexp(1.0, 103);
      double c = std::clamp(d, -lim, lim);
      if (std::fabs(d) >= rounds_to_max) complain(key, val, "out of range; clamped");
      else if (std::fabs(d) <= lim) c = d;
      Entry e;
      e.key = key;
      e.is_float = true;
      e.f = static_cast<float>(c);
      out->push_back(std::move(e));
    }
  }
  return true;
}

// Moves the parsed entries into the store's map. A key under both sections (a hand edit) ends up
// with its float value, which comes last.
template <class Map>
void take_entries(std::vector<Entry>& entries, Map& values) {
  for (auto& e : entries) {
    typename Map::mapped_type v;
    v.is_float = e.is_float;
    v.i = e.i;
    v.f = e.f;
    values.insert_or_assign(std::move(e.key), v);
  }
}

}  // namespace

bool PrefStore::is_store_text(const std::string& text) {
  std::string why;
  return parse_prefs(text, "", nullptr, why);
}

bool PrefStore::load_text(const std::string& text, std::string* why) {
  std::vector<Entry> entries;
  std::string reason;
  values_.clear();
  dirty_ = true;
  changed();
  if (!parse_prefs(text, "(text)", &entries, reason)) {
    if (why) *why = reason;
    return false;
  }
  take_entries(entries, values_);
  return true;
}

bool PrefStore::open(const std::string& path) {
  if (dirty_ && !path_.empty() && path_ != path) save();
  values_.clear();
  changed();
  path_ = path;
  dirty_ = false;
  dirty_seen_ = false;
  last_save_error_.clear();
  refusal_.clear();

  // Something that is not a regular file where the store should be (a folder, a device, a pipe,
  // a link) is not ours to read, move or replace: refuse it and keep the store in memory only.
  if (std::string what; file_kind_at(path, &what) == FileKind::other) {
    refusal_ = "the preference file " + printable(path) + " is " + what + ", not a regular file; it is left as it is";
    log_error(refusal_);
    path_.clear();
    return false;
  }

  const std::string bak = path + ".bak";
  std::vector<Entry> entries;
  std::string text, why;
  bool loaded = false;
  bool recovered = false;
  bool had_file = false;

  if (read_whole(path, text, why)) {
    had_file = true;
    if (parse_prefs(text, path, &entries, why)) loaded = true;
  } else if (!why.empty()) {
    had_file = true;
  }
  if (!loaded && had_file) {
    const std::string aside = set_aside(path);
    log_error("preference file " + path + " is unreadable (" + why + "); " +
              (aside.empty() ? std::string("could not move it aside") : "set aside as " + aside));
  }
  if (!loaded) {
    std::string bak_why;
    if (std::string what; file_kind_at(bak, &what) == FileKind::other) {
      log_error("preference backup " + printable(bak) + " is " + what + ", not a regular file; not read");
    } else if (read_whole(bak, text, bak_why)) {
      if (parse_prefs(text, bak, &entries, bak_why)) {
        loaded = recovered = true;
        log_warn(had_file ? "preferences recovered from backup " + bak
                          : "preference file " + path + " is missing; loaded backup " + bak);
      }
    }
    if (!loaded && !bak_why.empty()) {
      const std::string aside = set_aside(bak);
      log_error("preference backup " + bak + " is unreadable too (" + bak_why + ")" +
                (aside.empty() ? std::string() : "; set aside as " + aside));
    }
    if (!loaded && had_file) log_error("no usable preference file; starting with empty preferences");
  }

  take_entries(entries, values_);
  // Whatever came from the backup or was repaired goes back into the main file at the next save.
  dirty_ = recovered || (had_file && !loaded);
  changed();
  return loaded || !had_file;
}

// ---------------------------------------------------------------------------------------------
// Saving

void PrefStore::report_save_error(const std::string& message) {
  // A read-only disk would otherwise log the same line every flush interval.
  if (message == last_save_error_) return;
  last_save_error_ = message;
  log_error("cannot save preferences to " + path_ + ": " + message);
}

bool PrefStore::write_file() {
  const std::string text = serialize();
  std::string error, note;
  const bool ok = write_file_atomically(
      path_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, sync_to_disk_, &error, &note);
  if (!note.empty()) log_warn("preference " + note);
  if (!ok) report_save_error(error);
  return ok;
}

bool PrefStore::save() {
  if (path_.empty()) return false;
  if (!dirty_) return true;
  if (!write_file()) return false;
  if (!last_save_error_.empty()) log_info("preferences saved to " + path_ + " again");
  last_save_error_.clear();
  dirty_ = false;
  dirty_seen_ = false;
  if (on_saved_) on_saved_();
  return true;
}

bool PrefStore::maybe_flush(double now) {
  if (!dirty_ || path_.empty()) {
    dirty_seen_ = false;
    return false;
  }
  if (!dirty_seen_) {
    dirty_seen_ = true;
    dirty_seen_at_ = now;
  }
  if (now - dirty_seen_at_ < flush_interval_) return false;
  if (save()) return true;
  dirty_seen_at_ = now;  // a failed save waits another interval before the retry
  return false;
}

std::string PrefStore::default_path() {
#if defined(__EMSCRIPTEN__)
  return "/persist/prefs.json";
#else
  // The XDG rules: a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/slipangle/prefs.json";
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h) + "/.local/share/slipangle/prefs.json";
  return "slipangle-prefs.json";
#endif
}

}  // namespace plat
