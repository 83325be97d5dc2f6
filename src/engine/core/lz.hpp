// A small byte-oriented LZ77 coder for save data and recordings (no compression library reaches
// both the native and the browser build, so the engine keeps its own).
//
// Design note
// - Stream: sequences of [token][literal length extension][literals][offset u16 LE][match length
//   extension]. The token's high nibble is the literal count, its low nibble the match length
//   minus 4; a nibble of 15 continues in following bytes (255 means "add 255 and read on"). The
//   last sequence carries literals only and ends the stream.
// - The encoder finds matches through a hash chain over 4-byte prefixes in a 64 KiB window,
//   looking at most kChainDepth earlier positions: slow inputs never make it quadratic.
// - The decoder trusts nothing: every read and every copy is bounds-checked, matches may not
//   reach before the start, and the output may not pass the length the caller expects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::lz {

std::vector<uint8_t> compress(std::span<const uint8_t> in);
// The decompressed bytes, exactly `expected_size` of them, or nullopt for a malformed stream.
std::optional<std::vector<uint8_t>> decompress(std::span<const uint8_t> in, std::size_t expected_size);

}  // namespace plat::lz
