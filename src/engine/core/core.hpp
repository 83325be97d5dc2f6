// Scene objects, components, the frame and the scene manager.
//
// Design note
// - The Engine owns every scene object; an object owns its components. Objects live in a slot
//   table and are named by `ObjectId {index, generation}`, so a stale id (a scheduled call or a
//   button binding outliving its target) resolves to nothing instead of freed memory. `Ref<T>`
//   does the same for a component: it remembers the object id and the component's serial.
// - Destruction and scene loads are requests; both are carried out at the end of the frame, so no
//   callback ever sees a freed object.
// - The frame (Engine::tick): sample input, run the pending first-activations, zero or more fixed
//   physics steps (component physics work, then the physics world via PhysicsStepper, which
//   delivers trigger and collision callbacks after its step), per-frame work, due scheduled calls
//   and waiting routines, after-updates work, then destructions and a pending scene load.
// - Every pass walks a snapshot of the live components (those enabled on an object active in the
//   hierarchy). A component that stops being live during the pass is skipped; one that becomes
//   live during the pass first runs next frame.
// - Scheduled calls name an operation a component registered with `op()`; an unknown name is
//   logged and ignored. Waiting routines are step lists (no coroutines on the web toolchain).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/math/math.hpp"

namespace plat {

class Engine;
class Object;
class Component;
class Collider;     // physics: the collider a trigger callback reports
struct Collision;   // physics: contact details of a collision callback

// ---------------------------------------------------------------------------------------------
// Handles

struct ObjectId {
  uint32_t index = 0;  // slot in the engine's table; 0 is never used, so {} is null
  uint32_t gen = 0;
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return index != 0; }
};

// A checked reference to a scene object. Resolves to null once the object is destroyed.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(Object* o);  // NOLINT: implicit on purpose, wiring reads like assignment
  inline Object* get() const;
  Object* operator->() const { return get(); }
  Object& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  bool operator==(const ObjRef& o) const { return id_ == o.id_; }

 private:
  ObjectId id_{};
  Engine* engine_ = nullptr;
};

// A checked reference to a component of type T.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* c);  // NOLINT: implicit on purpose
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  ObjRef obj_{};
  uint64_t serial_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Waiting routines

// A routine is a list of steps run in order: each step waits, then runs its action.
//   start_routine(Routine().wait_real(0.5f).then([this] { load("First Scene"); }));
class Routine {
 public:
  enum class Wait { none, game_seconds, real_seconds, frames, until };
  Routine& wait(float game_seconds);
  Routine& wait_real(float real_seconds);
  Routine& next_frame();
  Routine& wait_until(std::function<bool()> condition);
  Routine& then(std::function<void()> action);

 private:
  friend class Engine;
  struct Step {
    Wait wait = Wait::none;
    float amount = 0;  // seconds, or frames
    std::function<bool()> condition;
    std::function<void()> action;
  };
  std::vector<Step> steps_;
};

struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

// ---------------------------------------------------------------------------------------------
// Components

// The per-frame hooks a component type overrides, found at compile time, so each frame pass
// walks only the components that do something in it (most, colliders and the like, do nothing).
namespace hooks {
inline constexpr uint8_t kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAll = 7;
template <class T>
constexpr uint8_t of();
}  // namespace hooks

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  inline Engine& engine() const;
  uint64_t serial() const { return serial_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled, on an object active in the hierarchy, and created.
  bool is_live() const { return live_; }

  // Lifecycle hooks. The engine calls each only while the rules of the frame allow.
  virtual void awake() {}          // created: once
  virtual void on_enable() {}      // at creation if enabled, and at every later enabling
  virtual void start() {}          // first active: once, before the first frame work, while enabled
  virtual void fixed_update() {}   // every physics step
  virtual void update() {}         // every frame
  virtual void late_update() {}    // every frame, after all per-frame work
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_trigger_enter(Collider&) {}
  virtual void on_trigger_stay(Collider&) {}
  virtual void on_trigger_exit(Collider&) {}
  virtual void on_collision_enter(const Collision&) {}

  // Pose watching, for a service that keeps its own copy of where an object is (the physics
  // world's static colliders): a watching component hears on_pose_changed whenever a transform
  // setter of its object or of an ancestor runs, or its object changes parent, instead of the
  // service comparing poses every step. Ends by itself when the component is destroyed.
  void watch_pose(bool on);
  bool watching_pose() const { return watch_pose_; }
  // Called from inside the setter: note the change and act on it later, change nothing here.
  virtual void on_pose_changed() {}

  // Named operations: the targets of scheduled calls, button events and automation.
  using Op = std::function<void()>;
  using ObjOp = std::function<void(Object*)>;
  void op(std::string name, Op fn);
  void op(std::string name, ObjOp fn);
  // Runs an operation by name; `arg` goes to operations that take the pressed object.
  // Returns false (and logs) when the name is unknown.
  bool call(std::string_view name, Object* arg = nullptr);
  bool has_op(std::string_view name) const;

  // Scheduled calls, in game time (they stand still at time scale 0).
  void invoke(std::string_view name, float delay_seconds);
  void invoke_repeating(std::string_view name, float delay_seconds, float rate_seconds);
  void cancel_invoke();
  void cancel_invoke(std::string_view name);
  bool is_invoking(std::string_view name) const;

  RoutineId start_routine(Routine routine);
  void stop_routine(RoutineId id);
  void stop_all_routines();

  // Short forms of what components use all the time.
  Object* find(std::string_view name) const;
  Object* find_with_tag(std::string_view tag) const;
  void load_scene(std::string_view name) const;

 private:
  friend class Engine;
  friend class Object;
  struct NamedOp {
    std::string name;
    Op fn;
    ObjOp obj_fn;
  };
  Object* object_ = nullptr;
  uint64_t serial_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;
  bool destroy_pending_ = false;
  bool watch_pose_ = false;
  uint8_t hooks_ = hooks::kAll;  // which frame passes call it; all unless made by Object::add
  bool listed_mark_ = false;     // scratch for the engine's list upkeep
  std::vector<NamedOp> ops_;
};

namespace hooks {
// A hook counts as overridden unless T's member is visibly Component's own: an override that
// is not public is still called.
template <class T>
constexpr uint8_t of() {
  uint8_t m = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>; })
    m |= kFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::update), void (Component::*)()>; }) m |= kUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::late_update), void (Component::*)()>; })
    m |= kLateUpdate;
  return m;
}
}  // namespace hooks

// ---------------------------------------------------------------------------------------------
// Scene objects

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  Engine& engine() const { return *engine_; }
  ObjectId id() const { return id_; }

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  // 0..31

  bool active_self() const { return active_; }
  bool active_in_hierarchy() const;
  void set_active(bool on);

  // Objects marked persistent survive scene loads (with their children).
  void set_persistent(bool on = true);
  bool persistent() const { return persistent_; }
  // Objects marked so (with their children) go on working while the engine is suspended: the
  // ad service steps and draws its overlay over a game that stands still.
  bool runs_while_suspended = false;
  bool destroyed() const { return destroy_pending_; }

  // Hierarchy
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  // Keeps the world pose when `keep_world` is true, else keeps the local pose.
  void set_parent(Object* p, bool keep_world = false);
  // Finds a descendant by a path of child names, "Body/Roof" (direct children for one word).
  Object* find_child(std::string_view path) const;
  // Path from the root, "Canvas/Panel/Button".
  std::string path() const;

  // Transform. Rotation is a unit quaternion; scale is per axis.
  Vec3 local_position() const { return local_pos_; }
  Quat local_rotation() const { return local_rot_; }
  Vec3 local_scale() const { return local_scale_; }
  void set_local_position(const Vec3& p);
  void set_local_rotation(const Quat& q);
  void set_local_scale(const Vec3& s);
  // A component on this object or below watches its pose (Component::watch_pose).
  bool pose_watched() const { return pose_watchers_ != 0; }
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(const Vec3& world);
  void set_rotation(const Quat& world);
  Vec3 local_euler() const { return local_rot_.euler_angles(); }
  void set_local_euler(const Vec3& deg) { set_local_rotation(Quat::euler(deg)); }
  Vec3 euler() const { return rotation().euler_angles(); }
  void set_euler(const Vec3& deg) { set_rotation(Quat::euler(deg)); }
  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 transform_point(const Vec3& local) const;
  Vec3 inverse_transform_point(const Vec3& world) const;
  Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }
  Vec3 inverse_transform_direction(const Vec3& world) const { return rotation().inverse() * world; }

  // Components
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    c->hooks_ = hooks::of<T>();
    attach(std::move(c));
    return ref;
  }
  // Looked up once per type and remembered until the object's components change: game code asks
  // for the same component of the same object every frame.
  template <class T>
  T* get() const {
    const std::type_info* type = &typeid(T);
    for (const Lookup& l : lookups_)
      if (l.type == type) return static_cast<T*>(l.found);
    T* found = nullptr;
    for (const auto& c : components_)
      if (!c->destroy_pending_)
        if (auto* t = dynamic_cast<T*>(c.get())) {
          found = t;
          break;
        }
    lookups_.push_back({type, found});
    return found;
  }
  // This object first, then its descendants depth-first. Inactive children are searched only
  // when include_inactive is true.
  template <class T>
  T* get_in_children(bool include_inactive = false) const {
    if (auto* t = get<T>()) return t;
    for (Object* ch : children_)
      if (include_inactive || ch->active_)
        if (auto* t = ch->get_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  // This object first, then its ancestors.
  template <class T>
  T* get_in_parent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->get<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_all() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroy_pending_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  std::vector<T*> get_all_in_children(bool include_inactive = false) const {
    std::vector<T*> out;
    collect_in_children<T>(out, include_inactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Deferred: carried out at the end of the frame, with the children.
  void destroy();

 private:
  friend class Engine;
  friend class Component;
  explicit Object(Engine& e) : engine_(&e) {}
  void attach(std::unique_ptr<Component> c);
  // Tells the pose-watching components here and below that the world pose may have changed.
  void pose_changed();
  // Counts `n` more (or fewer) watchers on this object and every ancestor.
  void add_pose_watchers(int n);
  template <class T>
  void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
    for (auto* t : get_all<T>()) out.push_back(t);
    for (Object* ch : children_)
      if (include_inactive || ch->active_) ch->collect_in_children<T>(out, include_inactive);
  }

  Engine* engine_;
  ObjectId id_{};
  bool active_ = true;
  bool persistent_ = false;
  bool destroy_pending_ = false;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 local_pos_{};
  Quat local_rot_{};
  Vec3 local_scale_{1, 1, 1};
  // The world pose as last worked out, good while the engine's pose epoch is the one it was
  // worked out in: any pose change anywhere moves the epoch on. Reading the pose of an object
  // deep in a hierarchy walks all its ancestors (a normalisation each), and the game reads the
  // same poses many times between two moves.
  mutable Quat world_rot_{};
  mutable Vec3 world_pos_{};
  mutable Vec3 world_scale_{1, 1, 1};
  mutable uint64_t world_rot_epoch_ = 0;
  mutable uint64_t world_pos_epoch_ = 0;
  mutable uint64_t world_scale_epoch_ = 0;
  void moved();
  // Pose-watching components on this object and its descendants: a setter with none to tell
  // costs one test.
  uint32_t pose_watchers_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  // get<T>() results by type (a T*, or null for none); cleared whenever a component is added or
  // marked for destruction.
  struct Lookup {
    const std::type_info* type;
    void* found;
  };
  mutable std::vector<Lookup> lookups_;
};

// ---------------------------------------------------------------------------------------------
// Time

struct Time {
  float delta_time = 0;           // scaled frame time (s); the step time inside a physics step
  float unscaled_delta_time = 0;  // real frame time (s)
  float fixed_delta_time = 1.0f / 60.0f;  // physics step (s), a setting
  float time_scale = 1;
  double time = 0;                // game time since start (s), advances by delta_time
  double real_time = 0;           // real time since start (s)
  double suspended_time = 0;      // real time spent suspended (s): game time plus this is how long
                                  // a player has been at it, ads included
  double scene_load_time = 0;     // game time when the current scene was loaded
  uint64_t frame_count = 0;
  uint64_t fixed_step_count = 0;
  bool in_fixed_step = false;
  float time_since_scene_load() const { return static_cast<float>(time - scene_load_time); }
};

// ---------------------------------------------------------------------------------------------
// Static instances: `static inline StaticRef<driftchecker> dc;` registers itself and is cleared
// whenever a scene of the engine it points into unloads, or that engine goes, so nothing keeps
// pointing into a previous scene; another engine's scene changes leave it alone.

class StaticResetRegistry {
 public:
  struct Slot {
    void* ptr = nullptr;
    bool flag = false;
    bool keeps_across_scenes = false;  // a flag: lasts while its engine does
    const Engine* owner = nullptr;     // the engine of the component it points at (or that set it)
  };
  static void add(Slot* slot);
  // Clears the slots that belong to `e`: the instances when its scene unloads, everything when
  // the engine goes.
  static void reset_for(const Engine& e, bool engine_gone);
};

template <class T>
class StaticRef {
 public:
  StaticRef() { StaticResetRegistry::add(&slot_); }
  StaticRef& operator=(T* p) {
    slot_.ptr = p;
    slot_.owner = p ? &p->engine() : nullptr;
    return *this;
  }
  T* get() const { return static_cast<T*>(slot_.ptr); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return slot_.ptr != nullptr; }
  bool operator==(const T* p) const { return slot_.ptr == p; }

 private:
  StaticResetRegistry::Slot slot_;
};

// A static flag the game's components share (`static inline StaticFlag drag_started;`). It keeps
// its value across the scenes of its engine and is cleared with the engine, so a test never
// starts with what an earlier one set.
class StaticFlag {
 public:
  StaticFlag() {
    slot_.keeps_across_scenes = true;
    StaticResetRegistry::add(&slot_);
  }
  StaticFlag& operator=(bool on);
  operator bool() const { return slot_.flag; }  // NOLINT: implicit on purpose, reads as a bool

 private:
  StaticResetRegistry::Slot slot_;
};

// ---------------------------------------------------------------------------------------------
// Hooks other services plug into the frame

class PhysicsStepper {
 public:
  virtual ~PhysicsStepper() = default;
  // Advance the world by dt and deliver trigger and collision callbacks.
  virtual void step(float dt) = 0;
  // An object is about to be destroyed or its scene unloaded: forget its bodies and colliders.
  virtual void forget(Object&) {}
};

class InputSampler {
 public:
  virtual ~InputSampler() = default;
  virtual void begin_frame() = 0;
};

// ---------------------------------------------------------------------------------------------
// The engine

class Engine {
 public:
  using SceneBuilder = std::function<void(Engine&)>;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Objects
  Object& create(std::string name, Object* parent = nullptr);
  inline Object* resolve(ObjectId id) const;
  // Active objects only, like a player's view of the scene. First match in creation order.
  Object* find(std::string_view name) const;
  Object* find_with_tag(std::string_view tag) const;
  std::vector<Object*> find_all_with_tag(std::string_view tag) const;
  // By path from the root ("Canvas/Panel/Button"), active or not.
  Object* find_path(std::string_view path) const;
  template <class T>
  T* find_component() const {
    for (Object* o : roots_)
      if (!o->destroyed())
        if (auto* t = o->get_in_children<T>()) return t;
    return nullptr;
  }
  std::vector<Object*> roots() const;
  std::size_t object_count() const { return live_objects_; }
  void destroy(Component& c);

  // Scenes
  void register_scene(std::string name, SceneBuilder builder);
  bool has_scene(std::string_view name) const;
  std::vector<std::string> scene_names() const;
  // Deferred to the end of the frame. An unknown name is logged and ignored.
  void load_scene(std::string_view name);
  // Loads at once; for start-up and tests, never from inside a callback (a hook, a scheduled
  // call, a routine, a scene builder or a scene-loaded callback): that is an assertion, and the
  // scene stays as it was.
  bool load_scene_now(std::string_view name);
  const std::string& scene_name() const { return scene_name_; }
  uint64_t scene_serial() const { return scene_serial_; }
  // Called after every scene change (after the new scene's creation pass).
  void on_scene_loaded(std::function<void(const std::string&)> fn) { scene_loaded_.push_back(std::move(fn)); }

  // The frame
  void tick(float real_dt);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void set_physics(PhysicsStepper* p) { physics_ = p; }
  PhysicsStepper* physics() const { return physics_; }
  void set_input(InputSampler* i) { input_ = i; }
  // Physics steps allowed in one frame (keeps a slow frame's work bounded). It is also the one cap
  // on a frame's game time: a longer frame advances the game clock only as far as these steps
  // carry the physics, so timers, scheduled calls and waits never run ahead of the cars.
  int max_steps_per_frame = 8;
  // The most game time one frame may advance now (s): what max_steps_per_frame steps cover, less
  // the part of a step already waiting from earlier frames.
  double max_frame_advance() const;

  // Suspension: while anything holds it (an ad covers the game, the app is in the background),
  // the game stands still as a paused phone app does: game time, physics steps, scheduled calls,
  // routines and the frame work of every component stop, and the game's sound pauses; only
  // objects marked `runs_while_suspended` go on. Real time and input routing go on. Each holder
  // names itself, so two holders never undo each other.
  void set_suspended(std::string_view holder, bool on);
  bool suspended() const { return !suspend_holders_.empty(); }
  // Called with the new state whenever suspension starts or ends (the sound pauses here).
  void on_suspend_changed(std::function<void(bool)> fn) { suspend_changed_.push_back(std::move(fn)); }

  // The engine code runs under: the newest engine still alive (a process usually has one; a test
  // may make a second inside the first). Registries that code reaches without an engine at hand
  // (the log, assets, clips) belong to it; null when no engine is alive.
  static Engine* current();

  // Services: one instance per type, owned elsewhere, looked up by type.
  template <class T>
  void provide(T* service) { set_service(typeid(T), service); }
  template <class T>
  T* service() const { return static_cast<T*>(get_service(typeid(T))); }
  // A service the engine owns: made on first use, destroyed with the engine after its objects.
  // State that would otherwise be process-wide lives here, so engines (and tests) never share it.
  template <class T>
  T& own() {
    if (T* t = service<T>()) return *t;
    auto made = std::make_shared<T>();
    owned_.push_back(made);
    provide<T>(made.get());
    return *made;
  }

  // Scheduled-call and routine plumbing used by Component.
  void schedule(Component& c, std::string_view op, float delay, float rate);
  void cancel(Component& c, std::string_view op);  // empty op: all of the component's calls
  bool is_scheduled(const Component& c, std::string_view op) const;
  RoutineId add_routine(Component& c, Routine r);
  void stop_routine(RoutineId id);
  void stop_routines(const Component& c);
  Component* resolve_component(ObjectId obj, uint64_t serial) const;

 private:
  friend class Object;
  friend class Component;
  // The live components whose type has a hook, one list per pass, each in the order they became
  // live. A pass walks its list in place: components that stop being live meanwhile are skipped
  // and dropped after the pass, ones that become live wait for the next pass.
  struct HookList {
    std::vector<Component*> items;
    bool walking = false;
    bool dirty = false;  // changed during the walk: tidy after it
    void add(Component* c);
    void remove(Component* c);
    void tidy();
  };
  struct Slot {
    std::unique_ptr<Object> obj;
    uint32_t gen = 1;
  };
  struct Scheduled {
    ObjectId obj;
    uint64_t serial;
    std::string op;
    double due;   // game time
    float rate;   // < 0: once
    uint64_t order;
  };
  struct RunningRoutine {
    uint64_t id;
    ObjectId obj;
    uint64_t serial;
    Routine routine;
    std::size_t step = 0;
    bool waiting = false;
    double until = 0;  // time or frame at which the current wait ends
  };

  void attach_component(Object& o, Component& c);
  void refresh_liveness(Object& o);
  void set_live(Component& c, bool live);
  void run_starts();
  void run_scheduled();
  void run_routines();
  void flush_destroyed();
  void destroy_now(Object& o);
  void unload_scene();
  void activate_new_objects();
  void set_service(const std::type_info& t, void* p);
  void* get_service(const std::type_info& t) const;
  void* find_service(const std::type_info& t) const;
  template <class F>
  void each_live(HookList& list, F&& f);

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_slots_;
  std::vector<Object*> roots_;  // parentless objects, in creation order
  std::size_t live_objects_ = 0;
  HookList fixed_hooks_, update_hooks_, late_hooks_;
  std::vector<Component*> pending_start_;
  std::vector<ObjectId> pending_destroy_;
  std::vector<Component*> pending_destroy_components_;
  std::vector<Scheduled> scheduled_;
  std::vector<RunningRoutine> routines_;
  uint64_t next_serial_ = 1;
  uint64_t next_order_ = 1;
  uint64_t next_routine_ = 1;
  bool building_ = false;  // inside a scene builder: creation waits for the builder to finish
  int dispatching_ = 0;    // inside the frame or a scene load: the engine is calling out
  std::vector<std::pair<std::string, SceneBuilder>> scenes_;
  std::string scene_name_;
  std::string pending_scene_;
  bool has_pending_scene_ = false;
  uint64_t scene_serial_ = 0;
  std::vector<std::function<void(const std::string&)>> scene_loaded_;
  std::vector<std::string> suspend_holders_;
  std::vector<std::function<void(bool)>> suspend_changed_;
  bool runs_while_suspended(const Component& c) const;
  Time time_;
  double fixed_accumulator_ = 0;
  PhysicsStepper* physics_ = nullptr;
  InputSampler* input_ = nullptr;
  std::vector<std::pair<const std::type_info*, void*>> services_;
  // Types asked for and not provided since the last provide(): asked again, they answer at once.
  mutable std::vector<const std::type_info*> absent_services_;
  // The last answers by type, one slot per hash of the type_info's address (a null answer
  // included): the frame asks for the same few services tens of thousands of times a level.
  // Emptied whenever a service is provided.
  static constexpr std::size_t kServiceSlots = 32;
  mutable std::array<std::pair<const std::type_info*, void*>, kServiceSlots> service_slots_{};
  // Freed after the body of ~Engine has torn the objects down, so their last hooks still find them.
  std::vector<std::shared_ptr<void>> owned_;
  // Moves on with every change of any object's pose or parent; world poses remembered in an
  // older epoch are worked out again. Starts above the objects' "never" of 0.
  uint64_t pose_epoch_ = 1;
};

// ---------------------------------------------------------------------------------------------

// Inline: game code resolves handles and asks for its engine many times a frame.
inline Object* Engine::resolve(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return (s.gen == id.gen && s.obj) ? s.obj.get() : nullptr;
}
inline Object* ObjRef::get() const { return engine_ ? engine_->resolve(id_) : nullptr; }
inline Engine& Component::engine() const { return object_->engine(); }

inline void Object::moved() {
  ++engine_->pose_epoch_;
  if (pose_watchers_) pose_changed();
}
inline void Object::set_local_position(const Vec3& p) {
  local_pos_ = p;
  moved();
}
inline void Object::set_local_rotation(const Quat& q) {
  local_rot_ = q.normalized();
  moved();
}
inline void Object::set_local_scale(const Vec3& s) {
  local_scale_ = s;
  moved();
}

// ---------------------------------------------------------------------------------------------

template <class T>
Ref<T>::Ref(T* c) {
  if (c) {
    obj_ = ObjRef(&c->object());
    serial_ = c->serial();
  }
}

template <class T>
T* Ref<T>::get() const {
  Object* o = obj_.get();
  if (!o) return nullptr;
  return static_cast<T*>(o->engine().resolve_component(o->id(), serial_));
}

}  // namespace plat
