// The feel of each way of driving: the bot drives India's first career level through the chosen
// controls' own input path (the buttons' handlers, the tilt sensor, a thumb on the steering strip,
// auto-accelerate) and must finish it with the mission met. The figures are printed for the record.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/game_rig.hpp"
#include "game/driving/drive_controls.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"

namespace {

struct Way {
  const char* name;
  int preset;
  int auto_accel;
  driving::DriveControls::Source source;
};

TEST(BotPresets, EveryPresetFinishesIndiaLevelOneWithItsMissionMet) {
  const Way ways[] = {
      {"buttons", 0, 0, driving::DriveControls::Source::buttons},
      {"tilt", 1, 0, driving::DriveControls::Source::tilt},
      {"slider", 2, 0, driving::DriveControls::Source::slider},
      {"buttons + auto-accelerate", 0, 1, driving::DriveControls::Source::buttons},
      {"tilt + auto-accelerate", 1, 1, driving::DriveControls::Source::tilt},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    testing_rig::GameRig rig;
    rig.career(0);
    rig.prefs.set_int("ControlPreset", w.preset);
    rig.prefs.set_int("AutoAccel", w.auto_accel);
    ASSERT_TRUE(rig.load("India"));
    ASSERT_TRUE(content::attach_bot(rig.engine));
    plat::Object* line = rig.engine.find_path("FinishLine");
    auto* controls = rig.engine.find_component<driving::DriveControls>();
    ASSERT_TRUE(line && controls);
    bool seen_source = false;
    const bool finished = rig.until([&] {
      seen_source = seen_source || controls->source() == w.source;
      return line->get<Level_Cmpt>()->Once;
    }, 150);
    auto* clock = rig.engine.find_with_tag("RaceManager")->get<Timer_Script>();
    auto* dc = driftchecker::dc.get();
    auto* in = rig.engine.find_with_tag("CAR")->get<VehicleStandardInput>();
    std::printf("[feel] %-26s %s, %.0f s left; mission %s, bonus %s; drift %d, edge %d, hits %.0f\n", w.name,
                finished ? "finished" : "NOT FINISHED", static_cast<double>(clock->Minutes * 60 + clock->Sec_),
                dc->_Task1 ? "met" : "missed", dc->_Task2 ? "met" : "missed", in->_totaldriftscore,
                in->_totaledgedriftscore, static_cast<double>(dc->hitcount));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(dc->_Task1) << "mission";
    EXPECT_TRUE(seen_source) << "the steering came through the preset's own path";
  }
}

}  // namespace
