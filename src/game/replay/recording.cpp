#include "game/replay/recording.hpp"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/lz.hpp"
#include "game/missions/mission_table.hpp"

namespace replay {

namespace {

constexpr char kMagic[4] = {'S', 'L', 'P', 'R'};
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxScene = 32;

// --- writing ---------------------------------------------------------------------------------

struct Writer {
  std::vector<uint8_t> b;
  void u8(uint8_t v) { b.push_back(v); }
  void varint(uint64_t v) {
    while (v >= 0x80) {
      b.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    b.push_back(static_cast<uint8_t>(v));
  }
  void zigzag(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  void u64(uint64_t v) {
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  void f32(float f) { u32(float_bits(f)); }
  void f64(double d) { u64(double_bits(d)); }
  void str(std::string_view s) {
    varint(s.size());
    b.insert(b.end(), s.begin(), s.end());
  }
};

// --- reading ---------------------------------------------------------------------------------

struct Reader {
  std::span<const uint8_t> b;
  std::size_t at = 0;
  std::string error;

  bool fail(std::string why) {
    if (error.empty()) error = std::move(why);
    return false;
  }
  bool u8(uint8_t& v, const char* what) {
    if (at >= b.size()) return fail(std::string("it ends inside ") + what);
    v = b[at++];
    return true;
  }
  bool varint(uint64_t& v, const char* what) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t byte;
      if (!u8(byte, what)) return false;
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return fail(std::string("a number in ") + what + " is too long");
  }
  bool bounded(uint64_t& v, uint64_t max, const char* what) {
    if (!varint(v, what)) return false;
    if (v > max) return fail(std::string(what) + " is out of range");
    return true;
  }
  bool zigzag(int64_t& v, const char* what) {
    uint64_t u;
    if (!varint(u, what)) return false;
    v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
    return true;
  }
  bool i32(int32_t& v, const char* what) {
    int64_t w;
    if (!zigzag(w, what)) return false;
    if (w < INT32_MIN || w > INT32_MAX) return fail(std::string(what) + " is out of range");
    v = static_cast<int32_t>(w);
    return true;
  }
  bool u32(uint32_t& v, const char* what) {
    if (b.size() - at < 4 || at > b.size()) return fail(std::string("it ends inside ") + what);
    v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b[at++]) << (8 * k);
    return true;
  }
  bool u64(uint64_t& v, const char* what) {
    uint32_t lo, hi;
    if (!u32(lo, what) || !u32(hi, what)) return false;
    v = lo | (static_cast<uint64_t>(hi) << 32);
    return true;
  }
  bool f32(float& f, const char* what) {
    uint32_t u;
    if (!u32(u, what)) return false;
    f = bits_float(u);
    if (!std::isfinite(f)) return fail(std::string(what) + " is not a number");
    return true;
  }
  bool f64(double& d, const char* what) {
    uint64_t u;
    if (!u64(u, what)) return false;
    d = bits_double(u);
    if (!std::isfinite(d)) return fail(std::string(what) + " is not a number");
    return true;
  }
  bool str(std::string& s, std::size_t max, const char* what) {
    uint64_t n;
    if (!bounded(n, max, what)) return false;
    if (b.size() - at < n) return fail(std::string("it ends inside ") + what);
    s.assign(reinterpret_cast<const char*>(b.data() + at), static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
    return true;
  }
};

bool printable_key(const std::string& k) {
  if (k.empty()) return false;
  for (char c : k)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

bool known_scene(const std::string& s) {
  for (const char* name : missions::kLocations)
    if (s == name) return true;
  return false;
}

void put_pose(Writer& w, const Pose& p) {
  for (float f : {p.px, p.py, p.pz, p.qx, p.qy, p.qz, p.qw}) w.f32(f);
}

bool get_pose(Reader& r, Pose& p) {
  for (float* f : {&p.px, &p.py, &p.pz, &p.qx, &p.qy, &p.qz, &p.qw})
    if (!r.f32(*f, "the final pose")) return false;
  return true;
}

std::vector<uint8_t> payload(const Recording& rec) {
  Writer w;
  const Start& s = rec.start;
  w.str(s.scene);
  w.zigzag(s.level);
  w.zigzag(s.car);
  w.u8(static_cast<uint8_t>((s.career ? 1 : 0) | (s.freestyle ? 2 : 0)));
  w.f32(s.fixed_step);
  w.f64(s.load_time);
  w.varint(s.prefs.size());
  for (const PrefValue& p : s.prefs) {
    w.str(p.key);
    if (std::holds_alternative<float>(p.value)) {
      w.u8(1);
      w.f32(std::get<float>(p.value));
    } else {
      w.u8(0);
      w.zigzag(std::get<int32_t>(p.value));
    }
  }
  // Frame times: runs of equal tick counts.
  w.varint(rec.frame_ticks.size());
  for (std::size_t i = 0; i < rec.frame_ticks.size();) {
    std::size_t j = i;
    while (j < rec.frame_ticks.size() && rec.frame_ticks[j] == rec.frame_ticks[i]) ++j;
    w.varint(rec.frame_ticks[i]);
    w.varint(j - i);
    i = j;
  }
  // Controls: runs of equal bytes.
  w.varint(rec.controls.size());
  for (std::size_t i = 0; i < rec.controls.size();) {
    std::size_t j = i;
    while (j < rec.controls.size() && rec.controls[j] == rec.controls[i]) ++j;
    w.u8(rec.controls[i]);
    w.varint(j - i);
    i = j;
  }
  // Events: frame deltas.
  w.varint(rec.events.size());
  uint32_t last = 0;
  for (const Event& e : rec.events) {
    w.varint(e.frame - last);
    last = e.frame;
    w.u8(static_cast<uint8_t>(e.kind));
  }
  w.u8(rec.totals ? 1 : 0);
  if (rec.totals) {
    const Totals& t = *rec.totals;
    w.u8(t.completed ? 1 : 0);
    w.zigzag(t.drift);
    w.zigzag(t.edge);
    w.zigzag(t.points);
    w.zigzag(t.silver);
    w.zigzag(t.gold);
    w.varint(t.steps);
    put_pose(w, t.pose);
  }
  return w.b;
}

bool parse_payload(Reader& r, Recording& rec) {
  Start& s = rec.start;
  if (!r.str(s.scene, kMaxScene, "the scene name")) return false;
  if (!known_scene(s.scene)) return r.fail("it names a scene this game does not have ('" + s.scene + "')");
  if (!r.i32(s.level, "the level") || !r.i32(s.car, "the car")) return false;
  if (s.level < 0 || s.level > 999) return r.fail("the level is out of range");
  if (s.car < 0 || s.car > 999) return r.fail("the car is out of range");
  uint8_t mode;
  if (!r.u8(mode, "the mode")) return false;
  if (mode > 3) return r.fail("the mode is not one the game knows");
  s.career = mode & 1;
  s.freestyle = mode & 2;
  if (!r.f32(s.fixed_step, "the physics step") || !r.f64(s.load_time, "the start time")) return false;
  if (s.fixed_step < 0.001f || s.fixed_step > 1.0f) return r.fail("the physics step is out of range");
  if (s.load_time < 0 || s.load_time > 1e9) return r.fail("the start time is out of range");
  uint64_t n;
  if (!r.bounded(n, kMaxPrefs, "the number of stored keys")) return false;
  s.prefs.resize(static_cast<std::size_t>(n));
  for (PrefValue& p : s.prefs) {
    if (!r.str(p.key, kMaxKey, "a stored key")) return false;
    if (!printable_key(p.key)) return r.fail("a stored key has characters a key cannot have");
    uint8_t type;
    if (!r.u8(type, "a stored value")) return false;
    if (type == 1) {
      float f;
      if (!r.f32(f, "a stored value")) return false;
      p.value = f;
    } else if (type == 0) {
      int32_t v;
      if (!r.i32(v, "a stored value")) return false;
      p.value = v;
    } else {
      return r.fail("a stored value has an unknown type");
    }
  }
  if (!r.bounded(n, kMaxFrames, "the number of frames")) return false;
  const std::size_t frames = static_cast<std::size_t>(n);
  rec.frame_ticks.reserve(frames);
  while (rec.frame_ticks.size() < frames) {
    uint64_t ticks, run;
    if (!r.bounded(ticks, kMaxFrameTicks, "a frame time")) return false;
    if (ticks == 0) return r.fail("a frame time is zero");
    if (!r.bounded(run, frames - rec.frame_ticks.size(), "a run of frames")) return false;
    if (run == 0) return r.fail("a run of frames is empty");
    rec.frame_ticks.insert(rec.frame_ticks.end(), static_cast<std::size_t>(run), static_cast<uint16_t>(ticks));
  }
  if (!r.bounded(n, kMaxSteps, "the number of steps")) return false;
  const std::size_t steps = static_cast<std::size_t>(n);
  rec.controls.reserve(steps);
  while (rec.controls.size() < steps) {
    uint8_t bits;
    uint64_t run;
    if (!r.u8(bits, "the controls")) return false;
    if (!r.bounded(run, steps - rec.controls.size(), "a run of steps")) return false;
    if (run == 0) return r.fail("a run of steps is empty");
    rec.controls.insert(rec.controls.end(), static_cast<std::size_t>(run), bits);
  }
  if (!r.bounded(n, frames, "the number of presses")) return false;
  rec.events.resize(static_cast<std::size_t>(n));
  uint64_t frame = 0;
  for (Event& e : rec.events) {
    uint64_t d;
    if (!r.bounded(d, frames, "a press")) return false;
    frame += d;
    if (frame > frames) return r.fail("a press comes after the last frame");
    uint8_t kind;
    if (!r.u8(kind, "a press")) return false;
    if (kind >= kEventKindCount) return r.fail("a press is of a kind the game does not know");
    e.frame = static_cast<uint32_t>(frame);
    e.kind = static_cast<EventKind>(kind);
  }
  uint8_t has_totals;
  if (!r.u8(has_totals, "the totals")) return false;
  if (has_totals > 1) return r.fail("the totals are malformed");
  if (has_totals) {
    Totals t;
    uint8_t done;
    if (!r.u8(done, "the totals")) return false;
    if (done > 1) return r.fail("the totals are malformed");
    t.completed = done;
    uint64_t st;
    if (!r.i32(t.drift, "the totals") || !r.i32(t.edge, "the totals") || !r.i32(t.points, "the totals") ||
        !r.i32(t.silver, "the totals") || !r.i32(t.gold, "the totals") || !r.bounded(st, steps, "the totals") ||
        !get_pose(r, t.pose))
      return false;
    t.steps = static_cast<uint32_t>(st);
    rec.totals = t;
  }
  if (r.at != r.b.size()) return r.fail("it carries bytes after its end");
  return true;
}

}  // namespace

float ticks_to_seconds(uint16_t ticks) { return static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond); }

uint16_t seconds_to_ticks(double seconds) {
  if (!(seconds > 0)) return 1;
  const double t = std::round(seconds * kTicksPerSecond);
  return static_cast<uint16_t>(std::clamp(t, 1.0, static_cast<double>(kMaxFrameTicks)));
}

std::string_view version_stamp() {
#if defined(SLIPANGLE_GAME_VERSION)
  return "slipangle " SLIPANGLE_GAME_VERSION;
#else
  return "slipangle dev";
#endif
}

uint32_t crc32(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> encode(const Recording& r) {
  const std::vector<uint8_t> raw = payload(r);
  Writer w;
  w.b.insert(w.b.end(), kMagic, kMagic + 4);
  w.u8(kFormatVersion);
  w.str(version_stamp());
  w.varint(raw.size());
  w.u32(crc32(raw));
  const std::vector<uint8_t> packed = plat::lz::compress(raw);
  w.b.insert(w.b.end(), packed.begin(), packed.end());
  return w.b;
}

DecodeResult decode(std::span<const uint8_t> bytes, std::string_view expected_stamp) {
  DecodeResult out;
  if (expected_stamp.empty()) expected_stamp = version_stamp();
  if (bytes.empty()) {
    out.error = "the recording is empty";
    return out;
  }
  if (bytes.size() > kMaxEncodedBytes) {
    out.error = "the recording is too large (" + std::to_string(bytes.size()) + " bytes, at most " +
                std::to_string(kMaxEncodedBytes) + ")";
    return out;
  }
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    out.error = "this is not a Slipangle recording";
    return out;
  }
  Reader head{bytes, 4, {}};
  uint8_t format;
  std::string stamp;
  uint64_t raw_size;
  uint32_t crc;
  if (!head.u8(format, "the header")) {
    out.error = "the recording is truncated: " + head.error;
    return out;
  }
  if (format != kFormatVersion) {
    out.error = "the recording has format " + std::to_string(format) + "; this game reads format " +
                std::to_string(kFormatVersion);
    return out;
  }
  if (!head.str(stamp, 64, "the version stamp") || !head.bounded(raw_size, kMaxRawBytes, "the payload size") ||
      !head.u32(crc, "the header")) {
    out.error = (head.error.rfind("it ends", 0) == 0 ? "the recording is truncated: " : "the recording is damaged: ") +
                head.error;
    return out;
  }
  if (stamp != expected_stamp) {
    out.error = "the recording was made by another version of the game ('" + stamp + "', this is '" +
                std::string(expected_stamp) + "')";
    return out;
  }
  auto raw = plat::lz::decompress(bytes.subspan(head.at), static_cast<std::size_t>(raw_size));
  if (!raw) {
    out.error = "the recording is truncated or damaged (its data does not unpack)";
    return out;
  }
  if (crc32(*raw) != crc) {
    out.error = "the recording is damaged (its checksum does not match)";
    return out;
  }
  Recording rec;
  Reader r{*raw, 0, {}};
  if (!parse_payload(r, rec)) {
    out.error = (r.error.rfind("it ends", 0) == 0 ? "the recording is truncated: " : "the recording cannot be played: ") +
                r.error;
    return out;
  }
  out.recording = std::move(rec);
  return out;
}

std::string to_base64url(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63]);
  }
  const std::size_t left = bytes.size() - i;
  if (left == 1) {
    const uint32_t v = bytes[i] << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
  } else if (left == 2) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
  }
  return out;
}

std::optional<std::vector<uint8_t>> from_base64url(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

}  // namespace replay
