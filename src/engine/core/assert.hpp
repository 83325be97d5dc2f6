// Programmer errors: a rule of the engine broken by the code that calls it (loading a scene from
// inside one of the engine's own callbacks, for one). Not content faults or bad input, which are
// logged and survived: these are bugs, caught where the rule is stated.
//
// The default handler logs the rule and aborts, in every build: carrying on would run into freed
// memory or a corrupt scene. Tests install their own handler to see the assertion fire; when a
// handler returns, the call that broke the rule does nothing and reports failure.
#pragma once

namespace plat {

struct AssertionFailure {
  const char* rule;  // the rule broken, as a sentence
  const char* file;
  int line;
};

using AssertHandler = void (*)(const AssertionFailure&);

// Installs `h` (null: the default) and returns the handler it replaced.
AssertHandler set_assert_handler(AssertHandler h);
// Runs the handler; returns only when the handler does.
void assertion_failed(const char* rule, const char* file, int line);

}  // namespace plat

// True when `cond` holds; otherwise reports `rule` and is false (when the handler returns).
#define PLAT_ASSERT(cond, rule) ((cond) ? true : (::plat::assertion_failed((rule), __FILE__, __LINE__), false))
