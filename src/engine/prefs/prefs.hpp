// The persistent key-value preference store.
//
// Design note
// - Every read and write is an in-memory hash look-up on the main thread; keys are looked up by
//   `std::string_view` without building a std::string, so game code can build a key in a small
//   stack buffer every frame and pay nothing on the heap. Writing the value a key already holds
//   does not make the store dirty, so code that rewrites the same keys every frame costs no disk
//   traffic.
// - Values are 32-bit ints or 32-bit floats. A key takes the type of its latest write. Reading a
//   key as the other type converts: an int reads as the nearest float; a float reads as an int
//   truncated toward zero (saturating, NaN reads 0). So `--set Volume=1` still gives volume 1.0.
// - Durability: the store is backed by one file (JSON, versioned, pretty-printed, sorted keys, so
//   a person can read and edit it). `save()` writes `F.tmp`, flushes it to disk, keeps the current
//   file as `F.bak` (a hard link, or a rename where links are not supported), renames `F.tmp`
//   over `F` and flushes the folder. At every instant some complete saved file exists, so a
//   process killed mid-save loses nothing it had already saved.
// - Loading never throws: a missing file is an empty store; an unreadable, corrupt, truncated or
//   unknown-version regular file is renamed to `F.corrupt-<time>`, logged by name, and the backup
//   is loaded instead. Single bad entries in a good file are skipped and logged (key names shown
//   escaped). Only regular files are read, set aside or replaced: a folder, device, pipe or link
//   at `F` makes open() refuse (see refusal()), and at `F.bak` or `F.tmp` it is left alone.
// - Non-finite floats are refused when set (JSON cannot carry them); the largest float round-trips.
// - Load and save are O(n log n) in the number of keys.
// - The owner decides when to save: `save()` at pause, quit and scene changes, `maybe_flush()`
//   every frame (it saves at most once per flush interval while dirty).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

class PrefStore {
 public:
  PrefStore();
  // Saves what is still unsaved, so a normal quit never loses a write.
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // --- the five operations the game uses --------------------------------------------------
  int32_t get_int(std::string_view key) const;      // 0 when absent
  void set_int(std::string_view key, int32_t value);
  float get_float(std::string_view key) const;      // 0.0 when absent
  void set_float(std::string_view key, float value);
  bool has_key(std::string_view key) const;

  // Changes whenever a value does (a write of a new value, a clear, a load) and never repeats,
  // not even across stores: code that derives something from the store every frame keeps what it
  // derived while the revision is the one it derived it at.
  uint64_t revision() const { return revision_; }

  // --- inspection ---------------------------------------------------------------------------
  bool is_float(std::string_view key) const;        // false when absent
  std::vector<std::string> keys() const;            // sorted
  std::size_t size() const { return values_.size(); }
  // Every key as one JSON object on a single line, sorted by key: {"Car0":1,"Volume":0.7}.
  std::string to_json_line() const;

  // --- persistence --------------------------------------------------------------------------
  // Attaches the store to `path` and loads it, replacing what is in memory. Recovers from a bad
  // file as described above. Returns false only when no saved state could be loaded although a
  // file was there (the store then starts empty); a missing file is a normal first run.
  bool open(const std::string& path);
  const std::string& path() const { return path_; }
  // Why open() refused the path (a folder, a device, a pipe or a link where the file should be):
  // the store then lives in memory only and nothing at that path is read, moved or replaced.
  // Empty when the path was accepted.
  const std::string& refusal() const { return refusal_; }
  // The last save's error; empty after a good save.
  const std::string& save_error() const { return last_save_error_; }

  // True when `text` is a whole preference file this version reads (the browser uses it to
  // judge a copy of the store).
  static bool is_store_text(const std::string& text);
  // Replaces what is in memory with the keys of a preference file's text, touching no file (the
  // fuzzer and tools). False, with the store left empty and `why` set, for text that is not one.
  bool load_text(const std::string& text, std::string* why = nullptr);

  // Writes the store to its file now if anything changed since the last save. True when the file
  // holds every value afterwards; false on a write error (logged; the store stays dirty) or when
  // no file is attached.
  bool save();
  bool dirty() const { return dirty_; }

  // Call every frame with the real (unscaled) time in seconds. Saves once the store has been
  // dirty for `flush_interval()` seconds, so writes reach the disk within a few seconds and the
  // disk sees at most one save per interval. True when it saved.
  bool maybe_flush(double real_time_seconds);
  void set_flush_interval(double seconds) { flush_interval_ = seconds; }
  double flush_interval() const { return flush_interval_; }

  // Called after every successful save (the browser build copies the file to IndexedDB here).
  void set_on_saved(std::function<void()> hook) { on_saved_ = std::move(hook); }

  // Flushing to the device (fsync) can be turned off where it only costs time, e.g. a throw-away
  // store in a test. On by default.
  void set_sync_to_disk(bool on) { sync_to_disk_ = on; }

  // Drops every key (in memory; the file changes at the next save).
  void clear();

  // $XDG_DATA_HOME/slipangle/prefs.json, else ~/.local/share/slipangle/prefs.json;
  // /persist/prefs.json in the browser build (a folder backed by IndexedDB).
  static std::string default_path();

  // The file text `save()` would write now (also used by tests).
  std::string serialize() const;

  static constexpr std::string_view kFormatName = "slipangle-prefs";
  static constexpr int kFormatVersion = 1;

 private:
  struct Value {
    int32_t i = 0;
    float f = 0.0f;
    bool is_float = false;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
  };
  struct Eq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
  };
  using Map = std::unordered_map<std::string, Value, Hash, Eq>;

  const Value* find(std::string_view key) const;
  void put(std::string_view key, Value v);
  bool write_file();
  void changed();
  void report_save_error(const std::string& message);

  Map values_;
  uint64_t revision_ = 0;
  std::string path_;
  bool dirty_ = false;
  bool sync_to_disk_ = true;
  double flush_interval_ = 2.0;
  bool dirty_seen_ = false;      // maybe_flush has seen the store dirty since the last save...
  double dirty_seen_at_ = 0.0;   // ...first at this real time
  std::string last_save_error_;  // repeated identical failures are logged once
  std::string refusal_;
  std::function<void()> on_saved_;
};

}  // namespace plat
