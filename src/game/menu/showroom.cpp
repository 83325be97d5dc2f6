// The showroom: stepping through the cars, the shown car's buttons, buying it or unlocking it by
// videos.
#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/progress.hpp"

using menu::set_active;

void ControllerMenu::NextCar() {
  const int last = static_cast<int>(All_Cars.size()) - 1;
  if (presentcarid >= last) {
    // The next button is hidden on the last car; a call that gets here anyway must not step off
    // the end of the list.
    plat::log_warn("NextCar: already on the last car");
    menu::click(engine());
    return;
  }
  menu::set_all_active(All_Cars, false);
  menu::set_all_active(cardetailes_, false);
  presentcarid += 1;
  set_active(menu::obj_at(All_Cars, presentcarid, "All_Cars"), true);
  if (presentcarid > 0) set_active(Prevbtn, true);
  if (presentcarid == last) set_active(nextbtn, false);
  set_active(menu::obj_at(cardetailes_, presentcarid, "cardetailes_"), true);
  menu::click(engine());
}

void ControllerMenu::PrevCar() {
  const int last = static_cast<int>(All_Cars.size()) - 1;
  if (presentcarid <= 0) {
    plat::log_warn("PrevCar: already on the first car");
    menu::click(engine());
    return;
  }
  menu::set_all_active(All_Cars, false);
  menu::set_all_active(cardetailes_, false);
  presentcarid -= 1;
  set_active(menu::obj_at(All_Cars, presentcarid, "All_Cars"), true);
  if (presentcarid == 0) set_active(Prevbtn, false);
  if (presentcarid != last) set_active(nextbtn, true);
  set_active(menu::obj_at(cardetailes_, presentcarid, "cardetailes_"), true);
  menu::click(engine());
}

void ControllerMenu::showroom_state() {
  plat::Engine& e = engine();
  const bool owned = progress::car_is_owned(menu::pref_int(e, progress::car_owned(presentcarid)));
  set_active(Career_btn, owned);
  set_active(QuickPlay_btn, owned);
  set_active(coins_btn, !owned);
  set_active(Lock_, !owned);
  set_active(video_btn, !owned);
  set_active(carmodiftbtn, owned);
  set_active(buy_hand, !owned);
  set_active(playhand, owned);
  if (owned) return;
  if (const int* price = menu::at(All_Car_prices, presentcarid, "All_Car_prices"))
    menu::set_first_child_text(coins_btn.get(), std::to_string(*price));
  const int videos = menu::pref_int(e, progress::car_lock(presentcarid));
  currentidvideo_ = videos == 5 ? 4 : videos;
  menu::set_first_child_text(video_btn.get(), progress::counter_label(currentidvideo_));
}

void ControllerMenu::buy_car() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  const int* price = menu::at(All_Car_prices, presentcarid, "All_Car_prices");
  // The buy button shows only for a locked car; an owned one is never paid for twice.
  const bool owned = progress::car_is_owned(store.get_int(progress::car_owned(presentcarid)));
  if (price && !owned && progress::spend_silver(store, *price)) {
    store.set_int(progress::car_owned(presentcarid), 1);
    menu::unlock_sound(e);
  }
  menu::click(e);
}

void ControllerMenu::Watch_A_video_tounlock() {
  ask_for_video("Car");
  menu::click(engine());
}
