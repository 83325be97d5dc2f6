/*
 * Lets a caller work and inspect the interface by object path. A press is injected as a touch at
 * the object's centre, after checks that a touch there would reach it, and UiSystem keeps the
 * touch's id under the path. The release finds that id again, so it must be given the same path
 * string as the press. The remaining functions inject raw touches or read component values without
 * changing them.
 */
#include "engine/ui/automation.hpp"

#include <nlohmann/json.hpp>

namespace plat::ui {

namespace {

// Sets both pointers even on failure, so callers must test the result before using them. If both
// services are absent, the message names UiSystem.
bool services(Engine& e, UiSystem*& ui, Input*& in, std::string_view what) {
  ui = e.service<UiSystem>();
  in = e.service<Input>();
  if (ui && in) return true;
  log_error("automation: cannot " + std::string(what) + ": the engine has no " + (ui ? "Input" : "UiSystem") + " service");
  return false;
}

// True for the same object or when one is an ancestor of the other; siblings are not related. This
// lets a press aimed at a button succeed when the widget on top is its label, or when the path
// names a part inside it.
bool related(const Object* a, const Object* b) {
  for (const Object* o = b; o; o = o->parent())
    if (o == a) return true;
  for (const Object* o = a; o; o = o->parent())
    if (o == b) return true;
  return false;
}

bool refuse(const std::string& path, const std::string& why) {
  log_warn("automation: cannot press '" + path + "': " + why);
  return false;
}

// The object's own label wins over one found among its children.
Label* label_of(Object& o) {
  if (Label* l = o.get<Label>()) return l;
  return o.get_in_children<Label>();
}

}  // namespace

Object* automation_find(Engine& e, std::string_view path) {
  if (Object* o = e.find_path(path)) return o;
  return e.find(path);
}

bool automation_press(Engine& e, const std::string& path) {
  UiSystem* ui;
  Input* in;
  if (!services(e, ui, in, "press '" + path + "'")) return false;
  Object* o = automation_find(e, path);
  if (!o) return refuse(path, "no such object");
  if (!o->active_in_hierarchy()) return refuse(path, "it is hidden");
  const Rect* r = o->get<Rect>();
  const Canvas* c = r ? r->canvas() : nullptr;
  // Without a rectangle on a canvas there is no screen point to touch, so the button is pressed
  // directly.
  if (!r || !c) {
    Button* b = o->get<Button>();
    if (!b) return refuse(path, "it has neither a rectangle on a canvas nor a button");
    if (!ui->press_direct(*b)) return refuse(path, "its button does not respond");
    return true;
  }
  const Bounds b = r->screen_bounds();
  const Vec2 p = b.center(), screen = c->screen_size();
  // Only the centre counts: on a screen 1920 wide, a rectangle at x = 1900 with width 100 has its
  // centre at 1950 and is refused although part of it shows.
  if (b.w <= 0 || b.h <= 0 || p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y)
    return refuse(path, "its centre is off the screen");
  // Two separate checks: the topmost widget must belong to the object, and so must whatever would
  // take the press. Finding no topmost widget is not a refusal by itself.
  const Widget* top = ui->hit(p);
  if (top && !related(&top->object(), o)) return refuse(path, "it is covered by '" + top->object().path() + "'");
  Object* target = ui->press_target_at(p);
  if (!target) return refuse(path, "nothing there takes a press");
  if (!related(target, o)) return refuse(path, "it is covered by '" + target->path() + "'");
  // A slider's state is consulted only when the target has no button.
  const Button* btn = target->get<Button>();
  const Slider* sl = target->get<Slider>();
  if ((btn && !btn->responsive()) || (!btn && sl && !sl->responsive())) return refuse(path, "it does not respond (disabled)");
  // An id of 0 means no touch is held for this path. A repeated press succeeds without starting a
  // second touch.
  if (ui->automation_touch_id(path, false) != 0) return true;  // already held
  const int id = ui->automation_touch_id(path, true);
  // Only the beginning is sent, so the press stays held until automation_release().
  in->inject_touch(id, TouchPhase::began, p.x, p.y);
  return true;
}

bool automation_release(Engine& e, const std::string& path) {
  UiSystem* ui;
  Input* in;
  if (!services(e, ui, in, "release '" + path + "'")) return false;
  // The object is not looked up first, so a held touch can be ended even if its object has since
  // been hidden or removed. Forgetting the id lets the path be pressed afresh.
  if (const int id = ui->automation_touch_id(path, false); id != 0) {
    in->inject_touch_end(id);
    ui->forget_automation_touch(path);
    return true;
  }
  // Covers buttons pressed through press_direct(), which have no touch id.
  if (Object* o = automation_find(e, path))
    if (Button* b = o->get<Button>(); b && ui->release_direct(*b)) return true;
  log_warn("automation: cannot release '" + path + "': it is not held");
  return false;
}

// The id is the caller's and is not tied to a path, so automation_touch_up() with the same id ends
// this touch.
void automation_touch(Engine& e, int id, TouchPhase phase, float x, float y) {
  if (Input* in = e.service<Input>()) in->inject_touch(id, phase, x, y);
  else log_error("automation: cannot touch: the engine has no Input service");
}

void automation_touch_up(Engine& e, int id) {
  if (Input* in = e.service<Input>()) in->inject_touch_end(id);
  else log_error("automation: cannot lift a touch: the engine has no Input service");
}

// Returns JSON text. A key for a component appears only if the object has it, and an unknown path
// yields just "path" and "found": false.
std::string automation_read(Engine& e, const std::string& path) {
  nlohmann::json j;
  j["path"] = path;
  Object* o = automation_find(e, path);
  j["found"] = o != nullptr;
  if (!o) return j.dump();
  j["active"] = o->active_in_hierarchy();
  j["active_self"] = o->active_self();
  if (Label* l = label_of(*o)) j["text"] = l->text;
  // An Image takes precedence over a ProgressBar on the same object; fill_amount() keeps the same
  // order.
  if (Image* img = o->get<Image>()) j["fill"] = img->fill_amount();
  else if (ProgressBar* bar = o->get<ProgressBar>()) j["fill"] = bar->value();
  if (Button* b = o->get<Button>()) {
    j["interactable"] = b->responsive();
    j["pressed"] = b->pressed();
  }
  if (Slider* s = o->get<Slider>()) j["value"] = s->value();
  if (Rect* r = o->get<Rect>(); r && r->canvas()) {
    const Bounds b = r->screen_bounds();
    j["rect"] = {b.x, b.y, b.w, b.h};
  }
  return j.dump();
}

// An empty result means no object or no label; a label with no text gives an empty string instead.
std::optional<std::string> label_text(Engine& e, std::string_view path) {
  Object* o = automation_find(e, path);
  Label* l = o ? label_of(*o) : nullptr;
  if (!l) return std::nullopt;
  return l->text;
}

std::optional<float> fill_amount(Engine& e, std::string_view path) {
  Object* o = automation_find(e, path);
  if (!o) return std::nullopt;
  if (Image* img = o->get<Image>()) return img->fill_amount();
  if (ProgressBar* bar = o->get<ProgressBar>()) return bar->value();
  return std::nullopt;
}

// No value means there is no such button, which differs from false for one that does not respond.
std::optional<bool> button_interactable(Engine& e, std::string_view path) {
  Object* o = automation_find(e, path);
  Button* b = o ? o->get<Button>() : nullptr;
  if (!b) return std::nullopt;
  return b->responsive();
}

std::optional<Bounds> screen_rect(Engine& e, std::string_view path) {
  Object* o = automation_find(e, path);
  Rect* r = o ? o->get<Rect>() : nullptr;
  if (!r || !r->canvas()) return std::nullopt;
  return r->screen_bounds();
}

}  // namespace plat::ui
