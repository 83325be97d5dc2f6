// The start-up chain: timed scene loads from the splash to the menu.
#pragma once

#include "engine/core/core.hpp"

// Loads "First Scene" half a second of real time after it first becomes active.
class SplashToFirstScene : public plat::Component {
 public:
  void start() override;
};

// Counts the game's starts and moves on to "logoscen" after 12 s of game time.
class AutoLoadMenuScene : public plat::Component {
 public:
  void start() override;
};

// Loads "MainMenu" 6 s after it first becomes active.
class Redirect_ : public plat::Component {
 public:
  Redirect_();
  void start() override;
  void Redirec();
};
