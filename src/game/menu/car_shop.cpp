// The car modification shop: neon, head-light and wheel options of the shown car, previewed on
// selection, bought with silver or unlocked by videos, applied the moment an owned one is shown.
#include "game/menu/car_look.hpp"
#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/progress.hpp"

using menu::set_active;

// --- screens ----------------------------------------------------------------------------------------

void ControllerMenu::car_modifyBtn() {
  set_active(mainmenuscreen, false);
  set_active(carmodifyscree, true);
  menu::click(engine());
}

// One of the three option lists in place of the main list.
void ControllerMenu::car_neonSelect() {
  // The active list doubles as the shop's mode: car_shop_state and Purchase_Withcoins look at
  // which list is active to know the kind of option in play, so only one should be open at a time.
  menu::show_only(neaonlist, {&neaonlist, &tirelist, &Headlightlist, &mainlist_});
  menu::click(engine());
}

void ControllerMenu::car_tireSelect() {
  menu::show_only(tirelist, {&neaonlist, &tirelist, &Headlightlist, &mainlist_});
  menu::click(engine());
}

void ControllerMenu::headlightselect() {
  menu::show_only(Headlightlist, {&neaonlist, &tirelist, &Headlightlist, &mainlist_});
  menu::click(engine());
}

void ControllerMenu::back_from_carmodify() {
  if (menu::active_self(neaonlist) || menu::active_self(tirelist) || menu::active_self(Headlightlist)) {
    set_active(neaonlist, false);
    set_active(tirelist, false);
    set_active(Headlightlist, false);
    set_active(mainlist_, true);
    // Options are previewed on the car before they are owned, so closing a list puts the stored
    // ones back. Without this an unbought neon colour would stay on the car.
    Modification_apply();
  } else {
    set_active(mainmenuscreen, true);
    set_active(carmodifyscree, false);
  }
  menu::click(engine());
}

// --- selecting and previewing -------------------------------------------------------------------------

void ControllerMenu::neonmain(plat::Object* button) {
  neon_apply(menu::index_of(button));
  menu::click(engine());
}

void ControllerMenu::Tiremain(plat::Object* button) {
  Wheel_Rot_Apply(menu::index_of(button));
  menu::play_tagged(engine(), "Wheel");
}

void ControllerMenu::Headlight_(plat::Object* button) {
  Headlight_Apply(menu::index_of(button));
  menu::click(engine());
}

// The selection is kept even when no car is found, because the price, the preference key and the
// video reward are worked out from it. Option 2 is the colour-cycling neon; the others are fixed
// colours from All_neoncolors.
void ControllerMenu::neon_apply(int option) {
  Selected_Nion_index = option;
  MyStuff* car = shown_car();
  if (!car) return;
  if (option == 2) {
    car->set_neon_cycling(true);
    return;
  }
  car->set_neon_cycling(false);
  if (const plat::Color* c = menu::at(All_neoncolors, option, "All_neoncolors")) car->set_neon_color(*c);
}

// Option 0 ends with the lights off. Option 2 starts the flicker and still goes on to switch the
// lights on and take colour entry 2. Option 3 calls cancel_inv, switches the lights on and takes
// entry 3. Entry 0 of the colour table is therefore not used for head-lights here.
void ControllerMenu::Headlight_Apply(int option) {
  Selected_light_index = option;
  MyStuff* car = shown_car();
  if (!car) return;
  if (option == 2) {
    car->start_flicker();
  } else {
    car->cancel_inv();
    if (option == 0) {
      car->set_headlights_on(false);
      return;
    }
  }
  car->set_headlights_on(true);
  if (const plat::Color* c = menu::at(All_neoncolors, option, "All_neoncolors")) car->set_headlight_color(*c);
}

void ControllerMenu::Wheel_Rot_Apply(int option) {
  Selected_Wheel_index = option;
  if (MyStuff* car = shown_car()) car->pose_wheels(option);
}

// --- the per-frame shop state -------------------------------------------------------------------------

void ControllerMenu::car_shop_state() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  struct Kind {
    const plat::ObjRef& list;
    const plat::ObjRef& video;
    int selected;
    progress::CarMod mod;
    int& counter;
  };
  auto block = [&](const Kind& k) {
    // A closed list is left alone entirely. The three kinds share purchasebtn, so a closed one
    // that hid it would undo what the open one has set.
    if (!menu::active_self(k.list)) return;
    const progress::Key key = progress::car_mod(k.mod, presentcarid, k.selected);
    const int v = store.get_int(key);
    if (!progress::is_owned(v)) {
      set_active(purchasebtn, true);
      set_active(k.video, true);
      // Until the option is owned, its stored value is the counter itself. A stored 5 is shown as
      // 4, while a 3 goes through unchanged.
      k.counter = v == 5 ? 4 : v;
      menu::set_first_child_text(k.video.get(), progress::counter_label(k.counter));
      return;
    }
    set_active(purchasebtn, false);
    set_active(k.video, false);
    // Reached only for an owned option, so an option that is merely being previewed is not
    // recorded as applied. Showing an owned one is enough to apply it; there is no separate
    // confirm step.
    store.set_int(progress::car_mod_stored(k.mod, presentcarid), k.selected);
    // Option 0 of each kind is the car's own look: owned from the start, never announced.
    if (v == progress::kOwned && k.selected != 0) {
      menu::unlock_sound(e);
      // Moves the key on from kOwned, so the next frame does not play the sound again.
      store.set_int(key, progress::kAnnounced);
    }
  };
  block({neaonlist, Neon_watch_video, Selected_Nion_index, progress::CarMod::neon, carneoncurrentidvideo_});
  // With only the main list open none of the blocks does anything, so the buttons left over from
  // the last option list have to be hidden here.
  if (menu::active_self(mainlist_)) {
    set_active(purchasebtn, false);
    set_active(Neon_watch_video, false);
    set_active(Headlight_watchvideo, false);
    set_active(Wheel_Watchvideo, false);
  }
  block({Headlightlist, Headlight_watchvideo, Selected_light_index, progress::CarMod::light, carlightcurrentidvideo_});
  block({tirelist, Wheel_Watchvideo, Selected_Wheel_index, progress::CarMod::wheel, carwheelcurrentidvideo_});
}

// --- buying ---------------------------------------------------------------------------------------------

void ControllerMenu::Purchase_Withcoins() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  const int* price = nullptr;
  // Lives outside the branches because price points at it until the purchase below.
  int wheel_price = 0;
  progress::CarMod mod{};
  int option = 0;
  if (menu::active_self(neaonlist)) {
    mod = progress::CarMod::neon;
    option = Selected_Nion_index;
    price = menu::at(Costs_ForAll, option, "Costs_ForAll");
  } else if (menu::active_self(tirelist)) {
    mod = progress::CarMod::wheel;
    option = Selected_Wheel_index;
    // The wheel price is held for the visit; every option has its price in the wheel table
    // (option 1 costs 4000), so a wheel is never free because no other was bought first.
    if (option == 1) forthis_ = kWheelOnePrice;
    if (const int* p = menu::at(Wheel_prices, option, "Wheel_prices")) forthis_ = *p;
    wheel_price = forthis_;
    price = &wheel_price;
  } else if (menu::active_self(Headlightlist)) {
    mod = progress::CarMod::light;
    option = Selected_light_index;
    price = menu::at(Costs_ForAll, option, "Costs_ForAll");
  }
  // A null price means that no option list is open or that the option has no entry in
  // Costs_ForAll; nothing is bought then. The buttons are not touched, since car_shop_state reads
  // the key again on its next pass.
  if (price) progress::purchase_item(store, progress::car_mod(mod, presentcarid, option), *price);
  menu::click(e);
}

void ControllerMenu::Neon_buy_watchvideo() {
  // The word must match one that watchedvideo compares with, otherwise the video pays nothing.
  ask_for_video("Neon");
  menu::click(engine());
}

void ControllerMenu::headLight_buy_watchvideo() {
  ask_for_video("Light");
  menu::click(engine());
}

void ControllerMenu::Wheel_buy_WatchVideo() {
  ask_for_video("Wheel");
  menu::click(engine());
}

// --- the applied look -------------------------------------------------------------------------------------

void ControllerMenu::Modification_apply() {
  // Works from the stored options of the shown car, whatever is selected in the lists.
  MyStuff* car = shown_car();
  if (!car) return;
  plat::Engine& e = engine();
  const int n = menu::stored_index(e, progress::car_neon_stored(presentcarid), All_neoncolors.size());
  if (const plat::Color* c = menu::at(All_neoncolors, n, "All_neoncolors")) car->set_neon_color(*c);
  // Called for every stored option, so a car left cycling by a preview stops when the stored one
  // is a fixed colour: 4 gives colour entry 4 with cycling off.
  car->set_neon_cycling(n == 2);

  const int l = menu::stored_index(e, progress::car_light_stored(presentcarid), All_neoncolors.size());
  if (l == 0) {
    car->set_headlights_on(false);
  } else {
    if (l == 2)
      car->start_flicker();
    else
      car->cancel_inv();
    // The flares come on; the main head-light keeps its own active flag.
    for (const auto& f : car->HeadLights) set_active(f, true);
    if (const plat::Color* c = menu::at(All_neoncolors, l, "All_neoncolors")) car->set_headlight_color(*c);
  }

  const int w = menu::stored_index(e, progress::car_wheel_stored(presentcarid), car->mydata.size());
  car->pose_wheels(w);
}

void ControllerMenu::ModificationPreview_btnPress() {
  MyStuff* car = shown_car();
  if (!car) return;
  // The held preview writes neither the Selected_ fields nor the store, which lets the release
  // handler go back to the stored options.
  car->set_neon_cycling(true);
  set_active(car->Main_HeadLight, true);
  for (const auto& f : car->HeadLights) set_active(f, true);
  car->start_flicker();
  car->pose_wheels(3);
}

void ControllerMenu::ModificationPreview_btnRelease() { Modification_apply(); }
