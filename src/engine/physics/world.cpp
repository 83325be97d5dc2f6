// The physics world: registration, which body each collider belongs to, and the step.
//
// The step (PhysicsWorld::step) is a list of stages, each in its own source (world_internal.hpp):
// static colliders that are new or moved are redone, bodies are loaded into the solver's array,
// body colliders follow their bodies, contacts are found once (a little ahead of time, so a fast
// body meets a wall in the step it would pass it), the solver runs its sub-steps, poses go back
// to the objects, then touching pairs and trigger overlaps are found on the new poses and the
// events are delivered in pair order.
#include <algorithm>

#include "engine/physics/world_internal.hpp"

namespace plat {

using namespace phys;

PhysicsWorld::PhysicsWorld(Engine* engine) : engine_(engine), impl_(std::make_unique<Impl>()) {
  impl_->engine = engine;
  impl_->owner = this;
  impl_->bodies.resize(1);
  if (!engine_) return;
  engine_->set_physics(this);
  // Take in what is already live.
  std::vector<Object*> stack = engine_->roots();
  std::vector<Object*> all;
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    all.push_back(o);
    for (Object* ch : o->children()) stack.push_back(ch);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (Object* o : all)
      for (const auto& comp : o->components()) {
        if (!comp->is_live()) continue;
        if (pass == 0)
          if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) add(*rb);
        if (pass == 1)
          if (auto* c = dynamic_cast<Collider*>(comp.get())) add(*c);
      }
}

PhysicsWorld::~PhysicsWorld() {
  for (uint32_t s : impl_->order) {
    Collider* c = impl_->records[s].collider;
    c->watch_pose(false);
    c->world_ = nullptr;
    c->body_ = nullptr;
  }
  for (Rigidbody* rb : impl_->body_list) {
    rb->world_ = nullptr;
    rb->colliders_.clear();
  }
  if (engine_ && engine_->physics() == this) engine_->set_physics(nullptr);
}

void PhysicsWorld::set_layer_collision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    log_warn("physics: set_layer_collision(" + std::to_string(a) + ", " + std::to_string(b) + ") outside 0..31");
    return;
  }
  auto set = [&](int x, int y) {
    if (collide)
      impl_->layer_rows[x] |= 1u << y;
    else
      impl_->layer_rows[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
}

bool PhysicsWorld::layer_collision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return impl_->layers_collide(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

// --- registration -------------------------------------------------------------------------------

void PhysicsWorld::add(Collider& c) {
  if (c.world_ == this) return;
  if (c.world_) c.world_->remove(c);
  Impl& I = *impl_;
  uint32_t slot;
  if (!I.free_slots.empty()) {
    slot = I.free_slots.back();
    I.free_slots.pop_back();
  } else {
    slot = static_cast<uint32_t>(I.records.size());
    I.records.emplace_back();
  }
  Impl::ColliderRecord& r = I.records[slot];
  r = Impl::ColliderRecord{};
  r.collider = &c;
  r.object = &c.object();
  r.serial = I.next_serial++;
  r.parent_seen = c.object().parent();
  r.root_seen = Impl::root_of(&c.object());
  c.world_ = this;
  c.slot_ = slot;
  c.physics_serial_ = r.serial;
  I.order.push_back(slot);
  if (I.attach_dirty) {
    I.refresh_attachments();
  } else {
    // Only the new collider needs its body: the others keep theirs, so a scene of a thousand
    // colliders is taken in without rescanning them all for each one.
    Rigidbody* rb = I.find_body(c);
    I.take_body(r, rb);
    if (rb) rb->mass_dirty_ = true;
    // The list of body colliders changes only by one; a static collider (a checkpoint switched
    // back on) leaves it as it is, and it is not made again from all the colliders.
    if (rb) I.lists_dirty = true;
  }
  I.check_layer(r);
  // Shapes are usable by queries at once, before the next step; the step redoes them, as their
  // fields are usually set right after adding.
  I.sync_now(r);
  I.fresh.push_back(slot);
  I.unchecked.push_back(slot);
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this) return;
  Impl& I = *impl_;
  const uint64_t serial = c.physics_serial_;
  Impl::ColliderRecord& r = I.record(c);
  I.drop_from_tree(r);
  c.watch_pose(false);
  I.order.erase(std::remove(I.order.begin(), I.order.end(), c.slot_), I.order.end());
  r = Impl::ColliderRecord{};
  I.free_slots.push_back(c.slot_);
  if (c.body_) {
    auto& list = c.body_->colliders_;
    list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    c.body_->mass_dirty_ = true;
    I.lists_dirty = true;  // it was on the list of body colliders
  }
  // Its pairs end silently.
  std::erase_if(I.triggers_prev, [&](const Impl::TriggerPair& p) { return p.key.a == serial || p.key.b == serial; });
  std::erase_if(I.touching_prev, [&](const PairKey& p) { return p.a == serial || p.b == serial; });
  c.world_ = nullptr;
  c.body_ = nullptr;
  // The others keep their bodies: a car switching its corner volumes off and on rescans nothing.
}

void PhysicsWorld::add(Rigidbody& b) {
  if (b.world_ == this) return;
  if (b.world_) b.world_->remove(b);
  Impl& I = *impl_;
  b.world_ = this;
  b.physics_serial_ = I.next_serial++;
  b.mass_dirty_ = true;
  I.body_list.push_back(&b);
  I.attach_dirty = true;
  I.refresh_attachments();
}

void PhysicsWorld::remove(Rigidbody& b) {
  if (b.world_ != this) return;
  Impl& I = *impl_;
  I.body_list.erase(std::remove(I.body_list.begin(), I.body_list.end(), &b), I.body_list.end());
  b.world_ = nullptr;
  b.colliders_.clear();
  b.mass_dirty_ = true;
  I.attach_dirty = true;
  I.refresh_attachments();
}

void PhysicsWorld::forget(Object& o) {
  for (const auto& comp : o.components()) {
    if (auto* c = dynamic_cast<Collider*>(comp.get())) remove(*c);
    if (auto* b = dynamic_cast<Rigidbody*>(comp.get())) remove(*b);
  }
}

void PhysicsWorld::refresh(Collider& c) {
  if (c.world_ != this) return;
  impl_->sync_now(impl_->record(c));
}

void PhysicsWorld::moved(Collider& c) {
  if (c.world_ != this) return;
  impl_->note_moved(impl_->record(c), c.slot_);
}

std::size_t PhysicsWorld::collider_count() const { return impl_->order.size(); }
std::size_t PhysicsWorld::body_count() const { return impl_->body_list.size(); }
std::size_t PhysicsWorld::contact_count() const { return impl_->points_last_step; }

// --- attachment ---------------------------------------------------------------------------------

Object* PhysicsWorld::Impl::root_of(Object* o) {
  while (o->parent()) o = o->parent();
  return o;
}

Rigidbody* PhysicsWorld::Impl::find_body(Collider& c) const {
  for (Object* o = &c.object(); o; o = o->parent())
    for (const auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
        if (rb->world_ == owner) return rb;
  return nullptr;
}

// A collider joins a body, or becomes static. Static colliders watch their pose (the world keeps
// a copy of where they are); body colliders follow their body every step and need not.
void PhysicsWorld::Impl::take_body(ColliderRecord& r, Rigidbody* rb) {
  Collider& c = *r.collider;
  const bool was_on_body = c.body_ != nullptr;
  c.body_ = rb;
  if (rb) {
    rb->colliders_.push_back(&c);
    if (c.shape() == Shape::mesh && !r.mesh_on_body_warned) {
      log_warn("physics: mesh collider on '" + c.object().name + "' belongs to a rigid body; it is ignored");
      r.mesh_on_body_warned = true;
    }
    drop_from_tree(r);
    c.watch_pose(false);
    return;
  }
  c.watch_pose(true);
  if (was_on_body) {
    update_static(r);
    queue_tree(r);
  }
}

void PhysicsWorld::Impl::ensure_lists() {
  if (!lists_dirty) return;
  lists_dirty = false;
  dynamic_records.clear();
  for (uint32_t s : order) {
    const ColliderRecord& r = records[s];
    if (r.collider->body_ && r.collider->shape() != Shape::mesh) dynamic_records.push_back(s);
  }
}

// A collider moved in the hierarchy may now belong to another body (or none). Body colliders
// are checked here; a static one put under a body tells the world through its pose.
void PhysicsWorld::Impl::refresh_attachments() {
  ensure_lists();
  for (uint32_t s : dynamic_records) {
    ColliderRecord& r = records[s];
    Object* p = r.collider->object().parent();
    Object* root = root_of(&r.collider->object());
    if (p != r.parent_seen || root != r.root_seen) {
      r.parent_seen = p;
      r.root_seen = root;
      attach_dirty = true;
    }
  }
  if (!attach_dirty) return;
  attach_dirty = false;
  lists_dirty = true;
  for (Rigidbody* rb : body_list) {
    rb->colliders_.clear();
    rb->mass_dirty_ = true;
  }
  for (uint32_t s : order) take_body(records[s], find_body(*records[s].collider));
}

// --- the step -----------------------------------------------------------------------------------

namespace {
SolverSettings solver_settings(const PhysicsWorld& w, float dt) {
  SolverSettings s;
  s.substeps = std::max(1, w.substeps);
  s.h = dt / static_cast<float>(s.substeps);
  s.inv_h = 1.0f / s.h;
  const float hertz = std::min(w.contact_hertz, 0.25f * s.inv_h);
  s.soft = make_softness(hertz, w.contact_damping_ratio, s.h);
  s.static_soft = make_softness(2.0f * hertz, w.contact_damping_ratio, s.h);
  s.velocity_iterations = w.velocity_iterations;
  s.relax_iterations = w.relax_iterations;
  s.max_push_out_speed = w.max_push_out_speed;
  s.restitution_threshold = w.restitution_threshold;
  return s;
}
}  // namespace


void PhysicsWorld::step(float dt) {
  if (!(dt > 0)) return;
  Impl& I = *impl_;
  I.redo_static_colliders();
  I.refresh_attachments();
  I.fresh.clear();
  I.load_bodies(gravity);
  I.place_body_colliders();
  I.ensure_tree();
  I.find_contacts(*this, dt);
  const SolverSettings settings = solver_settings(*this, dt);
  I.points_last_step = prepare_contacts(I.bodies, I.constraints, I.warm_starts);
  solve_contacts(I.bodies, I.constraints, settings);
  I.store_bodies();
  keep_impulses(I.constraints, I.warm_starts);
  I.find_touching();
  I.find_trigger_overlaps();
  I.make_events();
  I.deliver();
}


}  // namespace plat
