/*
 * Each frame, reads the selected, equipped and owned callbacks and switches the mark children of
 * the option buttons to match, so a change needs no notification.
 */
#include "content/scenes/shop_marks.hpp"

namespace content {

void ShopMarks::update() {
  // -1 matches no index, so without its callback this mark stays off everywhere.
  const int sel = selected ? selected() : -1;
  const int eq = equipped ? equipped() : -1;
  for (std::size_t i = 0; i < options.size(); ++i) {
    plat::Object* o = options[i].get();
    if (!o) continue;
    const int index = static_cast<int>(i);
    // What is worn is the player's, whether bought or given with the car.
    const bool mine = (owned ? owned(index) : true) || index == eq;
    if (plat::Object* m = o->find_child("Selected")) m->set_active(index == sel);
    if (plat::Object* m = o->find_child("Equipped")) m->set_active(index == eq && mine);
    if (plat::Object* m = o->find_child("Lock")) m->set_active(!mine);
  }
}

void MarkWhileShown::update() {
  plat::Object* w = watched.get();
  if (plat::Object* m = mark.get()) m->set_active(w && w->active_self());
}

}  // namespace content
