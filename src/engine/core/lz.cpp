/*
 * Packs bytes into runs of literals and back-references, and unpacks them again. compress walks
 * the input once and hands the pending literals, with the longest match its bounded search finds,
 * to emit; decompress replays those sequences against its own output. Both sides share kMinMatch,
 * the nibble split and the length bytes, so a change to emit or put_length needs its mirror in
 * decompress.
 */
#include "engine/core/lz.hpp"

#include <algorithm>
#include <cstring>

namespace plat::lz {

namespace {

constexpr std::size_t kMinMatch = 4;
// The farthest distance two offset bytes can hold; 65536 would be written as 0, which decompress
// refuses.
constexpr std::size_t kWindow = 65535;
constexpr int kHashBits = 14;
constexpr int kChainDepth = 48;

// Needs four readable bytes at p. Different prefixes can share a slot, so compress still compares
// the bytes.
uint32_t hash4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// The closing byte is written even when it is 0, since read_length stops on a byte below 255: 300
// becomes 255, 45.
void put_length(std::vector<uint8_t>& out, std::size_t n) {
  while (n >= 255) {
    out.push_back(255);
    n -= 255;
  }
  out.push_back(static_cast<uint8_t>(n));
}

void emit(std::vector<uint8_t>& out, const uint8_t* lit, std::size_t lit_len, std::size_t offset, std::size_t match_len) {
  // A match_len of 0 marks the closing sequence. 20 literals and a match of 10 give nibbles 15 and
  // 6, plus one literal-length byte of 5.
  const std::size_t ml = match_len ? match_len - kMinMatch : 0;
  const uint8_t token = static_cast<uint8_t>((std::min<std::size_t>(lit_len, 15) << 4) | std::min<std::size_t>(ml, 15));
  out.push_back(token);
  if (lit_len >= 15) put_length(out, lit_len - 15);
  out.insert(out.end(), lit, lit + lit_len);
  if (!match_len) return;
  out.push_back(static_cast<uint8_t>(offset & 0xFF));
  out.push_back(static_cast<uint8_t>(offset >> 8));
  if (ml >= 15) put_length(out, ml - 15);
}

}  // namespace

std::vector<uint8_t> compress(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  out.reserve(in.size() / 2 + 16);
  const std::size_t n = in.size();
  std::vector<int32_t> head(1u << kHashBits, -1);
  std::vector<int32_t> prev(n, -1);
  const uint8_t* p = in.data();
  std::size_t anchor = 0, i = 0;
  auto insert = [&](std::size_t at) {
    if (at + kMinMatch > n) return;
    const uint32_t h = hash4(p + at);
    prev[at] = head[h];
    head[h] = static_cast<int32_t>(at);
  };
  while (i + kMinMatch <= n) {
    const uint32_t h = hash4(p + i);
    std::size_t best_len = 0, best_off = 0;
    int32_t cand = head[h];
    for (int depth = 0; cand >= 0 && depth < kChainDepth; ++depth, cand = prev[static_cast<std::size_t>(cand)]) {
      const std::size_t c = static_cast<std::size_t>(cand);
      // Chains run from newest to oldest, so the remaining candidates are farther still.
      if (i - c > kWindow) break;
      // A match may run past i into itself: in eight equal bytes, i = 1 finds length 7 at offset
      // 1.
      std::size_t len = 0;
      while (i + len < n && p[c + len] == p[i + len]) ++len;
      if (len > best_len) {
        best_len = len;
        best_off = i - c;
      }
    }
    if (best_len >= kMinMatch) {
      emit(out, p + anchor, i - anchor, best_off, best_len);
      // Covered positions are indexed too, so later matches can start inside this one.
      for (std::size_t k = 0; k < best_len; ++k) insert(i + k);
      i += best_len;
      anchor = i;
    } else {
      insert(i);
      ++i;
    }
  }
  // Runs even with no literals left; empty input becomes a single 0 byte.
  emit(out, p + anchor, n - anchor, 0, 0);
  return out;
}

std::optional<std::vector<uint8_t>> decompress(std::span<const uint8_t> in, std::size_t expected_size) {
  std::vector<uint8_t> out;
  out.reserve(expected_size);
  std::size_t i = 0;
  const std::size_t n = in.size();
  auto read_length = [&](std::size_t base, std::size_t& len) -> bool {
    len = base;
    if (base != 15) return true;
    for (;;) {
      if (i >= n) return false;
      const uint8_t b = in[i++];
      len += b;
      if (len > expected_size + 15) return false;  // longer than anything it may produce
      if (b != 255) return true;
    }
  };
  while (i < n) {
    const uint8_t token = in[i++];
    std::size_t lit = 0;
    if (!read_length(token >> 4, lit)) return std::nullopt;
    // out never exceeds expected_size, so these differences cannot wrap as a sum could.
    if (lit > n - i || lit > expected_size - out.size()) return std::nullopt;
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + lit));
    i += lit;
    if (i == n) break;  // the last sequence: literals only
    if (n - i < 2) return std::nullopt;
    const std::size_t offset = in[i] | (static_cast<std::size_t>(in[i + 1]) << 8);
    i += 2;
    if (offset == 0 || offset > out.size()) return std::nullopt;
    std::size_t ml = 0;
    if (!read_length(token & 15, ml)) return std::nullopt;
    ml += kMinMatch;
    if (ml > expected_size - out.size()) return std::nullopt;
    const std::size_t from = out.size() - offset;
    // Byte by byte, because the source may overlap the bytes being written: offset 1 repeats the
    // last byte ml times.
    for (std::size_t k = 0; k < ml; ++k) out.push_back(out[from + k]);
  }
  if (out.size() != expected_size) return std::nullopt;
  return out;
}

}  // namespace plat::lz
