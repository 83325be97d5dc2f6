// The small components on the buttons of the career and quick-play screens. Each button also
// carries a Myindex with its number (level, map or location slot).
#pragma once

#include <string>
#include <vector>

#include "game/menu/myindex.hpp"
#include "engine/core/core.hpp"

// On a career map page: the glow highlights of its level buttons, added by the buttons.
class Glow_Stores : public plat::Component {
 public:
  std::vector<plat::ObjRef> glowrefs;
};

// On a career level button (its first child is the glow highlight).
class Careerlevelunlock : public plat::Component {
 public:
  plat::ObjRef activelevelsprite;  // the lock overlay, hidden once the level is unlocked

  void awake() override;
  void on_enable() override;
  void update() override;
};

// On a career map button (its second child carries the lock sprite); covers levels num..num+4.
class Myunlock : public plat::Component {
 public:
  Myunlock();
  int num = 0;

  void on_enable() override;
  void update() override;
  void MyUnlock__();
};

// On a quick-play location button.
class QuickPlayUnlock_ : public plat::Component {
 public:
  QuickPlayUnlock_();
  std::vector<plat::ObjRef> offall;  // the button's looks; entry 2 is the unlocked look
  std::string Scene_Name;            // the gameplay scene to load
  bool freestyleHa = false;          // the button starts free driving

  void update() override;
  void QuickPlay_Redirect();
};

// Markers without behaviour.
class LevelLock : public plat::Component {};
class Unlocking : public plat::Component {};

// "SelLevel" of a quick-play scene name: India 0 ... Ship 7; -1 for a name outside the eight.
int quickplay_level_of(std::string_view scene_name);
