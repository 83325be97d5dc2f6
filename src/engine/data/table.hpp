// The one reader every content table goes through: JSON text in, checked values out, and the first
// problem as one message that names the file, the entry and the field:
//
//   missions.json: record 3, field "timersec": out of range (0 to 60)
//   cars.json: car "Kestrel", field "front.tyre.lateral.peak_mu": expected a number
//   tracks/rome.json: the file: not valid JSON (line 4, column 18: number overflow parsing '1e400')
//
// Design note
// - Nothing here throws, and nothing relies on a caught exception: the text is parsed with the
//   non-throwing parser, every value is type-checked before it is read, and the browser build
//   (which cannot catch exceptions) behaves exactly like the native one.
// - A `Table` owns the parsed document and the first problem. A `Node` is a cheap view of one value:
//   the entry it belongs to ("record 3"), its field path inside that entry ("stats.speed") and the
//   table it reports to. Once a problem is recorded every later read returns its fallback, so a
//   loader reads straight through and checks `ok()` once at the end.
// - Objects remember which members were read; `refuse_unknown()` then names the first member nobody
//   asked for, so a typo in a table stops the load instead of silently using a default.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/math.hpp"

namespace plat::data {

class Table;

// "file: entry, field \"path\": what" (the entry and the field are left out when empty).
std::string table_message(std::string_view file, std::string_view entry, std::string_view field, std::string_view what);

class Node {
 public:
  Node() = default;

  // --- where this value is --------------------------------------------------------------------
  bool present() const { return value_ != nullptr; }
  const std::string& entry() const { return entry_; }
  const std::string& path() const { return path_; }
  // The same value reported as its own entry ("record 3", "car \"Kestrel\""), field path reset.
  Node as_entry(std::string entry) const;

  bool is_object() const;
  bool is_list() const;
  bool is_text() const;
  bool is_number() const;

  // --- this value ----------------------------------------------------------------------------
  // Each read checks the type and range and records a problem when they do not hold (an absent
  // value is "missing"); the fallback comes back on any problem.
  double number(double lo, double hi, double fallback = 0) const;
  // A number read into a float and checked as one (a table's 0.1 passes a bound of 0.1f).
  float real(float lo, float hi, float fallback = 0) const;
  long long whole(long long lo, long long hi, long long fallback = 0) const;
  std::string text(bool allow_empty = true) const;
  bool flag(bool fallback = false) const;
  // The index of the text among `choices`, or -1 (with a problem naming the choices).
  int choice(std::initializer_list<std::string_view> choices) const;
  // "#RRGGBB".
  Color colour(Color fallback = Color::white()) const;
  // The items of a list holding `min` to `max` of them; each item's field path is "path[i]".
  std::vector<Node> items(std::size_t min = 0, std::size_t max = SIZE_MAX) const;

  // --- members of an object ----------------------------------------------------------------------
  // A member (absent: a node that is not present). Reading a member marks it as known.
  Node operator[](std::string_view key) const;
  bool has(std::string_view key) const;
  // The member names, in the table's (sorted) order; none for a value that is not an object.
  std::vector<std::string> keys() const;
  // Shorthands: an absent member gives the fallback without a problem; a present one is checked.
  double number(std::string_view key, double lo, double hi, double fallback) const;
  float real(std::string_view key, float lo, float hi, float fallback) const;
  int whole(std::string_view key, int lo, int hi, int fallback) const;
  bool flag(std::string_view key, bool fallback) const;
  std::string text(std::string_view key, std::string fallback) const;
  // Required members: absent is a problem ("missing").
  std::string required_text(std::string_view key, bool allow_empty = false) const;
  std::vector<Node> list(std::string_view key, std::size_t min = 0, std::size_t max = SIZE_MAX) const;
  // Records "unknown field" for the first member no read asked for. `also` lists members that are
  // allowed without being read (comments, notes).
  void refuse_unknown(std::initializer_list<std::string_view> also = {}) const;

  // Records a problem at this value (or at its member `key`). Always returns false.
  bool fail(std::string_view what) const;
  bool fail_at(std::string_view key, std::string_view what) const;

  bool ok() const;

 private:
  friend class Table;
  struct Seen;
  Node(Table* table, const void* value, std::string entry, std::string path);
  std::string member_path(std::string_view key) const;

  Table* table_ = nullptr;
  const void* value_ = nullptr;  // the nlohmann value, kept out of this header
  std::string entry_, path_;
  std::shared_ptr<Seen> seen_;
};

class Table {
 public:
  explicit Table(std::string file);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Parses the text. A syntax error (or a number beyond double range) is recorded with its line and
  // column, and the root is then absent.
  bool parse(std::string_view text);
  // The whole document, as the entry "the file".
  Node root();
  // `patch` laid over `base` (a member of `patch` replaces the same member of `base`; objects merge
  // member by member), kept by the table and reported as `entry`. For entries that name only what
  // differs from a shared base entry.
  Node merged(const Node& base, const Node& patch, std::string entry);

  const std::string& file() const { return file_; }
  bool ok() const { return error_.empty(); }
  // The first problem, empty while there is none.
  const std::string& error() const { return error_; }
  void fail(std::string_view entry, std::string_view field, std::string_view what);

 private:
  struct Doc;
  std::string file_;
  std::string error_;
  std::unique_ptr<Doc> doc_;
};

// One member of a settings struct, read from the object member of the same name: a number checked
// against [lo, hi] (`real`), or a true/false (`flag`). An absent member keeps what the struct holds,
// so a table names only what differs from the defaults. A loader lists a struct's fields once:
//   read_fields(n, s, {{"travel", &Suspension::travel, 0.03f, 1.0f}, {.key = "steered", .flag = &Axle::steered}});
template <class S>
struct Field {
  std::string_view key;
  float S::*real = nullptr;
  float lo = 0, hi = 0;
  bool S::*flag = nullptr;
};

// Reads the fields in the order listed (the first problem is the one reported).
template <class S>
void read_fields(const Node& object, S& out, std::initializer_list<Field<S>> fields) {
  for (const Field<S>& f : fields) {
    if (f.real) out.*f.real = object.real(f.key, f.lo, f.hi, out.*f.real);
    else if (f.flag) out.*f.flag = object.flag(f.key, out.*f.flag);
  }
}

// The whole of a loader: parses `text` as the table `file`, lets `read(root, value)` fill a fresh
// value, and hands it over only when the table had no problem. False with the message otherwise
// (`out` is then left as it was).
template <class T, class Read>
bool read_table(std::string_view text, std::string_view file, T& out, std::string& error, Read&& read) {
  Table table{std::string(file)};
  T value{};
  if (table.parse(text)) read(table.root(), value);
  if (!table.ok()) {
    error = table.error();
    return false;
  }
  out = std::move(value);
  return true;
}

// "#RRGGBB" (either case) into `out`; false, and `out` untouched, for anything else.
bool parse_colour(std::string_view text, Color& out);

// Parses `text` as JSON without exceptions. Empty on success, else where and why it is not JSON
// ("line 3, column 7: ...").
std::string json_syntax_error(std::string_view text);

}  // namespace plat::data
