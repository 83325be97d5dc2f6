/*
 * Turns the car's state into a flat sample and writes samples as CSV text. sample_car reads the
 * vehicle, telemetry_row formats the result, and TelemetryCsv owns the file from open to close.
 * The header and the row are built separately, so their column order must be changed together.
 */
#include "game/driving/telemetry.hpp"

#include <cerrno>
#include <cstring>

#include "engine/physics/physics.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace driving {

TelemetrySample sample_car(const plat::Object* car, float steer, float pedal, float handbrake, bool scoring,
                           uint64_t step) {
  TelemetrySample s;
  s.step = step;
  s.steer = steer;
  s.pedal = pedal;
  s.handbrake = handbrake;
  s.scoring = scoring;
  // The controls are already stored, so a missing car or vehicle still yields a usable sample
  // whose motion fields stay zero.
  const auto* v = car ? car->get<plat::Vehicle>() : nullptr;
  if (!v) return s;
  s.speed = v->speed() * 5.0f;
  s.slip_deg = v->body_slip_angle();
  if (const plat::Rigidbody* rb = v->body()) s.yaw_rate = rb->angular_velocity.y * plat::kRad2Deg;
  for (int i = 0; i < 4; ++i) {
    const plat::WheelState& w = v->wheel(i);
    s.wheel_slip_angle[static_cast<std::size_t>(i)] = w.slip_angle;
    s.wheel_slip_ratio[static_cast<std::size_t>(i)] = w.slip_ratio;
    s.wheel_skid[static_cast<std::size_t>(i)] = w.skid;
  }
  return s;
}

std::string telemetry_header() {
  std::string h = "step,speed,slip_deg,yaw_rate,steer,pedal,handbrake,scoring";
  // Columns go by quantity, then wheel: four slip angles, four ratios, four skids, matching the
  // array order in telemetry_row.
  for (const char* w : {"fl", "fr", "rl", "rr"}) h += std::string(",") + w + "_slip_deg";
  for (const char* w : {"fl", "fr", "rl", "rr"}) h += std::string(",") + w + "_slip_ratio";
  for (const char* w : {"fl", "fr", "rl", "rr"}) h += std::string(",") + w + "_skid";
  return h;
}

std::string telemetry_row(const TelemetrySample& s) {
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%llu,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d",
                        static_cast<unsigned long long>(s.step), s.speed, s.slip_deg, s.yaw_rate, s.steer, s.pedal,
                        s.handbrake, s.scoring ? 1 : 0);
  // snprintf returns the length it wanted, which is used here as the size. The largest float takes
  // 44 characters with its sign and decimals, so the row's fixed part stays below 300 of the 512.
  std::string row(buf, static_cast<std::size_t>(std::max(0, n)));
  for (const auto* arr : {&s.wheel_slip_angle, &s.wheel_slip_ratio, &s.wheel_skid})
    for (float x : *arr) {
      n = std::snprintf(buf, sizeof buf, ",%.3f", x);
      row.append(buf, static_cast<std::size_t>(std::max(0, n)));
    }
  return row;
}

TelemetryCsv::~TelemetryCsv() { close(); }

bool TelemetryCsv::open(const std::string& path, std::string& error) {
  // Reopening closes the previous file first, so its handle does not leak; mode "w" then empties
  // an existing file.
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "telemetry: cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string h = telemetry_header() + "\n";
  std::fputs(h.c_str(), file_);
  return true;
}

void TelemetryCsv::close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

void TelemetryCsv::record(const TelemetrySample& s) {
  if (!file_) return;
  const std::string row = telemetry_row(s) + "\n";
  std::fputs(row.c_str(), file_);
}

}  // namespace driving
