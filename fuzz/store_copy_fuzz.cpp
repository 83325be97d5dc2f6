// The browser's choice between the store file read back from IndexedDB and the local-storage copy:
// any pair of texts and times gets an answer, never an exception (the web build has none to
// catch), and a copy that is not a whole store file never wins.
#include "app/web_page.hpp"
#include "engine/prefs/prefs.hpp"
#include "fuzz_common.hpp"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  // Layout: 1 flag byte (which copies exist), 2 x 8 bytes of times, then the two texts split at
  // the first NUL.
  if (size < 17) return 0;
  plat::StoreCopy file, mirror;
  file.exists = data[0] & 1;
  mirror.exists = data[0] & 2;
  std::memcpy(&file.time_ms, data + 1, 8);
  std::memcpy(&mirror.time_ms, data + 9, 8);
  const std::string rest = fuzz::text_of(data + 17, size - 17);
  const auto cut = rest.find('\0');
  file.text = rest.substr(0, cut);
  mirror.text = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  const plat::StoreChoice c = plat::choose_store_copy(file, mirror);
  if (c == plat::StoreChoice::use_mirror) FUZZ_CHECK(plat::PrefStore::is_store_text(mirror.text));
  return 0;
}
