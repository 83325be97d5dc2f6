// What the garage's components do beyond the shared scene operations (game/common/scene_ops.hpp):
// the garage's sounds and list look-ups that are checked.
//
// A list indexed by a value that is out of range (a hand-edited store, a button numbered past its
// list) yields nothing and says so in the log once per list and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"
#include "game/common/scene_ops.hpp"

namespace plat {
class PrefStore;
}

namespace menu {

// The shared scene operations, under the names the garage code uses.
using common::active_self;
using common::child;
using common::play_tagged;
using common::pref_int;
using common::prefs;
using common::set_active;
using common::set_all_active;
using common::show_only;
using common::set_button_enabled;
using common::set_first_child_text;
using common::set_pref_int;
using common::set_sprite_color;
using common::set_text;
using common::stored_index;
using common::text_of;

// --- sound --------------------------------------------------------------------------------------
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
