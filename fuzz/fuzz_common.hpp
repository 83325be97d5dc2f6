// What every harness shares: the input as text, and a check that stops the run loudly (libFuzzer
// saves the input that tripped it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"

namespace fuzz {

inline std::string text_of(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The log keeps a bounded ring; a harness clears it so millions of runs stay small and quiet.
inline void quiet() {
  plat::Log::get().set_echo(false);
  plat::Log::get().clear();
}

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

}  // namespace fuzz
