#include "engine/core/core.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/assert.hpp"

namespace plat {

// ---------------------------------------------------------------------------------------------
// Handles

ObjRef::ObjRef(Object* o) {
  if (o) {
    id_ = o->id();
    engine_ = &o->engine();
  }
}


// ---------------------------------------------------------------------------------------------
// Routines

Routine& Routine::wait(float s) {
  steps_.push_back({Wait::game_seconds, s, {}, {}});
  return *this;
}
Routine& Routine::wait_real(float s) {
  steps_.push_back({Wait::real_seconds, s, {}, {}});
  return *this;
}
Routine& Routine::next_frame() {
  steps_.push_back({Wait::frames, 1, {}, {}});
  return *this;
}
Routine& Routine::wait_until(std::function<bool()> c) {
  steps_.push_back({Wait::until, 0, std::move(c), {}});
  return *this;
}
Routine& Routine::then(std::function<void()> a) {
  // An action right after a wait belongs to that wait's step.
  if (!steps_.empty() && !steps_.back().action) {
    steps_.back().action = std::move(a);
  } else {
    steps_.push_back({Wait::none, 0, {}, std::move(a)});
  }
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Static instances

namespace {
std::vector<StaticResetRegistry::Slot*>& static_slots() {
  static std::vector<StaticResetRegistry::Slot*> slots;
  return slots;
}

// The engines alive, oldest first; the last is the current one.
std::vector<Engine*>& live_engines() {
  static std::vector<Engine*> engines;
  return engines;
}
}  // namespace

void StaticResetRegistry::add(Slot* slot) { static_slots().push_back(slot); }
void StaticResetRegistry::reset_for(const Engine& e, bool engine_gone) {
  for (Slot* s : static_slots())
    if (s->owner == &e && (engine_gone || !s->keeps_across_scenes)) {
      s->ptr = nullptr;
      s->flag = false;
      s->owner = nullptr;
    }
}

StaticFlag& StaticFlag::operator=(bool on) {
  slot_.flag = on;
  slot_.owner = on ? Engine::current() : nullptr;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Component


void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (object_ && awoken_) object_->engine().refresh_liveness(*object_);
}

void Component::op(std::string name, Op fn) {
  for (auto& o : ops_)
    if (o.name == name) {
      o.fn = std::move(fn);
      o.obj_fn = nullptr;
      return;
    }
  ops_.push_back({std::move(name), std::move(fn), nullptr});
}

void Component::op(std::string name, ObjOp fn) {
  for (auto& o : ops_)
    if (o.name == name) {
      o.obj_fn = std::move(fn);
      o.fn = nullptr;
      return;
    }
  ops_.push_back({std::move(name), nullptr, std::move(fn)});
}

bool Component::has_op(std::string_view name) const {
  return std::any_of(ops_.begin(), ops_.end(), [&](const NamedOp& o) { return o.name == name; });
}

bool Component::call(std::string_view name, Object* arg) {
  for (const auto& o : ops_) {
    if (o.name != name) continue;
    // Copy: the operation may replace itself or destroy this component's object.
    if (o.fn) {
      Op fn = o.fn;
      fn();
    } else if (o.obj_fn) {
      ObjOp fn = o.obj_fn;
      fn(arg);
    }
    return true;
  }
  log_warn("no operation '" + std::string(name) + "' on " + (object_ ? object_->name : std::string("?")));
  return false;
}

void Component::invoke(std::string_view name, float delay) { engine().schedule(*this, name, delay, -1.0f); }
void Component::invoke_repeating(std::string_view name, float delay, float rate) {
  engine().schedule(*this, name, delay, rate > 0 ? rate : 0.0f);
}
void Component::cancel_invoke() { engine().cancel(*this, {}); }
void Component::cancel_invoke(std::string_view name) { engine().cancel(*this, name); }
bool Component::is_invoking(std::string_view name) const { return engine().is_scheduled(*this, name); }
RoutineId Component::start_routine(Routine r) { return engine().add_routine(*this, std::move(r)); }
void Component::stop_routine(RoutineId id) { engine().stop_routine(id); }
void Component::stop_all_routines() { engine().stop_routines(*this); }
Object* Component::find(std::string_view name) const { return engine().find(name); }
Object* Component::find_with_tag(std::string_view tag) const { return engine().find_with_tag(tag); }
void Component::load_scene(std::string_view name) const { engine().load_scene(name); }

// ---------------------------------------------------------------------------------------------
// Object

Object::~Object() = default;

bool Object::active_in_hierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void Object::set_active(bool on) {
  if (active_ == on) return;
  active_ = on;
  engine_->refresh_liveness(*this);
}

void Object::set_persistent(bool on) {
  // Only a root can survive a scene load on its own; a child goes with its root.
  if (on && parent_) set_parent(nullptr, true);
  persistent_ = on;
}

void Object::set_parent(Object* p, bool keep_world) {
  if (p == parent_) return;
  for (Object* a = p; a; a = a->parent_)
    if (a == this) {
      log_error("set_parent: " + name + " cannot become a child of its own descendant");
      return;
    }
  const Vec3 wp = position();
  const Quat wr = rotation();
  const bool was_active = active_in_hierarchy();
  auto& old_list = parent_ ? parent_->children_ : engine_->roots_;
  old_list.erase(std::remove(old_list.begin(), old_list.end(), this), old_list.end());
  const int watchers = static_cast<int>(pose_watchers_);
  if (watchers && parent_) parent_->add_pose_watchers(-watchers);
  parent_ = p;
  ++engine_->pose_epoch_;
  (p ? p->children_ : engine_->roots_).push_back(this);
  if (watchers && p) p->add_pose_watchers(watchers);
  if (keep_world) {
    set_position(wp);
    set_rotation(wr);
  }
  // A new parent is a new pose, or at least a new ancestry, even where the world pose was kept.
  if (pose_watchers_) pose_changed();
  if (was_active != active_in_hierarchy()) engine_->refresh_liveness(*this);
}

Object* Object::find_child(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (const Object* ch : cur->children_)
      if (!ch->destroy_pending_ && ch->name == part) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

std::string Object::path() const {
  return parent_ ? parent_->path() + "/" + name : name;
}

namespace {

// A world pose worked out again only when the engine's pose epoch has moved on since.
template <class T, class Work>
const T& remembered(T& value, uint64_t& epoch, uint64_t now, Work&& work) {
  if (epoch != now) {
    value = work();
    epoch = now;
  }
  return value;
}

}  // namespace

Vec3 Object::position() const {
  if (!parent_) return local_pos_;
  return remembered(world_pos_, world_pos_epoch_, engine_->pose_epoch_, [&] { return parent_->transform_point(local_pos_); });
}

Quat Object::rotation() const {
  if (!parent_) return local_rot_;
  return remembered(world_rot_, world_rot_epoch_, engine_->pose_epoch_,
                    [&] { return (parent_->rotation() * local_rot_).normalized(); });
}

Vec3 Object::lossy_scale() const {
  if (!parent_) return local_scale_;
  return remembered(world_scale_, world_scale_epoch_, engine_->pose_epoch_,
                    [&] { return scale(parent_->lossy_scale(), local_scale_); });
}

void Object::set_position(const Vec3& w) {
  local_pos_ = parent_ ? parent_->inverse_transform_point(w) : w;
  moved();
}
void Object::set_rotation(const Quat& w) {
  local_rot_ = parent_ ? (parent_->rotation().inverse() * w).normalized() : w.normalized();
  moved();
}

void Object::pose_changed() {
  for (const auto& c : components_)
    if (c->watch_pose_) c->on_pose_changed();
  for (Object* ch : children_)
    if (ch->pose_watchers_) ch->pose_changed();
}

void Object::add_pose_watchers(int n) {
  for (Object* o = this; o; o = o->parent_)
    o->pose_watchers_ = static_cast<uint32_t>(static_cast<int64_t>(o->pose_watchers_) + n);
}

void Component::watch_pose(bool on) {
  if (on == watch_pose_ || !object_) return;
  watch_pose_ = on;
  object_->add_pose_watchers(on ? 1 : -1);
}

Vec3 Object::transform_point(const Vec3& p) const {
  const Vec3 local = local_rot_ * scale(local_scale_, p) + local_pos_;
  return parent_ ? parent_->transform_point(local) : local;
}

Vec3 Object::inverse_transform_point(const Vec3& w) const {
  const Vec3 in_parent = parent_ ? parent_->inverse_transform_point(w) : w;
  const Vec3 r = local_rot_.inverse() * (in_parent - local_pos_);
  auto safe_div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {safe_div(r.x, local_scale_.x), safe_div(r.y, local_scale_.y), safe_div(r.z, local_scale_.z)};
}

void Object::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.object_ = this;
  ref.serial_ = engine_->next_serial_++;
  components_.push_back(std::move(c));
  lookups_.clear();
  engine_->attach_component(*this, ref);
}

void Object::destroy() {
  if (destroy_pending_) return;
  destroy_pending_ = true;
  engine_->pending_destroy_.push_back(id_);
}

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine() {
  slots_.emplace_back();  // slot 0 is null
  live_engines().push_back(this);
}

Engine* Engine::current() { return live_engines().empty() ? nullptr : live_engines().back(); }

Engine::~Engine() {
  // Tear down in a defined order: every component hears on_disable/on_destroy.
  const std::vector<Object*> rs = roots_;
  for (Object* r : rs) destroy_now(*r);
  StaticResetRegistry::reset_for(*this, true);
  // What the members log as they go goes to the engine before this one (or the process log).
  auto& live = live_engines();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

Object& Engine::create(std::string name, Object* parent) {
  uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.obj.reset(new Object(*this));
  Object& o = *s.obj;
  o.id_ = {index, s.gen};
  o.name = std::move(name);
  ++live_objects_;
  o.parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(&o);
  return o;
}


Component* Engine::resolve_component(ObjectId obj, uint64_t serial) const {
  Object* o = resolve(obj);
  if (!o) return nullptr;
  for (const auto& c : o->components_)
    if (c->serial_ == serial) return c->destroy_pending_ ? nullptr : c.get();
  return nullptr;
}

std::vector<Object*> Engine::roots() const {
  std::vector<Object*> out;
  out.reserve(roots_.size());
  for (Object* r : roots_)
    if (!r->destroy_pending_) out.push_back(r);
  return out;
}

namespace {
template <class Pred>
Object* find_first(Object* o, Pred& pred) {
  if (!o->active_self() || o->destroyed()) return nullptr;
  if (pred(*o)) return o;
  for (Object* ch : o->children())
    if (Object* f = find_first(ch, pred)) return f;
  return nullptr;
}
}  // namespace

Object* Engine::find(std::string_view name) const {
  // A path finds by path, a plain name searches every active object.
  if (name.find('/') != std::string_view::npos) {
    Object* o = find_path(name);
    return (o && o->active_in_hierarchy()) ? o : nullptr;
  }
  auto pred = [&](const Object& o) { return o.name == name; };
  for (Object* r : roots_)
    if (Object* f = find_first(r, pred)) return f;
  return nullptr;
}

Object* Engine::find_with_tag(std::string_view tag) const {
  auto pred = [&](const Object& o) { return o.tag == tag; };
  for (Object* r : roots_)
    if (Object* f = find_first(r, pred)) return f;
  return nullptr;
}

std::vector<Object*> Engine::find_all_with_tag(std::string_view tag) const {
  std::vector<Object*> out;
  for (const auto& s : slots_)
    if (s.obj && !s.obj->destroy_pending_ && s.obj->tag == tag && s.obj->active_in_hierarchy())
      out.push_back(s.obj.get());
  return out;
}

Object* Engine::find_path(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto slash = path.find('/');
  const std::string_view root = path.substr(0, slash);
  for (Object* r : roots_) {
    if (r->destroy_pending_ || r->name != root) continue;
    if (slash == std::string_view::npos) return r;
    if (Object* f = r->find_child(path.substr(slash + 1))) return f;
  }
  return nullptr;
}

void Engine::destroy(Component& c) {
  if (c.destroy_pending_) return;
  c.destroy_pending_ = true;
  c.object().lookups_.clear();
  pending_destroy_components_.push_back(&c);
}

// --- lifecycle -------------------------------------------------------------------------------

void Engine::attach_component(Object& o, Component& c) {
  if (building_ || !o.active_in_hierarchy()) return;  // created when its object first becomes active
  c.awoken_ = true;
  c.awake();
  if (c.object_ && c.enabled_ && o.active_in_hierarchy() && !c.destroy_pending_) set_live(c, true);
}

void Engine::set_live(Component& c, bool live) {
  if (c.live_ == live) return;
  c.live_ = live;
  HookList* lists[3] = {c.hooks_ & hooks::kFixedUpdate ? &fixed_hooks_ : nullptr,
                        c.hooks_ & hooks::kUpdate ? &update_hooks_ : nullptr,
                        c.hooks_ & hooks::kLateUpdate ? &late_hooks_ : nullptr};
  if (live) {
    for (HookList* l : lists)
      if (l) l->add(&c);
    if (!c.started_) pending_start_.push_back(&c);
    c.on_enable();
  } else {
    for (HookList* l : lists)
      if (l) l->remove(&c);
    c.on_disable();
  }
}

void Engine::HookList::add(Component* c) {
  items.push_back(c);
  if (walking) dirty = true;
}

void Engine::HookList::remove(Component* c) {
  if (walking) {
    dirty = true;  // the walk skips it; tidy() drops it
    return;
  }
  items.erase(std::remove(items.begin(), items.end(), c), items.end());
}

// Drops the components no longer live and, of one made live again during the walk, the older
// place: the list ends as if each change had been made at once.
void Engine::HookList::tidy() {
  dirty = false;
  std::vector<Component*> kept;
  kept.reserve(items.size());
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    Component* c = *it;
    if (!c->live_ || c->listed_mark_) continue;
    c->listed_mark_ = true;
    kept.push_back(c);
  }
  for (Component* c : kept) c->listed_mark_ = false;
  items.assign(kept.rbegin(), kept.rend());
}

// Brings every component in o's subtree in line with its object's and its own state: creation
// for components whose object became active for the first time, enabling and disabling.
void Engine::refresh_liveness(Object& o) {
  if (building_) return;
  const bool active = o.active_in_hierarchy() && !o.destroy_pending_;
  if (!active) {
    // Routines belong to the object's activity: they stop when it goes inactive.
    for (auto& c : o.components_) {
      stop_routines(*c);
      set_live(*c, false);
    }
  } else {
    // Index loop: awake() may add components to this object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (c.destroy_pending_) continue;
      if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
      }
      const bool want = c.enabled_ && o.active_in_hierarchy() && !c.destroy_pending_;
      set_live(c, want);
    }
  }
  const std::vector<Object*> kids = o.children_;
  for (Object* ch : kids)
    if (ch->active_ || !active) refresh_liveness(*ch);
}

void Engine::run_starts() {
  // First activations of this frame; any that are added by a start() run next frame.
  std::vector<Component*> batch;
  batch.swap(pending_start_);
  for (Component* c : batch) {
    if (c->started_ || c->destroy_pending_) continue;
    if (!c->live_) {
      continue;  // disabled again before its start: it waits for its next enabling
    }
    c->started_ = true;
    c->start();
  }
}

template <class F>
void Engine::each_live(HookList& list, F&& f) {
  // Components live when the pass begins, in order. One may be destroyed (deferred) or made not
  // live during the pass: check each time. The list may grow meanwhile: index, never iterate.
  const std::size_t n = list.items.size();
  list.walking = true;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    if (c->live_ && c->started_ && !c->destroy_pending_) f(*c);
  }
  list.walking = false;
  if (list.dirty) list.tidy();
}

namespace {
// Marks the engine as calling out to game code for a scope.
struct Dispatching {
  explicit Dispatching(int& depth) : depth_(depth) { ++depth_; }
  ~Dispatching() { --depth_; }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;
  int& depth_;
};
}  // namespace

double Engine::max_frame_advance() const {
  const double step = time_.fixed_delta_time > 0 ? time_.fixed_delta_time : 1.0 / 60.0;
  return std::max(0.0, std::max(max_steps_per_frame, 1) * step - fixed_accumulator_);
}

void Engine::tick(float real_dt) {
  if (!(real_dt >= 0)) real_dt = 0;  // also NaN
  Time& t = time_;
  t.unscaled_delta_time = real_dt;
  t.real_time += real_dt;
  const bool held = suspended();
  if (held) t.suspended_time += real_dt;
  const double wanted = held ? 0.0 : static_cast<double>(real_dt) * std::max(t.time_scale, 0.0f);
  const float dt = static_cast<float>(std::min(wanted, max_frame_advance()));
  t.delta_time = dt;
  t.time += dt;
  ++t.frame_count;

  {  // game code runs in here: no scene may be loaded at once
    Dispatching calling_out(dispatching_);
    if (input_) input_->begin_frame();
    run_starts();

    // Physics steps of fixed length; none at time scale 0.
    fixed_accumulator_ += dt;
    const double step = t.fixed_delta_time > 0 ? t.fixed_delta_time : 1.0 / 60.0;
    // The frame was cut to what the allowed steps cover, so they always use it up.
    while (fixed_accumulator_ + 1e-9 >= step) {
      fixed_accumulator_ -= step;
      t.in_fixed_step = true;
      const float frame_dt = t.delta_time;
      t.delta_time = static_cast<float>(step);
      each_live(fixed_hooks_, [](Component& c) { c.fixed_update(); });
      if (physics_) physics_->step(static_cast<float>(step));
      ++t.fixed_step_count;
      t.delta_time = frame_dt;
      t.in_fixed_step = false;
    }

    if (held) {
      // Only what keeps running under a suspension gets its frame work; the rest waits as it was.
      each_live(update_hooks_, [this](Component& c) {
        if (runs_while_suspended(c)) c.update();
      });
      each_live(late_hooks_, [this](Component& c) {
        if (runs_while_suspended(c)) c.late_update();
      });
    } else {
      each_live(update_hooks_, [](Component& c) { c.update(); });
      run_scheduled();
      run_routines();
      each_live(late_hooks_, [](Component& c) { c.late_update(); });
    }

    flush_destroyed();
  }
  if (has_pending_scene_) {
    has_pending_scene_ = false;
    const std::string next = pending_scene_;
    load_scene_now(next);
  }
}

bool Engine::runs_while_suspended(const Component& c) const {
  for (const Object* o = &c.object(); o; o = o->parent())
    if (o->runs_while_suspended) return true;
  return false;
}

void Engine::set_suspended(std::string_view holder, bool on) {
  const bool was = suspended();
  const auto it = std::find(suspend_holders_.begin(), suspend_holders_.end(), holder);
  if (on && it == suspend_holders_.end()) suspend_holders_.emplace_back(holder);
  if (!on && it != suspend_holders_.end()) suspend_holders_.erase(it);
  if (was == suspended()) return;
  log_info(std::string(was ? "game resumed (" : "game suspended (") + std::string(holder) + ")");
  const auto hooks = suspend_changed_;
  for (const auto& fn : hooks) fn(!was);
}

// --- scheduled calls -------------------------------------------------------------------------

void Engine::schedule(Component& c, std::string_view op, float delay, float rate) {
  scheduled_.push_back({c.object().id(), c.serial_, std::string(op), time_.time + std::max(delay, 0.0f), rate,
                        next_order_++});
}

void Engine::cancel(Component& c, std::string_view op) {
  std::erase_if(scheduled_, [&](const Scheduled& s) {
    return s.serial == c.serial_ && (op.empty() || s.op == op);
  });
}

bool Engine::is_scheduled(const Component& c, std::string_view op) const {
  return std::any_of(scheduled_.begin(), scheduled_.end(),
                     [&](const Scheduled& s) { return s.serial == c.serial_ && (op.empty() || s.op == op); });
}

void Engine::run_scheduled() {
  if (scheduled_.empty()) return;
  // Take the due calls out first, in due order; calls they schedule wait for the next frame.
  std::vector<Scheduled> due;
  for (auto it = scheduled_.begin(); it != scheduled_.end();) {
    if (it->due <= time_.time + 1e-9) {
      due.push_back(*it);
      if (it->rate >= 0) {
        it->due += it->rate > 0 ? it->rate : time_.delta_time;
        ++it;
      } else {
        it = scheduled_.erase(it);
      }
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (const auto& s : due) {
    Component* c = resolve_component(s.obj, s.serial);
    if (!c) continue;  // its component is gone: nothing to call
    // A repeating call cancelled by an earlier call this frame does not run.
    if (s.rate >= 0 && !is_scheduled(*c, s.op)) continue;
    c->call(s.op);
  }
}

// --- routines --------------------------------------------------------------------------------

RoutineId Engine::add_routine(Component& c, Routine r) {
  if (!c.object().active_in_hierarchy()) {
    log_warn("routine not started: " + c.object().name + " is inactive");
    return {};
  }
  const uint64_t id = next_routine_++;
  routines_.push_back({id, c.object().id(), c.serial_, std::move(r)});
  return {id};
}

void Engine::stop_routine(RoutineId id) {
  std::erase_if(routines_, [&](const RunningRoutine& r) { return r.id == id.value; });
}

void Engine::stop_routines(const Component& c) {
  if (routines_.empty()) return;
  std::erase_if(routines_, [&](const RunningRoutine& r) { return r.serial == c.serial_; });
}

void Engine::run_routines() {
  // Index loop with an id check: actions may start or stop routines.
  const std::size_t count = routines_.size();
  std::vector<uint64_t> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(routines_[i].id);
  for (uint64_t id : ids) {
    auto find_it = [&] {
      return std::find_if(routines_.begin(), routines_.end(), [&](const RunningRoutine& r) { return r.id == id; });
    };
    auto it = find_it();
    if (it == routines_.end()) continue;
    Component* c = resolve_component(it->obj, it->serial);
    if (!c || !c->object().active_in_hierarchy()) {
      routines_.erase(it);
      continue;
    }
    // Run as many steps as are ready this frame.
    bool finished = false;
    while (true) {
      it = find_it();
      if (it == routines_.end()) break;
      if (it->step >= it->routine.steps_.size()) {
        finished = true;
        break;
      }
      Routine::Step& st = it->routine.steps_[it->step];
      bool ready = true;
      switch (st.wait) {
        case Routine::Wait::none: break;
        case Routine::Wait::game_seconds:
          if (!it->waiting) {
            it->waiting = true;
            it->until = time_.time + st.amount;
          }
          ready = time_.time + 1e-9 >= it->until;
          break;
        case Routine::Wait::real_seconds:
          if (!it->waiting) {
            it->waiting = true;
            it->until = time_.real_time + st.amount;
          }
          ready = time_.real_time + 1e-9 >= it->until;
          break;
        case Routine::Wait::frames:
          if (!it->waiting) {
            it->waiting = true;
            it->until = static_cast<double>(time_.frame_count) + st.amount;
          }
          ready = static_cast<double>(time_.frame_count) >= it->until;
          break;
        case Routine::Wait::until: ready = st.condition && st.condition(); break;
      }
      if (!ready) break;
      it->waiting = false;
      ++it->step;
      if (st.action) {
        auto action = st.action;  // the routine may be erased by its own action
        action();
      }
    }
    if (finished) {
      it = find_it();
      if (it != routines_.end()) routines_.erase(it);
    }
  }
}

// --- destruction -----------------------------------------------------------------------------

void Engine::destroy_now(Object& o) {
  // Children first, so a parent's on_destroy can still trust nothing below it runs again.
  const std::vector<Object*> kids = o.children_;
  for (Object* ch : kids) destroy_now(*ch);
  if (physics_) physics_->forget(o);
  for (auto& c : o.components_) {
    stop_routines(*c);
    cancel(*c, {});
    if (c->live_) set_live(*c, false);
  }
  for (auto& c : o.components_) {
    if (c->awoken_) c->on_destroy();
    c->watch_pose(false);  // before the object leaves its parent, whose count includes it
  }
  pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(),
                                      [&](Component* c) { return &c->object() == &o; }),
                       pending_start_.end());
  auto& list = o.parent_ ? o.parent_->children_ : roots_;
  list.erase(std::remove(list.begin(), list.end(), &o), list.end());
  o.parent_ = nullptr;
  ++pose_epoch_;
  Slot& s = slots_[o.id_.index];
  const uint32_t index = o.id_.index;
  s.obj.reset();
  ++s.gen;
  free_slots_.push_back(index);
  --live_objects_;
}

void Engine::flush_destroyed() {
  while (!pending_destroy_components_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pending_destroy_components_);
    for (Component* c : batch) {
      Object& o = c->object();
      if (o.destroy_pending_) continue;  // goes with its object
      stop_routines(*c);
      cancel(*c, {});
      if (c->live_) set_live(*c, false);
      if (c->awoken_) c->on_destroy();
      c->watch_pose(false);
      std::erase(pending_start_, c);
      std::erase_if(o.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
  }
  while (!pending_destroy_.empty()) {
    std::vector<ObjectId> batch;
    batch.swap(pending_destroy_);
    for (ObjectId id : batch)
      if (Object* o = resolve(id)) destroy_now(*o);
  }
}

// --- scenes ----------------------------------------------------------------------------------

void Engine::register_scene(std::string name, SceneBuilder builder) {
  for (auto& s : scenes_)
    if (s.first == name) {
      s.second = std::move(builder);
      return;
    }
  scenes_.emplace_back(std::move(name), std::move(builder));
}

bool Engine::has_scene(std::string_view name) const {
  return std::any_of(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.first == name; });
}

std::vector<std::string> Engine::scene_names() const {
  std::vector<std::string> out;
  for (const auto& s : scenes_) out.push_back(s.first);
  return out;
}

void Engine::load_scene(std::string_view name) {
  if (!has_scene(name)) {
    log_error("load_scene: no scene named '" + std::string(name) + "'");
    return;
  }
  pending_scene_ = std::string(name);
  has_pending_scene_ = true;
}

void Engine::unload_scene() {
  // Persistent roots survive; everything else is destroyed now, with its callbacks.
  const std::vector<Object*> rs = roots_;
  for (Object* r : rs)
    if (!r->persistent_) {
      r->destroy_pending_ = true;
      destroy_now(*r);
    }
  pending_destroy_.clear();
  pending_destroy_components_.clear();
  StaticResetRegistry::reset_for(*this, false);
}

bool Engine::load_scene_now(std::string_view name) {
  // The scene being torn down would include the caller's own component and the list the engine
  // is walking: use load_scene(), which waits for the end of the frame.
  if (!PLAT_ASSERT(dispatching_ == 0, "load_scene_now is not for callbacks; use load_scene")) return false;
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.first == name; });
  if (it == scenes_.end()) {
    log_error("load_scene: no scene named '" + std::string(name) + "'");
    return false;
  }
  flush_destroyed();
  unload_scene();
  scene_name_ = it->first;
  ++scene_serial_;
  time_.scene_load_time = time_.time;
  fixed_accumulator_ = 0;

  // Build with creation held back, then create and enable in creation order.
  Dispatching calling_out(dispatching_);
  building_ = true;
  SceneBuilder builder = it->second;  // a builder may register scenes
  builder(*this);
  building_ = false;
  activate_new_objects();
  for (auto& fn : scene_loaded_) fn(scene_name_);
  return true;
}

void Engine::activate_new_objects() {
  // Roots are kept in creation order; bring each new root's tree to life.
  std::vector<Object*> rs = roots();
  for (Object* r : rs)
    refresh_liveness(*r);
}

void Engine::set_service(const std::type_info& t, void* p) {
  absent_services_.clear();
  service_slots_.fill({nullptr, nullptr});
  for (auto& s : services_)
    if (*s.first == t) {
      s.second = p;
      return;
    }
  services_.emplace_back(&t, p);
}

void* Engine::get_service(const std::type_info& t) const {
  auto& slot = service_slots_[(reinterpret_cast<std::uintptr_t>(&t) >> 4) % kServiceSlots];
  if (slot.first == &t) return slot.second;
  slot = {&t, find_service(t)};
  return slot.second;
}

void* Engine::find_service(const std::type_info& t) const {
  // One type's type_info is nearly always one object, so its address answers at once; comparing
  // names (what equality does) is the fallback.
  for (const auto& s : services_)
    if (s.first == &t) return s.second;
  for (const std::type_info* a : absent_services_)
    if (a == &t) return nullptr;
  for (const auto& s : services_)
    if (*s.first == t) return s.second;
  absent_services_.push_back(&t);
  return nullptr;
}

}  // namespace plat
