#include "game/rewards/settings.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace rewards {

namespace {

constexpr const char* kFile = "settings.json";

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
  const std::string f(file);
  nlohmann::json j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = f + ": not a JSON object";
    return false;
  }
  GameSettings s;
  auto text = [&](const nlohmann::json& obj, const char* where, const char* field, std::string& v) {
    if (!obj.contains(field)) return true;
    if (!obj[field].is_string()) {
      error = f + ": " + where + field + " must be text";
      return false;
    }
    v = obj[field].get<std::string>();
    return true;
  };
  if (j.contains("ads")) {
    const auto& ads = j["ads"];
    if (!ads.is_object()) {
      error = f + ": ads must be an object";
      return false;
    }
    if (ads.contains("primary")) {
      const auto& p = ads["primary"];
      if (!p.is_object()) {
        error = f + ": ads.primary must be an object";
        return false;
      }
      if (!text(p, "ads.primary.", "app_id", s.app_id) ||
          !text(p, "ads.primary.", "interstitial_unit", s.interstitial_unit) ||
          !text(p, "ads.primary.", "rewarded_unit", s.rewarded_unit))
        return false;
    }
    if (ads.contains("fallback")) {
      const auto& fb = ads["fallback"];
      if (!fb.is_object()) {
        error = f + ": ads.fallback must be an object";
        return false;
      }
      if (!text(fb, "ads.fallback.", "game_id", s.game_id)) return false;
    }
    if (ads.contains("local") && !plat::parse_local_ad_settings(ads["local"].dump(), f, s.local, error)) return false;
  }
  if (!text(j, "", "store_page", s.store_page)) return false;
  if (!s.store_page.empty() && !https_address(s.store_page)) {
    plat::log_warn(f + ": store_page is not an https address; the rating prompt will open nothing");
    s.store_page.clear();
  }
  out = std::move(s);
  return true;
}

const GameSettings& settings(const plat::Engine& e) {
  if (const GameSettings* s = e.service<GameSettings>()) return *s;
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
