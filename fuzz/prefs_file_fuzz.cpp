// The preference file's reader and writer: any text loads or is refused without a crash, and
// whatever loads is written back as a file that loads to the same keys (the round trip the game
// relies on at every start).
#include "engine/prefs/prefs.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const std::string text = fuzz::text_of(data, size);
  plat::PrefStore store;
  const bool whole = plat::PrefStore::is_store_text(text);
  const bool loaded = store.load_text(text);
  FUZZ_CHECK(whole == loaded);
  if (!loaded) return 0;
  const std::string saved = store.serialize();
  FUZZ_CHECK(plat::PrefStore::is_store_text(saved));
  plat::PrefStore again;
  FUZZ_CHECK(again.load_text(saved));
  FUZZ_CHECK(again.to_json_line() == store.to_json_line());
  FUZZ_CHECK(again.serialize() == saved);
  return 0;
}
