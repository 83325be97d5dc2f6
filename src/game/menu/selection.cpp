// Career and quick-play selection: the two screens' handlers and the components on their buttons.
#include "game/menu/selection.hpp"

#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "game/missions/mission_table.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/presentation/effects.hpp"
#include "game/progress/progress.hpp"

using menu::set_active;

namespace {

// The registered instance is tried first, and the tag search runs only when it is empty. The
// result is null when neither finds a menu, so each caller here tests it before use.
ControllerMenu* controller(plat::Engine& e) {
  if (ControllerMenu* c = ControllerMenu::cm.get()) return c;
  plat::Object* main = e.find_with_tag("Main");
  return main ? main->get<ControllerMenu>() : nullptr;
}

// Leaves for a level: the choice is in the store; the loading screen covers the scene change.
bool load_level(plat::Engine& e, const std::string& scene) {
  // The name is checked before the load, so a false return means the current scene is still
  // running and the caller has to bring its own screen back.
  if (scene.empty() || !e.has_scene(scene)) {
    plat::log_error("menu: no scene named '" + scene + "' to play");
    return false;
  }
  e.load_scene(scene);
  return true;
}

// One of the menu's main screens, with the others of the group hidden.
void show_screen(ControllerMenu& cm, const plat::ObjRef& shown) {
  // The loading screen is not in this group. Passing it as the shown one hides all four main
  // screens, but showing a main screen later does not hide it again; that takes a separate
  // set_active call.
  menu::show_only(shown, {&cm.mainmenuscreen, &cm.carmodifyscree, &cm.Levelselection_, &cm.careerLevel_});
}

}  // namespace

// The result is the name's position in missions::kLocations. QuickPlay_Redirect stores it as
// SelLevel and skips the store on -1.
int quickplay_level_of(std::string_view scene_name) {
  for (int i = 0; i < missions::kLocationCount; ++i)
    if (scene_name == missions::kLocations[i]) return i;
  return -1;
}

// --- career ----------------------------------------------------------------------------------------------

void ControllerMenu::career_btn() {
  menu::click(engine());
  // A 1 here is what driftchecker::career() tests for in the level; quickplay_btn writes 0 to the
  // same key.
  menu::set_pref_int(engine(), progress::DriftCheck, 1);
  show_screen(*this, careerLevel_);
}

void ControllerMenu::careerback() {
  show_screen(*this, mainmenuscreen);
  menu::click(engine());
}

// Opens the page whose position in All_Maps equals the button's Myindex number. The page's glows
// are cleared before it is activated, so a highlight that a level button lights in its own
// on_enable is not wiped afterwards.
void ControllerMenu::Maps_selected(plat::Object* my) {
  const int map = menu::index_of(my);
  menu::set_all_active(All_Maps, false);
  plat::Object* page = menu::obj_at(All_Maps, map, "All_Maps");
  if (page) {
    if (auto* glows = page->get<Glow_Stores>()) menu::set_all_active(glows->glowrefs, false);
    page->set_active(true);
  }
  menu::click(engine());
}

// Pressing a level button only records the choice and moves the highlight; career_ later reads
// SelLevel back and loads the scene. The pressed button's own glow is among those cleared on its
// page, so it has to be lit last.
void ControllerMenu::Level_slelection_career(plat::Object* owned) {
  plat::Engine& e = engine();
  const int level = menu::index_of(owned);
  menu::set_pref_int(e, progress::SelLevel, level);
  show_level_texts(level);
  menu::set_pref_int(e, progress::SelCar, presentcarid);
  menu::click(e);
  if (owned && owned->parent())
    if (auto* glows = owned->parent()->get<Glow_Stores>())
      for (std::size_t i = 0; i < 5 && i < glows->glowrefs.size(); ++i) set_active(glows->glowrefs[i], false);
  set_active(menu::child(owned, 0), true);
}

// Shows the level's texts without touching SelLevel, so the level chosen earlier stays the one
// that will be played.
void ControllerMenu::Level_Unlock_Red(plat::Object* owned) { show_level_texts(menu::index_of(owned)); }

void ControllerMenu::career_() {
  plat::Engine& e = engine();
  // Hides all four main screens, the career screen included, which is why the failure path below
  // has to show that one again.
  show_screen(*this, loadingscreen);
  menu::set_pref_int(e, progress::SelCar, presentcarid);
  menu::click(e);
  // Clears a 1 that a free-driving quick-play button may have left in the store.
  menu::set_pref_int(e, progress::freestyle, 0);
  auto* tasks = object().get<missions::TasksAll>();
  // Without a TasksAll component the count is 0 and the scene pointer stays null, so the failure
  // path below runs.
  const std::size_t levels = tasks ? tasks->SceneName.size() : 0;
  const int level = menu::stored_index(e, progress::SelLevel, levels);
  const std::string* scene = tasks ? menu::at(tasks->SceneName, level, "SceneName") : nullptr;
  if (!scene || !load_level(e, *scene)) {
    // Nothing to load: do not leave the player on the loading screen.
    set_active(loadingscreen, false);
    set_active(careerLevel_, true);
  }
}

// --- quick play ---------------------------------------------------------------------------------------------

void ControllerMenu::quickplay_btn() {
  show_screen(*this, Levelselection_);
  menu::click(engine());
  menu::set_pref_int(engine(), progress::DriftCheck, 0);
}

void ControllerMenu::quickplayback() {
  show_screen(*this, mainmenuscreen);
  menu::click(engine());
}

namespace {

// The four pages of the location strip, as horizontal local positions.
constexpr float kStripPages[] = {-1345, -2567, -3730, -4896};

// Sets only the target position; the MoveEffect on the image's parent does the moving. A missing
// image, parent or effect makes this a no-op.
void aim_strip(const plat::ObjRef& image, float x) {
  plat::Object* strip = image ? image->parent() : nullptr;
  if (auto* move = strip ? strip->get<MoveEffect>() : nullptr) move->targrt_ = {x, 0, 0};
}

}  // namespace

void ControllerMenu::Levels_next() {
  // quickval is the index into kStripPages, so it must stay within 0..3. From page 1 the step
  // gives 2 and aims at -2567's successor, -3730; on page 3 only the click is heard.
  if (quickval >= 0 && quickval < 3) {
    quickval += 1;
    aim_strip(LevelsImg1, kStripPages[quickval]);
  }
  menu::click(engine());
}

void ControllerMenu::Levels_previos() {
  if (quickval >= 1 && quickval <= 3) {
    quickval -= 1;
    aim_strip(LevelsImg1, kStripPages[quickval]);
  } else if (quickval == 0) {
    // Already on the first page: the strip is aimed at -1345 again and quickval stays 0.
    aim_strip(LevelsImg1, kStripPages[0]);
  }
  menu::click(engine());
}

void ControllerMenu::Buy_Quickplay(plat::Object* btn) {
  plat::Engine& e = engine();
  plat::PrefStore& store = menu::prefs(e);
  const progress::Key slot = progress::quick(menu::index_of(btn));
  // An open location is never paid for twice.
  if (store.get_int(slot) == 1) return;
  // Payment comes first, and the slot is marked open only if it succeeded.
  // QuickPlayUnlock_::update reads the same key every frame, so the button changes its look
  // without being told.
  if (!progress::spend_silver(store, kQuickPlayPrice)) return;
  store.set_int(slot, 1);
  menu::unlock_sound(e);
}

// --- the buttons' components -----------------------------------------------------------------------------------

void Careerlevelunlock::awake() {
  // Each level button adds its own glow to the page's store, which is the list that Maps_selected
  // and Level_slelection_career clear.
  plat::Object* page = object().parent();
  plat::Object* glow = menu::child(&object(), 0);
  if (!page || !glow) return;
  if (auto* glows = page->get<Glow_Stores>()) glows->glowrefs.emplace_back(glow);
}

void Careerlevelunlock::on_enable() {
  plat::Engine& e = engine();
  const int level = menu::index_of(&object());
  // Only the button whose number equals HighestLevel goes on, so opening its page preselects the
  // furthest level reached, with its glow and texts.
  if (menu::pref_int(e, progress::HighestLevel) != level) return;
  set_active(menu::child(&object(), 0), true);
  menu::set_pref_int(e, progress::SelLevel, level);
  if (ControllerMenu* c = controller(e)) c->show_level_texts(level);
}

void Careerlevelunlock::update() {
  const int level = menu::index_of(&object());
  // The comparison is inclusive: with HighestLevel 3, buttons 0 to 3 lose their lock overlay and
  // button 4 is disabled.
  if (menu::pref_int(engine(), progress::HighestLevel) < level)
    menu::set_button_enabled(&object(), false);
  else
    set_active(activelevelsprite, false);
}

Myunlock::Myunlock() { op("MyUnlock__", [this] { MyUnlock__(); }); }

void Myunlock::on_enable() {
  plat::Engine& e = engine();
  const int highest = menu::pref_int(e, progress::HighestLevel);
  // Only the map holding the furthest level opens itself. With num 5 that means a HighestLevel of
  // 5 to 9; at 10 this button does nothing.
  if (highest < num || highest > num + 4) return;
  if (plat::Object* list = object().parent())
    if (auto* centring = list->get<plat::ui::CenterList>()) centring->center_on(object());
  if (ControllerMenu* c = controller(e)) c->Maps_selected(&object());
}

// A map opens as soon as its first level, num, is reached. While it is locked, only the lock
// sprite is set and the button's enabled state and colour are left alone.
void Myunlock::update() {
  const bool locked = menu::pref_int(engine(), progress::HighestLevel) < num;
  set_active(menu::child(&object(), 1), locked);
  if (locked) return;
  menu::set_button_enabled(&object(), true);
  menu::set_sprite_color(&object(), plat::Color::white());
}

void Myunlock::MyUnlock__() {
  plat::log_info(menu::pref_int(engine(), progress::HighestLevel) >= num ? "unlock" : "lock");
}

QuickPlayUnlock_::QuickPlayUnlock_() { op("QuickPlay_Redirect", [this] { QuickPlay_Redirect(); }); }

void QuickPlayUnlock_::update() {
  if (menu::pref_int(engine(), progress::quick(menu::index_of(&object()))) != 1) return;
  // The unlocked look is itself an entry of offall, so everything is hidden first and entry 2
  // shown after.
  menu::set_all_active(offall, false);
  set_active(menu::obj_at(offall, 2, "offall"), true);
}

void QuickPlayUnlock_::QuickPlay_Redirect() {
  plat::Engine& e = engine();
  if (menu::pref_int(e, progress::quick(menu::index_of(&object()))) != 1) return;
  ControllerMenu* c = controller(e);
  if (!c) return;
  set_active(c->mainmenuscreen, false);
  set_active(c->carmodifyscree, false);
  set_active(c->loadingscreen, true);
  set_active(c->Levelselection_, false);
  set_active(c->careerLevel_, false);
  menu::set_pref_int(e, progress::SelCar, c->presentcarid);
  menu::click(e);
  // Has to be stored before the scene loads, because driftchecker::start reads it to choose which
  // objects to show.
  menu::set_pref_int(e, progress::freestyle, freestyleHa ? 1 : 0);
  const int level = quickplay_level_of(Scene_Name);
  // A scene name outside the location table can still be loaded; SelLevel then keeps its earlier
  // value.
  if (level >= 0) menu::set_pref_int(e, progress::SelLevel, level);
  if (!load_level(e, Scene_Name)) {
    set_active(c->loadingscreen, false);
    set_active(c->Levelselection_, true);
  }
}
