// A small stage for the driving and mission rules: an engine with a preference store, the
// on-screen control state, one car with its scoring components and display labels, and the
// mission evaluator with a table. No physics and no vehicle unless a test adds them.
#pragma once

#include <string>
#include <vector>

#include "game/driving/edge.hpp"
#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/vehicle_audio.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/mission_table.hpp"
#include "engine/core/core.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/keys.hpp"

namespace testing_rig {

inline plat::Object& label(plat::Engine& e, const std::string& name, plat::Object* parent = nullptr) {
  plat::Object& o = e.create(name, parent);
  o.add<plat::ui::Label>();
  return o;
}

struct LevelRig {
  plat::Engine engine;
  plat::PrefStore prefs;
  plat::Object* controls = nullptr;
  myscript* ms = nullptr;
  plat::Object* car = nullptr;
  VehicleStandardInput* input = nullptr;
  EdgeOnCarManager* edges = nullptr;
  Manger_Changes* mc = nullptr;
  driftchecker* dc = nullptr;
  plat::Object *drift_panel = nullptr, *multi_panel = nullptr;
  plat::Object *running = nullptr, *multi = nullptr, *banked = nullptr, *lost = nullptr;

  // `steps_per_second` sets the physics step; frames are one step long.
  explicit LevelRig(float steps_per_second = 60.0f, int drift_check = 0) {
    engine.provide<plat::PrefStore>(&prefs);
    engine.time().fixed_delta_time = 1.0f / steps_per_second;
    prefs.set_int(progress::DriftCheck, drift_check);
    plat::Log::get().clear();
  }

  // Builds the scene with a mission record (used at level index 0). Like a real scene, every
  // component is created once the whole scene is there.
  void build(const missions::DriftMaker& record = {}) {
    engine.register_scene("Rig", [this, record](plat::Engine&) { assemble(record); });
    engine.load_scene_now("Rig");
  }

  void assemble(const missions::DriftMaker& record) {
    plat::Object& eval = engine.create("Evaluator");
    dc = &eval.add<driftchecker>();
    dc->dmaker.assign(100, record);

    controls = &engine.create("Controls");
    ms = &controls->add<myscript>();

    car = &engine.create("Car0");
    car->tag = "CAR";
    drift_panel = &engine.create("DriftPanel");
    multi_panel = &engine.create("MultiPanel");
    running = &label(engine, "Running", drift_panel);
    multi = &label(engine, "Multi", multi_panel);
    banked = &label(engine, "Banked");
    lost = &label(engine, "Lost");
    mc = &car->add<Manger_Changes>();
    mc->maindriftscore = running;
    mc->MainScoreAnimDrift_multiplier = multi;
    mc->MainScoreAnimDrift = banked;
    mc->DriftScoreMain_Anim_ui = lost;
    mc->TotalScore = &label(engine, "Total");
    mc->Edge_Totalscore = &label(engine, "EdgeTotal");
    edges = &car->add<EdgeOnCarManager>();
    edges->rightway = true;
    input = &car->add<VehicleStandardInput>();
  }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.tick(engine.time().fixed_delta_time);
  }

  // Holds the controls as a player's thumbs would, with the ramped values already at `steer` and
  // `pedal` (the scoring tests start at full lock).
  void hold(float steer, float pedal) {
    ms->AccelRat = steer;
    ms->SteerRat = pedal;
    ms->Down_Accel = steer > 0;
    ms->Up_Accel = steer < 0;
    ms->Down_Steer = pedal > 0;
    ms->Up_Steer = pedal < 0;
  }
  // Exact control values, with the control state's own ramp switched off.
  void set_exact(float steer, float pedal) {
    ms->set_enabled(false);
    ms->AccelRat = steer;
    ms->SteerRat = pedal;
  }

  std::string text(plat::Object* o) const { return driving::text_of(o); }
};

}  // namespace testing_rig
