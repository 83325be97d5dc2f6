// Small display components of the driving screen, apart from the rules: they only change how
// labels and panels look, never the texts and values the game's components write.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.hpp"

namespace content {

// Hides the running drift score's box and the multiplier while no drift is running (the score
// label is blank), so the countdown shows no empty box and no "x 1".
class DriftScoreBox : public plat::Component {
 public:
  plat::ObjRef score;                // the running score's label
  std::vector<plat::ObjRef> panels;  // shown only with a score
  static constexpr float kPanelAlpha = 0.8f;
  void update() override;
};

// Hides a box's images (its back and anything drawn in it) while all of its texts are blank, and
// shows them again once one of them says something: the mission panel stays out of the countdown
// until its mission is written. The images are switched off, not the box: the game's components
// own its active flag, and the first-run hint fades the same box by its colours.
class HideWhileBlank : public plat::Component {
 public:
  plat::ObjRef box;
  std::vector<plat::ObjRef> texts;
  void update() override;
  bool hidden() const { return hidden_; }

 private:
  bool hidden_ = false;
  std::vector<plat::ObjRef> switched_off_;  // the images this switched off, to switch back on
};

// The results' numbers count up from zero once the final values are in and no ad covers the
// screen: a twin label shows the counting number over each real one, whose text stays exact.
class ResultsCountUp : public plat::Component {
 public:
  std::vector<plat::ObjRef> labels;
  plat::Ref<plat::Component> rolling;  // the rolling digits that run first (a counting effect)
  float seconds = 1.2f;
  void update() override;
  void on_disable() override;

 private:
  std::vector<std::string> finals_;
  float t_ = -1;  // < 0: not counting
  void show_twins(bool on);
};

// The results' buttons: a failed run that paid nothing has nothing to double, so it offers no
// video for it; the buttons shown share the row evenly.
class ResultsButtons : public plat::Component {
 public:
  plat::ObjRef failed_caption, silver;
  std::vector<plat::ObjRef> buttons;  // home, restart, next, double
  float step = 272, y = 0;            // canvas units
  void update() override;
};

}  // namespace content
