// The golden runs in WebAssembly, for Node.js: the same two runs the native golden test folds,
// checked against the same stored numbers. Exit code 0 when both match.
#include <cstdio>

#include "support/golden_runs.hpp"

int main() {
  const uint64_t vehicle = golden::vehicle_scenario();
  const uint64_t bot = golden::bot_level();
  std::printf("golden vehicle scenario 0x%016llx (stored 0x%016llx)\n", static_cast<unsigned long long>(vehicle),
              static_cast<unsigned long long>(golden::kVehicleScenario));
  std::printf("golden bot level        0x%016llx (stored 0x%016llx)\n", static_cast<unsigned long long>(bot),
              static_cast<unsigned long long>(golden::kBotLevel));
  const bool ok = vehicle == golden::kVehicleScenario && bot == golden::kBotLevel;
  std::printf("%s\n", ok ? "golden runs: the same bits as the native builds" : "golden runs: DIFFERENT from native");
  return ok ? 0 : 1;
}
