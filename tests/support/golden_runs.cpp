/*
 * Replays two fixed simulations and folds their state into one 64-bit number each, so that a
 * single differing bit shows. The vehicle scenario folds every physics step, while the bot level
 * folds a pose every 30th frame and then the results. The order and types of the folded values are
 * part of the number, so adding, dropping or moving one changes it just as a change in the
 * simulation does.
 */
#include "support/golden_runs.hpp"

#include <cstddef>

#include "content/data/game_data.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "content/data/game_data.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "support/game_rig.hpp"
#include "support/vehicle_rig.hpp"

namespace golden {

void Fold::add(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h_ ^= p[i];
    h_ *= 0x100000001b3ull;
  }
}

namespace {

void add_pose(Fold& f, const plat::Vec3& p, const plat::Quat& q) {
  for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) f.add(v);
}

}  // namespace

uint64_t vehicle_scenario() {
  plat::testing::VehicleRig rig(plat::CarSettings{}, {0, 0, 0}, 30);
  Fold f;
  auto run = [&](float seconds) {
    // Adding a half rounds to the nearest step, so 0.6 s gives 36 steps.
    const int n = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < n; ++i) {
      rig.step();
      add_pose(f, rig.position(), rig.rot);
      f.add(rig.car.speed());
    }
  };
  // Away, a flick to the right on the handbrake, a counter-steered slide, and a spin to a stop.
  rig.driver.accelerate = true;
  run(4);
  rig.driver.steer_right = true;
  rig.driver.handbrake = true;
  run(0.6f);
  rig.driver.handbrake = false;
  rig.driver.steer_right = false;
  rig.driver.steer_left = true;
  run(2.5f);
  rig.driver.steer_left = false;
  rig.driver.steer_right = true;
  run(3);
  rig.driver.accelerate = false;
  rig.driver.brake_pedal = true;
  rig.driver.handbrake = true;
  run(4);
  return f.value();
}

uint64_t bot_level(bool scenery_drawn) {
  testing_rig::GameRig rig;
  // Must be set before the load, which builds the scenery.
  plat::Picture::of(rig.engine).drawn = scenery_drawn;
  rig.career(kBotLevelIndex);
  rig.prefs.set_int("HighestLevel", kBotLevelIndex);
  const auto& table = content::shipped_game_data().missions;
  // Every failed setup returns 0, which can't match the stored number.
  if (static_cast<std::size_t>(kBotLevelIndex) >= table.career_levels()) return 0;
  if (!rig.load(table.scene_name[kBotLevelIndex]) || !content::attach_bot(rig.engine)) return 0;
  const auto& rec = table.records[kBotLevelIndex];
  // Ten seconds more than the level's own time, at 60 frames a second: two minutes give 7800
  // frames. This ends the loop even if the level never finishes.
  const int limit_frames = (rec.timermins * 60 + rec.timersec + 10) * 60;
  plat::Object* line = rig.engine.find_path("FinishLine");
  plat::Object* car = rig.engine.find_with_tag("CAR");
  if (!line || !car) return 0;
  Fold f;
  for (int i = 0; i < limit_frames && !line->get<Level_Cmpt>()->Once; ++i) {
    rig.frames(1);
    if (i % 30 == 0) add_pose(f, car->position(), car->rotation());
  }
  auto* in = car->get<VehicleStandardInput>();
  auto* clock = rig.engine.find_with_tag("RaceManager")->get<Timer_Script>();
  f.add(static_cast<int32_t>(line->get<Level_Cmpt>()->Once ? 1 : 0));
  f.add(in->_totaldriftscore);
  f.add(in->_totaledgedriftscore);
  f.add(clock->Minutes * 60 + clock->Sec_);
  // Without a drift checker the two task flags are left out of the fold.
  if (auto* dc = driftchecker::dc.get()) {
    f.add(static_cast<int32_t>(dc->_Task1 ? 1 : 0));
    f.add(static_cast<int32_t>(dc->_Task2 ? 1 : 0));
  }
  return f.value();
}

}  // namespace golden
