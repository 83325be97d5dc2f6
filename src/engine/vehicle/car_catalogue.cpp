// Reads data/cars.json into CarSettings.
//
// The file has "archetypes" (an object of complete tunings, each only naming what differs from
// the defaults in car_settings.hpp) and "cars" (the showroom list in order: a name, an archetype
// and any fields that differ from it, merged over the archetype). Every field is checked for its
// type and a plausible range, and unknown fields are refused, so a typo in the table stops the
// load with a message naming the car and the field instead of silently using a default.
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/data/table.hpp"
#include "engine/vehicle/car_settings.hpp"

namespace plat {

namespace {

// The members of one object of a car's tuning, read into settings that keep their defaults for
// what the table leaves out.
class Reader {
 public:
  // An absent node passes without error, so a Reader over a missing section keeps every default.
  // Only a value that is there but is not an object is refused.
  explicit Reader(data::Node n) : n_(std::move(n)) {
    if (n_.present() && !n_.is_object()) n_.fail("expected an object");
  }

  // The current value of out is handed to the node as the fallback, so a key the table leaves out
  // keeps the default already in the settings. The limits lo and hi are in the unit of the field.
  void number(const char* key, float& out, float lo, float hi) { out = n_.real(key, lo, hi, out); }
  void boolean(const char* key, bool& out) { out = n_.flag(key, out); }
  template <class F>
  void object(const char* key, F&& read) {
    // A missing section returns before read is called, so the nested settings stay as they were.
    // When it is there, finish runs last, after read has asked for every key it knows, because
    // refuse_unknown gets no list of names here.
    const data::Node v = n_[key];
    if (!v.present()) return;
    Reader sub(v);
    read(sub);
    sub.finish();
  }
  data::Node get(const char* key) const { return n_[key]; }
  bool failed() const { return !n_.ok(); }
  void fail(const char* key, const std::string& what) const { n_.fail_at(key, what); }
  void finish() const { n_.refuse_unknown(); }

 private:
  data::Node n_;
};

// The slip limits come from the caller because the two directions use different units: a slip
// ratio longitudinally and degrees laterally.
void read_curve(Reader& r, TyreCurveSettings& c, float slip_lo, float slip_hi) {
  r.number("peak_slip", c.peak_slip, slip_lo, slip_hi);
  r.number("peak_mu", c.peak_mu, 0.1f, 3.0f);
  r.number("sliding_mu", c.sliding_mu, 0.05f, 3.0f);
  r.number("curvature", c.curvature, -2.0f, 0.95f);
  // The comparison uses the settings after defaults have filled the gaps, so lowering one field
  // alone can fail. A longitudinal curve giving only peak_mu 0.9 is refused, since the default
  // sliding_mu of 0.95 is above it. Equal values pass.
  if (!r.failed() && c.sliding_mu > c.peak_mu) r.fail("sliding_mu", "must not exceed peak_mu");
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
  // The lower limit must stay above zero because check_whole divides the wheel load by the
  // stiffness.
  r.number("stiffness", s.stiffness, 1000.0f, 1000000.0f);
  r.number("bump_damping", s.bump_damping, 0.0f, 100000.0f);
  r.number("rebound_damping", s.rebound_damping, 0.0f, 100000.0f);
  r.number("anti_roll", s.anti_roll, 0.0f, 500000.0f);
}

void read_axle(Reader& r, AxleSettings& a) {
  // The range is the same for both axles, so it does not stop them from being swapped or
  // overlapping; check_whole compares the two positions once both are read.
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
  // A curve in the table replaces the default one as a whole. The points gather in a local list
  // and are moved into the settings only if nothing has failed, so a bad point never leaves half a
  // curve behind.
  if (const data::Node v = r.get("torque_curve"); v.present()) {
    std::vector<Vec2> pts;
    for (const data::Node& p : v.items(2)) {
      const auto xy = p.items(2, 2);
      // Guards the indexing of xy[0] and xy[1] below when the point is not a pair.
      if (xy.size() != 2) break;
      const Vec2 pt{xy[0].real(0, 20000), xy[1].real(0, 5000)};
      // The values were read through other nodes than the one r holds, so this relies on a failure
      // in any of them showing up through r.
      if (r.failed()) break;
      // The rpm must rise strictly: after (2500, 250) a point at 2500 is refused as well as one at
      // 2400. Two points at one rpm would leave no width to interpolate across.
      if (!pts.empty() && pt.x <= pts.back().x) {
        p.fail("rpm must rise from point to point");
        break;
      }
      pts.push_back(pt);
    }
    if (!r.failed()) e.torque_curve = std::move(pts);
  }
  // Both comparisons are strict and include defaults. A table that sets only max_rpm to 3000
  // fails, because the default launch_rpm is also 3000.
  if (!r.failed() && !(e.idle_rpm < e.launch_rpm && e.launch_rpm < e.max_rpm))
    r.fail("launch_rpm", "must lie between idle_rpm and max_rpm");
}

void read_gearbox(Reader& r, GearboxSettings& g) {
  // Like the torque curve, the list replaces all the default gears, or none of them if any ratio
  // fails. It takes 3 to 10 forward gears, so a car with five gears names all five.
  if (const data::Node v = r.get("ratios"); v.present()) {
    std::vector<float> ratios;
    for (const data::Node& x : v.items(3, 10)) {
      const float ratio = x.real(0.2f, 10.0f);
      if (r.failed()) break;
      // Ratios must fall strictly from first gear up, as in 3.3, 2.15, 1.55; a repeated ratio is
      // refused too.
      if (!ratios.empty() && ratio >= ratios.back()) {
        x.fail("each gear must be taller (a smaller ratio) than the one before");
        break;
      }
      ratios.push_back(ratio);
    }
    if (!r.failed()) g.ratios = std::move(ratios);
  }
  r.number("reverse_ratio", g.reverse_ratio, 0.2f, 10.0f);
  r.number("final_drive", g.final_drive, 1.0f, 10.0f);
  r.number("efficiency", g.efficiency, 0.3f, 1.0f);
  r.number("shift_up_rpm", g.shift_up_rpm, 1000.0f, 20000.0f);
  r.number("shift_down_rpm", g.shift_down_rpm, 500.0f, 20000.0f);
  r.number("shift_time", g.shift_time, 0.0f, 2.0f);
  r.number("min_gear_time", g.min_gear_time, 0.0f, 5.0f);
  // Defaults take part here as well: setting only shift_up_rpm to 3000 fails against the default
  // shift_down_rpm of 3200.
  if (!r.failed() && g.shift_down_rpm >= g.shift_up_rpm) r.fail("shift_down_rpm", "must be below shift_up_rpm");
}

void read_drivetrain(Reader& r, DrivetrainSettings& d) {
  r.number("front_share", d.front_share, 0.0f, 1.0f);
  if (const data::Node v = r.get("differential"); v.present()) {
    // The order must match the names given to choice below, because its result indexes this array.
    // A negative result leaves the differential unchanged.
    constexpr DifferentialType kinds[] = {DifferentialType::open, DifferentialType::limited_slip, DifferentialType::locked};
    if (const int k = v.choice({"open", "limited_slip", "locked"}); k >= 0) d.differential = kinds[k];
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

// All three components share one range and are stored together or not at all. A missing key leaves
// out as it was, and a table cannot change a single component: it has to give all three.
void read_vec3(Reader& r, const char* key, Vec3& out, float lo, float hi) {
  const data::Node v = r.get(key);
  if (!v.present()) return;
  const auto xyz = v.items(3, 3);
  if (xyz.size() != 3) return;
  const Vec3 p{xyz[0].real(lo, hi), xyz[1].real(lo, hi), xyz[2].real(lo, hi)};
  if (!r.failed()) out = p;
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
void check_whole(CarSettings& c, const data::Node& car) {
  // Stops after any earlier failure, so the arithmetic below works only on values that passed
  // their own range checks.
  if (!car.ok()) return;
  const float span = c.front.z - c.rear.z;
  // The span divides the next expression, so zero or negative values must not get through. Each
  // axle's own range would allow the front one to sit behind the rear.
  if (!(span > 0.5f)) {
    car.fail_at("front.z", "the front axle must be at least 0.5 m ahead of the rear axle");
    return;
  }
  // Share of the weight on the front axle, by the lever rule. With the defaults it is (0.05 +
  // 1.28) / 2.6, about 0.51. The clamp covers a centre of mass outside the wheelbase, where one
  // axle would otherwise get a negative load.
  const float front_share = std::clamp((c.body.center_of_mass.z - c.rear.z) / span, 0.0f, 1.0f);
  const float g = 9.81f;
  // Halved because stiffness is per wheel. The default car puts about 3136 N on each front wheel,
  // which compresses a 36000 N/m spring by 0.087 m, well under the limit of 0.198 m, nine tenths
  // of the 0.22 m travel.
  const float front_load = c.body.mass * g * front_share * 0.5f;
  const float rear_load = c.body.mass * g * (1.0f - front_share) * 0.5f;
  if (front_load / c.front.suspension.stiffness >= c.front.suspension.travel * 0.9f) {
    car.fail_at("front.suspension.stiffness", "too soft: the static weight uses up the travel");
    return;
  }
  if (rear_load / c.rear.suspension.stiffness >= c.rear.suspension.travel * 0.9f) {
    car.fail_at("rear.suspension.stiffness", "too soft: the static weight uses up the travel");
    return;
  }
  if (c.top_speed_min_kmh > c.top_speed_max_kmh) car.fail_at("top_speed_kmh", "the low end must come first");
}

// Fills c from one merged car or one archetype, overwriting only what j names, then checks the
// result as a whole. The node is also passed to check_whole so its errors are reported against the
// same entry.
void read_car(const data::Node& j, CarSettings& c, bool is_car) {
  Reader r(j);
  // The results are dropped on purpose: the caller has already used both fields, and asking for
  // them here keeps finish from refusing them as unknown. Archetypes take their name from their
  // key instead.
  if (is_car) {
    r.get("name");
    r.get("archetype");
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
  if (const data::Node v = r.get("top_speed_kmh"); v.present()) {
    const auto range = v.items(2, 2);
    if (range.size() == 2) {
      c.top_speed_min_kmh = range[0].real(0, 1000);
      c.top_speed_max_kmh = range[1].real(0, 1000);
    }
  }
  r.finish();
  check_whole(c, j);
}

}  // namespace

// Always returns a usable car. With 12 cars, index 15 gives car 11 and index -1 gives car 0, each
// with a warning. The reference points into cars, so it must not be held across a change to that
// list; the fallback is static and outlives the call.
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

// Searches the showroom cars only, not the archetypes, and returns null when no name matches. The
// pointer is into the vector, so adding cars can invalidate it.
const CarSettings* CarCatalogue::find(const std::string& name) const {
  for (const auto& c : cars)
    if (c.name == name) return &c;
  return nullptr;
}

CarCatalogueResult parse_car_catalogue(const std::string& json_text, const std::string& source) {
  CarCatalogueResult out;
  data::Table table(source);
  CarCatalogue cat;
  if (table.parse(json_text)) {
    const data::Node root = table.root();
    if (!root.is_object() || !root["archetypes"].is_object() || !root["cars"].is_list())
      root.fail("needs an \"archetypes\" object and a \"cars\" list");
    // Lets a top-level "comment" stand beside the two sections without being refused.
    root.refuse_unknown({"comment"});

    const data::Node arch = root["archetypes"];
    for (const std::string& name : arch.keys()) {
      if (!table.ok()) break;
      // Starts from fresh defaults each time, so nothing carries over from one archetype to the
      // next. Every archetype goes through the full checks, even one that no car uses.
      CarSettings c;
      c.name = name;
      c.archetype = name;
      read_car(arch[name].as_entry("archetype \"" + name + "\""), c, false);
      cat.archetypes.push_back(std::move(c));
    }

    // After a failed archetype the list is empty, so no car is read on top of a bad tuning.
    const auto cars = table.ok() ? root.list("cars") : std::vector<data::Node>{};
    for (std::size_t i = 0; i < cars.size() && table.ok(); ++i) {
      // Labelled by its position, counted from 0, until the name is known; afterwards the label
      // switches to the name so later messages are easier to trace.
      data::Node entry = cars[i].as_entry("car " + std::to_string(i));
      if (!entry.is_object()) {
        entry.fail("expected an object");
        break;
      }
      const std::string name = entry.required_text("name");
      if (!table.ok()) break;
      entry = entry.as_entry("car \"" + name + "\"");
      // cat holds just the cars read so far, so the later of two equal names is the one reported.
      // Names must be unique because find returns the first match.
      if (cat.find(name)) {
        entry.fail_at("name", "is used by an earlier car");
        break;
      }
      const data::Node base_name = entry["archetype"];
      // A missing or non-text archetype ends up in the same error as an unknown one.
      const std::string archetype = base_name.is_text() ? base_name.text() : std::string();
      if (archetype.empty() || !arch.has(archetype)) {
        entry.fail_at("archetype", "must name one of the archetypes");
        break;
      }
      CarSettings c;
      c.name = name;
      c.archetype = archetype;
      // The merge happens on table data before anything is read, so the order of precedence is
      // defaults, then archetype, then car. The checks therefore see the final tuning: a heavier
      // body in the car entry is tested against springs that come from the archetype.
      read_car(table.merged(arch[archetype], entry, entry.entry()), c, true);
      cat.cars.push_back(std::move(c));
    }
  }
  // The catalogue is handed over only when the whole table is good; one bad field gives an error
  // and none of the cars.
  if (!table.ok()) {
    out.error = table.error();
    return out;
  }
  out.catalogue = std::move(cat);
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
