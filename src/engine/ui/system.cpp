// Routing of pointers to widgets: hit testing, holds per pointer, drags, and the automation's
// direct presses. See the design note in ui.hpp for the rules a player feels.
#include <algorithm>

#include "engine/ui/ui.hpp"

namespace plat::ui {

namespace {

// The nearest object at or above `from` (up to its canvas) with a button or slider, in any
// state: a disabled button takes the touch and does nothing, as a greyed-out button should.
Object* press_owner(Object* from) {
  for (Object* o = from; o; o = o->parent()) {
    if (o->get<Button>() || o->get<Slider>()) return o;
    if (o->get<Canvas>()) break;
  }
  return nullptr;
}

DragHandler* drag_owner(Object* from) {
  for (Object* o = from; o; o = o->parent()) {
    for (DragHandler* d : o->get_all<DragHandler>())
      if (d->is_live()) return d;
    if (o->get<Canvas>()) break;
  }
  return nullptr;
}

bool is_ancestor_or_self(const Object* a, const Object* of) {
  for (const Object* o = of; o; o = o->parent())
    if (o == a) return true;
  return false;
}

float canvas_scale_of(const Widget& w) {
  if (const Rect* r = w.rect())
    if (const Canvas* c = r->canvas()) return c->scale_factor();
  return 1;
}

}  // namespace

UiSystem::UiSystem(Engine& engine, Input& input) : engine_(engine), input_(input) {
  engine_.provide<UiSystem>(this);
  input_.add_sampled_listener(this, [this] { route(); });
}

UiSystem::~UiSystem() {
  input_.remove_sampled_listener(this);
  if (engine_.service<UiSystem>() == this) engine_.provide<UiSystem>(nullptr);
}

Widget* UiSystem::hit(Vec2 p) const {
  Widget* top = nullptr;
  for_each_in_draw_order(engine_, [&](Object& o, const Bounds& b, Canvas&) {
    if (!o.get<Rect>() || !b.contains(p)) return;
    for (const auto& c : o.components()) {
      auto* w = dynamic_cast<Widget*>(c.get());
      if (w && w->raycast_target && w->is_live()) {
        top = w;
        return;
      }
    }
  });
  return top;
}

Object* UiSystem::press_target_at(Vec2 p) const {
  Widget* w = hit(p);
  return w ? press_owner(&w->object()) : nullptr;
}

bool UiSystem::press_direct(Button& b) {
  if (!b.responsive()) return false;
  direct_.push_back({Ref<Button>(&b), true});
  return true;
}

bool UiSystem::release_direct(Button& b) {
  const bool held = std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.id <= kDirectPointer && h.button.get() == &b; });
  const bool queued = std::any_of(direct_.begin(), direct_.end(), [&](const Direct& d) { return d.press && d.button.get() == &b; });
  if (!held && !queued) return false;
  direct_.push_back({Ref<Button>(&b), false});
  return true;
}

int UiSystem::automation_touch_id(const std::string& path, bool allocate) {
  for (const auto& a : automation_touches_)
    if (a.first == path) return a.second;
  if (!allocate) return 0;
  automation_touches_.emplace_back(path, next_automation_touch_++);
  return automation_touches_.back().second;
}

void UiSystem::forget_automation_touch(const std::string& path) {
  std::erase_if(automation_touches_, [&](const auto& a) { return a.first == path; });
}

// --- routing ----------------------------------------------------------------------------------

void UiSystem::route() {
  drop_stale_holds();

  // Pointers that vanished without lifting (input reset) let go without a click.
  for (std::size_t i = 0; i < holds_.size();) {
    Hold& h = holds_[i];
    if (h.id > kDirectPointer && !input_.pointer_by_id(h.id)) {
      let_go(h, false, h.last);
      holds_.erase(holds_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }

  const std::vector<Touch> pointers = input_.pointers();  // handlers may inject more
  for (const Touch& t : pointers) {
    auto it = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.id == t.id; });
    if (t.phase == TouchPhase::began) {
      if (it == holds_.end()) begin(t);
      continue;
    }
    if (it == holds_.end()) continue;
    if (t.done()) {
      Hold h = *it;
      holds_.erase(it);
      finish(h, t, t.phase == TouchPhase::canceled);
    } else {
      move(*it, t);
    }
  }

  // The automation's direct presses, in the order they were asked for.
  const std::vector<Direct> direct = std::move(direct_);
  direct_.clear();
  int next_id = kDirectPointer - 1;
  for (const Hold& h : holds_) next_id = std::min(next_id, h.id - 1);
  for (const Direct& d : direct) {
    Button* b = d.button.get();
    if (!b) continue;
    if (d.press) {
      if (!b->responsive()) continue;
      Hold h;
      h.id = next_id--;
      h.button = Ref<Button>(b);
      b->holders_.push_back(h.id);
      if (b->holders_.size() == 1) b->on_press.fire(&b->object());
      holds_.push_back(h);
    } else {
      auto it = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.id <= kDirectPointer && h.button.get() == b; });
      if (it == holds_.end()) continue;
      Hold h = *it;
      holds_.erase(it);
      let_go(h, b->responsive(), {});
    }
  }
}

void UiSystem::drop_stale_holds() {
  for (Hold& h : holds_) {
    if (h.button) {
      Button* b = h.button.get();
      if (!b->responsive()) {
        // Hidden, disabled or greyed out while held: let go, so the control does not stick.
        std::erase(b->holders_, h.id);
        if (b->holders_.empty()) b->on_release.fire(&b->object());
        h.button = {};
      }
    }
    if (h.slider && !h.slider->responsive()) {
      h.slider->held_by_ = Slider::kNone;
      h.slider = {};
    }
    if (h.drag && !h.drag->is_live()) {
      if (h.dragging) {
        h.drag->dragging_ = false;
        PointerEvent e{h.id, h.last, {}, h.press, {}};
        h.drag->end_drag(e);
      }
      h.drag = {};
      h.dragging = false;
    }
  }
}

void UiSystem::begin(const Touch& t) {
  Widget* w = hit(t.position);
  if (!w) return;  // not on the UI: the touch is the game's (camera drags, the touch axes)
  input_.set_over_ui(t.id, true);
  Hold h;
  h.id = t.id;
  h.press = h.last = t.position;
  Object* owner = press_owner(&w->object());
  DragHandler* d = drag_owner(&w->object());
  if (owner) {
    if (Button* b = owner->get<Button>(); b && b->responsive()) {
      h.button = Ref<Button>(b);
      b->holders_.push_back(t.id);
      if (b->holders_.size() == 1) b->on_press.fire(&b->object());
    } else if (Slider* s = owner->get<Slider>(); s && s->responsive()) {
      h.slider = Ref<Slider>(s);
      s->held_by_ = t.id;
      s->set_value(s->value_at(t.position));
      // A slider keeps its pointer: dragging the knob must not scroll the panel around it.
      if (d && is_ancestor_or_self(&d->object(), owner) && &d->object() != owner) d = nullptr;
    }
  }
  if (d) h.drag = Ref<DragHandler>(d);
  if (h.button || h.slider || h.drag) holds_.push_back(h);
}

void UiSystem::move(Hold& h, const Touch& t) {
  if (Slider* s = h.slider.get()) s->set_value(s->value_at(t.position));
  DragHandler* d = h.drag.get();
  if (d && !h.dragging && !h.slider) {
    const float scale = canvas_scale_of(*d);
    if ((t.position - h.press).length() >= d->threshold * scale) {
      // The press becomes a drag: a button it held lets go without a click.
      if (h.button) {
        Button* b = h.button.get();
        std::erase(b->holders_, h.id);
        if (b->holders_.empty()) b->on_release.fire(&b->object());
        h.button = {};
      }
      h.dragging = true;
      d->dragging_ = true;
      const Vec2 delta = t.position - h.press;  // the panel catches up with the finger
      PointerEvent e{h.id, t.position, delta, h.press, delta / scale};
      d->begin_drag(e);
      if (CenterList* list = d->object().get<CenterList>()) list->stop();
      if (h.drag) d->drag(e);
      h.last = t.position;
      return;
    }
  } else if (d && h.dragging) {
    const Vec2 delta = t.position - h.last;
    if (delta.x != 0 || delta.y != 0) {
      const float scale = canvas_scale_of(*d);
      d->drag(PointerEvent{h.id, t.position, delta, h.press, delta / scale});
    }
  }
  h.last = t.position;
}

void UiSystem::finish(Hold& h, const Touch& t, bool canceled) {
  if (t.position.x != h.last.x || t.position.y != h.last.y) move(h, t);
  let_go(h, !canceled, t.position);
}

void UiSystem::let_go(Hold& h, bool click, Vec2 at) {
  if (DragHandler* d = h.drag.get(); d && h.dragging) {
    d->dragging_ = false;
    d->end_drag(PointerEvent{h.id, at, {}, h.press, {}});
    if (CenterList* list = d->object().get<CenterList>(); list && list->is_live() && list->snap_after_drag)
      if (Object* item = list->nearest_item()) list->center_on(*item);
  }
  if (Slider* s = h.slider.get()) s->held_by_ = Slider::kNone;
  if (Button* b = h.button.get()) {
    std::erase(b->holders_, h.id);
    if (!b->holders_.empty()) return;  // another finger still holds it
    b->on_release.fire(&b->object());
    // A direct press (no pointer) clicks on release; a finger only when it lifts over the button.
    const bool over = h.id <= kDirectPointer || press_target_at(at) == &b->object();
    if (click && over && b->responsive()) {
      b->on_click.fire(&b->object());
      notify_lists_of_click(b->object());
    }
  }
}

void UiSystem::notify_lists_of_click(Object& clicked) {
  // The item is the child of the list's object on the way up from the clicked button.
  Object* item = &clicked;
  for (Object* o = clicked.parent(); o; item = o, o = o->parent()) {
    if (CenterList* list = o->get<CenterList>(); list && list->is_live()) {
      list->center_on(*item);
      return;
    }
    if (o->get<Canvas>()) return;
  }
}

}  // namespace plat::ui
