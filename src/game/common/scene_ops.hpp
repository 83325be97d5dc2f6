// What the game's components do to the scene they live in, in one place and under one name each:
// the preference store, showing and hiding objects, widget texts and fills, buttons, sounds.
//
// Design note
// - Every reference a component holds is a checked object reference filled by the scene builder;
//   each operation takes it as it is, so a missing object is a quiet no-op, never a crash.
// - One rule for an engine without a preference store (a bare test engine; the app always has
//   one): nothing is kept. Reads give the key's default, writes are dropped, and the first such
//   use is logged. `prefs` hands out an empty store that is emptied again at the next hand-out, so
//   no value can travel from one use, scene or engine to another.
// - None of these keeps state of its own beyond that empty store.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"

namespace plat {
class PrefStore;
}

namespace common {

// --- the preference store -----------------------------------------------------------------------
// The engine's store; without one, an empty store whose writes are not kept (see above).
plat::PrefStore& prefs(plat::Engine& e);
// True when the engine has a store of its own.
bool has_prefs(const plat::Engine& e);
int32_t pref_int(plat::Engine& e, std::string_view key);
void set_pref_int(plat::Engine& e, std::string_view key, int32_t v);
float pref_float(plat::Engine& e, std::string_view key);
void set_pref_float(plat::Engine& e, std::string_view key, float v);
// A stored list index for use: outside 0..count-1 it is clamped into the list and logged.
int32_t stored_index(plat::Engine& e, std::string_view key, std::size_t count);

// --- objects ------------------------------------------------------------------------------------
void set_active(plat::Object* o, bool on);
void set_active(const plat::ObjRef& o, bool on);
void set_all_active(const std::vector<plat::ObjRef>& list, bool on);
// Shows `shown` and then hides every other member of `group` (the tabs or boxes of one screen).
void show_only(const plat::ObjRef& shown, std::initializer_list<const plat::ObjRef*> group);
// The object's own active flag (whatever its parents), false for a missing object.
bool active_self(const plat::ObjRef& o);
// Active in the hierarchy (itself and every parent), false for a missing object.
bool is_active(const plat::Object* o);
// Child `i` of `o`, or null.
plat::Object* child(plat::Object* o, std::size_t i);

// --- widgets ------------------------------------------------------------------------------------
// Text of the label (or the 3D text) on the object; left alone when it already reads so.
void set_text(plat::Object* widget, std::string_view text);
std::string text_of(const plat::Object* widget);
// The label on the first child of `o` (price and counter labels of the shop buttons).
void set_first_child_text(plat::Object* o, std::string_view text);
// Fill amount of the sprite on the object (0..1, larger values show full).
void set_fill(plat::Object* widget, float amount);
float fill_of(const plat::Object* widget);
// Colour of the sprite on the object.
void set_sprite_color(plat::Object* widget, const plat::Color& c);
// Enables or disables the button on the object.
void set_button_enabled(plat::Object* o, bool on);

// --- sound --------------------------------------------------------------------------------------
// Plays the object's sound source from the start.
void play_sound(plat::Object* o);
// Plays the sound source on the active object with this tag ("Button", "Unlock", "Wheel").
void play_tagged(plat::Engine& e, std::string_view tag);

}  // namespace common
