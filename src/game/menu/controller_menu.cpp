// Start-up, the screen map, the per-frame pass and the rewards of the menu's videos.
#include "game/menu/controller_menu.hpp"

#include "game/menu/car_look.hpp"
#include "game/menu/links.hpp"
#include "game/missions/mission_table.hpp"
#include "engine/audio/audio.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/progress.hpp"
#include "game/rewards/ads.hpp"

using menu::set_active;

// The operations exist from construction on, before start has run.
ControllerMenu::ControllerMenu() { bind_ops(); }

// The quoted names are what callers use, so a method may be renamed but its string may not.
// neon_apply, Headlight_Apply and Wheel_Rot_Apply are not registered here; neonmain, Headlight_
// and Tiremain lead to them.
void ControllerMenu::bind_ops() {
  // Screens and rewards
  op("Settings_", [this] { Settings_(); });
  op("OK_Settings_", [this] { OK_Settings_(); });
  op("GiftCoins_Add", [this] { GiftCoins_Add(); });
  op("watchedvideo", [this] { watchedvideo(); });
  // Showroom
  op("NextCar", [this] { NextCar(); });
  op("PrevCar", [this] { PrevCar(); });
  op("buy_car", [this] { buy_car(); });
  op("Watch_A_video_tounlock", [this] { Watch_A_video_tounlock(); });
  // Car modification shop
  op("car_modifyBtn", [this] { car_modifyBtn(); });
  op("back_from_carmodify", [this] { back_from_carmodify(); });
  op("car_neonSelect", [this] { car_neonSelect(); });
  op("car_tireSelect", [this] { car_tireSelect(); });
  op("headlightselect", [this] { headlightselect(); });
  // ObjOp marks the operations that receive the pressed object; neonmain takes the option number
  // from it.
  op("neonmain", ObjOp([this](plat::Object* b) { neonmain(b); }));
  op("Tiremain", ObjOp([this](plat::Object* b) { Tiremain(b); }));
  op("Headlight_", ObjOp([this](plat::Object* b) { Headlight_(b); }));
  op("Purchase_Withcoins", [this] { Purchase_Withcoins(); });
  op("Neon_buy_watchvideo", [this] { Neon_buy_watchvideo(); });
  op("headLight_buy_watchvideo", [this] { headLight_buy_watchvideo(); });
  op("Wheel_buy_WatchVideo", [this] { Wheel_buy_WatchVideo(); });
  op("Modification_apply", [this] { Modification_apply(); });
  op("ModificationPreview_btnPress", [this] { ModificationPreview_btnPress(); });
  op("ModificationPreview_btnRelease", [this] { ModificationPreview_btnRelease(); });
  // Driver outfit shop
  op("Drivercustombtn", [this] { Drivercustombtn(); });
  op("backFrom_Drivercustom", [this] { backFrom_Drivercustom(); });
  op("Pilot_Custom", [this] { Pilot_Custom(); });
  op("CarCustom", [this] { CarCustom(); });
  op("helmet_icon", [this] { helmet_icon(); });
  op("GlouseIcon", [this] { GlouseIcon(); });
  op("jercyIcon", [this] { jercyIcon(); });
  op("Helmet_Selection", ObjOp([this](plat::Object* b) { Helmet_Selection(b); }));
  op("glouse_Selection", ObjOp([this](plat::Object* b) { glouse_Selection(b); }));
  op("Jercy_Selection", ObjOp([this](plat::Object* b) { Jercy_Selection(b); }));
  op("Purchase_withcoins_DriverCustm", [this] { Purchase_withcoins_DriverCustm(); });
  op("Watchavideo_Drivercustom_Helmat", [this] { Watchavideo_Drivercustom_Helmat(); });
  op("Watchavideo_Drivercustom_Jercy", [this] { Watchavideo_Drivercustom_Jercy(); });
  op("Watchavideo_Drivercustom_Glouse", [this] { Watchavideo_Drivercustom_Glouse(); });
  // Career and quick play
  op("career_btn", [this] { career_btn(); });
  op("careerback", [this] { careerback(); });
  op("Maps_selected", ObjOp([this](plat::Object* b) { Maps_selected(b); }));
  op("Level_slelection_career", ObjOp([this](plat::Object* b) { Level_slelection_career(b); }));
  op("Level_Unlock_Red", ObjOp([this](plat::Object* b) { Level_Unlock_Red(b); }));
  op("career_", [this] { career_(); });
  op("quickplay_btn", [this] { quickplay_btn(); });
  op("quickplayback", [this] { quickplayback(); });
  op("Levels_next", [this] { Levels_next(); });
  op("Levels_previos", [this] { Levels_previos(); });
  op("Buy_Quickplay", ObjOp([this](plat::Object* b) { Buy_Quickplay(b); }));
}

// --- start-up -------------------------------------------------------------------------------------

void ControllerMenu::start() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  // A level left while paused comes back with time running.
  e.time().time_scale = 1;
  cm = this;
  Selected_light_index = 1;
  set_active(mainmenuscreen, true);
  set_active(carmodifyscree, false);
  set_active(Prevbtn, false);
  // The first run's grants come before car 0 is shown: they include its applied head-light, which
  // showing the car puts on (granted after it, the first car would stand with its lights off).
  progress::first_run_and_start_resets(store, static_cast<int>(All_Cars.size()));
  // The showroom always opens on car 0, whatever was driven last.
  presentcarid = 0;
  // Hiding the whole list first leaves one car active, whichever ones the scene was set up with.
  menu::set_all_active(All_Cars, false);
  set_active(menu::obj_at(All_Cars, 0, "All_Cars"), true);
  if (Head_lightmat) Head_lightmat->color = plat::Color::white();
  menu::set_all_active(All_Maps, false);
  set_active(menu::obj_at(All_Maps, 0, "All_Maps"), true);
  // Reads the stored outfit, so it stays behind the first-run grants above.
  dress_driver();
  // The bound for the stored level is the number of texts on this object's TasksAll. Without that
  // component it is 0, and show_level_texts returns before using the level.
  show_level_texts(menu::stored_index(e, progress::SelLevel, [&] {
    auto* tasks = object().get<missions::TasksAll>();
    return tasks ? tasks->Task1_text.size() : 0u;
  }()));
  progress::reset_next_mission(store);
}

void ControllerMenu::on_destroy() {
  // Another menu's start may already have put itself in cm before this one is destroyed; clearing
  // without the check would drop the newer one.
  if (cm == this) cm = nullptr;
}

void ControllerMenu::show_level_texts(int level) {
  auto* tasks = object().get<missions::TasksAll>();
  if (!tasks) return;
  // The two lists are looked up separately, so a level with a Task1_text but no Task2_text changes
  // the mission label and leaves the bonus label as it was.
  if (const std::string* t = menu::at(tasks->Task1_text, level, "Task1_text")) menu::set_text(Missiontext.get(), *t);
  if (const std::string* t = menu::at(tasks->Task2_text, level, "Task2_text")) menu::set_text(BonusText.get(), *t);
}

// --- the per-frame pass ------------------------------------------------------------------------------

void ControllerMenu::update() {
  // Runs every frame, so button handlers only need to change a selection or a key. After a neon
  // option is bought, for example, car_shop_state finds it owned, hides the buy button and stores
  // the option as applied.
  showroom_state();
  car_shop_state();
  outfit_state();
  volume_state();
  shop_view_state();
}

void ControllerMenu::volume_state() {
  plat::Object* bar = Music_bar.get();
  auto* slider = bar ? bar->get<plat::ui::Slider>() : nullptr;
  // Without a slider neither the audio nor the stored volume is touched.
  if (!slider) return;
  // The slider is the master: its value is pushed to the audio every frame, overriding a volume
  // set elsewhere while the menu runs. What gets stored is the value read back from the audio.
  plat::Audio::of(engine()).set_master_volume(slider->value());
  menu::prefs(engine()).set_float(progress::Volume, plat::Audio::of(engine()).master_volume());
}

// --- screens ----------------------------------------------------------------------------------

void ControllerMenu::Settings_() {
  set_active(mainmenuscreen, false);
  set_active(Settingsscreen, true);
}

void ControllerMenu::OK_Settings_() {
  set_active(mainmenuscreen, true);
  set_active(Settingsscreen, false);
}

// --- rewarded videos ------------------------------------------------------------------------------

void ControllerMenu::ask_for_video(const char* where) {
  // A refused request (a video still on its way) must not re-route that video's reward.
  if (rewards::show_reward_based_video(engine())) Where_ = where;
}

// Only asks for the video; the 500 silver is paid in watchedvideo.
void ControllerMenu::GiftCoins_Add() { ask_for_video("Gift"); }

void ControllerMenu::watchedvideo() {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  // Where_ was set when the request was accepted, but the item is picked from the car and
  // selection at the moment the reward arrives. With car 2 shown and neon option 3 selected,
  // "Neon" credits option 3 of car 2. A word that matches no branch pays nothing.
  if (Where_ == "Jercy") {
    progress::add_item_video(store, progress::jercy(present_jercy_val));
  } else if (Where_ == "Glouse") {
    progress::add_item_video(store, progress::glouse(present_glouse_val));
  } else if (Where_ == "Helmet") {
    progress::add_item_video(store, progress::helmet(present_helmet_val));
  } else if (Where_ == "Car") {
    // The car branch plays the unlock sound itself, when add_car_video returns true. Shop items
    // need none here: car_shop_state and outfit_state play it when they find the key at kOwned.
    if (progress::add_car_video(store, presentcarid)) menu::unlock_sound(e);
  } else if (Where_ == "Neon") {
    progress::add_item_video(store, progress::car_neon(presentcarid, Selected_Nion_index));
  } else if (Where_ == "Light") {
    progress::add_item_video(store, progress::car_light(presentcarid, Selected_light_index));
  } else if (Where_ == "Wheel") {
    progress::add_item_video(store, progress::car_wheel(presentcarid, Selected_Wheel_index));
  } else if (Where_ == "Gift") {
    progress::add_to(store, progress::TCoins, 500);
  }
}

// Null when presentcarid is outside All_Cars, when the reference there is empty or when the object
// has no MyStuff, so callers must check the result.
MyStuff* ControllerMenu::shown_car() const {
  plat::Object* car = menu::obj_at(All_Cars, presentcarid, "All_Cars");
  return car ? car->get<MyStuff>() : nullptr;
}
