// Sensors and events: which solid pairs touch, which trigger volumes overlap, and the enter / stay /
// exit and impact callbacks, made after the step and delivered in pair order.
//
// Callbacks go to the live components of both colliders' objects and, for a collider on a child
// of a body, also to the body's object. A collider removed by an earlier callback hears nothing
// more; disabling or destroying a collider drops its pairs silently (no exit).
#include <algorithm>

#include "engine/physics/world_internal.hpp"

namespace plat {

using namespace phys;

// A pair touches when any of its points pushed or penetrates.
void PhysicsWorld::Impl::find_touching() {
  touching_cur.clear();
  for (auto& pr : pairs) {
    for (int c = pr.first; c < pr.first + pr.count && !pr.touching; ++c) {
      const auto& con = constraints[static_cast<std::size_t>(c)];
      for (int j = 0; j < con.point_count; ++j)
        if (con.points[j].max_normal_impulse > 0 || con.points[j].separation < 0) pr.touching = true;
    }
    if (pr.touching) touching_cur.push_back(pr.key);
  }
  std::sort(touching_cur.begin(), touching_cur.end());
  touching_cur.erase(std::unique(touching_cur.begin(), touching_cur.end()), touching_cur.end());
}

// Overlaps on the new poses of every body collider with the static colliders (through the tree)
// and with the colliders of other bodies, where at least one side is a trigger.
void PhysicsWorld::Impl::find_trigger_overlaps() {
  triggers_cur.clear();
  auto trigger_test = [&](const ColliderRecord& ra, const ColliderRecord& rb) {
    if (!ra.trigger && !rb.trigger) return;
    if (!layers_collide(ra.layer, rb.layer) || !ra.bounds.overlaps(rb.bounds)) return;
    bool hit = false;
    if (rb.collider->shape() == Shape::mesh) {
      if (rb.mesh_tree)
        rb.mesh_tree->query(ra.bounds, [&](const Tri& t) {
          hit = overlap_triangle(ra.geom, t);
          return !hit;
        });
    } else {
      hit = overlap(ra.geom, rb.geom);
    }
    if (hit) triggers_cur.push_back({make_key(ra.serial, rb.serial), ra.collider, rb.collider});
  };
  start_body_boxes();
  for (uint32_t s : dynamic_records) grow_body_box(records[s].body, records[s].bounds);
  gather_near_statics();
  for (std::size_t ia = 0; ia < dynamic_records.size(); ++ia) {
    const ColliderRecord& ra = records[dynamic_records[ia]];
    const auto body = static_cast<std::size_t>(ra.body);
    for (std::size_t k = near_begin[body]; k < near_begin[body + 1]; ++k) {
      ColliderRecord& rb = records[near_statics[k]];
      if (!ra.bounds.overlaps(static_tree.box(rb.tree_leaf))) continue;
      check_layer(rb);  // a static collider's layer and trigger flag, as they are now
      trigger_test(ra, rb);
    }
    for (std::size_t ib = ia + 1; ib < dynamic_records.size(); ++ib) {
      const ColliderRecord& rb = records[dynamic_records[ib]];
      if (rb.body != ra.body) trigger_test(ra, rb);
    }
  }
  std::sort(triggers_cur.begin(), triggers_cur.end(),
            [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; });
}

// Events, in pair order: trigger exits, enters and stays merged, then collision enters.
void PhysicsWorld::Impl::make_events() {
  events.clear();
  {
    std::size_t i = 0, j = 0;
    const auto& prev = triggers_prev;
    const auto& cur = triggers_cur;
    while (i < prev.size() || j < cur.size()) {
      if (j == cur.size() || (i < prev.size() && prev[i].key < cur[j].key)) {
        events.push_back({EventKind::exit, prev[i].a, prev[i].b});
        ++i;
      } else if (i == prev.size() || cur[j].key < prev[i].key) {
        events.push_back({EventKind::enter, cur[j].a, cur[j].b});
        ++j;
      } else {
        events.push_back({EventKind::stay, cur[j].a, cur[j].b});
        ++i, ++j;
      }
    }
  }
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto& pr = pairs[k];
    if (!pr.touching) continue;
    if (std::binary_search(touching_prev.begin(), touching_prev.end(), pr.key)) continue;
    // A pair split over several triangles reports once.
    bool seen = false;
    for (const auto& e : events)
      if (e.kind == EventKind::collision && make_key(e.a->physics_serial(), e.b->physics_serial()) == pr.key)
        seen = true;
    if (!seen) events.push_back({EventKind::collision, pr.a, pr.b, static_cast<int>(k)});
  }
  triggers_prev.swap(triggers_cur);
  touching_prev.swap(touching_cur);
}

void PhysicsWorld::Impl::send(Collider& self, Collider& other, EventKind kind, const Collision* col) {
  Object* objs[2] = {&self.object(), nullptr};
  if (self.body_ && &self.body_->object() != objs[0]) objs[1] = &self.body_->object();
  for (Object* o : objs) {
    if (!o) continue;
    // Snapshot: a callback may add components to this object.
    const std::size_t base = targets.size();
    for (const auto& comp : o->components()) targets.push_back(comp.get());
    const std::size_t end = targets.size();
    for (std::size_t i = base; i < end; ++i) {
      Component* c = targets[i];
      if (!c->is_live()) continue;
      switch (kind) {
        case EventKind::enter: c->on_trigger_enter(other); break;
        case EventKind::stay: c->on_trigger_stay(other); break;
        case EventKind::exit: c->on_trigger_exit(other); break;
        case EventKind::collision: c->on_collision_enter(*col); break;
      }
    }
    targets.resize(base);
  }
}

void PhysicsWorld::Impl::deliver() {
  if (events.empty()) return;
  delivering.swap(events);
  events.clear();
  for (const Event& e : delivering) {
    // A collider removed by an earlier callback hears nothing more.
    if (e.a->world_ != owner || e.b->world_ != owner) continue;
    if (e.kind != EventKind::collision) {
      send(*e.a, *e.b, e.kind, nullptr);
      if (e.a->world_ != owner || e.b->world_ != owner) continue;
      send(*e.b, *e.a, e.kind, nullptr);
      continue;
    }
    const ContactPair& pr = pairs[static_cast<std::size_t>(e.pair)];
    Collision ca, cb;
    Vec3 j{};
    for (int k = pr.first; k < pr.first + pr.count; ++k) {
      const ContactConstraint& con = constraints[static_cast<std::size_t>(k)];
      j += con.tangent1 * con.tangent1_impulse + con.tangent2 * con.tangent2_impulse;
      for (int i = 0; i < con.point_count; ++i) {
        const SolverPoint& p = con.points[i];
        j += con.normal * p.normal_impulse;
        ca.contacts.push_back({p.position, -con.normal, p.separation});
        cb.contacts.push_back({p.position, con.normal, p.separation});
      }
    }
    const Vec3 rel = constraints[static_cast<std::size_t>(pr.first)].relative_velocity;
    ca.collider = e.b, ca.object = &e.b->object(), ca.body = e.b->body_, ca.this_collider = e.a;
    ca.relative_velocity = rel, ca.impulse = -j;
    cb.collider = e.a, cb.object = &e.a->object(), cb.body = e.a->body_, cb.this_collider = e.b;
    cb.relative_velocity = -rel, cb.impulse = j;
    send(*e.a, *e.b, e.kind, &ca);
    if (e.a->world_ != owner || e.b->world_ != owner) continue;
    send(*e.b, *e.a, e.kind, &cb);
  }
  delivering.clear();
}

}  // namespace plat
