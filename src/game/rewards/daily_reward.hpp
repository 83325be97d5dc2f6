// The fifteen-day reward calendar of the menu. When the menu scene is created, `Daily_Reward1`
// decides from the stored date of the last offer whether a new day's tile is due; if so it hides
// the main menu, holds the menu controller back and shows the calendar with that tile clickable.
// `Reward_take` on each tile pays it. Days are counted in offers, not claims, and dates are UTC
// month and day of the month only.
#pragma once

#include <vector>

#include "engine/core/core.hpp"

namespace rewards {

struct UtcDate {
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Today's UTC date. The engine's UtcClock service when one is provided (tests, automation), else
// the system clock.
class UtcClock {
 public:
  virtual ~UtcClock() = default;
  virtual UtcDate today() const = 0;
};

// A clock that says what it is told.
class FixedClock : public UtcClock {
 public:
  explicit FixedClock(UtcDate d = {}) : date(d) {}
  UtcDate date;
  UtcDate today() const override { return date; }
};

UtcDate utc_today(const plat::Engine& e);

}  // namespace rewards

class Daily_Reward1 : public plat::Component {
 public:
  Daily_Reward1();

  plat::ObjRef Daily_Rewardscreen;
  plat::ObjRef mainmenu_;
  plat::ObjRef Claim_Silver, Claim_Gold;
  // The day tiles, index 0 = day 1: a button, a scale tween, a highlight at child 3, a claimed
  // mark at child 4, and a Reward_take.
  std::vector<plat::ObjRef> Highlited_sprite;
  std::vector<plat::ObjRef> Reward_Text;  // one label per tile, shown on the offered tile

  static constexpr int kDays = 15;

  // The calendar check runs at creation, before any component of the scene first runs.
  void awake() override;
  void Back_Btn();

  // The tile offered by this scene's check, or -1.
  int offered() const { return offered_; }

 private:
  void offer(int k);
  void advance();
  void set_controller_enabled(bool on);
  int offered_ = -1;
};

class Reward_take : public plat::Component {
 public:
  Reward_take();

  bool Silver_Reward = true;  // true: pays silver; false: pays gold
  int silvercoins = 0;
  int GoldCoins = 0;
  plat::ObjRef Silverclaim, Goldclaim;  // the pop-ups shown after a claim

  void Collect_Reward();
  void claim_1();
  void claim_2();

 private:
  bool claimed_ = false;
};
