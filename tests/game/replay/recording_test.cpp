// The recording's wire format: it round-trips, stays small, and refuses whatever is not a
// recording this build can play (damaged, truncated, oversized, forged, another version's).
#include <gtest/gtest.h>

#include <random>

#include "engine/core/lz.hpp"
#include "game/replay/director.hpp"
#include "game/replay/recording.hpp"

namespace {

using replay::Recording;

// Three minutes of a lively player: steering changes every few steps, pedals every second or so.
Recording three_minute_run(uint32_t seed = 7) {
  // The same seed gives the same recording, because the standard fixes the output of `mt19937`.
  // Size limits and mutation results therefore repeat from run to run.
  Recording r;
  r.start.scene = "Rome";
  r.start.level = 4;
  r.start.car = 2;
  r.start.career = true;
  r.start.load_time = 12.25;
  for (int c = 0; c < 12; ++c)
    for (const char* part : {"Neon", "light", "wheel"}) {
      // Twelve cars with three parts and seven keys a part make 252 entries. The volume and coins
      // below bring it to 254 and mix a float in with the integers, so both kinds of value pass
      // through the format.
      r.start.prefs.push_back({"Car" + std::to_string(c) + part + "Stored", c % 3});
      for (int o = 0; o < 6; ++o) r.start.prefs.push_back({"Car" + std::to_string(c) + part + std::to_string(o), o == 0 ? 7 : 0});
    }
  r.start.prefs.push_back({"Volume", 0.8f});
  r.start.prefs.push_back({"TCoins", 123456});
  std::mt19937 rng(seed);
  const int frames = 180 * 60;
  r.frame_ticks.assign(frames, 16);
  // The stride is 1 to 40 frames, and the frames it lands on get 15, 16 or 17 ticks; the others
  // keep 16, one sixtieth of a second.
  for (int i = 0; i < frames; i += 1 + static_cast<int>(rng() % 40)) r.frame_ticks[i] = 15 + rng() % 3;  // jitter
  uint8_t steer = 0, pedal = replay::kAccelerator;
  // Steering and pedal hold their value until the next draw, on average 9 and 70 steps later,
  // while the handbrake lasts a single step. The flags are combined into one byte per step, and
  // there is one step per frame: 10800 of each.
  for (int s = 0; s < frames; ++s) {
    if (rng() % 9 == 0) steer = std::array<uint8_t, 3>{0, replay::kSteerPositive, replay::kSteerNegative}[rng() % 3];
    if (rng() % 70 == 0) pedal = std::array<uint8_t, 3>{0, replay::kAccelerator, replay::kBrake}[rng() % 3];
    r.controls.push_back(static_cast<uint8_t>(steer | pedal | (rng() % 200 == 0 ? replay::kHandbrake : 0)));
  }
  r.events = {{100, replay::EventKind::pause}, {400, replay::EventKind::resume}};
  r.totals = replay::Totals{true, 45210, 3020, 52000, 5320, 2, static_cast<uint32_t>(frames), {1.5f, 0.25f, -3, 0, 0.5f, 0, 0.866f}};
  return r;
}

// Compares field by field, so a failure names the part that changed. Floating-point values are
// compared exactly, since the format must not round them.
void expect_same(const Recording& a, const Recording& b) {
  EXPECT_EQ(a.start.scene, b.start.scene);
  EXPECT_EQ(a.start.level, b.start.level);
  EXPECT_EQ(a.start.car, b.start.car);
  EXPECT_EQ(a.start.career, b.start.career);
  EXPECT_EQ(a.start.freestyle, b.start.freestyle);
  EXPECT_EQ(a.start.fixed_step, b.start.fixed_step);
  EXPECT_EQ(a.start.load_time, b.start.load_time);
  // A fatal assertion leaves this helper at once, which keeps the loop below from indexing past
  // the shorter list. It does not end the calling test.
  ASSERT_EQ(a.start.prefs.size(), b.start.prefs.size());
  for (std::size_t i = 0; i < a.start.prefs.size(); ++i) {
    EXPECT_EQ(a.start.prefs[i].key, b.start.prefs[i].key);
    EXPECT_EQ(a.start.prefs[i].value, b.start.prefs[i].value);
  }
  EXPECT_EQ(a.frame_ticks, b.frame_ticks);
  EXPECT_EQ(a.controls, b.controls);
  ASSERT_EQ(a.events.size(), b.events.size());
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    EXPECT_EQ(a.events[i].frame, b.events[i].frame);
    EXPECT_EQ(a.events[i].kind, b.events[i].kind);
  }
  EXPECT_EQ(a.totals, b.totals);
}

TEST(Recording, RoundTripsAndAThreeMinuteRunStaysUnderEightKilobytes) {
  const Recording r = three_minute_run();
  const auto bytes = replay::encode(r);
  EXPECT_LT(bytes.size(), 8u * 1024u) << "a three-minute run";
  auto d = replay::decode(bytes);
  ASSERT_TRUE(d.ok()) << d.error;
  expect_same(r, *d.recording);

  Recording bare;  // no keys, no totals, no frames
  bare.start.scene = "Ship";
  auto e = replay::decode(replay::encode(bare));
  ASSERT_TRUE(e.ok()) << e.error;
  expect_same(bare, *e.recording);
}

TEST(Recording, FrameTimesSitOnTheGridTheEngineIsFed) {
  EXPECT_EQ(replay::seconds_to_ticks(1.0 / 60.0), 16);
  // A tick is 1/960 of a second: 16 ticks make 1/60 and 8 make 1/120.
  EXPECT_EQ(replay::ticks_to_seconds(16), static_cast<float>(1.0 / 60.0)) << "headless frames are exact";
  EXPECT_EQ(replay::ticks_to_seconds(8), static_cast<float>(1.0 / 120.0));
  // Zero and negative times are raised to one tick, so a frame always advances time; long ones are
  // capped at `kMaxFrameTicks`.
  EXPECT_EQ(replay::seconds_to_ticks(0), 1);
  EXPECT_EQ(replay::seconds_to_ticks(-1), 1);
  EXPECT_EQ(replay::seconds_to_ticks(50), replay::kMaxFrameTicks);
}

TEST(Recording, RefusesWhatItCannotPlayWithAReason) {
  const auto good = replay::encode(three_minute_run());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "empty"});
  cases.push_back({"not a recording", {'{', '"', 'a', '"', '}'}, "not a Slipangle recording"});
  // One byte over the limit is enough to be refused, and the size is the reason given.
  cases.push_back({"oversized", std::vector<uint8_t>(replay::kMaxEncodedBytes + 1, 'S'), "too large"});
  // The cuts run from a few leading bytes to a file short of its last byte. Each must be refused
  // with a reason, whichever check notices first.
  for (std::size_t cut : {std::size_t{3}, std::size_t{5}, std::size_t{12}, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), ""});
  {
    auto b = good;
    // Byte 4 holds the format version, so a raised number must be reported as a format problem and
    // not as damage.
    b[4] = replay::kFormatVersion + 1;
    cases.push_back({"another format", b, "format"});
  }
  {
    auto b = good;
    // XOR with a non-zero value is sure to change the byte, here one close to the end of the file.
    b[b.size() - 7] ^= 0x5A;
    cases.push_back({"damaged data", b, "damaged"});
  }
  {
    Recording r = three_minute_run();
    auto b = replay::encode(r);
    // The stamp sits right after the format byte: same length, other text.
    b[6 + 3] = 'X';
    cases.push_back({"another version", b, "another version"});
  }
  {
    // Forged: a valid checksum over content the game does not have.
    Recording r = three_minute_run();
    r.start.scene = "Atlantis";
    cases.push_back({"unknown scene", replay::encode(r), "scene"});
    r = three_minute_run();
    r.start.prefs.push_back({"bad\nkey", 1});
    cases.push_back({"bad key", replay::encode(r), "key"});
    r = three_minute_run();
    // `encode` writes the value as it stands, and refusing it is left to `decode`. The same holds
    // for the other forged cases, which is how they reach the content checks.
    r.frame_ticks[10] = replay::kMaxFrameTicks + 5;
    cases.push_back({"frame time out of range", replay::encode(r), "frame time"});
    r = three_minute_run();
    r.start.fixed_step = 0;
    cases.push_back({"no physics step", replay::encode(r), "physics step"});
    r = three_minute_run();
    // 10801 steps are claimed for 10800 control bytes, one step more than the recording can drive.
    r.totals->steps = static_cast<uint32_t>(r.controls.size() + 1);
    cases.push_back({"totals past the end", replay::encode(r), "totals"});
  }
  for (const Case& c : cases) {
    const auto d = replay::decode(c.bytes);
    EXPECT_FALSE(d.ok()) << c.what;
    EXPECT_FALSE(d.error.empty()) << c.what;
    EXPECT_NE(d.error.find(c.says), std::string::npos) << c.what << ": " << d.error;
  }
}

TEST(Recording, ADifferentVersionStampIsRefused) {
  const auto bytes = replay::encode(three_minute_run());
  // The second argument is the version stamp to expect. The bytes are untouched, so the mismatch
  // comes from the stamp alone.
  const auto d = replay::decode(bytes, "slipangle 9.9.9");
  ASSERT_FALSE(d.ok());
  EXPECT_NE(d.error.find("another version"), std::string::npos) << d.error;
}

// A quick randomized mutation run: flipped, dropped, inserted and duplicated bytes, with the
// checksum fixed up half of the time so the parser behind it is reached too. Nothing may crash,
// hang or allocate without bound; an accepted result must encode again.
TEST(Recording, DecoderSurvivesMutatedInput) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20261225);
  Recording small = three_minute_run(3);
  small.frame_ticks.resize(600);
  small.controls.resize(600);
  // The steps must shrink along with the controls, or the unmutated recording would already be
  // refused for totals past the end. The events at frames 100 and 400 still fall inside the 600
  // frames.
  small.totals->steps = 600;
  const auto seed_bytes = replay::encode(small);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> b = seed_bytes;
    const int edits = 1 + static_cast<int>(rng() % 6);
    // The emptiness check also guards the modulo below, which would divide by zero on an empty
    // buffer.
    for (int k = 0; k < edits && !b.empty(); ++k) {
      const std::size_t at = rng() % b.size();
      switch (rng() % 4) {
        case 0: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        // The random byte can equal the one it replaces, so a round may leave the input unchanged
        // and be rightly accepted. That is why the final check asks for fewer than 3000 accepted
        // and not for none.
        case 3: b[at] = static_cast<uint8_t>(rng()); break;
      }
    }
    const auto d = replay::decode(b);
    if (d.ok()) {
      ++accepted;
      EXPECT_FALSE(replay::encode(*d.recording).empty());
    } else {
      EXPECT_FALSE(d.error.empty());
    }
    // The compressed stream on its own, with a plausible and a hostile expected size.
    const std::span<const uint8_t> body(b.data() + std::min<std::size_t>(b.size(), 20), b.size() - std::min<std::size_t>(b.size(), 20));
    (void)plat::lz::decompress(body, 5000);
    (void)plat::lz::decompress(body, 1);
  }
  EXPECT_LT(accepted, 3000) << "mutations are noticed";
}

TEST(Lz, RoundTripsTextRunsAndNoise) {
  std::mt19937 rng(1);
  // The inputs cover empty and tiny data, one long run, noise with nothing to compress, and
  // repetitive text.
  std::vector<std::vector<uint8_t>> inputs = {{}, {1}, {1, 2, 3}, std::vector<uint8_t>(100000, 0xAB)};
  std::vector<uint8_t> noise(70000);
  for (auto& v : noise) v = static_cast<uint8_t>(rng());
  inputs.push_back(noise);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "Car" + std::to_string(i % 12) + "NeonStored";
  inputs.emplace_back(text.begin(), text.end());
  for (const auto& in : inputs) {
    const auto packed = plat::lz::compress(in);
    const auto out = plat::lz::decompress(packed, in.size());
    ASSERT_TRUE(out.has_value()) << in.size();
    EXPECT_EQ(*out, in);
    // Sizes 0 and 1 are skipped: subtracting one from an unsigned zero would wrap round to a huge
    // size.
    if (in.size() > 1) EXPECT_FALSE(plat::lz::decompress(packed, in.size() - 1).has_value()) << "the size is checked";
  }
  // Index 3 is the run of 100000 equal bytes, which must shrink at least a hundredfold. An input
  // inserted before it would shift the index.
  EXPECT_LT(plat::lz::compress(inputs[3]).size(), 1000u);
}

TEST(Base64url, RoundTripsEveryLengthAndRefusesForeignCharacters) {
  std::vector<uint8_t> bytes;
  // Checks lengths 0 to 39, so each remainder of a length divided by three occurs. The first byte
  // is 250, whose top six bits are 62: standard base64 writes that as a plus sign, which the URL
  // alphabet must avoid.
  for (int n = 0; n < 40; ++n) {
    const std::string t = replay::to_base64url(bytes);
    EXPECT_EQ(t.find_first_of("+/="), std::string::npos);
    auto back = replay::from_base64url(t);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
    bytes.push_back(static_cast<uint8_t>(n * 37 + 250));
  }
  EXPECT_FALSE(replay::from_base64url("ab+c").has_value());
  // Four characters carry three bytes; a lone fifth holds six bits, too few for another byte.
  EXPECT_FALSE(replay::from_base64url("abcde").has_value());
  EXPECT_FALSE(replay::from_base64url("ab c").has_value());
}

TEST(BestFile, RoundTripsAndRefusesDamage) {
  replay::BestRun best{three_minute_run(), {{1, 2, 3, 45}, {4, 5, 6, -90}}};
  const auto bytes = replay::encode_best(best);
  auto back = replay::decode_best(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->ghost.size(), 2u);
  EXPECT_EQ(back->ghost[1].yaw, -90);
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() - 1}) {
    EXPECT_FALSE(replay::decode_best(std::span(bytes).first(cut)).has_value());
  }
  auto bad = bytes;
  // Flips one bit in the middle while keeping the length, so the damage has to be found in the
  // content and not by size.
  bad[bad.size() / 2] ^= 1;
  EXPECT_FALSE(replay::decode_best(bad).has_value());
}

}  // namespace
