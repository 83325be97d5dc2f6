/*
 * Runs the reward calendar check once when the menu comes up, and pays the tile the player taps.
 * awake() puts the menu in its plain state and compares the stored UTC date with today's; on a new
 * date advance() picks the tile from Claim_Day1, the index of the next tile to offer, and offer()
 * swaps the menu for the calendar. Reward_take credits the store at once, then uses a short
 * delayed call to swap the calendar for a pop-up.
 */
#include "game/rewards/daily_reward.hpp"

#include <ctime>

#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"

using menu::set_active;

namespace rewards {

UtcDate utc_today(const plat::Engine& e) {
  if (const UtcClock* c = e.service<UtcClock>()) return c->today();
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#if defined(_WIN32)
  gmtime_s(&tm, &now);
#else
  gmtime_r(&now, &tm);
#endif
  // tm_mon counts from 0 but tm_mday from 1, so only the month is shifted: 31 January arrives as 0
  // and 31 and leaves as 1 and 31.
  return {tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace rewards

// --- Daily_Reward1 -----------------------------------------------------------------------------------------

Daily_Reward1::Daily_Reward1() { op("Back_Btn", [this] { Back_Btn(); }); }

void Daily_Reward1::set_controller_enabled(bool on) {
  if (auto* c = object().get<ControllerMenu>()) c->set_enabled(on);
}

void Daily_Reward1::offer(int k) {
  plat::Object* tile = menu::obj_at(Highlited_sprite, k, "Highlited_sprite");
  if (!tile) {
    // A calendar step with no tile (a hand-edited store or short content): offer nothing rather
    // than freeze the menu behind an empty calendar.
    plat::log_warn("daily reward: no tile " + std::to_string(k) + " to offer");
    return;
  }
  set_active(Daily_Rewardscreen, true);
  set_controller_enabled(false);
  set_active(mainmenu_, false);
  menu::set_button_enabled(tile, true);
  set_active(menu::child(tile, 3), true);
  if (auto* tween = tile->get<plat::ui::TweenScale>()) tween->set_enabled(true);
  set_active(menu::obj_at(Reward_Text, k, "Reward_Text"), true);
  offered_ = k;
}

// The count moves on even when offer() finds no tile, so a missing tile does not block the ones
// after it. A stored 13 offers tile 13 and becomes 14; 14 offers the last tile and clears both
// Claim_Day1 and Time, which makes the next awake() start again at tile 0.
void Daily_Reward1::advance() {
  plat::PrefStore& store = menu::prefs(engine());
  const int c = store.get_int(progress::Claim_Day1);
  if (c == 0) {
    store.set_int(progress::Claim_Day1, 1);
  } else if (c >= 1 && c <= 13) {
    offer(c);
    store.set_int(progress::Claim_Day1, c + 1);
  } else if (c == kDays - 1) {
    offer(c);
    store.set_int(progress::Claim_Day1, 0);
    store.set_int(progress::Time, 0);
  } else {
    plat::log_warn("daily reward: stored Claim_Day1=" + std::to_string(c) + " is outside 0..14; the calendar waits");
  }
}

void Daily_Reward1::awake() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  set_active(Daily_Rewardscreen, false);
  set_active(mainmenu_, true);
  set_controller_enabled(true);
  for (std::size_t i = 0; i < Highlited_sprite.size(); ++i) {
    menu::set_button_enabled(Highlited_sprite[i].get(), false);
    set_active(menu::obj_at(Reward_Text, static_cast<long long>(i), "Reward_Text"), false);
  }
  // Time at 0 means no calendar is running, so a tile is offered without comparing dates. Today's
  // date is stored first, so the check below finds a difference of 0 and returns instead of
  // offering a second tile.
  if (store.get_int(progress::Time) == 0) {
    const rewards::UtcDate d = rewards::utc_today(e);
    store.set_int(progress::Time, 1);
    store.set_int(progress::Month, d.month);
    store.set_int(progress::Day, d.day);
    offer(store.get_int(progress::Claim_Day1));
    store.set_int(progress::Claim_Day1, 1);
  }
  const rewards::UtcDate d = rewards::utc_today(e);
  // Day numbers compare only within one month: going from the 31st to the 1st would give -30, so a
  // changed month advances without the subtraction. From the 10th to the 14th gives 4 but still
  // one advance, so days away do not skip tiles.
  if (d.month == store.get_int(progress::Month)) {
    // In 64 bits: a stored day far below any real one (a hand edit) must not wrap.
    if (static_cast<int64_t>(d.day) - store.get_int(progress::Day) < 1) return;
    advance();
    store.set_int(progress::Day, d.day);
  } else {
    store.set_int(progress::Month, d.month);
    store.set_int(progress::Day, d.day);
    advance();
  }
}

void Daily_Reward1::Back_Btn() {
  set_controller_enabled(true);
  set_active(Daily_Rewardscreen, false);
  set_active(Claim_Gold, false);
  set_active(Claim_Silver, false);
  menu::click(engine());
}

// --- Reward_take ----------------------------------------------------------------------------------------------

Reward_take::Reward_take() {
  op("Collect_Reward", [this] { Collect_Reward(); });
  op("claim_1", [this] { claim_1(); });
  op("claim_2", [this] { claim_2(); });
}

void Reward_take::Collect_Reward() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  // One claim per offer: a second tap before the pop-up replaces the calendar pays nothing.
  if (claimed_) return;
  claimed_ = true;
  menu::set_button_enabled(&object(), false);
  plat::log_info("Get_Silver");
  if (Silver_Reward) {
    // Paid before the delayed swap, so leaving the scene during the 0.22 s does not lose the
    // reward.
    progress::add_to(store, progress::TCoins, silvercoins);
    set_active(menu::child(&object(), 4), true);
    invoke("claim_1", 0.22f);
  } else {
    set_active(menu::child(&object(), 4), true);
    progress::add_to(store, progress::TotalGold, GoldCoins);
    invoke("claim_2", 0.2f);
  }
  menu::click(e);
}

namespace {
// Null when there is no parent, or the parent has none.
plat::Object* grandparent(plat::Object& o) { return o.parent() ? o.parent()->parent() : nullptr; }
}  // namespace

void Reward_take::claim_1() {
  set_active(grandparent(object()), false);
  set_active(Silverclaim, true);
}

void Reward_take::claim_2() {
  set_active(grandparent(object()), false);
  set_active(Goldclaim, true);
}
