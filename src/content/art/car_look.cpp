/*
 * Turns the looks in cars.json into body shapes, kept models and named materials. parse_car_looks
 * fills one CarLook per list entry through LookReader; car_looks does this once for the shipped
 * table, and car_look picks one by index. body_shape merges a look with the driving dimensions,
 * and car_model hands the result to build_car and keeps the model by index. The two material
 * functions also go through car_look, so shape and colours follow the same clamping of the index.
 */
#include "content/art/car_look.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/data/table.hpp"
#include "engine/render/assets.hpp"

namespace content {

namespace {

using json = nlohmann::json;

const char* const kLiveries[] = {"none", "stripes", "twotone", "side", "hood"};
const char* const kWings[] = {"none", "lip", "duck", "roof", "gt"};

template <std::size_t N>
bool one_of(const std::string& v, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* x) { return v == x; });
}

// An unknown or missing archetype ends up as coupe and raises no error.
plat::CarFamily family_of(const std::string& archetype) {
  if (archetype == "hatch") return plat::CarFamily::hatch;
  if (archetype == "muscle") return plat::CarFamily::muscle;
  if (archetype == "sedan") return plat::CarFamily::sedan;
  if (archetype == "supercar") return plat::CarFamily::supercar;
  return plat::CarFamily::coupe;
}

// Keeps references, not copies, so the source name and the error string passed in must outlive the
// reader.
class LookReader {
 public:
  LookReader(const std::string& source, std::string& error) : source_(source), error_(error) {}
  // The first problem wins: later ones are dropped because the string is no longer empty. Reading
  // carries on all the same, so good fields after a bad one still take effect.
  void fail(const std::string& car, const std::string& field, const std::string& what) {
    if (error_.empty()) error_ = source_ + ": car \"" + car + "\": look." + field + " " + what;
  }
  void read(const json& look, const std::string& car, CarLook& out) {
    if (!look.is_object()) return fail(car, "", "must be an object");
    for (auto it = look.begin(); it != look.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      if (k == "silhouette") {
        // Here and in the branches below the type test comes first and short-circuits, because get
        // on a value of the wrong kind raises a JSON type error, which a build without exceptions
        // cannot catch.
        if (!v.is_string() || !plat::is_car_silhouette(v.get<std::string>())) fail(car, k, "must name a silhouette");
        else out.shape.silhouette = v.get<std::string>();
      } else if (k == "paint" || k == "accent" || k == "rim") {
        // Parsed into a temporary, so a rejected colour cannot half-overwrite the one already in
        // the look.
        plat::Color c;
        if (!v.is_string() || !plat::data::parse_colour(v.get<std::string>(), c))
          fail(car, k, "must be a colour like \"#RRGGBB\"");
        else (k == "paint" ? out.paint : k == "accent" ? out.accent : out.rim) = c;
      } else if (k == "livery") {
        if (!v.is_string() || !one_of(v.get<std::string>(), kLiveries)) fail(car, k, "must be none, stripes, twotone, side or hood");
        else out.shape.livery = v.get<std::string>();
      } else if (k == "wing") {
        if (!v.is_string() || !one_of(v.get<std::string>(), kWings)) fail(car, k, "must be none, lip, duck, roof or gt");
        else out.shape.wing = v.get<std::string>();
      } else if (k == "scoop") {
        if (!v.is_boolean()) fail(car, k, "must be true or false");
        else out.shape.scoop = v.get<bool>();
      } else if (k == "rims") {
        // Checked as a signed 64-bit number before the cast: -1 cast first would become 4294967295
        // and no longer look negative. A value written 3.0 counts as a float and is refused.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= plat::kRimStyles)
          fail(car, k, "must be a rim design 0 to " + std::to_string(plat::kRimStyles - 1));
        else out.shape.rims = static_cast<uint32_t>(v.get<long long>());
      } else if (k == "roof" || k == "flare") {
        // Both fields share this branch with their own limits. to_string prints six decimals, so
        // five characters of -0.150000 give -0.15 in the message and four characters of 0.150000
        // give 0.15.
        const float lo = k == "roof" ? -0.15f : 0.0f, hi = k == "roof" ? 0.15f : 0.12f;
        if (!v.is_number() || !(v.get<double>() >= lo && v.get<double>() <= hi))
          fail(car, k, "must be a number of metres from " + std::to_string(lo).substr(0, 5) + " to " +
                           std::to_string(hi).substr(0, 4));
        else (k == "roof" ? out.shape.roof : out.shape.flare) = v.get<float>();
      } else {
        fail(car, k, "is not a look field");
      }
    }
  }

 private:
  const std::string& source_;
  std::string& error_;
};

}  // namespace

CarLooks parse_car_looks(const std::string& text, const std::string& source) {
  CarLooks out;
  // Parsed without exceptions: the web build has none.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    out.error = source + ": is not valid JSON";
    return out;
  }
  // contains must pass before the lookup: root is const, and operator[] on a const object needs
  // the key to exist.
  if (!root.is_object() || !root.contains("cars") || !root["cars"].is_array()) {
    out.error = source + ": needs a \"cars\" list";
    return out;
  }
  LookReader reader(source, out.error);
  for (const json& entry : root["cars"]) {
    CarLook look;
    const std::string name = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                 ? entry["name"].get<std::string>() : std::string("?");
    const std::string archetype = entry.is_object() && entry.contains("archetype") && entry["archetype"].is_string()
                                      ? entry["archetype"].get<std::string>() : std::string();
    // Set before the look is read, so a silhouette named there replaces it.
    look.shape.silhouette = plat::default_silhouette(family_of(archetype));
    if (entry.is_object() && entry.contains("look")) reader.read(entry["look"], name, look);
    // Pushed even for a malformed entry, since a car's index is its position in the list. Skipping
    // one would give the cars after it their neighbour's look.
    out.cars.push_back(look);
  }
  return out;
}

// Built on the first call and kept for the whole run, so references into it stay valid. An
// unreadable file gives an empty table; a table with a bad field is still used.
const CarLooks& car_looks() {
  static const CarLooks looks = [] {
    std::string text;
    if (!plat::read_data_file("cars.json", text)) return CarLooks{};
    CarLooks l = parse_car_looks(text, plat::data_path("cars.json"));
    if (!l.error.empty()) plat::log_error(l.error);
    return l;
  }();
  return looks;
}

const CarLook& car_look(int index) {
  static const CarLook fallback;
  const auto& cars = car_looks().cars;
  // An empty table has to leave here: below, the upper bound would be -1, and clamp is undefined
  // when that lies under the lower one. With 5 cars, index 7 becomes 4 and -2 becomes 0.
  if (cars.empty()) return fallback;
  if (index < 0 || index >= static_cast<int>(cars.size())) {
    plat::log_warn("car look " + std::to_string(index) + " is outside the " + std::to_string(cars.size()) +
                   " cars: using the nearest");
    index = std::clamp(index, 0, static_cast<int>(cars.size()) - 1);
  }
  return cars[static_cast<std::size_t>(index)];
}

// Copies the look first and then overwrites the dimensions, so a length or track held in the look
// has no effect.
plat::CarBodyShape body_shape(const plat::CarSettings& s, const CarLook& look) {
  plat::CarBodyShape b = look.shape;
  b.length = s.body.hull_size.z;
  b.width = s.body.hull_size.x;
  b.front_z = s.front.z;
  b.rear_z = s.rear.z;
  b.front_track = s.front.track;
  b.rear_track = s.rear.track;
  b.front_wheel_radius = s.front.wheel_radius;
  b.rear_wheel_radius = s.rear.wheel_radius;
  b.front_wheel_width = s.front.wheel_width;
  b.rear_wheel_width = s.rear.wheel_width;
  b.ride_height = s.body.ride_height;
  return b;
}

// Finds the kept model by index, then compares shapes, so changed tuning rebuilds the body. The
// returned reference points into the map: adding other cars does not move it, but a rebuild for
// the same index replaces the model behind it.
const plat::CarModel& car_model(int index, const plat::CarSettings& settings) {
  struct Kept {
    plat::CarBodyShape shape;
    plat::CarModel model;
  };
  static std::map<int, Kept> kept;
  const plat::CarBodyShape shape = body_shape(settings, car_look(index));
  // A field added to CarBodyShape needs a comparison here too, or a change to it alone would keep
  // returning the old model.
  auto same = [](const plat::CarBodyShape& a, const plat::CarBodyShape& b) {
    return a.length == b.length && a.width == b.width && a.front_z == b.front_z && a.rear_z == b.rear_z &&
           a.front_track == b.front_track && a.rear_track == b.rear_track &&
           a.front_wheel_radius == b.front_wheel_radius && a.rear_wheel_radius == b.rear_wheel_radius &&
           a.front_wheel_width == b.front_wheel_width && a.rear_wheel_width == b.rear_wheel_width &&
           a.ride_height == b.ride_height && a.silhouette == b.silhouette && a.livery == b.livery &&
           a.wing == b.wing && a.scoop == b.scoop && a.rims == b.rims && a.roof == b.roof && a.flare == b.flare;
  };
  auto it = kept.find(index);
  if (it == kept.end() || !same(it->second.shape, shape)) {
    Kept k{shape, plat::build_car(shape)};
    // build_car does not assign the family when given a bare shape, so it is filled in here.
    k.model.family = family_of(settings.archetype);
    it = kept.insert_or_assign(index, std::move(k)).first;
  }
  return it->second.model;
}

namespace {

// Looks for the name first, so cars asking for the same name share one material. The colour is
// written on each call, while a gloss of 0 leaves the shader's value alone.
std::shared_ptr<plat::Material> car_material(const std::string& name, const char* shader, const plat::Color& c,
                                             float gloss) {
  auto& assets = plat::Assets::get();
  auto m = assets.find_material(name);
  if (!m) m = assets.make_material(name, shader, c);
  m->color = c;
  if (gloss > 0) m->set_float("_Glossiness", gloss);
  return m;
}

}  // namespace

std::vector<std::shared_ptr<plat::Material>> car_body_materials(int index) {
  const CarLook& look = car_look(index);
  // A negative index becomes 0, matching the clamp in car_look, so -1 gets the car0 names along
  // with that car's colours. Paint and accent carry this prefix; glass, trim, lights and chrome
  // use one name for every car.
  const std::string p = "car" + std::to_string(std::max(index, 0)) + "/";
  std::vector<std::shared_ptr<plat::Material>> m(plat::kCarSlotCount);
  // Clear-coated paint: glossy enough to mirror the sky and the showroom's lights.
  m[plat::kCarPaint] = car_material(p + "paint", "lit", look.paint, 0.85f);
  m[plat::kCarGlass] = car_material("car/glass", "lit", plat::Color::hex(0x0C1218), 0.95f);
  m[plat::kCarTrim] = car_material("car/trim", "lit", plat::Color::hex(0x141518), 0.25f);
  m[plat::kCarHeadLights] = car_material("car/head", "unlit", plat::Color::hex(0xFFF4D8), 0);
  m[plat::kCarTailLights] = car_material("car/tail", "unlit", plat::Color::hex(0xFF2018), 0);
  m[plat::kCarHeadLights]->set_float("_Glow", 0.6f);
  m[plat::kCarTailLights]->set_float("_Glow", 1.0f);
  m[plat::kCarChrome] = car_material("car/chrome", "lit", plat::Color::hex(0xD0D4D8), 0.8f);
  m[plat::kCarAccent] = car_material(p + "accent", "lit", look.accent, 0.8f);
  return m;
}

std::vector<std::shared_ptr<plat::Material>> car_wheel_materials(int index) {
  const CarLook& look = car_look(index);
  const std::string p = "car" + std::to_string(std::max(index, 0)) + "/";
  return {car_material("car/tyre", "lit", plat::Color::hex(0x141414), 0.08f),
          car_material(p + "rim", "lit", look.rim, 0.7f)};
}

}  // namespace content
