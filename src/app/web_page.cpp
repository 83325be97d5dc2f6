#include "app/web_page.hpp"

#include <functional>

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"

namespace plat {

namespace {

// The operation the level's pause button runs (the pause panel's own behaviour).
constexpr std::string_view kPauseOp = "PauseBtn";

// A whole store file, as PrefStore writes and reads it: a mirror cut short or damaged (a format
// that is not text, a section that is not an object) does not qualify, and judging it never throws.
bool is_store_file(const std::string& text) { return PrefStore::is_store_text(text); }

bool calls_pause(const ui::Button& b) {
  for (const ui::Binding& binding : b.on_click.bindings)
    if (binding.op == kPauseOp && binding.target.get()) return true;
  return false;
}

ui::Button* find_pause_button(Object& o) {
  if (auto* b = o.get<ui::Button>(); b && calls_pause(*b)) return b;
  for (Object* child : o.children())
    if (ui::Button* found = find_pause_button(*child)) return found;
  return nullptr;
}

}  // namespace

StoreChoice choose_store_copy(const StoreCopy& file, const StoreCopy& mirror) {
  if (!mirror.exists || mirror.text.empty()) return StoreChoice::keep_file;
  if (file.exists && mirror.text == file.text) return StoreChoice::keep_file;
  if (!is_store_file(mirror.text)) {
    log_warn("store: the page's copy of the last save is damaged; keeping the saved file");
    return StoreChoice::keep_file;
  }
  // IndexedDB lost everything (cleared, or its first sync never ran) while the mirror kept it.
  if (!file.exists) return StoreChoice::use_mirror;
  return mirror.time_ms > file.time_ms ? StoreChoice::use_mirror : StoreChoice::keep_file;
}

bool pause_for_background(Engine& engine) {
  auto* router = engine.service<ui::UiSystem>();
  if (!router) return false;
  ui::Button* pause = nullptr;
  for (Object* root : engine.roots())
    if ((pause = find_pause_button(*root))) break;
  if (!pause || !pause->responsive()) return false;
  // Only what a finger could press now: the results panel, the time-up offer or an ad on top
  // of the button mean the level is not in play.
  auto* rect = pause->object().get<ui::Rect>();
  if (!rect || !rect->canvas()) return false;
  Object* target = router->press_target_at(rect->screen_bounds().center());
  if (target != &pause->object()) return false;
  log_info("page hidden: the level is paused");
  pause->on_click.fire(&pause->object());
  return true;
}

#ifndef __EMSCRIPTEN__
namespace web {
void recover_store(const std::string&) {}
void device_info(content::DeviceInfo&) {}
void attach_page(App&, const std::string&) {}
void poll_devices(App&) {}
}  // namespace web
#endif

}  // namespace plat
