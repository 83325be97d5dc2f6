// A level run as data: how it started and what the player's controls did at every physics step.
//
// Design note
// - The level run is deterministic, so a run is its start (scene, level, car, mode, the physics
//   step, the game clock at the scene load and every preference key the run may read) plus, per
//   rendered frame, the frame time, and per physics step one byte of control state. Replaying
//   ticks the engine with the same frame times and puts the same control bytes into the on-screen
//   control state before each step; everything else (scores, popups, the payout) follows.
// - Frame times are kept on a grid of 1/960 s (the app snaps windowed frame times to it while a
//   run records), so 60, 120 and 30 Hz frames are exact small integers.
// - Wire format: "SLPR", a format byte, the game's version stamp, the raw payload length, a
//   CRC-32 of the raw payload, then the payload compressed by our own LZ77 coder (lz.hpp). The
//   payload codes controls and frame times as run lengths of varints, so a three-minute run is a
//   few kilobytes. Totals at the end of the run (scores, payout, the car's final pose) let a
//   replay check that it came out the same.
// - decode() never trusts its input: every length is bounded, every index is checked against
//   what the game has, and an error names what was wrong. It is the entry point for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace replay {

// One byte of control state per physics step.
enum ControlBit : uint8_t {
  kSteerPositive = 1 << 0,  // myscript::Down_Accel
  kSteerNegative = 1 << 1,  // myscript::Up_Accel
  kAccelerator = 1 << 2,    // myscript::Down_Steer
  kBrake = 1 << 3,          // myscript::Up_Steer
  kHandbrake = 1 << 4,      // myscript::HandBrake_Down
  kHandbrakeLever = 1 << 5, // myscript::_HandBreakVal (the lever's animation)
  kReset = 1 << 6,          // the car's reset request
  kCamera = 1 << 7,         // the camera button was pressed before this step
};

// Presses that are not driving controls, by the frame after which they happened.
enum class EventKind : uint8_t { pause = 0, resume = 1, continue_gold = 2, continue_video = 3 };
constexpr uint8_t kEventKindCount = 4;

struct Event {
  uint32_t frame = 0;  // frames since the scene load, counted from 1
  EventKind kind = EventKind::pause;
};

struct PrefValue {
  std::string key;
  std::variant<int32_t, float> value;
};

struct Start {
  std::string scene;           // one of the gameplay scenes
  int32_t level = 0;           // "SelLevel"
  int32_t car = 0;             // "SelCar"
  bool career = false;         // "DriftCheck" 1
  bool freestyle = false;      // "freestyle" 1
  float fixed_step = 1.0f / 60.0f;  // physics step (s)
  double load_time = 0;        // game clock at the scene load (s)
  std::vector<PrefValue> prefs;  // every key the store held when the scene loaded
};

struct Pose {
  float px = 0, py = 0, pz = 0;
  float qx = 0, qy = 0, qz = 0, qw = 1;
  bool operator==(const Pose&) const = default;
};

// How the run came out, when it reached its results.
struct Totals {
  bool completed = false;  // finished (true) or failed (false)
  int32_t drift = 0, edge = 0, points = 0, silver = 0, gold = 0;
  uint32_t steps = 0;      // physics steps from the scene load to the payout
  Pose pose;               // the car at the payout
  bool operator==(const Totals&) const = default;
};

struct Recording {
  Start start;
  std::vector<uint16_t> frame_ticks;  // per frame: frame time in 1/960 s
  std::vector<uint8_t> controls;      // per physics step: ControlBit set
  std::vector<Event> events;          // in frame order
  std::optional<Totals> totals;       // absent for a run that never reached its results
};

constexpr double kTicksPerSecond = 960.0;
constexpr uint16_t kMaxFrameTicks = 960;         // a frame of a second at most (the engine cuts it shorter)
constexpr std::size_t kMaxFrames = 60u * 60u * 60u;  // an hour of 60 Hz frames
constexpr std::size_t kMaxSteps = 1000u * 60u * 60u; // an hour at the fastest physics step
constexpr std::size_t kMaxEncodedBytes = 512 * 1024;
constexpr std::size_t kMaxRawBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxPrefs = 4096;
constexpr uint8_t kFormatVersion = 1;

// Frame time of a tick count, exactly as the engine is fed it.
float ticks_to_seconds(uint16_t ticks);
// Nearest tick count of a frame time, 1..kMaxFrameTicks.
uint16_t seconds_to_ticks(double seconds);

// The game's version stamp written into every recording and required of every one read.
std::string_view version_stamp();

std::vector<uint8_t> encode(const Recording& r);

struct DecodeResult {
  std::optional<Recording> recording;
  std::string error;  // why it cannot be played, for a person
  bool ok() const { return recording.has_value(); }
};
// Decodes and validates. `expected_stamp` empty means this build's own stamp.
DecodeResult decode(std::span<const uint8_t> bytes, std::string_view expected_stamp = {});

// The whole link-safe text of a recording (RFC 4648 base64url, no padding) and back.
std::string to_base64url(std::span<const uint8_t> bytes);
// nullopt on a character outside the alphabet or an impossible length.
std::optional<std::vector<uint8_t>> from_base64url(std::string_view text);

uint32_t crc32(std::span<const uint8_t> bytes);

// Bit patterns of floats (the web build's standard library has no std::bit_cast).
inline uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
inline float bits_float(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
inline uint64_t double_bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
inline double bits_double(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

}  // namespace replay
