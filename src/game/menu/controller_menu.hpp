// The garage's controller: one component on the menu scene's object tagged "Main" that lays the
// scene out when it starts, switches the screens, keeps the showroom and shop buttons in step with
// the saved progress every frame, drives the master volume from the settings slider and pays the
// rewarded videos watched in the menu.
//
// Design note
// - Every reference (screens, buttons, cars, materials, price lists, colour tables) is a public
//   field the scene builder fills; the controller never creates objects.
// - State is polled, not pushed: purchases and rewards only write preference keys, and the
//   per-frame pass (`update`) reads them back and sets buttons, counters and the applied options.
//   Keys are built at the moment of use from the current indices; nothing is cached.
// - Lists are indexed through checked look-ups: a stored or selected index outside its list does
//   nothing and is logged instead of reading past the end (a hand-edited store cannot crash it).
// - The operations keep the names the scene binds to its controls; `bind_ops` registers them so
//   buttons, scheduled calls and automation reach them by name.
//
// The implementation is split by screen: controller_menu.cpp (start-up, screens, per-frame pass,
// rewards), showroom.cpp (cars), car_shop.cpp (neon, head-lights, wheels), outfit_shop.cpp
// (helmet, jersey, gloves, camera views), selection.cpp (career and quick play).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/assets.hpp"

class MyStuff;

class ControllerMenu : public plat::Component {
 public:
  ControllerMenu();

  static inline plat::StaticRef<ControllerMenu> cm;

  // --- screens (Part of the menu's screen map) -------------------------------------------------
  plat::ObjRef mainmenuscreen, carmodifyscree, Drivercustomscreen, Settingsscreen, loadingscreen;
  plat::ObjRef Levelselection_, careerLevel_;
  plat::ObjRef Music_bar;  // carries the volume slider, 0..1

  // --- showroom ----------------------------------------------------------------------------------
  std::vector<plat::ObjRef> All_Cars;      // one per car index; each carries a MyStuff
  std::vector<plat::ObjRef> cardetailes_;  // detail panel per car index
  std::vector<int> All_Car_prices;         // silver per car index
  int presentcarid = 0;
  plat::ObjRef nextbtn, Prevbtn;
  plat::ObjRef Career_btn, QuickPlay_btn, carmodiftbtn, playhand;
  plat::ObjRef coins_btn, video_btn, Lock_, buy_hand;

  // --- car modification shop -----------------------------------------------------------------------
  plat::ObjRef mainlist_, purchasebtn;
  plat::ObjRef neaonlist, Headlightlist, tirelist;
  plat::ObjRef Neon_watch_video, Headlight_watchvideo, Wheel_Watchvideo;
  std::vector<plat::Color> All_neoncolors;  // colour table by option index; at least 10
  std::vector<int> Costs_ForAll;            // silver per option index (neon and head-lights)
  std::vector<int> Wheel_prices;            // silver per wheel option
  int Selected_Nion_index = 0, Selected_light_index = 1, Selected_Wheel_index = 0;
  std::shared_ptr<plat::Material> Head_lightmat;

  // --- driver outfit shop ----------------------------------------------------------------------
  plat::ObjRef customicon, purchasebtndrivercustom;
  plat::ObjRef helmetbox, glousebox, jercybox;
  plat::ObjRef Driver_custom_watcha_video_helmet, Driver_custom_watcha_video_gloves, Driver_custom_watcha_video_Jercy;
  int present_helmet_val = 0, present_glouse_val = 0, present_jercy_val = 0;
  std::shared_ptr<plat::Material> Mathelmets, MatGloves, MatSuits;
  std::vector<std::shared_ptr<plat::Texture>> Helmets_, Gloves_, Suits_;
  plat::ObjRef Driver, Car_, Mycamera;
  int outfit_price = 5000;  // silver per outfit item, whichever kind; the buy button shows it

  // --- career and quick play --------------------------------------------------------------------
  std::vector<plat::ObjRef> All_Maps;  // career map pages of five levels
  plat::ObjRef Missiontext, BonusText;
  plat::ObjRef LevelsImg1;  // an image in the paged location strip; its parent carries MoveEffect
  int quickval = 0;

  // Kind of reward owed for the rewarded video last asked for in the menu ("Gift", "Car", ...).
  std::string Where_;

  // A quick-play location costs this much silver.
  static constexpr int kQuickPlayPrice = 8000;
  // The wheel price held for the menu visit once wheel option 1 has been bought.
  static constexpr int kWheelOnePrice = 4000;

  void start() override;
  void update() override;
  void on_destroy() override;

  // --- screens and rewards --------------------------------------------------------------------
  void Settings_();
  void OK_Settings_();
  void GiftCoins_Add();
  void watchedvideo();

  // --- showroom ---------------------------------------------------------------------------------
  void NextCar();
  void PrevCar();
  void buy_car();
  void Watch_A_video_tounlock();

  // --- car modification shop --------------------------------------------------------------------
  void car_modifyBtn();
  void back_from_carmodify();
  void car_neonSelect();
  void car_tireSelect();
  void headlightselect();
  void neonmain(plat::Object* button);
  void Tiremain(plat::Object* button);
  void Headlight_(plat::Object* button);
  void neon_apply(int option);
  void Wheel_Rot_Apply(int option);
  void Headlight_Apply(int option);
  void Purchase_Withcoins();
  void Neon_buy_watchvideo();
  void headLight_buy_watchvideo();
  void Wheel_buy_WatchVideo();
  void Modification_apply();
  void ModificationPreview_btnPress();
  void ModificationPreview_btnRelease();

  // --- driver outfit shop -----------------------------------------------------------------------
  void Drivercustombtn();
  void backFrom_Drivercustom();
  void Pilot_Custom();
  void CarCustom();
  void helmet_icon();
  void GlouseIcon();
  void jercyIcon();
  void Helmet_Selection(plat::Object* button);
  void glouse_Selection(plat::Object* button);
  void Jercy_Selection(plat::Object* button);
  void Purchase_withcoins_DriverCustm();
  void Watchavideo_Drivercustom_Helmat();
  void Watchavideo_Drivercustom_Jercy();
  void Watchavideo_Drivercustom_Glouse();

  // --- career and quick play --------------------------------------------------------------------
  void career_btn();
  void careerback();
  void Maps_selected(plat::Object* my);
  void Level_slelection_career(plat::Object* owned);
  void Level_Unlock_Red(plat::Object* owned);
  void career_();
  void quickplay_btn();
  void quickplayback();
  void Levels_next();
  void Levels_previos();
  void Buy_Quickplay(plat::Object* btn);

  // Counter values last shown on the watch-video buttons (read by tests and the automation).
  int currentidvideo() const { return currentidvideo_; }
  int carneoncurrentidvideo() const { return carneoncurrentidvideo_; }
  int carlightcurrentidvideo() const { return carlightcurrentidvideo_; }
  int carwheelcurrentidvideo() const { return carwheelcurrentidvideo_; }
  int Helmetcurrentidvideo() const { return Helmetcurrentidvideo_; }
  int Glousecurrentidvideo() const { return Glousecurrentidvideo_; }
  int Jercycurrentidvideo() const { return Jercycurrentidvideo_; }
  int forthis() const { return forthis_; }

  // The shown car's MyStuff, or null.
  MyStuff* shown_car() const;
  // The mission and bonus texts of a level on the two labels.
  void show_level_texts(int level);

 private:
  void bind_ops();
  void ask_for_video(const char* where);
  // Per-frame blocks.
  void showroom_state();
  void car_shop_state();
  void outfit_state();
  void volume_state();
  // The garage camera frames what the open shop list changes (shop_camera.cpp).
  enum class ShopView { car, wheel, light, neon, driver };
  void shop_view_state();
  void frame_shop(ShopView view);
  // Dresses the driver in the worn outfit.
  void dress_driver();

  int currentidvideo_ = 0;
  int carneoncurrentidvideo_ = 0, carlightcurrentidvideo_ = 0, carwheelcurrentidvideo_ = 0;
  int Helmetcurrentidvideo_ = 0, Glousecurrentidvideo_ = 0, Jercycurrentidvideo_ = 0;
  int forthis_ = 0;
  ShopView shop_view_ = ShopView::car;
};
