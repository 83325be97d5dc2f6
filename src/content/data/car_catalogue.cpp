// Reads data/cars.json into CarSettings.
//
// The file has "archetypes" (an object of complete tunings, each only naming what differs from
// the defaults in car_settings.hpp) and "cars" (the showroom list in order: a name, an archetype
// and any fields that differ from it, merged over the archetype). Every field is checked for its
// type and a plausible range, and unknown fields are refused, so a typo in the table stops the
// load with a message naming the car and the field instead of silently using a default.
#include "content/data/car_catalogue.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/data/table.hpp"

namespace content {

using namespace plat;

namespace {

// The members of one object of a car's tuning, read into settings that keep their defaults for
// what the table leaves out.
class Reader {
 public:
  // An absent node is accepted here, since n_ may be missing from the table; a node that is
  // present but not an object fails at once. The test reads n_, not n, because n has already been
  // moved from.
  explicit Reader(data::Node n) : n_(std::move(n)) {
    if (n_.present() && !n_.is_object()) n_.fail("expected an object");
  }

  template <class S>
  void fields(S& out, std::initializer_list<data::Field<S>> list) { data::read_fields(n_, out, list); }
  // Reads one nested object through its own Reader. An absent key returns before the callback
  // runs, so the settings keep what they held. finish() has to come after the callback: it refuses
  // member names that have not been looked up, and the callback does the looking up.
  template <class F>
  void object(const char* key, F&& read) {
    const data::Node v = n_[key];
    if (!v.present()) return;
    Reader sub(v);
    read(sub);
    sub.finish();
  }
  data::Node get(const char* key) const { return n_[key]; }
  // Callers also test this after reading child nodes such as list items, so they rely on a child's
  // failure showing on the parent node.
  bool failed() const { return !n_.ok(); }
  void fail(const char* key, const std::string& what) const { n_.fail_at(key, what); }
  void finish() const { n_.refuse_unknown(); }

 private:
  data::Node n_;
};

// The slip bounds come from the caller because the two curves use different scales: read_tyre
// passes 0.02 to 0.5 for the longitudinal curve and 1 to 30 for the lateral one.
void read_curve(Reader& r, TyreCurveSettings& c, float slip_lo, float slip_hi) {
  r.fields(c, {{"peak_slip", &TyreCurveSettings::peak_slip, slip_lo, slip_hi},
               {"peak_mu", &TyreCurveSettings::peak_mu, 0.1f, 3.0f},
               {"sliding_mu", &TyreCurveSettings::sliding_mu, 0.05f, 3.0f},
               {"curvature", &TyreCurveSettings::curvature, -2.0f, 0.95f}});
  // Compares the final values, not just those the table names. If c already holds a sliding_mu of
  // 0.9 and the table only sets peak_mu to 0.8, the curve is refused, and the message points at
  // sliding_mu. Equal values pass.
  if (!r.failed() && c.sliding_mu > c.peak_mu) r.fail("sliding_mu", "must not exceed peak_mu");
}

void read_tyre(Reader& r, TyreSettings& t) {
  r.object("longitudinal", [&](Reader& c) { read_curve(c, t.longitudinal, 0.02f, 0.5f); });
  r.object("lateral", [&](Reader& c) { read_curve(c, t.lateral, 1.0f, 30.0f); });
  r.fields(t, {{"reference_load", &TyreSettings::reference_load, 100.0f, 50000.0f},
               {"load_sensitivity", &TyreSettings::load_sensitivity, 0.0f, 0.5f},
               {"relaxation_length", &TyreSettings::relaxation_length, 0.01f, 3.0f},
               {"rolling_resistance", &TyreSettings::rolling_resistance, 0.0f, 0.1f}});
}

void read_suspension(Reader& r, SuspensionSettings& s) {
  r.fields(s, {{"travel", &SuspensionSettings::travel, 0.03f, 1.0f},
               {"stiffness", &SuspensionSettings::stiffness, 1000.0f, 1000000.0f},
               {"bump_damping", &SuspensionSettings::bump_damping, 0.0f, 100000.0f},
               {"rebound_damping", &SuspensionSettings::rebound_damping, 0.0f, 100000.0f},
               {"anti_roll", &SuspensionSettings::anti_roll, 0.0f, 500000.0f}});
}

void read_axle(Reader& r, AxleSettings& a) {
  r.fields(a, {{"z", &AxleSettings::z, -5.0f, 5.0f},
               {"track", &AxleSettings::track, 0.5f, 3.0f},
               {"wheel_radius", &AxleSettings::wheel_radius, 0.1f, 1.0f},
               {"wheel_width", &AxleSettings::wheel_width, 0.05f, 0.6f},
               {"wheel_inertia", &AxleSettings::wheel_inertia, 0.05f, 20.0f},
               {.key = "steered", .flag = &AxleSettings::steered},
               {.key = "handbrake", .flag = &AxleSettings::handbrake}});
  r.object("suspension", [&](Reader& s) { read_suspension(s, a.suspension); });
  r.object("tyre", [&](Reader& t) { read_tyre(t, a.tyre); });
}

void read_engine(Reader& r, EngineSettings& e) {
  r.fields(e, {{"idle_rpm", &EngineSettings::idle_rpm, 300.0f, 3000.0f},
               {"max_rpm", &EngineSettings::max_rpm, 2000.0f, 20000.0f},
               {"launch_rpm", &EngineSettings::launch_rpm, 500.0f, 10000.0f},
               {"torque_scale", &EngineSettings::torque_scale, 0.1f, 10.0f},
               {"friction_torque", &EngineSettings::friction_torque, 0.0f, 1000.0f},
               {"inertia", &EngineSettings::inertia, 0.01f, 5.0f},
               {"rev_rate", &EngineSettings::rev_rate, 100.0f, 100000.0f}});
  // The curve is collected in a local vector and replaces e.torque_curve as a whole, and only if
  // every point was good. A table cannot change single points of the default curve; it needs at
  // least two points of its own.
  if (const data::Node v = r.get("torque_curve"); v.present()) {
    std::vector<Vec2> pts;
    for (const data::Node& p : v.items(2)) {
      const auto xy = p.items(2, 2);
      // Guards the two index accesses below when the point did not yield exactly two numbers.
      if (xy.size() != 2) break;
      const Vec2 pt{xy[0].real(0, 20000), xy[1].real(0, 5000)};
      if (r.failed()) break;
      // The rise must be strict: after a point at 3000 rpm, another at 3000 is refused, so no two
      // points share an rpm. The first point has nothing to compare with.
      if (!pts.empty() && pt.x <= pts.back().x) {
        p.fail("rpm must rise from point to point");
        break;
      }
      pts.push_back(pt);
    }
    if (!r.failed()) e.torque_curve = std::move(pts);
  }
  // Needs idle < launch < max on the final values, so changing max_rpm alone can break it: with
  // launch_rpm at 4000, a max_rpm of 4000 is refused. The message names launch_rpm whichever of
  // the three is at fault.
  if (!r.failed() && !(e.idle_rpm < e.launch_rpm && e.launch_rpm < e.max_rpm))
    r.fail("launch_rpm", "must lie between idle_rpm and max_rpm");
}

void read_gearbox(Reader& r, GearboxSettings& g) {
  // Takes 3 to 10 forward gears, first gear first, with strictly falling ratios: 3.6, 2.1, 1.4 is
  // accepted, while 3.6, 2.1, 2.1 stops at the third. As with the torque curve, the list is
  // swapped in whole or not at all.
  if (const data::Node v = r.get("ratios"); v.present()) {
    std::vector<float> ratios;
    for (const data::Node& x : v.items(3, 10)) {
      const float ratio = x.real(0.2f, 10.0f);
      if (r.failed()) break;
      if (!ratios.empty() && ratio >= ratios.back()) {
        x.fail("each gear must be taller (a smaller ratio) than the one before");
        break;
      }
      ratios.push_back(ratio);
    }
    if (!r.failed()) g.ratios = std::move(ratios);
  }
  r.fields(g, {{"reverse_ratio", &GearboxSettings::reverse_ratio, 0.2f, 10.0f},
               {"final_drive", &GearboxSettings::final_drive, 1.0f, 10.0f},
               {"efficiency", &GearboxSettings::efficiency, 0.3f, 1.0f},
               {"shift_up_rpm", &GearboxSettings::shift_up_rpm, 1000.0f, 20000.0f},
               {"shift_down_rpm", &GearboxSettings::shift_down_rpm, 500.0f, 20000.0f},
               {"shift_time", &GearboxSettings::shift_time, 0.0f, 2.0f},
               {"min_gear_time", &GearboxSettings::min_gear_time, 0.0f, 5.0f}});
  // The two ranges overlap, so the field bounds alone would let a down-shift point sit at or above
  // the up-shift point.
  if (!r.failed() && g.shift_down_rpm >= g.shift_up_rpm) r.fail("shift_down_rpm", "must be below shift_up_rpm");
}

void read_drivetrain(Reader& r, DrivetrainSettings& d) {
  r.fields(d, {{"front_share", &DrivetrainSettings::front_share, 0.0f, 1.0f}});
  if (const data::Node v = r.get("differential"); v.present()) {
    // The order of kinds must match the names passed to choice(), because the index found there
    // picks the type: "limited_slip" is 1 and gives kinds[1]. Add a new type at the same place in
    // both lists. A negative index leaves the current differential as it is.
    constexpr DifferentialType kinds[] = {DifferentialType::open, DifferentialType::limited_slip, DifferentialType::locked};
    if (const int k = v.choice({"open", "limited_slip", "locked"}); k >= 0) d.differential = kinds[k];
  }
  r.fields(d, {{"lsd_preload", &DrivetrainSettings::lsd_preload, 0.0f, 5000.0f},
               {"lsd_lock", &DrivetrainSettings::lsd_lock, 0.0f, 5.0f}});
}

void read_assists(Reader& r, AssistSettings& a) {
  r.fields(a, {{"traction_slip", &AssistSettings::traction_slip, 0.0f, 5.0f},
               {"traction_steer", &AssistSettings::traction_steer, 0.0f, 1.0f}});
}

// Only the range of each field is checked here. That min_grip does not exceed max_grip is checked
// in check_whole, once the whole car has been read.
void read_drift(Reader& r, DriftSettings& d) {
  r.fields(d, {{"min_speed", &DriftSettings::min_speed, 0.5f, 30.0f},
               {"target_angle", &DriftSettings::target_angle, 5.0f, 60.0f},
               {"target_angle_fast", &DriftSettings::target_angle_fast, 5.0f, 60.0f},
               {"fast_speed", &DriftSettings::fast_speed, 1.0f, 150.0f},
               {"entry_grip", &DriftSettings::entry_grip, 0.05f, 2.0f},
               {"min_grip", &DriftSettings::min_grip, 0.05f, 2.0f},
               {"max_grip", &DriftSettings::max_grip, 0.5f, 3.0f},
               {"hold_gain", &DriftSettings::hold_gain, 0.0f, 1.0f},
               {"hold_integral", &DriftSettings::hold_integral, 0.0f, 1.0f},
               {"hold_lead", &DriftSettings::hold_lead, 0.0f, 2.0f},
               {"recovery_grip", &DriftSettings::recovery_grip, 0.5f, 3.0f},
               {"kick_torque", &DriftSettings::kick_torque, 0.0f, 5.0f},
               {"kick_time", &DriftSettings::kick_time, 0.0f, 2.0f},
               {"countersteer", &DriftSettings::countersteer, 0.0f, 1.0f},
               {"front_slip", &DriftSettings::front_slip, 0.0f, 45.0f},
               {"front_slip_span", &DriftSettings::front_slip_span, 1.0f, 90.0f},
               {"lift_span", &DriftSettings::lift_span, 1.0f, 90.0f},
               {"recovery_steer", &DriftSettings::recovery_steer, 0.0f, 2.0f},
               {"lock", &DriftSettings::lock, 1.0f, 70.0f}});
}

void read_brakes(Reader& r, BrakeSettings& b) {
  r.fields(b, {{"max_torque", &BrakeSettings::max_torque, 100.0f, 50000.0f},
               {"front_bias", &BrakeSettings::front_bias, 0.0f, 1.0f},
               {"handbrake_torque", &BrakeSettings::handbrake_torque, 0.0f, 20000.0f},
               {"hold_speed", &BrakeSettings::hold_speed, 0.0f, 3.0f}});
}

void read_steering(Reader& r, SteeringSettings& s) {
  r.fields(s, {{"max_angle", &SteeringSettings::max_angle, 5.0f, 70.0f},
               {"high_speed_angle", &SteeringSettings::high_speed_angle, 1.0f, 70.0f},
               {"high_speed", &SteeringSettings::high_speed, 1.0f, 200.0f},
               {"countersteer_margin", &SteeringSettings::countersteer_margin, 0.0f, 45.0f},
               {"countersteer_max_angle", &SteeringSettings::countersteer_max_angle, 5.0f, 70.0f},
               {"ackermann", &SteeringSettings::ackermann, 0.0f, 1.0f},
               {"rate", &SteeringSettings::rate, 10.0f, 5000.0f}});
}

void read_aero(Reader& r, AeroSettings& a) {
  r.fields(a, {{"drag_area", &AeroSettings::drag_area, 0.0f, 10.0f},
               {"downforce_area", &AeroSettings::downforce_area, -5.0f, 20.0f},
               {"downforce_front_share", &AeroSettings::downforce_front_share, 0.0f, 1.0f},
               {"air_density", &AeroSettings::air_density, 0.1f, 3.0f}});
}

// Sets all three components or none: a missing key, a list of another length or a failed number
// leaves out unchanged. One range serves the three axes, so the caller must choose bounds that
// suit each of them.
void read_vec3(Reader& r, const char* key, Vec3& out, float lo, float hi) {
  const data::Node v = r.get(key);
  if (!v.present()) return;
  const auto xyz = v.items(3, 3);
  if (xyz.size() != 3) return;
  const Vec3 p{xyz[0].real(lo, hi), xyz[1].real(lo, hi), xyz[2].real(lo, hi)};
  if (!r.failed()) out = p;
}

void read_body(Reader& r, BodySettings& b) {
  r.fields(b, {{"mass", &BodySettings::mass, 100.0f, 20000.0f}});
  read_vec3(r, "hull_size", b.hull_size, 0.3f, 20.0f);
  read_vec3(r, "center_of_mass", b.center_of_mass, -5.0f, 5.0f);
  r.fields(b, {{"ride_height", &BodySettings::ride_height, 0.0f, 1.0f},
               {"inertia_scale", &BodySettings::inertia_scale, 0.2f, 5.0f},
               {"angular_drag", &BodySettings::angular_drag, 0.0f, 10.0f}});
}

// Checks that need the whole car: the springs must carry the static weight within their travel.
void check_whole(CarSettings& c, const data::Node& car) {
  // After an earlier failure the settings may be a mix of table values and defaults, so judging
  // them together would mean nothing.
  if (!car.ok()) return;
  const float span = c.front.z - c.rear.z;
  // Also protects the division by span below. Written as a negated comparison, it refuses a NaN
  // span as well as a short or negative one.
  if (!(span > 0.5f)) {
    car.fail_at("front.z", "the front axle must be at least 0.5 m ahead of the rear axle");
    return;
  }
  // Lever rule: the nearer the centre of mass is to the front axle, the more weight that axle
  // carries. With axles at 1.3 and -1.3 and the centre at 0.13, the share is 1.43 / 2.6 = 0.55.
  // The clamp covers a centre of mass beyond either axle.
  const float front_share = std::clamp((c.body.center_of_mass.z - c.rear.z) / span, 0.0f, 1.0f);
  const float g = 9.81f;
  // The last factor splits the axle load between its two wheels. A 1200 kg car with a front share
  // of 0.55 puts about 3237 N on each front wheel.
  const float front_load = c.body.mass * g * front_share * 0.5f;
  const float rear_load = c.body.mass * g * (1.0f - front_share) * 0.5f;
  // Load divided by stiffness is how far the spring sinks at rest, and it must stay under 90% of
  // the travel. For 3237 N on 30000 N/m that is about 0.108 m: a travel of 0.2 allows 0.18 and
  // passes, a travel of 0.1 allows 0.09 and is refused.
  if (front_load / c.front.suspension.stiffness >= c.front.suspension.travel * 0.9f) {
    car.fail_at("front.suspension.stiffness", "too soft: the static weight uses up the travel");
    return;
  }
  if (rear_load / c.rear.suspension.stiffness >= c.rear.suspension.travel * 0.9f) {
    car.fail_at("rear.suspension.stiffness", "too soft: the static weight uses up the travel");
    return;
  }
  if (c.top_speed_min_kmh > c.top_speed_max_kmh) car.fail_at("top_speed_kmh", "the low end must come first");
  if (c.drift.min_grip > c.drift.max_grip) car.fail_at("drift.min_grip", "must not exceed drift.max_grip");
}

// Fills c from one tuning object. c must already hold the defaults, and its name and archetype are
// set by the caller, not here. is_car tells a showroom entry, which may carry three extra members,
// from an archetype, where those same members are refused as unknown.
void read_car(const data::Node& j, CarSettings& c, bool is_car) {
  Reader r(j);
  if (is_car) {
    // The results are dropped on purpose: looking a name up is what makes finish() accept it.
    // Without these calls every car would be refused for having a name.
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
  r.object("drift", [&](Reader& s) { read_drift(s, c.drift); });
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
  // Must follow the last lookup, or a valid section read later would count as unknown. check_whole
  // comes after it so that it sees the complete car, and it skips its checks if finish() failed.
  r.finish();
  check_whole(c, j);
}

}  // namespace

// The returned reference points into the cars vector, or to a static default car that lives as
// long as the process, so do not keep it across a change to the vector.
const CarSettings& CarCatalogue::car(int index) const {
  static const CarSettings fallback{};
  // Has to come before the clamp below: with no cars the upper bound would be -1, under the lower
  // bound of 0, which std::clamp does not allow.
  if (cars.empty()) {
    log_error("car table is empty; using the default car");
    return fallback;
  }
  if (index < 0 || index >= static_cast<int>(cars.size())) {
    // With five cars, index 7 becomes 4 and index -1 becomes 0.
    const int clamped = std::clamp(index, 0, static_cast<int>(cars.size()) - 1);
    log_warn("car index " + std::to_string(index) + " is outside the car table; using " + std::to_string(clamped));
    index = clamped;
  }
  return cars[static_cast<std::size_t>(index)];
}

// Searches the cars only, not the archetypes, and compares names exactly. Gives null when nothing
// matches; the pointer is valid only until the vector changes.
const CarSettings* CarCatalogue::find(const std::string& name) const {
  for (const auto& c : cars)
    if (c.name == name) return &c;
  return nullptr;
}

// Everything is built in cat and moved to the result only if the table is still good at the end,
// so a failed parse returns an error and an empty catalogue, not the cars read before the fault.
CarCatalogueResult parse_car_catalogue(const std::string& json_text, const std::string& source) {
  CarCatalogueResult out;
  data::Table table(source);
  CarCatalogue cat;
  if (table.parse(json_text)) {
    const data::Node root = table.root();
    if (!root.is_object() || !root["archetypes"].is_object() || !root["cars"].is_list())
      root.fail("needs an \"archetypes\" object and a \"cars\" list");
    root.refuse_unknown({"comment"});

    const data::Node arch = root["archetypes"];
    // Each archetype starts from fresh defaults and goes through the same whole-car checks as a
    // car, so one that could not stand on its own stops the load even if no car uses it.
    for (const std::string& name : arch.keys()) {
      if (!table.ok()) break;
      CarSettings c;
      c.name = name;
      c.archetype = name;
      read_car(arch[name].as_entry("archetype \"" + name + "\""), c, false);
      cat.archetypes.push_back(std::move(c));
    }

    const auto cars = table.ok() ? root.list("cars") : std::vector<data::Node>{};
    for (std::size_t i = 0; i < cars.size() && table.ok(); ++i) {
      // The entry is labelled by its position until its name has been read; from then on messages
      // use the name.
      data::Node entry = cars[i].as_entry("car " + std::to_string(i));
      if (!entry.is_object()) {
        entry.fail("expected an object");
        break;
      }
      const std::string name = entry.required_text("name");
      if (!table.ok()) break;
      entry = entry.as_entry("car \"" + name + "\"");
      // A second car with the same name could not be reached through find(), which returns the
      // first match.
      if (cat.find(name)) {
        entry.fail_at("name", "is used by an earlier car");
        break;
      }
      const data::Node base_name = entry["archetype"];
      // A missing or non-text archetype becomes an empty string, so it ends in the same message as
      // an unknown name. The has() test must pass before arch[archetype] is used for the merge
      // below.
      const std::string archetype = base_name.is_text() ? base_name.text() : std::string();
      if (archetype.empty() || !arch.has(archetype)) {
        entry.fail_at("archetype", "must name one of the archetypes");
        break;
      }
      CarSettings c;
      c.name = name;
      c.archetype = archetype;
      // The car is read once from the merged object, so cross-field checks see the combined
      // values. If the archetype has a mass of 1200 and the car gives 1350, c gets 1350 and keeps
      // the archetype's other fields.
      read_car(table.merged(arch[archetype], entry, entry.entry()), c, true);
      cat.cars.push_back(std::move(c));
    }
  }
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

}  // namespace content
