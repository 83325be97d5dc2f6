// Reads data/cars.json into CarSettings.
//
// The file has "archetypes" (an object of complete tunings, each only naming what differs from
// the defaults in car_settings.hpp) and "cars" (the showroom list in order: a name, an archetype
// and any fields that differ from it, merged over the archetype). Every field is checked for its
// type and a plausible range, and unknown fields are refused, so a typo in the table stops the
// load with a message naming the car and the field instead of silently using a default.
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/vehicle/car_settings.hpp"

namespace plat {

namespace {

using nlohmann::json;

struct Ctx {
  std::string source;
  std::string car;  // "car \"Kestrel\"" or "archetype \"coupe\""
  std::string error;
  bool failed() const { return !error.empty(); }
  void fail(const std::string& field, const std::string& what) {
    if (failed()) return;
    error = source + ": " + car + ": field \"" + field + "\": " + what;
  }
};

std::string num_text(float v) { return float_to_text(v); }

// Reads the members of one JSON object and refuses the ones nobody asked for.
class Reader {
 public:
  Reader(const json& j, std::string path, Ctx& ctx) : j_(j), path_(std::move(path)), ctx_(ctx) {
    if (!j_.is_object()) ctx_.fail(path_.empty() ? "(entry)" : path_, "must be an object");
  }
  ~Reader() { finish(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  const json* get(const std::string& key) {
    seen_.insert(key);
    if (ctx_.failed() || !j_.is_object()) return nullptr;
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }

  void number(const std::string& key, float& out, float lo, float hi) {
    const json* v = get(key);
    if (!v) return;
    if (!v->is_number() || !std::isfinite(v->get<double>())) {
      ctx_.fail(field(key), "must be a number");
      return;
    }
    const float f = v->get<float>();
    if (f < lo || f > hi) {
      ctx_.fail(field(key), "must be from " + num_text(lo) + " to " + num_text(hi) + ", not " + num_text(f));
      return;
    }
    out = f;
  }

  void boolean(const std::string& key, bool& out) {
    const json* v = get(key);
    if (!v) return;
    if (!v->is_boolean()) {
      ctx_.fail(field(key), "must be true or false");
      return;
    }
    out = v->get<bool>();
  }

  template <class F>
  void object(const std::string& key, F&& read) {
    const json* v = get(key);
    if (!v) return;
    Reader sub(*v, field(key), ctx_);
    read(sub);
  }

  void finish() {
    if (done_) return;
    done_ = true;
    if (ctx_.failed() || !j_.is_object()) return;
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) {
        ctx_.fail(field(it.key()), "is not a known field");
        return;
      }
  }

  Ctx& ctx() { return ctx_; }

 private:
  const json& j_;
  std::string path_;
  Ctx& ctx_;
  std::set<std::string> seen_;
  bool done_ = false;
};

void read_curve(Reader& r, TyreCurveSettings& c, float slip_lo, float slip_hi) {
  r.number("peak_slip", c.peak_slip, slip_lo, slip_hi);
  r.number("peak_mu", c.peak_mu, 0.1f, 3.0f);
  r.number("sliding_mu", c.sliding_mu, 0.05f, 3.0f);
  r.number("curvature", c.curvature, -2.0f, 0.95f);
  if (!r.ctx().failed() && c.sliding_mu > c.peak_mu) r.ctx().fail(r.field("sliding_mu"), "must not exceed peak_mu");
}

void read_tyre(Reader& r, TyreSettings& t) {
  r.object("longitudinal", [&](Reader& c) { read_curve(c, t.longitudinal, 0.02f, 0.5f); });
  r.object("lateral", [&](Reader& c) { read_curve(c, t.lateral, 1.0f, 30.0f); });
  r.number("reference_load", t.reference_load, 100.0f, 50000.0f);
  r.number("load_sensitivity", t.load_sensitivity, 0.0f, 0.5f);
  r.number("relaxation_length", t.relaxation_length, 0.01f, 3.0f);
  r.number("rolling_resistance", t.rolling_resistance, 0.0f, 0.1f);
}

void read_suspension(Reader& r, SuspensionSettings& s) {
  r.number("travel", s.travel, 0.03f, 1.0f);
  r.number("stiffness", s.stiffness, 1000.0f, 1000000.0f);
  r.number("bump_damping", s.bump_damping, 0.0f, 100000.0f);
  r.number("rebound_damping", s.rebound_damping, 0.0f, 100000.0f);
  r.number("anti_roll", s.anti_roll, 0.0f, 500000.0f);
}

void read_axle(Reader& r, AxleSettings& a) {
  r.number("z", a.z, -5.0f, 5.0f);
  r.number("track", a.track, 0.5f, 3.0f);
  r.number("wheel_radius", a.wheel_radius, 0.1f, 1.0f);
  r.number("wheel_width", a.wheel_width, 0.05f, 0.6f);
  r.number("wheel_inertia", a.wheel_inertia, 0.05f, 20.0f);
  r.boolean("steered", a.steered);
  r.boolean("handbrake", a.handbrake);
  r.object("suspension", [&](Reader& s) { read_suspension(s, a.suspension); });
  r.object("tyre", [&](Reader& t) { read_tyre(t, a.tyre); });
}

void read_engine(Reader& r, EngineSettings& e) {
  r.number("idle_rpm", e.idle_rpm, 300.0f, 3000.0f);
  r.number("max_rpm", e.max_rpm, 2000.0f, 20000.0f);
  r.number("launch_rpm", e.launch_rpm, 500.0f, 10000.0f);
  r.number("torque_scale", e.torque_scale, 0.1f, 10.0f);
  r.number("friction_torque", e.friction_torque, 0.0f, 1000.0f);
  r.number("inertia", e.inertia, 0.01f, 5.0f);
  r.number("rev_rate", e.rev_rate, 100.0f, 100000.0f);
  if (const json* v = r.get("torque_curve")) {
    const std::string f = r.field("torque_curve");
    if (!v->is_array() || v->size() < 2) {
      r.ctx().fail(f, "must be a list of at least two [rpm, N·m] pairs");
    } else {
      std::vector<Vec2> pts;
      for (std::size_t i = 0; i < v->size() && !r.ctx().failed(); ++i) {
        const json& p = (*v)[i];
        const std::string fi = f + "[" + std::to_string(i) + "]";
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
          r.ctx().fail(fi, "must be an [rpm, N·m] pair of numbers");
          break;
        }
        const Vec2 pt{p[0].get<float>(), p[1].get<float>()};
        if (!(pt.x >= 0 && pt.x <= 20000 && pt.y >= 0 && pt.y <= 5000)) {
          r.ctx().fail(fi, "must have rpm 0 to 20000 and torque 0 to 5000 N·m");
          break;
        }
        if (!pts.empty() && pt.x <= pts.back().x) {
          r.ctx().fail(fi, "rpm must rise from point to point");
          break;
        }
        pts.push_back(pt);
      }
      if (!r.ctx().failed()) e.torque_curve = std::move(pts);
    }
  }
  if (!r.ctx().failed() && !(e.idle_rpm < e.launch_rpm && e.launch_rpm < e.max_rpm))
    r.ctx().fail(r.field("launch_rpm"), "must lie between idle_rpm and max_rpm");
}

void read_gearbox(Reader& r, GearboxSettings& g) {
  if (const json* v = r.get("ratios")) {
    const std::string f = r.field("ratios");
    if (!v->is_array() || v->size() < 3 || v->size() > 10) {
      r.ctx().fail(f, "must be a list of 3 to 10 forward gear ratios");
    } else {
      std::vector<float> ratios;
      for (std::size_t i = 0; i < v->size(); ++i) {
        const json& x = (*v)[i];
        const std::string fi = f + "[" + std::to_string(i) + "]";
        if (!x.is_number() || !(x.get<float>() > 0.2f && x.get<float>() < 10.0f)) {
          r.ctx().fail(fi, "must be a ratio from 0.2 to 10");
          break;
        }
        if (!ratios.empty() && x.get<float>() >= ratios.back()) {
          r.ctx().fail(fi, "each gear must be taller (a smaller ratio) than the one before");
          break;
        }
        ratios.push_back(x.get<float>());
      }
      if (!r.ctx().failed()) g.ratios = std::move(ratios);
    }
  }
  r.number("reverse_ratio", g.reverse_ratio, 0.2f, 10.0f);
  r.number("final_drive", g.final_drive, 1.0f, 10.0f);
  r.number("efficiency", g.efficiency, 0.3f, 1.0f);
  r.number("shift_up_rpm", g.shift_up_rpm, 1000.0f, 20000.0f);
  r.number("shift_down_rpm", g.shift_down_rpm, 500.0f, 20000.0f);
  r.number("shift_time", g.shift_time, 0.0f, 2.0f);
  r.number("min_gear_time", g.min_gear_time, 0.0f, 5.0f);
  if (!r.ctx().failed() && g.shift_down_rpm >= g.shift_up_rpm)
    r.ctx().fail(r.field("shift_down_rpm"), "must be below shift_up_rpm");
}

void read_drivetrain(Reader& r, DrivetrainSettings& d) {
  r.number("front_share", d.front_share, 0.0f, 1.0f);
  if (const json* v = r.get("differential")) {
    const std::string s = v->is_string() ? v->get<std::string>() : std::string();
    if (s == "open") d.differential = DifferentialType::open;
    else if (s == "limited_slip") d.differential = DifferentialType::limited_slip;
    else if (s == "locked") d.differential = DifferentialType::locked;
    else r.ctx().fail(r.field("differential"), "must be \"open\", \"limited_slip\" or \"locked\"");
  }
  r.number("lsd_preload", d.lsd_preload, 0.0f, 5000.0f);
  r.number("lsd_lock", d.lsd_lock, 0.0f, 5.0f);
}

void read_assists(Reader& r, AssistSettings& a) {
  r.number("traction_slip", a.traction_slip, 0.0f, 5.0f);
  r.number("traction_steer", a.traction_steer, 0.0f, 1.0f);
  r.number("traction_slide", a.traction_slide, 0.0f, 90.0f);
  r.number("slide_damping", a.slide_damping, 0.0f, 50.0f);
}

void read_brakes(Reader& r, BrakeSettings& b) {
  r.number("max_torque", b.max_torque, 100.0f, 50000.0f);
  r.number("front_bias", b.front_bias, 0.0f, 1.0f);
  r.number("handbrake_torque", b.handbrake_torque, 0.0f, 20000.0f);
  r.number("hold_speed", b.hold_speed, 0.0f, 3.0f);
}

void read_steering(Reader& r, SteeringSettings& s) {
  r.number("max_angle", s.max_angle, 5.0f, 70.0f);
  r.number("high_speed_angle", s.high_speed_angle, 1.0f, 70.0f);
  r.number("high_speed", s.high_speed, 1.0f, 200.0f);
  r.number("countersteer_margin", s.countersteer_margin, 0.0f, 45.0f);
  r.number("countersteer_max_angle", s.countersteer_max_angle, 5.0f, 70.0f);
  r.number("ackermann", s.ackermann, 0.0f, 1.0f);
  r.number("rate", s.rate, 10.0f, 5000.0f);
}

void read_aero(Reader& r, AeroSettings& a) {
  r.number("drag_area", a.drag_area, 0.0f, 10.0f);
  r.number("downforce_area", a.downforce_area, -5.0f, 20.0f);
  r.number("downforce_front_share", a.downforce_front_share, 0.0f, 1.0f);
  r.number("air_density", a.air_density, 0.1f, 3.0f);
}

void read_vec3(Reader& r, const std::string& key, Vec3& out, float lo, float hi) {
  const json* v = r.get(key);
  if (!v) return;
  if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() || !(*v)[2].is_number()) {
    r.ctx().fail(r.field(key), "must be a list of three numbers [x, y, z]");
    return;
  }
  const Vec3 p{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
  for (int i = 0; i < 3; ++i)
    if (!(p[i] >= lo && p[i] <= hi)) {
      r.ctx().fail(r.field(key), "values must be from " + num_text(lo) + " to " + num_text(hi));
      return;
    }
  out = p;
}

void read_body(Reader& r, BodySettings& b) {
  r.number("mass", b.mass, 100.0f, 20000.0f);
  read_vec3(r, "hull_size", b.hull_size, 0.3f, 20.0f);
  read_vec3(r, "center_of_mass", b.center_of_mass, -5.0f, 5.0f);
  r.number("ride_height", b.ride_height, 0.0f, 1.0f);
  r.number("inertia_scale", b.inertia_scale, 0.2f, 5.0f);
  r.number("angular_drag", b.angular_drag, 0.0f, 10.0f);
}

// Checks that need the whole car: the springs must carry the static weight within their travel.
void check_whole(CarSettings& c, Ctx& ctx) {
  if (ctx.failed()) return;
  const float span = c.front.z - c.rear.z;
  if (!(span > 0.5f)) {
    ctx.fail("front.z", "the front axle must be at least 0.5 m ahead of the rear axle");
    return;
  }
  const float front_share = std::clamp((c.body.center_of_mass.z - c.rear.z) / span, 0.0f, 1.0f);
  const float g = 9.81f;
  const float front_load = c.body.mass * g * front_share * 0.5f;
  const float rear_load = c.body.mass * g * (1.0f - front_share) * 0.5f;
  if (front_load / c.front.suspension.stiffness >= c.front.suspension.travel * 0.9f) {
    ctx.fail("front.suspension.stiffness", "too soft: the static weight uses up the travel");
    return;
  }
  if (rear_load / c.rear.suspension.stiffness >= c.rear.suspension.travel * 0.9f) {
    ctx.fail("rear.suspension.stiffness", "too soft: the static weight uses up the travel");
    return;
  }
  if (c.top_speed_min_kmh > c.top_speed_max_kmh) ctx.fail("top_speed_kmh", "the low end must come first");
}

void read_car(const json& j, CarSettings& c, Ctx& ctx, bool is_car) {
  Reader r(j, "", ctx);
  if (is_car) {
    r.get("name");
    r.get("archetype");
    r.get("look");  // how the car is drawn: read by the game's art, not a tuning field
  }
  r.object("body", [&](Reader& s) { read_body(s, c.body); });
  r.object("front", [&](Reader& s) { read_axle(s, c.front); });
  r.object("rear", [&](Reader& s) { read_axle(s, c.rear); });
  r.object("engine", [&](Reader& s) { read_engine(s, c.engine); });
  r.object("gearbox", [&](Reader& s) { read_gearbox(s, c.gearbox); });
  r.object("drivetrain", [&](Reader& s) { read_drivetrain(s, c.drivetrain); });
  r.object("assists", [&](Reader& s) { read_assists(s, c.assists); });
  r.object("brakes", [&](Reader& s) { read_brakes(s, c.brakes); });
  r.object("steering", [&](Reader& s) { read_steering(s, c.steering); });
  r.object("aero", [&](Reader& s) { read_aero(s, c.aero); });
  if (const json* v = r.get("top_speed_kmh")) {
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
      ctx.fail("top_speed_kmh", "must be a [low, high] pair of speeds");
    else {
      c.top_speed_min_kmh = (*v)[0].get<float>();
      c.top_speed_max_kmh = (*v)[1].get<float>();
    }
  }
  r.finish();
  check_whole(c, ctx);
}

}  // namespace

const CarSettings& CarCatalogue::car(int index) const {
  static const CarSettings fallback{};
  if (cars.empty()) {
    log_error("car table is empty; using the default car");
    return fallback;
  }
  if (index < 0 || index >= static_cast<int>(cars.size())) {
    const int clamped = std::clamp(index, 0, static_cast<int>(cars.size()) - 1);
    log_warn("car index " + std::to_string(index) + " is outside the car table; using " + std::to_string(clamped));
    index = clamped;
  }
  return cars[static_cast<std::size_t>(index)];
}

const CarSettings* CarCatalogue::find(const std::string& name) const {
  for (const auto& c : cars)
    if (c.name == name) return &c;
  return nullptr;
}

CarCatalogueResult parse_car_catalogue(const std::string& json_text, const std::string& source) {
  CarCatalogueResult out;
  const json root = json::parse(json_text, nullptr, false);
  if (root.is_discarded()) {
    out.error = source + ": not valid JSON";
    return out;
  }
  if (!root.is_object() || !root.contains("archetypes") || !root["archetypes"].is_object() || !root.contains("cars") ||
      !root["cars"].is_array()) {
    out.error = source + ": needs an \"archetypes\" object and a \"cars\" list";
    return out;
  }
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "archetypes" && it.key() != "cars" && it.key() != "comment") {
      out.error = source + ": unknown top-level field \"" + it.key() + "\"";
      return out;
    }

  const json& arch = root["archetypes"];
  for (auto it = arch.begin(); it != arch.end(); ++it) {
    Ctx ctx{source, "archetype \"" + it.key() + "\"", {}};
    CarSettings c;
    c.name = it.key();
    c.archetype = it.key();
    read_car(it.value(), c, ctx, false);
    if (ctx.failed()) {
      out.error = ctx.error;
      return out;
    }
    out.catalogue.archetypes.push_back(std::move(c));
  }

  const json& cars = root["cars"];
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const json& entry = cars[i];
    Ctx ctx{source, "car " + std::to_string(i), {}};
    if (!entry.is_object()) {
      ctx.fail("(entry)", "must be an object");
      out.error = ctx.error;
      return out;
    }
    if (!entry.contains("name") || !entry["name"].is_string() || entry["name"].get<std::string>().empty()) {
      ctx.fail("name", "must be a non-empty text");
      out.error = ctx.error;
      return out;
    }
    const std::string name = entry["name"].get<std::string>();
    ctx.car = "car \"" + name + "\"";
    if (out.catalogue.find(name)) {
      ctx.fail("name", "is used by an earlier car");
      out.error = ctx.error;
      return out;
    }
    const std::string archetype = entry.contains("archetype") && entry["archetype"].is_string()
                                      ? entry["archetype"].get<std::string>() : std::string();
    if (!arch.contains(archetype)) {
      ctx.fail("archetype", "must name one of the archetypes");
      out.error = ctx.error;
      return out;
    }
    json merged = arch[archetype];
    merged.merge_patch(entry);
    CarSettings c;
    c.name = name;
    c.archetype = archetype;
    read_car(merged, c, ctx, true);
    if (ctx.failed()) {
      out.error = ctx.error;
      return out;
    }
    out.catalogue.cars.push_back(std::move(c));
  }
  return out;
}

CarCatalogueResult load_car_catalogue() {
  std::string text;
  CarCatalogueResult out;
  if (!read_data_file("cars.json", text)) {
    out.error = "cars.json: cannot be read";
    return out;
  }
  out = parse_car_catalogue(text, "cars.json");
  if (!out.ok()) log_error(out.error);
  return out;
}

}  // namespace plat
