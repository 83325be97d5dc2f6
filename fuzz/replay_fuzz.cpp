// The replay decoder: any bytes decode to a recording or to a reason, never a crash; what decodes
// encodes back to bytes that decode to the same recording. The link-safe text form is read too.
#include <span>
#include <string>

#include "fuzz_common.hpp"
#include "game/replay/recording.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const std::span<const uint8_t> bytes(data, size);
  const replay::DecodeResult r = replay::decode(bytes);
  if (r.ok()) {
    const std::vector<uint8_t> again = replay::encode(*r.recording);
    const replay::DecodeResult back = replay::decode(again);
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(replay::encode(*back.recording) == again);
  } else {
    FUZZ_CHECK(!r.error.empty());
  }
  // The same bytes as the text of a link.
  if (auto decoded = replay::from_base64url(fuzz::text_of(data, size))) (void)replay::decode(*decoded);
  return 0;
}
