// The feel of a drift on every location with every car archetype, driven the way a thumb drives:
// the accelerator held, the steering pressed to full lock through a corner and let go after it.
// Whenever the drift score runs the car must be visibly sideways; a held drift must not spin;
// letting go of the steering must straighten the car.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <ostream>
#include <tuple>

#include "content/bot/bot.hpp"
#include "engine/math/elementary.hpp"
#include "engine/physics/physics.hpp"
#include "content/data/car_catalogue.hpp"
#include "engine/vehicle/car_settings.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/telemetry.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/mission_table.hpp"
#include "support/drift_feel.hpp"
#include "support/game_rig.hpp"

namespace {

// A player's thumbs: the accelerator always down; through a corner the steering button on the
// corner's side held at full lock, let go once the car points down the road again; on a straight
// a short press now and then to stay on the road.
class ThumbDriver : public plat::Component {
 public:
  void start() override {
    if (auto* info = engine().find_component<content::CourseInfo>()) path_ = info->path;
  }
  void fixed_update() override {
    myscript* ms = myscript::myscript_ref.get();
    plat::Object* car = engine().find_with_tag("CAR");
    if (!ms || !car || !path_) return;
    auto* input = car->get<VehicleStandardInput>();
    if (!input || !input->is_live()) return;
    const float dt = engine().time().delta_time;
    const plat::Vec3 pos = car->position();
    s_ = path_->nearest(pos, s_);
    const float speed = std::fabs(driving::vehicle_speed(car));
    // Against a wall: back away with the wheel turned toward the road, then go again.
    if (backing_ > 0) {
      backing_ -= dt;
      pedal(ms, -1);
      steer(ms, path_->offset(pos, s_) > 0 ? 1 : -1);
      return;
    }
    stuck_ = speed < 2.0f ? stuck_ + dt : 0.0f;
    if (stuck_ > 1.0f) {
      backing_ = 1.5f;
      stuck_ = 0;
      return;
    }
    pedal(ms, 1);
    // Still rolling back from backing away: the wheel straight until the car goes forward again.
    if (driving::vehicle_speed(car) < -0.5f) {
      held_ = 0;
      steer(ms, 0);
      return;
    }
    // Where the car is going: its velocity, or its nose when slow.
    plat::Vec3 dir = car->forward();
    if (auto* rb = driving::body_of(car); rb && speed > 3.0f) dir = rb->velocity;
    dir.y = 0;
    auto angle_to = [&](float ahead) {
      plat::Vec3 to = path_->position(s_ + ahead) - pos;
      to.y = 0;
      return plat::atan2(cross(dir, to).y, dot(dir, to)) * plat::kRad2Deg;  // + to the right
    };
    // The corner coming up: mean curvature a little ahead (+ turning right).
    const float lead = std::clamp(0.4f * speed, 4.0f, 14.0f);
    float k = 0;
    for (float d = 0; d <= 12.0f; d += 2.0f) k += path_->curvature(s_ + lead + d) / 7.0f;
    const float aim = angle_to(std::clamp(8.0f + 0.5f * speed, 12.0f, 28.0f));
    if (held_ == 0) {
      if (std::fabs(k) > kCorner && aim * k > 0) held_ = k > 0 ? 1 : -1;  // into the corner
      else if (std::fabs(aim) > kStraightPress) held_ = aim > 0 ? 1 : -1;  // a correction
    } else {
      const bool corner_left = std::fabs(k) < kCorner * 0.5f || k * static_cast<float>(held_) < 0;
      const float towards = aim * static_cast<float>(held_);  // + while the road is still on the held side
      if ((corner_left && towards < kRelease) || towards < -kOvershoot) held_ = 0;
    }
    steer(ms, held_);
  }

 private:
  static constexpr float kCorner = 0.008f;      // corners tighter than about 125 m (1/m)
  static constexpr float kStraightPress = 14.0f, kRelease = 3.0f, kOvershoot = 12.0f;  // (deg)
  void steer(myscript* ms, int dir) {
    if (dir == steer_) return;
    steer_ = dir;
    ms->call(dir > 0 ? "AccelDown" : dir < 0 ? "AccelUp" : "release");
  }
  void pedal(myscript* ms, int dir) {
    if (dir == pedal_) return;
    pedal_ = dir;
    ms->call(dir > 0 ? "SteerDown" : dir < 0 ? "SteerUp" : "releaseSteer");
  }
  std::shared_ptr<const content::TrackPath> path_;
  float s_ = -1, stuck_ = 0, backing_ = 0;
  int held_ = 0, steer_ = 0, pedal_ = 0;
};

struct Archetype {
  std::string name;
  int car = 0;  // the first car of the archetype in the showroom
};

void PrintTo(const Archetype& a, std::ostream* os) { *os << a.name; }

std::vector<Archetype> archetypes() {
  auto r = content::load_car_catalogue();
  EXPECT_TRUE(r.ok()) << r.error;
  std::vector<Archetype> out;
  for (const auto& a : r.catalogue.archetypes)
    for (std::size_t i = 0; i < r.catalogue.cars.size(); ++i)
      if (r.catalogue.cars[i].archetype == a.name) {
        out.push_back({a.name, static_cast<int>(i)});
        break;
      }
  return out;
}

// A minute of driving after the standing start: the lap's first corners alone say too little.
constexpr float kStint = 60.0f;
constexpr float kWarmUp = 8.0f;

testing_rig::DriftFeel drive_stint(const char* scene, int car) {
  testing_rig::GameRig rig;
  rig.quick(static_cast<int>(std::find_if(std::begin(missions::kLocations), std::end(missions::kLocations),
                                          [&](const char* s) { return std::string(s) == scene; }) -
                             std::begin(missions::kLocations)),
            true, car);
  driving::TelemetryLog log;
  rig.engine.provide<driving::DriveTelemetry>(&log);
  EXPECT_TRUE(rig.load(scene));
  rig.engine.create("Thumb").add<ThumbDriver>();
  const char* stint = std::getenv("SLIPANGLE_FEEL_SECONDS");  // a longer or shorter look by hand
  rig.seconds((stint ? static_cast<float>(std::atof(stint)) : kStint) + 3.0f);
  // SLIPANGLE_FEEL_CSV=DIR keeps each run's telemetry for a look (scripts/plot_telemetry.py).
  if (const char* dir = std::getenv("SLIPANGLE_FEEL_CSV")) {
    driving::TelemetryCsv csv;
    std::string error;
    if (csv.open(std::string(dir) + "/" + scene + "_" + std::to_string(car) + ".csv", error))
      for (const auto& x : log.samples) csv.record(x);
  }
  // The standing start is not drifting yet: the figures count from kWarmUp seconds after "Go".
  const float dt = rig.engine.time().fixed_delta_time;
  const auto skip = std::min(log.samples.size(), static_cast<std::size_t>(kWarmUp / dt));
  return testing_rig::measure_drift_feel({log.samples.begin() + static_cast<std::ptrdiff_t>(skip), log.samples.end()}, dt);
}

// One cell a test, so the suite spreads them over the machine's cores.
class DriftFeelOf : public ::testing::TestWithParam<std::tuple<const char*, Archetype>> {};

TEST_P(DriftFeelOf, SlidesWhileTheScoreRunsHoldsAndStraightens) {
  const char* scene = std::get<0>(GetParam());
  const Archetype& a = std::get<1>(GetParam());
  const testing_rig::DriftFeel f = drive_stint(scene, a.car);
  std::printf("[feel] %-8s %-9s %s, %d scoring steps\n", scene, a.name.c_str(), f.row().c_str(), f.scoring_steps);
  EXPECT_GT(f.scoring_steps, 120) << "the thumb drifts";
  EXPECT_GE(f.sliding_share(), 0.70f) << "sideways while the drift score runs";
  EXPECT_LT(f.max_held_slip, testing_rig::DriftFeel::kSpinDeg) << "a held drift never spins";
  EXPECT_EQ(f.slow_recoveries, 0) << "centred, straight within 1.5 s; worst " << f.worst_recovery << " s";
}

INSTANTIATE_TEST_SUITE_P(Cells, DriftFeelOf,
                         ::testing::Combine(::testing::ValuesIn(missions::kLocations), ::testing::ValuesIn(archetypes())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
