// The driver outfit shop: helmets, jerseys and gloves shown on the driver as they are selected,
// bought with silver or unlocked by videos, worn the moment an owned one is shown. The camera's
// views of the shops are in shop_camera.cpp.
#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/progress/progress.hpp"

using menu::set_active;

namespace {

// Rebuilt every frame by outfit_state: shown is a copy, while counter refers to the member it
// updates.
struct OutfitKind {
  progress::Outfit kind;
  const plat::ObjRef& box;
  const plat::ObjRef& video;
  int shown;
  int& counter;
};

// Changes the look by swapping the texture of a shared material. An item outside the list leaves
// the texture that is already on.
void wear(const std::shared_ptr<plat::Material>& mat, const std::vector<std::shared_ptr<plat::Texture>>& textures,
          long long item, std::string_view list) {
  if (!mat) return;
  if (const auto* t = menu::at(textures, item, list)) mat->main_texture = *t;
}

}  // namespace

// Dresses by the stored items, not by the present_ selections, which is how a helmet tried on but
// not bought comes off when its box closes.
void ControllerMenu::dress_driver() {
  plat::Engine& e = engine();
  wear(Mathelmets, Helmets_, menu::stored_index(e, progress::helmetstore, Helmets_.size()), "Helmets_");
  wear(MatGloves, Gloves_, menu::stored_index(e, progress::Glousestore, Gloves_.size()), "Gloves_");
  wear(MatSuits, Suits_, menu::stored_index(e, progress::Jercystore, Suits_.size()), "Suits_");
}

// --- screens ------------------------------------------------------------------------------------------

void ControllerMenu::Drivercustombtn() {
  set_active(Drivercustomscreen, true);
  set_active(mainmenuscreen, false);
  menu::click(engine());
}

// One of the three boxes in place of the icon row.
void ControllerMenu::helmet_icon() {
  set_active(customicon, false);
  menu::show_only(helmetbox, {&helmetbox, &glousebox, &jercybox});
  menu::click(engine());
}

void ControllerMenu::GlouseIcon() {
  set_active(customicon, false);
  menu::show_only(glousebox, {&helmetbox, &glousebox, &jercybox});
  menu::click(engine());
}

void ControllerMenu::jercyIcon() {
  set_active(customicon, false);
  menu::show_only(jercybox, {&helmetbox, &glousebox, &jercybox});
  menu::click(engine());
}

void ControllerMenu::backFrom_Drivercustom() {
  // An open box closes first and brings the icon row back; the shop is left only when no box is
  // open.
  if (menu::active_self(helmetbox) || menu::active_self(glousebox) || menu::active_self(jercybox)) {
    set_active(customicon, true);
    set_active(helmetbox, false);
    set_active(glousebox, false);
    set_active(jercybox, false);
    // outfit_state skips closed boxes and so would leave the buy button showing.
    set_active(purchasebtndrivercustom, false);
    dress_driver();
  } else {
    set_active(Drivercustomscreen, false);
    set_active(mainmenuscreen, true);
    CarCustom();
  }
  menu::click(engine());
}

// --- selecting ------------------------------------------------------------------------------------------

void ControllerMenu::Helmet_Selection(plat::Object* button) {
  // Kept in the member because outfit_state, the purchase and the video reward each build the
  // item's key from it.
  present_helmet_val = menu::index_of(button);
  wear(Mathelmets, Helmets_, present_helmet_val, "Helmets_");
  menu::click(engine());
}

void ControllerMenu::glouse_Selection(plat::Object* button) {
  present_glouse_val = menu::index_of(button);
  wear(MatGloves, Gloves_, present_glouse_val, "Gloves_");
  menu::click(engine());
}

void ControllerMenu::Jercy_Selection(plat::Object* button) {
  present_jercy_val = menu::index_of(button);
  wear(MatSuits, Suits_, present_jercy_val, "Suits_");
  menu::click(engine());
}

// --- the per-frame outfit state -----------------------------------------------------------------------------

void ControllerMenu::outfit_state() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  const OutfitKind kinds[] = {
      {progress::Outfit::helmet, helmetbox, Driver_custom_watcha_video_helmet, present_helmet_val, Helmetcurrentidvideo_},
      {progress::Outfit::glouse, glousebox, Driver_custom_watcha_video_gloves, present_glouse_val, Glousecurrentidvideo_},
      {progress::Outfit::jercy, jercybox, Driver_custom_watcha_video_Jercy, present_jercy_val, Jercycurrentidvideo_},
  };
  for (const OutfitKind& k : kinds) {
    // The icon handlers open one box at a time, so the shared buy button follows that box alone.
    if (!menu::active_self(k.box)) continue;
    const progress::Key key = progress::outfit_item(k.kind, k.shown);
    const int v = store.get_int(key);
    if (!progress::is_owned(v)) {
      set_active(k.video, true);
      set_active(purchasebtndrivercustom, true);
      // Same counter rule as in the car shop: 5 is shown as 4, and 2 as 2.
      k.counter = v == 5 ? 4 : v;
      menu::set_first_child_text(k.video.get(), progress::counter_label(k.counter));
      continue;
    }
    set_active(k.video, false);
    set_active(purchasebtndrivercustom, false);
    // Written only for owned items, so one that is just being tried on is not recorded as worn.
    store.set_int(progress::outfit_worn(k.kind), k.shown);
    // At kOwned the unlock has not been announced yet: the sound plays once and the key moves to
    // kAnnounced. Item 0 gets no exception here, unlike option 0 in the car shop.
    if (v == progress::kOwned) {
      store.set_int(key, progress::kAnnounced);
      menu::unlock_sound(e);
    }
  }
}

// --- buying -------------------------------------------------------------------------------------------------

void ControllerMenu::Purchase_withcoins_DriverCustm() {
  plat::PrefStore& store = menu::prefs(engine());
  // With a price of 5000, a balance of 4999 returns here and one of 12000 goes down to 7000 below.
  if (store.get_int(progress::TCoins) < outfit_price) return;
  // Each box is paired with the key of the item selected in it, so the loop can test the two
  // together.
  const std::pair<const plat::ObjRef&, progress::Key> open[] = {
      {helmetbox, progress::helmet(present_helmet_val)},
      {glousebox, progress::glouse(present_glouse_val)},
      {jercybox, progress::jercy(present_jercy_val)},
  };
  // Coins go only for something bought: not with every box closed, not for an item already owned.
  bool bought = false;
  for (const auto& [box, key] : open)
    if (menu::active_self(box) && !progress::is_owned(store.get_int(key))) {
      // Set to kOwned rather than kAnnounced, so that outfit_state still plays the unlock sound on
      // its next pass.
      store.set_int(key, progress::kOwned);
      bought = true;
    }
  if (bought) store.set_int(progress::TCoins, store.get_int(progress::TCoins) - outfit_price);
}

void ControllerMenu::Watchavideo_Drivercustom_Helmat() {
  menu::click(engine());
  // The words "Helmet", "Jercy" and "Glouse" have to keep exactly this spelling, as watchedvideo
  // compares against it.
  ask_for_video("Helmet");
}

void ControllerMenu::Watchavideo_Drivercustom_Jercy() {
  menu::click(engine());
  ask_for_video("Jercy");
}

void ControllerMenu::Watchavideo_Drivercustom_Glouse() {
  menu::click(engine());
  ask_for_video("Glouse");
}
