/*
 * Turns a bad list index into a null and an unnumbered button into a fallback number, each with a
 * warning; obj_at goes through the at template, which calls report_outside on a miss.
 */
#include "game/menu/links.hpp"


#include "game/menu/myindex.hpp"
#include "engine/core/log.hpp"

namespace menu {

void report_outside(std::string_view list, long long index, std::size_t size) {
  std::string id = std::string(list) + "[" + std::to_string(index) + "]";
  // The key holds both list and index, so All_Cars[9] and All_Cars[10] each get one warning.
  if (!plat::Log::get().first_time("menu list:" + id)) return;
  plat::log_warn("menu: " + id + " is outside the list of " + std::to_string(size) + "; ignored");
}

plat::Object* obj_at(const std::vector<plat::ObjRef>& v, long long i, std::string_view list) {
  const plat::ObjRef* r = at(v, i, list);
  return r ? r->get() : nullptr;
}

int index_of(const plat::Object* o, int fallback) {
  if (o)
    if (auto* m = o->get<Myindex>()) return m->myval;
  plat::log_warn("menu: a list button without a number was pressed");
  return fallback;
}

}  // namespace menu
