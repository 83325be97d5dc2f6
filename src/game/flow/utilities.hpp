// Small timed show, hide and display helpers the scenes use.
#pragma once

#include "engine/core/core.hpp"

// Turns on the projector of its object one second after it first becomes active.
class OnNow : public plat::Component {
 public:
  OnNow();
  void start() override;
  void Now_();
};

// Shows `cancel_btn` two seconds after every enabling, so a close button never appears at once.
class OnCancelSlowly : public plat::Component {
 public:
  plat::ObjRef cancel_btn;

  OnCancelSlowly();
  void on_enable() override;
  void OnNow();
};

// Hides its own object `time_` seconds after every enabling.
class SelfOff : public plat::Component {
 public:
  float time_ = 1.2f;  // s

  SelfOff();
  void on_enable() override;
  void Off_();
};

// Destroys its own object three seconds after it is enabled.
class OffSelf : public plat::Component {
 public:
  OffSelf();
  void on_enable() override;
};

// Keeps `select` visible exactly while `reference` is hidden.
class Adjustment : public plat::Component {
 public:
  plat::ObjRef reference;
  plat::ObjRef select;

  void update() override;
  void on_disable() override;
};

// Drains its sprite's fill after a two-second delay and then disables `video_btn`'s button.
class Disable_Fill : public plat::Component {
 public:
  plat::ObjRef video_btn;
  bool now = false;

  Disable_Fill();
  void start() override;
  void update() override;
  void Go();
};

// Shows the silver ("TCoins") or gold ("TotalGold") balance on its label, every frame.
class MyTotalSilverGoldcoins : public plat::Component {
 public:
  bool SilversCoins = true;

  void update() override;
};
