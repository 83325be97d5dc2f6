// The first-run hint of the first career level: three short pictures with few words (hold the
// accelerator and steer to drift; let go to bank; a crash loses it), shown once, over the level.
//
// It comes up when the car is handed over (after "GO!"), in the middle of the screen clear of the
// controls, and takes no touches but its own two buttons: the level plays on beneath it, so a
// player (or a script) that drives at once is never held up. The mission panel it would cover
// fades out meanwhile; while the driving display is away (pause, time-up, results) it waits. Each picture stays a few seconds,
// "next" moves on, "skip" closes it. It is marked shown (key "DriftHint") as it appears, so a
// player who quits mid-way is not shown it again.
//
// Paths: HUD/FirstRunHint/{Page0,Page1,Page2,Next,Skip}
#pragma once

#include <utility>
#include <vector>

#include "engine/core/core.hpp"

namespace content {

class FirstRunHint : public plat::Component {
 public:
  FirstRunHint();
  std::vector<plat::ObjRef> pages;
  std::vector<plat::ObjRef> dots;  // one a page; the current one lit
  plat::ObjRef panel;           // the hint itself, shown while it runs
  plat::ObjRef next_caption;    // "NEXT", "DRIVE!" on the last page
  plat::ObjRef driving;         // the driving display: the hint shows only with it
  plat::ObjRef covered;         // faded out while the hint is up (the mission panel)
  float show_after = 3.3f;      // s of game time after the scene starts (the car is released at 3)
  float page_seconds = 3.5f;    // s of real time per picture

  void start() override;
  void update() override;
  void Next();
  void Skip();
  int page() const { return page_; }
  bool showing() const { return page_ >= 0; }

 private:
  void show_page(int p);
  void fade_covered(bool out);
  std::vector<std::pair<plat::Component*, float>> faded_;
  bool armed_ = false;  // the first career level, not yet shown
  int page_ = -1;
  float t_ = 0;
};

// Builds the hint on the HUD's canvas (hidden) and its controller; `covered` fades while it shows.
FirstRunHint& build_first_run_hint(plat::Engine& e, plat::Object& hud_root, plat::Object& driving,
                                   plat::Object& covered);

}  // namespace content
