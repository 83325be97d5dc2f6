/*
 * Holds one process-wide handler, which assertion_failed calls with the broken rule and
 * set_assert_handler swaps.
 */
#include "engine/core/assert.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"

namespace plat {

namespace {

void abort_handler(const AssertionFailure& f) {
  log_error(std::string("assertion: ") + f.rule + " (" + f.file + ":" + std::to_string(f.line) + ")");
  std::fprintf(stderr, "slipangle: assertion failed: %s (%s:%d)\n", f.rule, f.file, f.line);
  std::fflush(stderr);
  std::abort();
}

AssertHandler& handler() {
  // Initialised on first use, so a rule broken during static initialisation still finds a handler.
  static AssertHandler h = abort_handler;
  return h;
}

}  // namespace

AssertHandler set_assert_handler(AssertHandler h) {
  AssertHandler old = handler();
  handler() = h ? h : abort_handler;
  // Null stands for the default, so passing the result back in restores the earlier handler.
  return old == abort_handler ? nullptr : old;
}

void assertion_failed(const char* rule, const char* file, int line) { handler()({rule, file, line}); }

}  // namespace plat
