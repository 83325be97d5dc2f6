/*
 * Steps neon colours through palette indices 0 to 9 on a timer that each step renews: the first
 * change comes after 0.3 s, later ones every 0.2 s. The menu version takes its colours from the
 * controller on the object tagged "Main", the gameplay version from the car assets on the one
 * tagged "RaceManager". The palette is fetched anew at every step, and a missing palette or entry
 * skips that colour while the timer carries on.
 */
#include "game/presentation/neon_cycle.hpp"

#include "game/menu/car_look.hpp"
#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "engine/render/renderers.hpp"

namespace {

const std::vector<plat::Color>* menu_colors(plat::Engine& e) {
  plat::Object* main = e.find_with_tag("Main");
  auto* c = main ? main->get<ControllerMenu>() : nullptr;
  return c ? &c->All_neoncolors : nullptr;
}

const std::vector<plat::Color>* play_colors(plat::Engine& e) {
  plat::Object* rm = e.find_with_tag("RaceManager");
  auto* s = rm ? rm->get<Store_car_assets>() : nullptr;
  return s ? &s->Allneonlightcolors : nullptr;
}

// The wrap comes after 9 whatever the palette's length, so the lookups that follow must cope with
// an index beyond a shorter list.
int next_index(int k) { return k < 9 ? k + 1 : 0; }

}  // namespace

// --- neon_Change ----------------------------------------------------------------------------------------

neon_Change::neon_Change() { op("Step", [this] { Step(); }); }

void neon_Change::on_enable() { invoke("Step", 0.3f); }

void neon_Change::on_disable() { cancel_invoke(); }

void neon_Change::Step() {
  k = next_index(k);
  if (const auto* colors = menu_colors(engine()))
    if (const plat::Color* c = menu::at(*colors, k, "All_neoncolors"))
      if (auto* p = object().get<plat::Projector>())
        if (p->material) p->material->color = *c;
  invoke("Step", 0.2f);
}

// --- Gameplayneonlightchange ------------------------------------------------------------------------------

Gameplayneonlightchange::Gameplayneonlightchange() { op("Step", [this] { Step(); }); }

void Gameplayneonlightchange::start() { invoke("Step", 0.3f); }

void Gameplayneonlightchange::Step() {
  k = next_index(k);
  if (const auto* colors = play_colors(engine()))
    if (const plat::Color* c = menu::at(*colors, k, "Allneonlightcolors")) {
      // The flag alone decides the branch: when it is set and the object has no lens flare, the
      // projector is not tried instead.
      if (lensflareaccess) {
        if (auto* f = object().get<plat::LensFlare>()) f->color = *c;
      } else if (auto* p = object().get<plat::Projector>()) {
        if (p->material) p->material->color = *c;
      }
    }
  invoke("Step", 0.2f);
}
