/*
 * Parses a JSON document and hands out typed, range-checked reads of its values. Table::parse
 * fills the document, root and merged return Nodes that point into it, and a failed read goes
 * through Node::fail to the Table, which keeps the first problem. From then on ok() is false and
 * the typed reads return their fallbacks. Nodes hold plain pointers to the Table and its values,
 * so the Table must outlive them, and a second parse leaves nodes below the old root dangling.
 * refuse_unknown relies on the member names recorded by operator[], so it belongs after the reads.
 */
#include "engine/data/table.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>

namespace plat::data {

namespace {

using json = nlohmann::json;

const json* as_json(const void* v) { return static_cast<const json*>(v); }

// Numbers in messages as a person writes them: 60, 0.5, 1e+08.
std::string number_text(double v) {
  char buf[32];
  // Whole values below 1e15 print all their digits, which fits the buffer; larger ones, fractions
  // and infinities take the short form below.
  if (std::fabs(v) < 1e15 && v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", v);
  else std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string range_text(double lo, double hi) { return "out of range (" + number_text(lo) + " to " + number_text(hi) + ")"; }

// Only the first syntax error is wanted: every other event is accepted and dropped.
class SyntaxErrorSax : public nlohmann::json_sax<json> {
 public:
  // Only a view is kept, so the text must outlive the handler.
  explicit SyntaxErrorSax(std::string_view text) : text_(text) {}
  std::string error;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Reduces the library's message to a position and a reason. Returning false stops the parser, so
  // the first error is the one kept.
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 4: ..." -> "line 1, column 4: ..."
    if (const auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what.erase(0, close + 2);
    constexpr std::string_view kAt = "parse error at ";
    if (what.rfind(kAt, 0) == 0) {
      what.erase(0, kAt.size());
    } else {
      // Errors found after the token was read (a number beyond double range) carry no position:
      // point at the token's first character.
      const std::size_t start = position >= token.size() ? position - token.size() : 0;
      std::size_t line = 1, column = 1;
      for (std::size_t i = 0; i < start && i < text_.size(); ++i) {
        if (text_[i] == '\n') line++, column = 1;
        else ++column;
      }
      what = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    }
    error = what;
    return false;
  }

 private:
  std::string_view text_;
};

}  // namespace

// The separators depend on which parts are present: with no entry the field follows the file
// directly, and with neither the result is just "file: what".
std::string table_message(std::string_view file, std::string_view entry, std::string_view field, std::string_view what) {
  std::string m(file);
  m += ": ";
  if (!entry.empty()) m += entry;
  if (!field.empty()) {
    m += entry.empty() ? "field \"" : ", field \"";
    m += field;
    m += "\"";
  }
  if (!entry.empty() || !field.empty()) m += ": ";
  m += what;
  return m;
}

// Table::parse calls this only after its own parse has failed, so good input is not read twice.
// The fixed text covers a failure that left no message.
std::string json_syntax_error(std::string_view text) {
  SyntaxErrorSax sax(text);
  if (json::sax_parse(text.begin(), text.end(), &sax)) return {};
  return sax.error.empty() ? std::string("not valid JSON") : sax.error;
}

// --- Table ---------------------------------------------------------------------------------------

struct Table::Doc {
  json root;
  bool parsed = false;
  // Holds the results of merged() for as long as the table lives, since the returned nodes point
  // at them.
  std::deque<json> merged;  // a deque: nodes keep pointing at earlier entries as it grows
};

Table::Table(std::string file) : file_(std::move(file)), doc_(std::make_unique<Doc>()) {}
// Defined here because unique_ptr needs the complete Doc to delete it, and the header only
// declares it.
Table::~Table() = default;

bool Table::parse(std::string_view text) {
  // With exceptions off, a syntax error comes back as a discarded value, which is_discarded()
  // detects.
  doc_->root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  doc_->parsed = !doc_->root.is_discarded();
  if (!doc_->parsed) {
    doc_->root = json();
    fail("the file", "", "not valid JSON (" + json_syntax_error(text) + ")");
  }
  return doc_->parsed;
}

// Before a successful parse the node is absent, so nothing can be read from an empty document by
// mistake.
Node Table::root() { return Node(this, doc_->parsed ? &doc_->root : nullptr, "the file", ""); }

// Works on a copy, so base stays as it was; an absent base counts as an empty object. Merge-patch
// rules apply: {"a":1,"b":2} with {"b":3} gives {"a":1,"b":3}, a null in the patch removes the
// member, and a list is replaced whole. The new node starts its own record of read members, so
// reads made on base or patch do not count for it.
Node Table::merged(const Node& base, const Node& patch, std::string entry) {
  json value = base.value_ ? *as_json(base.value_) : json::object();
  if (patch.value_) value.merge_patch(*as_json(patch.value_));
  doc_->merged.push_back(std::move(value));
  return Node(this, &doc_->merged.back(), std::move(entry), "");
}

void Table::fail(std::string_view entry, std::string_view field, std::string_view what) {
  if (error_.empty()) error_ = table_message(file_, entry, field, what);
}

// --- Node ----------------------------------------------------------------------------------------

struct Node::Seen {
  // The names asked for through operator[], whether or not the object has them.
  std::vector<std::string> keys;
};

Node::Node(Table* table, const void* value, std::string entry, std::string path)
    : table_(table), value_(value), entry_(std::move(entry)), path_(std::move(path)) {
  // Copies of a node share this record, but each construction makes a new one. Looking up the same
  // member twice therefore gives two separate records, so refuse_unknown must be called on the
  // node, or a copy of it, that did the reads.
  if (value_ && as_json(value_)->is_object()) seen_ = std::make_shared<Seen>();
}

Node Node::as_entry(std::string entry) const {
  Node n = *this;
  n.entry_ = std::move(entry);
  n.path_.clear();
  return n;
}

// A default-constructed node has no table and is never ok, so its typed reads return fallbacks and
// record nothing.
bool Node::ok() const { return table_ && table_->ok(); }

bool Node::fail(std::string_view what) const {
  if (table_) table_->fail(entry_, path_, what);
  return false;
}

bool Node::fail_at(std::string_view key, std::string_view what) const {
  if (table_) table_->fail(entry_, member_path(key), what);
  return false;
}

// Joins with dots: path "front.tyre" and key "grip" give "front.tyre.grip".
std::string Node::member_path(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

bool Node::is_object() const { return value_ && as_json(value_)->is_object(); }
bool Node::is_list() const { return value_ && as_json(value_)->is_array(); }
bool Node::is_text() const { return value_ && as_json(value_)->is_string(); }
bool Node::is_number() const { return value_ && as_json(value_)->is_number(); }

double Node::number(double lo, double hi, double fallback) const {
  if (!ok()) return fallback;
  // The comma records the problem first and then returns the fallback; the other reads use the
  // same form.
  if (!value_) return fail("missing"), fallback;
  const json& j = *as_json(value_);
  if (!j.is_number()) return fail("expected a number"), fallback;
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) return fail(range_text(lo, hi)), fallback;
  return v;
}

long long Node::whole(long long lo, long long hi, long long fallback) const {
  if (!ok()) return fallback;
  if (!value_) return fail("missing"), fallback;
  const json& j = *as_json(value_);
  // Goes by how the number is written: 5.0 is stored as a float and is refused here.
  if (!j.is_number_integer()) return fail("expected a whole number"), fallback;
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    // The order matters: a negative hi would turn into a huge unsigned bound, and only a value
    // known to be at most hi can be converted to long long without changing.
    if (hi < 0 || u > static_cast<std::uint64_t>(hi) || static_cast<long long>(u) < lo)
      return fail(range_text(static_cast<double>(lo), static_cast<double>(hi))), fallback;
    return static_cast<long long>(u);
  }
  const auto v = j.get<std::int64_t>();
  if (v < lo || v > hi) return fail(range_text(static_cast<double>(lo), static_cast<double>(hi))), fallback;
  return v;
}

std::string Node::text(bool allow_empty) const {
  if (!ok()) return {};
  if (!value_) return fail("missing"), std::string{};
  const json& j = *as_json(value_);
  if (!j.is_string()) return fail(allow_empty ? "expected a text" : "expected a non-empty text"), std::string{};
  std::string s = j.get<std::string>();
  if (s.empty() && !allow_empty) return fail("expected a non-empty text"), std::string{};
  return s;
}

bool Node::flag(bool fallback) const {
  if (!ok()) return fallback;
  if (!value_) return fail("missing"), fallback;
  const json& j = *as_json(value_);
  if (!j.is_boolean()) return fail("expected true or false"), fallback;
  return j.get<bool>();
}

int Node::choice(std::initializer_list<std::string_view> choices) const {
  std::string names;
  // Quotes and joins the names for the message below, as in "dry", "wet".
  for (std::string_view c : choices) names += (names.empty() ? "\"" : ", \"") + std::string(c) + "\"";
  if (!ok()) return -1;
  if (!value_) return fail("missing"), -1;
  const json& j = *as_json(value_);
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    int i = 0;
    // The comparison is exact, including case, and the index follows the caller's order, so
    // reordering the choices changes what the result means.
    for (std::string_view c : choices) {
      if (s == c) return i;
      ++i;
    }
  }
  fail("expected one of " + names);
  return -1;
}

Color Node::colour(Color fallback) const {
  if (!ok()) return fallback;
  if (!value_) return fail("missing"), fallback;
  const json& j = *as_json(value_);
  const char* expect = "expected a colour \"#RRGGBB\"";
  if (!j.is_string()) return fail(expect), fallback;
  Color c;
  if (!parse_colour(j.get_ref<const std::string&>(), c)) return fail(expect), fallback;
  return c;
}

bool parse_colour(std::string_view s, Color& out) {
  // The size test comes first, so s[0] and the six digits below exist.
  if (s.size() != 7 || s[0] != '#') return false;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = s[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "#FF8000" ends as 0xFF8000, which fits
    // in 24 bits.
    rgb = rgb * 16 + static_cast<std::uint32_t>(d);
  }
  out = Color::hex(rgb);
  return true;
}

std::vector<Node> Node::items(std::size_t min, std::size_t max) const {
  std::vector<Node> out;
  if (!ok()) return out;
  if (!value_) return fail("missing"), out;
  const json& j = *as_json(value_);
  if (!j.is_array()) return fail("expected a list"), out;
  // Both limits are inclusive. With 2 to 4 allowed and five present, the message reads "needs 2 to
  // 4 entries, has 5", and no items are returned.
  if (j.size() < min || j.size() > max) {
    std::string want = max == SIZE_MAX ? "at least " + std::to_string(min)
                       : min == max    ? std::to_string(min)
                                       : std::to_string(min) + " to " + std::to_string(max);
    fail("needs " + want + " entries, has " + std::to_string(j.size()));
    return out;
  }
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i)
    out.push_back(Node(table_, &j[i], entry_, path_ + "[" + std::to_string(i) + "]"));
  return out;
}

// Looks up one member and extends the field path, so a problem found deeper down names the full
// route from the entry.
Node Node::operator[](std::string_view key) const {
  const json* child = nullptr;
  if (value_ && as_json(value_)->is_object()) {
    const json& j = *as_json(value_);
    if (auto it = j.find(key); it != j.end()) child = &*it;
    // Recorded even when the member is absent, and only once per name.
    if (seen_ && std::find(seen_->keys.begin(), seen_->keys.end(), key) == seen_->keys.end())
      seen_->keys.emplace_back(key);
  } else if (value_) {
    // An absent object has absent members: the reads that need them say "missing".
    fail("expected an object");
  }
  return Node(table_, child, entry_, member_path(key));
}

// Does not mark the member as read: one that is only tested here is still reported by
// refuse_unknown. The same holds for keys().
bool Node::has(std::string_view key) const {
  return value_ && as_json(value_)->is_object() && as_json(value_)->contains(key);
}

std::vector<std::string> Node::keys() const {
  std::vector<std::string> out;
  if (!value_ || !as_json(value_)->is_object()) return out;
  for (auto it = as_json(value_)->begin(); it != as_json(value_)->end(); ++it) out.push_back(it.key());
  return out;
}

double Node::number(std::string_view key, double lo, double hi, double fallback) const {
  const Node n = (*this)[key];
  // Only an absent member takes the fallback quietly. One written as null is present and fails the
  // type check. The fallback itself is not checked against the range.
  return n.present() ? n.number(lo, hi, fallback) : fallback;
}

// Checked as a float: a table's 0.1 must pass a bound of 0.1f, which lies just above it.
float Node::real(float lo, float hi, float fallback) const {
  // The widest bounds leave number() to check only the type and that the value is finite; the
  // caller's range is applied after narrowing. As a double, 0.1 lies below 0.1f and would fail
  // that bound, while as a float it equals it.
  const double d = number(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), fallback);
  // After a failed read d holds the fallback, which must not go through the range check.
  if (!ok()) return fallback;
  const float f = static_cast<float>(d);
  if (!(f >= lo && f <= hi)) return fail(range_text(lo, hi)), fallback;
  return f;
}

float Node::real(std::string_view key, float lo, float hi, float fallback) const {
  const Node n = (*this)[key];
  return n.present() ? n.real(lo, hi, fallback) : fallback;
}

int Node::whole(std::string_view key, int lo, int hi, int fallback) const {
  const Node n = (*this)[key];
  // The cast loses nothing, since the bounds and the fallback are all ints.
  return n.present() ? static_cast<int>(n.whole(lo, hi, fallback)) : fallback;
}

bool Node::flag(std::string_view key, bool fallback) const {
  const Node n = (*this)[key];
  return n.present() ? n.flag(fallback) : fallback;
}

std::string Node::text(std::string_view key, std::string fallback) const {
  const Node n = (*this)[key];
  // A present but empty text is returned as it is, not replaced by the fallback.
  return n.present() ? n.text() : fallback;
}

// An absent member yields a node without a value, and text() then records "missing".
std::string Node::required_text(std::string_view key, bool allow_empty) const { return (*this)[key].text(allow_empty); }

std::vector<Node> Node::list(std::string_view key, std::size_t min, std::size_t max) const {
  // An absent list is a problem even when min is 0; an empty one then passes.
  return (*this)[key].items(min, max);
}

// Checks this object's own members only, so each nested object needs its own call. Call it after
// every read, or members not yet asked for count as unknown.
void Node::refuse_unknown(std::initializer_list<std::string_view> also) const {
  // After an earlier problem some reads may have been skipped, so the record could be incomplete
  // and nothing is checked.
  if (!ok() || !value_ || !as_json(value_)->is_object() || !seen_) return;
  const json& j = *as_json(value_);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (std::find(seen_->keys.begin(), seen_->keys.end(), k) != seen_->keys.end()) continue;
    if (std::find(also.begin(), also.end(), std::string_view(k)) != also.end()) continue;
    // If only "speed" was read and the object holds "sped", the message names field "sped". One
    // report is enough, as the table keeps just the first.
    fail_at(k, "unknown field");
    return;
  }
}

}  // namespace plat::data
