// The driving display of a gameplay scene, laid out on the 1920x1080 reference canvas the way
// racing players know it: steering bottom-left, pedals bottom-right with the handbrake above-left
// of them, pause and camera top-right, laps top-left, clock and speed top-centre, the drift score
// centre-top, the rev counter bottom-centre, and the results, pause and continue panels centred.
#pragma once

#include <array>
#include <vector>

#include "engine/core/core.hpp"

class myscript;

namespace content {

// Hides its targets whenever its own object is shown.
class HideOnShow : public plat::Component {
 public:
  std::vector<plat::ObjRef> targets;
  void on_enable() override;
};

// On the pause panel: shows the keyboard and pad help beside the buttons unless the player has
// touched the screen (a phone), where the panel narrows to its buttons alone.
class ControlsHelp : public plat::Component {
 public:
  plat::ObjRef help;
  std::vector<plat::ObjRef> column;  // moved aside to make room for the help
  plat::ObjRef calibrate;            // shown for tilt steering, below the column
  float wide = 1280, narrow = 720, column_x = -290;
  float short_height = 620, tall_height = 840;
  void on_enable() override;

 private:
  float base_y(const plat::ObjRef& o);  // where it was built, before any lift
  std::vector<std::pair<plat::ObjRef, float>> base_;
};

struct Hud {
  plat::Object* root = nullptr;     // the canvas
  plat::Object* driving = nullptr;  // the driving display (hidden at the end of a run and in pause)
  // Controls
  plat::Object *steer_left = nullptr, *steer_right = nullptr, *accelerator = nullptr, *brake = nullptr,
               *handbrake = nullptr, *pause = nullptr, *camera = nullptr;
  plat::Object *slider = nullptr, *slider_knob = nullptr;  // the steering strip and its knob
  plat::Object* controls_help = nullptr;                   // keys and pad, on the pause panel
  // Clock, laps, speed
  plat::Object *minutes = nullptr, *seconds = nullptr, *millis = nullptr, *speed = nullptr, *laps = nullptr;
  plat::Object *laps_group = nullptr, *clock_group = nullptr, *free_caption = nullptr;
  // Drift display
  plat::Object *running = nullptr, *multiplier = nullptr, *banked = nullptr, *lost = nullptr;
  plat::Object *total = nullptr, *edge_total = nullptr;
  plat::Object *edge_banked_left = nullptr, *edge_banked_right = nullptr, *edge_lost_left = nullptr,
               *edge_lost_right = nullptr;
  plat::Object* wrong_way = nullptr;
  // Mission display
  plat::Object *mission_panel = nullptr, *current_bar = nullptr, *mission_bar = nullptr, *mission_text = nullptr,
               *bonus_text = nullptr;
  // Countdown captions
  plat::Object *ready = nullptr, *go = nullptr;
  // Rev counter
  plat::Object *meter = nullptr, *needle = nullptr, *boost_needle = nullptr, *accel_needle = nullptr, *accel_fill = nullptr;
  // Panels
  plat::Object *pause_panel = nullptr, *resume = nullptr, *pause_restart = nullptr, *pause_home = nullptr;
  plat::Object *timeup = nullptr, *timeup_fill = nullptr, *timeup_gold = nullptr, *timeup_video = nullptr,
               *timeup_later = nullptr;
  plat::Object *results = nullptr, *completed_caption = nullptr, *failed_caption = nullptr;
  // Results rows: race finish, drift, time, edge, mission, bonus; points and silver columns.
  std::array<plat::Object*, 6> points{}, coins{};
  plat::Object *total_points = nullptr, *gold = nullptr, *silver = nullptr;
  plat::Object *home = nullptr, *restart = nullptr, *next = nullptr, *double_coins = nullptr;
  plat::Object *race_complete = nullptr, *level_failed = nullptr, *loading = nullptr;
};

// Builds the display; the buttons are bound to `controls` (the on-screen control state) here and
// to the other components by the scene builder.
Hud build_hud(plat::Engine& e, myscript& controls);

}  // namespace content
