#include "game/menu/links.hpp"

#include <set>

#include "game/menu/myindex.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/progress.hpp"

namespace menu {

plat::PrefStore& prefs(plat::Engine& e) {
  if (auto* p = e.service<plat::PrefStore>()) return *p;
  static plat::PrefStore scratch;
  static bool told = false;
  if (!told) {
    plat::log_warn("menu: no preference store; progress of this run is not kept");
    told = true;
  }
  return scratch;
}

int32_t get_int(plat::Engine& e, std::string_view key) { return prefs(e).get_int(key); }
void set_int(plat::Engine& e, std::string_view key, int32_t v) { prefs(e).set_int(key, v); }

int32_t stored_index(plat::Engine& e, std::string_view key, std::size_t count) {
  return progress::read_index(prefs(e), key, static_cast<int32_t>(count));
}

void set_active(const plat::ObjRef& o, bool on) { set_active(o.get(), on); }
void set_active(plat::Object* o, bool on) {
  if (o) o->set_active(on);
}
bool active_self(const plat::ObjRef& o) { return o && o->active_self(); }
void set_all_active(const std::vector<plat::ObjRef>& list, bool on) {
  for (const auto& o : list) set_active(o, on);
}
plat::Object* child(plat::Object* o, std::size_t i) {
  if (!o || i >= o->children().size()) return nullptr;
  return o->children()[i];
}

void set_text(plat::Object* o, std::string_view text) {
  if (!o) return;
  if (auto* l = o->get<plat::ui::Label>()) l->text = std::string(text);
}
std::string text_of(const plat::Object* o) {
  if (!o) return {};
  if (auto* l = o->get<plat::ui::Label>()) return l->text;
  return {};
}
void set_first_child_text(plat::Object* o, std::string_view text) { set_text(child(o, 0), text); }

void set_button_enabled(plat::Object* o, bool on) {
  if (!o) return;
  if (auto* b = o->get<plat::ui::Button>()) b->set_enabled(on);
}

void set_sprite_color(plat::Object* o, const plat::Color& c) {
  if (!o) return;
  if (auto* img = o->get<plat::ui::Image>()) img->color = c;
}

void play_tagged(plat::Engine& e, std::string_view tag) {
  plat::Object* o = e.find_with_tag(tag);
  if (!o) return;
  if (auto* src = o->get<plat::AudioSource>()) src->play();
}

void report_outside(std::string_view list, long long index, std::size_t size) {
  static std::set<std::string> told;
  std::string id = std::string(list) + "[" + std::to_string(index) + "]";
  if (!told.insert(id).second) return;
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
