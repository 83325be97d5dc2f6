#include "content/data/menu_data.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace content {

namespace {

using json = nlohmann::json;

// Reads fields of one entry, remembering the first problem as "file: where: field ...".
class Reader {
 public:
  Reader(std::string file, std::string& error) : file_(std::move(file)), error_(error) {}

  bool failed() const { return !error_.empty(); }
  bool fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = file_ + ": " + where + ": " + what;
    return false;
  }

  const json* array(const json& j, const char* field, std::size_t min, std::size_t max = 1000) {
    if (!j.contains(field) || !j[field].is_array()) {
      fail(field, "must be a list");
      return nullptr;
    }
    const auto& a = j[field];
    if (a.size() < min || a.size() > max)
      fail(field, "must hold " + std::to_string(min) + (min == max ? "" : " to " + std::to_string(max)) +
                      " entries, has " + std::to_string(a.size()));
    return &a;
  }
  int integer(const json& j, const std::string& where, const char* field, int lo, int hi, int fallback) {
    if (!j.contains(field)) return fallback;
    const auto& v = j[field];
    if (!v.is_number_integer()) return fail(where, std::string(field) + " must be a whole number"), fallback;
    const long long x = v.get<long long>();
    if (x < lo || x > hi)
      return fail(where, std::string(field) + " must be " + std::to_string(lo) + " to " + std::to_string(hi)), fallback;
    return static_cast<int>(x);
  }
  float number(const json& j, const std::string& where, const char* field, float lo, float hi) {
    if (!j.contains(field) || !j[field].is_number()) return fail(where, std::string(field) + " must be a number"), 0.0f;
    const double x = j[field].get<double>();
    if (!(x >= lo && x <= hi)) return fail(where, std::string(field) + " is out of range"), 0.0f;
    return static_cast<float>(x);
  }
  std::string text(const json& j, const std::string& where, const char* field, bool required = true) {
    if (!j.contains(field)) {
      if (required) fail(where, std::string(field) + " is missing");
      return {};
    }
    if (!j[field].is_string()) return fail(where, std::string(field) + " must be text"), std::string{};
    return j[field].get<std::string>();
  }
  bool flag(const json& j, const std::string& where, const char* field, bool fallback) {
    if (!j.contains(field)) return fallback;
    if (!j[field].is_boolean()) return fail(where, std::string(field) + " must be true or false"), fallback;
    return j[field].get<bool>();
  }
  plat::Color color(const json& v, const std::string& where) {
    if (!v.is_string()) return fail(where, "colour must be text like \"#RRGGBB\""), plat::Color{};
    const std::string s = v.get<std::string>();
    if (s.size() != 7 || s[0] != '#') return fail(where, "colour '" + s + "' is not #RRGGBB"), plat::Color{};
    uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
      const char c = s[i];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return fail(where, "colour '" + s + "' is not #RRGGBB"), plat::Color{};
      rgb = rgb * 16 + static_cast<uint32_t>(d);
    }
    return plat::Color::hex(rgb);
  }

 private:
  std::string file_;
  std::string& error_;
};

std::string at(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

void read_outfit(Reader& r, const json& outfit, const char* kind, std::vector<OutfitItem>& out) {
  const json* a = r.array(outfit, kind, 5, 5);
  if (!a) return;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const json& e = (*a)[i];
    const std::string where = std::string("outfit.") + at(kind, i);
    OutfitItem item;
    item.name = r.text(e, where, "name");
    if (!e.contains("colors") || !e["colors"].is_array() || e["colors"].size() != 2) {
      r.fail(where, "colors must be two colours");
      return;
    }
    item.a = r.color(e["colors"][0], where);
    item.b = r.color(e["colors"][1], where);
    item.pattern = r.text(e, where, "pattern", false);
    if (item.pattern.empty()) item.pattern = "plain";
    out.push_back(item);
  }
}

}  // namespace

bool parse_garage_data(std::string_view json_text, std::string_view file, GarageData& out, std::string& error) {
  error.clear();
  const std::string f(file);
  json j = json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = f + ": not a JSON object";
    return false;
  }
  if (j.value("format", "") != "slipangle-garage" || !j.contains("version") || j["version"] != 1) {
    error = f + ": not a version 1 garage table (format \"slipangle-garage\")";
    return false;
  }
  Reader r(f, error);
  GarageData d;

  if (const json* cars = r.array(j, "cars", 1, 200))
    for (std::size_t i = 0; i < cars->size() && !r.failed(); ++i) {
      const json& e = (*cars)[i];
      const std::string where = at("cars", i);
      GarageCar c;
      c.name = r.text(e, where, "name");
      c.price = r.integer(e, where, "price", 0, 100000000, -1);
      if (c.price < 0 && !r.failed()) r.fail(where, "price is missing");
      if (e.contains("paint")) c.paint = r.color(e["paint"], where + ".paint");
      c.about = r.text(e, where, "about", false);
      if (e.contains("stats")) {
        const json& s = e["stats"];
        c.speed = r.integer(s, where + ".stats", "speed", 0, 10, 5);
        c.acceleration = r.integer(s, where + ".stats", "acceleration", 0, 10, 5);
        c.handling = r.integer(s, where + ".stats", "handling", 0, 10, 5);
        c.drift = r.integer(s, where + ".stats", "drift", 0, 10, 5);
      }
      d.cars.push_back(c);
    }
  if (!d.cars.empty() && d.cars[0].price != 0 && !r.failed())
    r.fail("cars[0]", "the first car is the player's own from the start; its price must be 0");

  if (const json* colors = r.array(j, "colors", 10, 64))
    for (std::size_t i = 0; i < colors->size() && !r.failed(); ++i) {
      const json& e = (*colors)[i];
      const std::string where = at("colors", i);
      GarageColor c;
      c.name = r.text(e, where, "name");
      if (!e.contains("rgb")) r.fail(where, "rgb is missing");
      else c.color = r.color(e["rgb"], where + ".rgb");
      d.colors.push_back(c);
    }

  if (const json* prices = r.array(j, "option_prices", d.colors.size(), 64))
    for (std::size_t i = 0; i < prices->size() && !r.failed(); ++i) {
      const json& v = (*prices)[i];
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 100000000)
        r.fail(at("option_prices", i), "must be a whole number of silver, 0 or more");
      else
        d.option_prices.push_back(v.get<int>());
    }

  if (const json* wheels = r.array(j, "wheels", 4, 64))
    for (std::size_t i = 0; i < wheels->size() && !r.failed(); ++i) {
      const json& e = (*wheels)[i];
      const std::string where = at("wheels", i);
      GarageWheel w;
      w.name = r.text(e, where, "name");
      w.camber = r.number(e, where, "camber", -45, 45);
      w.price = r.integer(e, where, "price", 0, 100000000, 0);
      d.wheels.push_back(w);
    }

  if (!j.contains("outfit") || !j["outfit"].is_object()) {
    r.fail("outfit", "must be an object");
  } else if (!r.failed()) {
    const json& o = j["outfit"];
    d.outfit_price = r.integer(o, "outfit", "price", 0, 100000000, 5000);
    read_outfit(r, o, "helmets", d.helmets);
    read_outfit(r, o, "jerseys", d.jerseys);
    read_outfit(r, o, "gloves", d.gloves);
  }

  if (const json* daily = r.array(j, "daily", 15, 15))
    for (std::size_t i = 0; i < daily->size() && !r.failed(); ++i) {
      const json& e = (*daily)[i];
      const std::string where = at("daily", i);
      DailyTile t;
      const bool s = e.contains("silver"), g = e.contains("gold");
      if (s == g) {
        r.fail(where, "must pay either silver or gold");
        break;
      }
      t.silver = s;
      t.amount = r.integer(e, where, s ? "silver" : "gold", 1, 1000000, 0);
      d.daily.push_back(t);
    }

  if (const json* pages = r.array(j, "map_pages", 1, 100))
    for (std::size_t i = 0; i < pages->size() && !r.failed(); ++i) {
      if (!(*pages)[i].is_string()) r.fail(at("map_pages", i), "must be a page title");
      else d.map_pages.push_back((*pages)[i].get<std::string>());
    }

  if (const json* spots = r.array(j, "quickplay", 1, 32))
    for (std::size_t i = 0; i < spots->size() && !r.failed(); ++i) {
      const json& e = (*spots)[i];
      const std::string where = at("quickplay", i);
      QuickPlaySpot q;
      q.slot = r.integer(e, where, "slot", 0, 99, -1);
      if (q.slot < 0 && !r.failed()) r.fail(where, "slot is missing");
      q.scene = r.text(e, where, "scene");
      q.timed = r.flag(e, where, "timed", true);
      q.free_drive = r.flag(e, where, "free_drive", false);
      if (!q.timed && !q.free_drive && !r.failed()) r.fail(where, "offers neither timed nor free driving");
      d.quickplay.push_back(q);
    }

  if (r.failed()) return false;
  out = std::move(d);
  return true;
}

const GarageData& garage_data() {
  static const GarageData data = [] {
    GarageData d;
    std::string text, error;
    const char* file = "garage.json";
    if (!plat::read_data_file(file, text)) return d;
    if (!parse_garage_data(text, plat::data_path(file), d, error)) {
      plat::log_error(error);
      return GarageData{};
    }
    return d;
  }();
  return data;
}

}  // namespace content
