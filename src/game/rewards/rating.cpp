/*
 * Shows the rating screen once and routes the player's choice. Rate_popup opens the screen by a
 * delayed call, and Stars_rate keeps the last rating in val, which decides whether the thank-you
 * or the store button shows. Either button ends by hiding the object two levels above it.
 */
#include "game/rewards/rating.hpp"

#include "game/menu/links.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/open_address.hpp"
#include "game/progress/keys.hpp"
#include "game/rewards/settings.hpp"

using menu::set_active;

Rate_popup::Rate_popup() {
  op("Now_", [this] { Now_(); });
  op("Close_Btn", [this] { Close_Btn(); });
}

void Rate_popup::start() {
  plat::PrefStore& store = menu::prefs(engine());
  if (store.get_int(progress::Rate) == 0) invoke("Now_", 1.5f);
  // Set whatever happens next: leaving the scene within the 1.5 s still uses up the one chance.
  store.set_int(progress::Rate, 1);
}

void Rate_popup::Now_() { set_active(Rate_Screen, true); }

void Rate_popup::Close_Btn() { set_active(Rate_Screen, false); }

Stars_rate::Stars_rate() {
  op("stars_fill", ObjOp([this](plat::Object* own) { stars_fill(own); }));
  op("Okthanks_", [this] { Okthanks_(); });
  op("Continue", [this] { Continue(); });
}

void Stars_rate::stars_fill(plat::Object* own) {
  menu::set_all_active(allstars, false);
  // A name other than "1" to "5" leaves the earlier rating in place. Tapping "4" gives '4' - '0' =
  // 4, lights stars 0 to 3 and, being above 3, shows the store button.
  if (own && own->name.size() == 1 && own->name[0] >= '1' && own->name[0] <= '5') val = own->name[0] - '0';
  for (int i = 0; i < val && i < static_cast<int>(allstars.size()); ++i) set_active(allstars[i], true);
  const bool store_page = val > 3;
  set_active(okthanks, !store_page);
  set_active(_continue, store_page);
}

namespace {
void hide_grandparent(plat::Object& o) {
  if (plat::Object* p = o.parent())
    if (plat::Object* g = p->parent()) g->set_active(false);
}
}  // namespace

void Stars_rate::Okthanks_() { hide_grandparent(object()); }

void Stars_rate::Continue() {
  const std::string& page = rewards::settings(engine()).store_page;
  if (page.empty())
    plat::log_warn("rating: no store page is configured");
  else
    plat::open_address(engine(), page);
  hide_grandparent(object());
}
