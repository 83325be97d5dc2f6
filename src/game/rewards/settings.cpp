/*
 * Supplies the game's settings from an engine service or from a JSON file. settings() prefers the
 * service; otherwise its first call reads the file, passes it through parse_settings() and keeps
 * the result for the life of the program.
 */
#include "game/rewards/settings.hpp"

#include <cctype>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/data/table.hpp"

namespace rewards {

namespace {

constexpr const char* kFile = "settings.json";

// The minimum of 9 is the 8 characters of the scheme plus at least one more. The scheme matches in
// any letter case, and spaces, control characters and DEL are refused anywhere in the address.
bool https_address(const std::string& a) {
  if (a.size() < 9 || a.size() > 2048) return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != "https://"[i]) return false;
  for (unsigned char c : a)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

bool parse_settings(std::string_view json_text, std::string_view file, GameSettings& out, std::string& error) {
  // Filled apart from `out`, so a failed parse leaves the caller's settings untouched.
  GameSettings read;
  const bool ok = plat::data::read_table(json_text, file, read, error, [](const plat::data::Node& j, GameSettings& s) {
    if (!j.is_object()) j.fail("expected an object");
    // Absent sections are allowed: only a section that is present with the wrong type fails, and
    // each text read passes the current value as its fallback.
    const plat::data::Node ads = j["ads"].as_entry("ads");
    if (ads.present() && !ads.is_object()) ads.fail("expected an object");
    const plat::data::Node primary = ads["primary"], fallback = ads["fallback"];
    if (primary.present() && !primary.is_object()) primary.fail("expected an object");
    if (fallback.present() && !fallback.is_object()) fallback.fail("expected an object");
    s.app_id = primary.text("app_id", s.app_id);
    s.interstitial_unit = primary.text("interstitial_unit", s.interstitial_unit);
    s.rewarded_unit = primary.text("rewarded_unit", s.rewarded_unit);
    s.game_id = fallback.text("game_id", s.game_id);
    if (const plat::data::Node local = ads["local"]; local.present()) plat::read_local_ad_settings(local, s.local);
    s.store_page = j.text("store_page", s.store_page);
  });
  if (!ok) return false;
  if (!read.store_page.empty() && !https_address(read.store_page)) {
    plat::log_warn(std::string(file) + ": store_page is not an https address; the rating prompt will open nothing");
    read.store_page.clear();
  }
  out = std::move(read);
  return true;
}

const GameSettings& settings(const plat::Engine& e) {
  if (const GameSettings* s = e.service<GameSettings>()) return *s;
  // Shared by every engine that has no service of its own, so later changes to the file are not
  // seen until the program restarts.
  static const GameSettings loaded = [] {
    GameSettings s;
    std::string text, error;
    if (!plat::read_data_file(kFile, text)) return s;
    if (!parse_settings(text, plat::data_path(kFile), s, error)) {
      plat::log_error(error + "; using built-in test settings");
      return GameSettings{};
    }
    return s;
  }();
  return loaded;
}

}  // namespace rewards
