// The one-time store rating prompt: `Rate_popup` opens the rating screen 1.5 s after it first
// starts on a device, and never again; `Stars_rate` lets the player pick one to five stars, and
// offers the store page for four or five, a thank-you for fewer. Nothing is stored or sent.
#pragma once

#include <vector>

#include "engine/core/core.hpp"

class Rate_popup : public plat::Component {
 public:
  Rate_popup();
  plat::ObjRef Rate_Screen;

  void start() override;
  void Now_();
  void Close_Btn();
};

class Stars_rate : public plat::Component {
 public:
  Stars_rate();
  std::vector<plat::ObjRef> allstars;  // the filled stars, index 0 = first
  plat::ObjRef okthanks;   // thank-you button, for ratings 1 to 3
  plat::ObjRef _continue;  // store-page button, for ratings 4 and 5
  int val = 0;             // the rating, 0 = none yet

  // `own` is the star button tapped; its name "1".."5" is the rating.
  void stars_fill(plat::Object* own);
  void Okthanks_();
  void Continue();
};
