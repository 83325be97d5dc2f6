// What the garage's components do to the platform, in one place: the preference store, showing
// and hiding objects, labels, sounds by tag, and list look-ups that are checked.
//
// Every reference the components hold is a checked ObjRef filled by the scene builder; each helper
// takes it as it is, so a missing object is a quiet no-op, never a crash. A list indexed by a
// value that is out of range (a hand-edited store, a button numbered past its list) yields nothing
// and says so in the log once per list and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {
class PrefStore;
}

namespace menu {

// --- the preference store -----------------------------------------------------------------------
// The engine's store; without one (a bare test engine), a store of the process that is never saved.
plat::PrefStore& prefs(plat::Engine& e);
int32_t get_int(plat::Engine& e, std::string_view key);
void set_int(plat::Engine& e, std::string_view key, int32_t v);
// A stored list index for use: outside 0..count-1 it is clamped into the list and logged.
int32_t stored_index(plat::Engine& e, std::string_view key, std::size_t count);

// --- objects ------------------------------------------------------------------------------------
void set_active(const plat::ObjRef& o, bool on);
void set_active(plat::Object* o, bool on);
// The object's own active flag (whatever its parents), false for a missing object.
bool active_self(const plat::ObjRef& o);
void set_all_active(const std::vector<plat::ObjRef>& list, bool on);
// Child `i` of `o`, or null.
plat::Object* child(plat::Object* o, std::size_t i);

// --- widgets ------------------------------------------------------------------------------------
void set_text(plat::Object* o, std::string_view text);
std::string text_of(const plat::Object* o);
// The label on the first child of `o` (price and counter labels of the shop buttons).
void set_first_child_text(plat::Object* o, std::string_view text);
// Enables or disables the button component on `o`.
void set_button_enabled(plat::Object* o, bool on);
// Colour of the sprite widget on `o`.
void set_sprite_color(plat::Object* o, const plat::Color& c);

// --- sound --------------------------------------------------------------------------------------
// Plays the audio source on the active object with this tag ("Button", "Unlock", "Wheel").
void play_tagged(plat::Engine& e, std::string_view tag);
inline void click(plat::Engine& e) { play_tagged(e, "Button"); }
inline void unlock_sound(plat::Engine& e) { play_tagged(e, "Unlock"); }

// --- checked lists ------------------------------------------------------------------------------
// Logs, once per list name and index, that `index` is outside a list of `size` entries.
void report_outside(std::string_view list, long long index, std::size_t size);

template <class T>
const T* at(const std::vector<T>& v, long long i, std::string_view list) {
  if (i >= 0 && static_cast<std::size_t>(i) < v.size()) return &v[static_cast<std::size_t>(i)];
  report_outside(list, i, v.size());
  return nullptr;
}
template <class T>
T* at(std::vector<T>& v, long long i, std::string_view list) {
  if (i >= 0 && static_cast<std::size_t>(i) < v.size()) return &v[static_cast<std::size_t>(i)];
  report_outside(list, i, v.size());
  return nullptr;
}
// The object at `i` of a list of references, or null.
plat::Object* obj_at(const std::vector<plat::ObjRef>& v, long long i, std::string_view list);

// The `myval` of the Myindex on `o`; `fallback` (logged) when there is none.
int index_of(const plat::Object* o, int fallback = 0);

}  // namespace menu
