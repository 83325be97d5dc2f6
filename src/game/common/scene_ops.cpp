/*
 * Gives the game's components short helpers over the engine's preference store, objects, widgets
 * and sound sources. The preference helpers reach the store through `prefs`, which falls back to a
 * blank one owned by the engine. The object, widget and sound helpers check their pointer, look up
 * the part they need, and do nothing or return an empty value when it is absent.
 */
#include "game/common/scene_ops.hpp"

#include <optional>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/progress/progress.hpp"

namespace common {

// --- the preference store -----------------------------------------------------------------------

plat::PrefStore& prefs(plat::Engine& e) {
  if (auto* p = e.service<plat::PrefStore>()) return *p;
  // The engine's own stand-in, so nothing written in one engine (one test) is seen by another.
  struct Unkept {
    // Optional, so that each hand-out can destroy the old store and build a blank one in its
    // place.
    std::optional<plat::PrefStore> store;
  };
  auto& unkept = e.own<Unkept>().store;
  if (plat::Log::get().first_time("no preference store"))
    plat::log_warn("no preference store: progress of this run is not kept");
  // The store handed out before is destroyed here, so callers must not keep a reference across
  // another call.
  unkept.emplace();  // empty again: nothing written before is seen
  return *unkept;
}

// Asks for the service directly, because `prefs` returns a store either way.
bool has_prefs(const plat::Engine& e) { return e.service<plat::PrefStore>() != nullptr; }

int32_t pref_int(plat::Engine& e, std::string_view key) { return prefs(e).get_int(key); }
void set_pref_int(plat::Engine& e, std::string_view key, int32_t v) { prefs(e).set_int(key, v); }
float pref_float(plat::Engine& e, std::string_view key) { return prefs(e).get_float(key); }
void set_pref_float(plat::Engine& e, std::string_view key, float v) { prefs(e).set_float(key, v); }

int32_t stored_index(plat::Engine& e, std::string_view key, std::size_t count) {
  return progress::read_index(prefs(e), key, static_cast<int32_t>(count));
}

// --- objects ------------------------------------------------------------------------------------

void set_active(plat::Object* o, bool on) {
  if (o) o->set_active(on);
}
void set_active(const plat::ObjRef& o, bool on) { set_active(o.get(), on); }
void set_all_active(const std::vector<plat::ObjRef>& list, bool on) {
  for (const auto& o : list) set_active(o, on);
}
// Compares objects, not references, so `shown` may also be listed in `group` and stays on. If
// `shown` is missing, every existing member is hidden. The pointers in `group` must not be null,
// though the references behind them may be empty.
void show_only(const plat::ObjRef& shown, std::initializer_list<const plat::ObjRef*> group) {
  set_active(shown, true);
  for (const plat::ObjRef* o : group)
    if (o->get() != shown.get()) set_active(*o, false);
}
bool active_self(const plat::ObjRef& o) { return o && o->active_self(); }
bool is_active(const plat::Object* o) { return o && o->active_in_hierarchy(); }
plat::Object* child(plat::Object* o, std::size_t i) {
  if (!o || i >= o->children().size()) return nullptr;
  return o->children()[i];
}

// --- widgets ------------------------------------------------------------------------------------

void set_text(plat::Object* w, std::string_view text) {
  if (!w) return;
  // The label wins over the 3D text when an object has both; `text_of` looks in the same order, so
  // it reads back what was set here.
  if (auto* l = w->get<plat::ui::Label>()) {
    if (l->text != text) l->text.assign(text);
  } else if (auto* t = w->get<plat::TextMesh>()) {
    if (t->text != text) t->text.assign(text);
  }
}

std::string text_of(const plat::Object* w) {
  if (!w) return {};
  if (auto* l = w->get<plat::ui::Label>()) return l->text;
  if (auto* t = w->get<plat::TextMesh>()) return t->text;
  return {};
}

void set_first_child_text(plat::Object* o, std::string_view text) { set_text(child(o, 0), text); }

void set_fill(plat::Object* w, float amount) {
  if (!w) return;
  if (auto* i = w->get<plat::ui::Image>()) i->set_fill_amount(amount);
}

float fill_of(const plat::Object* w) {
  if (!w) return 0;
  auto* i = w->get<plat::ui::Image>();
  return i ? i->fill_amount() : 0.0f;
}

void set_sprite_color(plat::Object* w, const plat::Color& c) {
  if (!w) return;
  if (auto* img = w->get<plat::ui::Image>()) img->color = c;
}

void set_button_enabled(plat::Object* o, bool on) {
  if (!o) return;
  if (auto* b = o->get<plat::ui::Button>()) b->set_enabled(on);
}

// --- sound --------------------------------------------------------------------------------------

void play_sound(plat::Object* o) {
  if (!o) return;
  if (auto* s = o->get<plat::AudioSource>()) s->play();
}

// A null result from the search is silent, as `play_sound` checks for it.
void play_tagged(plat::Engine& e, std::string_view tag) { play_sound(e.find_with_tag(tag)); }

}  // namespace common
