// The automation script's parser: any text is a list of commands or one message naming its line,
// never a terminate; every command it accepts carries values the runner can use as they are.
#include "app/script.hpp"
#include "fuzz_common.hpp"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const plat::ScriptParse p = plat::parse_script(fuzz::text_of(data, size));
  if (!p.ok()) {
    FUZZ_CHECK(p.commands.empty());
    FUZZ_CHECK(p.error.rfind("line ", 0) == 0);
    return 0;
  }
  for (const auto& c : p.commands) {
    FUZZ_CHECK(c.line >= 1);
    FUZZ_CHECK(std::isfinite(c.amount));
    FUZZ_CHECK(c.frames >= 1);
    for (float n : c.numbers) FUZZ_CHECK(std::isfinite(n));
  }
  return 0;
}
