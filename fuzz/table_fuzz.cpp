// One content table's loader, chosen at build time (SLIPANGLE_FUZZ_TABLE): any text loads or stops
// with a message naming the file, never a crash or a terminate.
#include <string>

#include "fuzz_common.hpp"

#if SLIPANGLE_FUZZ_TABLE == 1
#include "game/missions/mission_table.hpp"
// Feeds each input to one table parser picked by the preprocessor. Every branch supplies the same
// pair, a load function that tells whether the text was accepted and a kFile name, so one entry
// point serves them all. The parsed table is dropped; only a refusal is examined further.
static bool load(const std::string& t, std::string& error) {
  missions::MissionTable out;
  return missions::parse_mission_table(t, "missions.json", out, error);
}
// Must stay equal to the name that load passes to the parser, since the check searches the message
// for it.
static const char* kFile = "missions.json";
#elif SLIPANGLE_FUZZ_TABLE == 2
#include "content/data/menu_data.hpp"
static bool load(const std::string& t, std::string& error) {
  content::GarageData out;
  return content::parse_garage_data(t, "garage.json", out, error);
}
static const char* kFile = "garage.json";
#elif SLIPANGLE_FUZZ_TABLE == 3
#include "content/data/track.hpp"
static bool load(const std::string& t, std::string& error) {
  content::TrackDef out;
  return content::parse_track(t, "tracks/india.json", out, error);
}
static const char* kFile = "tracks/india.json";
#elif SLIPANGLE_FUZZ_TABLE == 4
#include "content/data/car_catalogue.hpp"
static bool load(const std::string& t, std::string& error) {
  const content::CarCatalogueResult r = content::parse_car_catalogue(t, "cars.json");
  error = r.error;
  // The parser returns a result rather than a bool, so an empty error is what counts as success.
  return r.error.empty();
}
static const char* kFile = "cars.json";
#elif SLIPANGLE_FUZZ_TABLE == 5
#include "game/rewards/settings.hpp"
static bool load(const std::string& t, std::string& error) {
  rewards::GameSettings out;
  return rewards::parse_settings(t, "settings.json", out, error);
}
static const char* kFile = "settings.json";
#else
#error "SLIPANGLE_FUZZ_TABLE names no table"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  // Fresh for each input, so a file name left by an earlier message cannot satisfy the check.
  std::string error;
  if (!load(fuzz::text_of(data, size), error)) FUZZ_CHECK(error.find(kFile) != std::string::npos);
  return 0;
}
