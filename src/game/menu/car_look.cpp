/*
 * Puts the saved or chosen modifications onto a car's projectors, flares and wheels. In the
 * showroom, MyStuff asks the menu controller to apply the look and offers the setters for it. In
 * play, StoreMyDummy parts first enter themselves into the Store_car_assets on the object tagged
 * "RaceManager", whose start then reads the selected car's stored options and applies them. Parts
 * must therefore be enabled before that start runs, as slots still empty then are passed over.
 */
#include "game/menu/car_look.hpp"

#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/renderers.hpp"
#include "game/presentation/neon_cycle.hpp"
#include "game/progress/progress.hpp"

using menu::set_active;

namespace {

// Prefers the controller on the object tagged "Main" and falls back to the shared
// ControllerMenu::cm. The result can be null, so callers test it.
ControllerMenu* menu_controller(plat::Engine& e) {
  plat::Object* main = e.find_with_tag("Main");
  if (main)
    if (auto* c = main->get<ControllerMenu>()) return c;
  return ControllerMenu::cm.get();
}

void set_projector_color(plat::Object* o, const plat::Color& c) {
  if (!o) return;
  if (auto* p = o->get<plat::Projector>())
    if (p->material) p->material->color = c;
}

void set_flare_color(plat::Object* o, const plat::Color& c) {
  if (!o) return;
  if (auto* f = o->get<plat::LensFlare>()) f->color = c;
}

void copy_pose(plat::Object* to, const plat::ObjRef& from) {
  if (!to || !from) return;
  to->set_position(from->position());
  to->set_rotation(from->rotation());
}

}  // namespace

// --- MyStuff -------------------------------------------------------------------------------------------

MyStuff::MyStuff() {
  op("Flick", [this] { Flick(); });
  op("cancel_inv", [this] { cancel_inv(); });
}

void MyStuff::on_enable() {
  // Restart the neon's own components before the saved look goes on.
  set_active(Myneon, false);
  set_active(Myneon, true);
  if (ControllerMenu* c = menu_controller(engine())) c->Modification_apply();
}

void MyStuff::on_disable() { cancel_inv(); }

void MyStuff::Flick() {
  // The index moves before it is used, so a fresh flicker starts with colour 1 and reaches colour
  // 0 after 9. A missing colour skips the change, but the next step is still scheduled.
  k_ = k_ >= 9 ? 0 : k_ + 1;
  if (ControllerMenu* c = menu_controller(engine()))
    if (const plat::Color* col = menu::at(c->All_neoncolors, k_, "All_neoncolors")) set_headlight_color(*col);
  invoke("Flick", 0.3f);
}

void MyStuff::start_flicker() {
  // A second invoke would start another chain of steps beside the first and double the flicker
  // rate.
  if (!flickering()) invoke("Flick", 0.3f);
}

// The pending call itself is the running state, so there is no separate flag to keep in step.
bool MyStuff::flickering() const { return is_invoking("Flick"); }

// k_ is kept, so a later flicker goes on from the colour where this one stopped.
void MyStuff::cancel_inv() { cancel_invoke("Flick"); }

void MyStuff::set_neon_color(const plat::Color& c) const { set_projector_color(Myneon.get(), c); }

void MyStuff::set_headlight_color(const plat::Color& c) const {
  for (const auto& f : HeadLights) set_flare_color(f.get(), c);
  set_projector_color(Main_HeadLight.get(), c);
}

void MyStuff::set_headlights_on(bool on) const {
  for (const auto& f : HeadLights) set_active(f, on);
  set_active(Main_HeadLight, on);
}

// Switches only the neon_Change component; the projector stays as it is.
void MyStuff::set_neon_cycling(bool on) const {
  plat::Object* neon = Myneon.get();
  if (auto* cycler = neon ? neon->get<neon_Change>() : nullptr) cycler->set_enabled(on);
}

void MyStuff::pose_wheels(int w) const {
  const MyData* d = menu::at(mydata, w, "mydata");
  if (!d) return;
  if (const plat::ObjRef* p = menu::at(d->MyTransform, 0, "MyTransform")) copy_pose(Tire1.get(), *p);
  if (const plat::ObjRef* p = menu::at(d->MyTransform, 1, "MyTransform")) copy_pose(Tire2.get(), *p);
}

// --- Store_car_assets ----------------------------------------------------------------------------------

void Store_car_assets::start() {
  plat::Engine& e = engine();
  const int s = menu::pref_int(e, progress::SelCar);

  const int n = menu::stored_index(e, progress::car_neon_stored(s), Allneonlightcolors.size());
  if (const plat::Color* c = menu::at(Allneonlightcolors, n, "Allneonlightcolors")) set_projector_color(Neaon_.get(), *c);
  // Option 2 gets its table colour and also a Gameplayneonlightchange component.
  if (n == 2 && Neaon_) Neaon_->add<Gameplayneonlightchange>();

  const int l = menu::stored_index(e, progress::car_light_stored(s), Allneonlightcolors.size());
  // The lights share the neon's colour table, but 0 means off here. Option 2 adds the changing
  // component to the projector and to each flare; other options set one fixed colour.
  if (l == 0) {
    set_active(headlight, false);
    for (const auto& f : Allheadlights) set_active(f, false);
  } else if (l == 2) {
    // Null when the table has fewer than three colours; the components are then still added and
    // only the colour is left out.
    const plat::Color* c = menu::at(Allneonlightcolors, 2, "Allneonlightcolors");
    if (headlight) headlight->add<Gameplayneonlightchange>();
    if (c) set_projector_color(headlight.get(), *c);
    for (const auto& f : Allheadlights) {
      if (!f) continue;
      if (c) set_flare_color(f.get(), *c);
      f->add<Gameplayneonlightchange>().lensflareaccess = true;
    }
  } else if (const plat::Color* c = menu::at(Allneonlightcolors, l, "Allneonlightcolors")) {
    set_projector_color(headlight.get(), *c);
    for (const auto& f : Allheadlights) set_flare_color(f.get(), *c);
  }

  const int w = menu::stored_index(e, progress::car_wheel_stored(s), values_tirerot.size());
  if (const float* a = menu::at(values_tirerot, w, "values_tirerot")) {
    // Left wheels take the opposite sign so that both sides lean symmetrically: an angle of 5
    // gives 5 on fr and rr, and -5 on fl and rl.
    if (fr) fr->set_local_euler({0, 0, *a});
    if (fl) fl->set_local_euler({0, 0, -*a});
    if (rr) rr->set_local_euler({0, 0, *a});
    if (rl) rl->set_local_euler({0, 0, -*a});
  }
}

// --- StoreMyDummy --------------------------------------------------------------------------------------

void StoreMyDummy::on_enable() {
  plat::Object* rm = engine().find_with_tag("RaceManager");
  auto* store = rm ? rm->get<Store_car_assets>() : nullptr;
  if (!store) return;
  plat::Object* self = &object();
  // The flags are tested independently, so one part may fill several slots. A single slot keeps
  // the last part that claimed it, while head-lights are collected in a list.
  if (I_am_neon) store->Neaon_ = self;
  if (IAm_fl) store->fl = self;
  if (Iam_fr) store->fr = self;
  if (Iam_rl) store->rl = self;
  if (Iam_rr) store->rr = self;
  if (Headlightprojector) store->headlight = self;
  if (AllHeadlights) store->Allheadlights.emplace_back(self);
  // Climbs to the topmost parent, so any part can identify the whole car.
  plat::Object* root = self;
  while (root->parent()) root = root->parent();
  store->PresentCar = root;
}
