// Driving telemetry: one sample per physics step of the car in play, for tuning the car's feel.
//
// Design note
// - VehicleStandardInput hands a sample to the engine's DriveTelemetry service (if one is
//   provided) at the end of every physics step it drives the car: the control state it read, what
//   the car did, and whether the drift score ran that step. Nothing is recorded when no service
//   is provided, so the game pays nothing for it.
// - TelemetryCsv writes the samples as CSV (the app's --telemetry FILE); tests provide their own
//   sink and read the samples directly. scripts/plot_telemetry.py draws a CSV file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/core.hpp"

namespace driving {

struct TelemetrySample {
  uint64_t step = 0;      // the engine's physics step count
  float speed = 0;        // the speedometer reading (forward speed in m/s × 5)
  float slip_deg = 0;     // body heading against the velocity, + travelling right of the nose (deg); 0 below 2 m/s
  float yaw_rate = 0;     // + turning right (deg/s)
  float steer = 0;        // steering value read, -1..1
  float pedal = 0;        // pedal value read, + accelerator, - brake
  float handbrake = 0;    // 0..1
  bool scoring = false;   // a drift step ran: the drift is open and adding points
  // Per wheel (front left, front right, rear left, rear right).
  std::array<float, 4> wheel_slip_angle{};  // (deg)
  std::array<float, 4> wheel_slip_ratio{};  // (1)
  std::array<float, 4> wheel_skid{};        // marks and smoke strength, 0..1
};

// Samples the car (its vehicle and rigid body) after the input component has fed it.
TelemetrySample sample_car(const plat::Object* car, float steer, float pedal, float handbrake, bool scoring,
                           uint64_t step);

// The service VehicleStandardInput reports to.
class DriveTelemetry {
 public:
  virtual ~DriveTelemetry() = default;
  virtual void record(const TelemetrySample& s) = 0;
};

// Keeps every sample (tests, tools).
class TelemetryLog final : public DriveTelemetry {
 public:
  std::vector<TelemetrySample> samples;
  void record(const TelemetrySample& s) override { samples.push_back(s); }
};

std::string telemetry_header();
std::string telemetry_row(const TelemetrySample& s);

// Writes CSV to a file: the header at open, a row per sample, flushed when closed.
class TelemetryCsv final : public DriveTelemetry {
 public:
  TelemetryCsv() = default;
  ~TelemetryCsv() override;
  TelemetryCsv(const TelemetryCsv&) = delete;
  TelemetryCsv& operator=(const TelemetryCsv&) = delete;
  // False (and a message in `error`) when the file cannot be written.
  bool open(const std::string& path, std::string& error);
  void close();
  bool is_open() const { return file_ != nullptr; }
  void record(const TelemetrySample& s) override;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace driving
