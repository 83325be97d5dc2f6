// The static-collider cache: the world's copy of every collider that belongs to no body, in world
// space, with a tree over their bounds.
//
// A level has about a thousand of them and nearly all stand still, so nothing is compared from
// step to step. A copy is made when the collider is added (and again at its first step, as its
// fields are usually set right after adding), when its shape is declared changed, and when its
// object or an ancestor moves: static colliders watch their pose, and a transform setter marks
// them moved. Marked ones are redone before the next query or step, and only their leaves in
// the static tree are put right; the tree is built whole only when a scene brings many at once.
#include <algorithm>

#include "engine/physics/world_internal.hpp"

namespace plat {

using namespace phys;

namespace {

// A non-finite bound would break the tree's ordering: such a collider is parked at the origin.
Aabb parked(const Aabb& b) { return finite(b.min) && finite(b.max) ? b : Aabb{}; }

}  // namespace

void Collider::on_pose_changed() {
  if (world_) world_->moved(*this);
}

// The world copy of one collider from its object as it is now, for queries before the next step.
void PhysicsWorld::Impl::sync_now(ColliderRecord& r) {
  Collider& c = *r.collider;
  if (c.body_ && c.shape() != Shape::mesh) {
    Object& o = c.object();
    local_dims(c, o.lossy_scale(), r);
    make_geom(c, r, o.transform_point(c.center), o.rotation(), r.geom);
    r.bounds = geom_bounds(r.geom);
  } else {
    update_static(r);
    queue_tree(r);
  }
  c.bounds_ = r.bounds;
}

void PhysicsWorld::Impl::sync_fresh() {
  for (uint32_t s : fresh)
    if (records[s].collider) sync_now(records[s]);
  fresh.clear();
}

void PhysicsWorld::Impl::note_moved(ColliderRecord& r, uint32_t slot) {
  if (r.moved) return;
  r.moved = true;
  moved.push_back(slot);
}

void PhysicsWorld::Impl::redo_moved() {
  if (moved.empty()) return;
  std::sort(moved.begin(), moved.end(), [&](uint32_t x, uint32_t y) { return records[x].serial < records[y].serial; });
  for (uint32_t s : moved) {
    ColliderRecord& r = records[s];
    if (!r.collider || !r.moved) continue;  // removed since, perhaps its slot reused
    r.moved = false;
    if (r.collider->body_) continue;        // follows its body anyway
    // Put under a body, it joins the body at the step.
    if (find_body(*r.collider)) attach_dirty = true;
    update_static(r);
    queue_tree(r);
  }
  moved.clear();
}

// At the step: the colliders added since the last step, and the moved ones.
void PhysicsWorld::Impl::redo_static_colliders() {
  for (uint32_t s : unchecked) {
    ColliderRecord& r = records[s];
    if (!r.collider || r.collider->body_) continue;
    check_layer(r);
    r.body = -1;
    update_static(r);
    queue_tree(r);
  }
  unchecked.clear();
  redo_moved();
}

// Brings a static collider (or a mesh) to its object's current pose.
void PhysicsWorld::Impl::update_static(ColliderRecord& r) {
  Object& o = r.collider->object();
  const Vec3 scale = o.lossy_scale();
  const Quat rot = o.rotation();
  if (r.collider->shape() == Shape::mesh) {
    const Vec3 pos = o.position();
    auto& mc = static_cast<MeshCollider&>(*r.collider);
    const CollisionMesh* m = mc.mesh().get();
    const bool moved_since =
        r.mesh_tree && (!(r.built_position == pos) || !(r.built_rotation == rot) || !(r.built_scale == scale));
    if (m != r.built_from || moved_since) {
      if (moved_since && m == r.built_from)
        log_warn("physics: static mesh '" + o.name + "' moved; its tree was rebuilt");
      rebuild_mesh_tree(r, mc, o, pos, rot, scale);
    }
    r.bounds = r.mesh_tree ? r.mesh_tree->bounds() : Aabb{pos, pos};
  } else {
    local_dims(*r.collider, scale, r);
    make_geom(*r.collider, r, o.transform_point(r.collider->center), rot, r.geom);
    r.bounds = geom_bounds(r.geom);
  }
  r.collider->bounds_ = r.bounds;
}

void PhysicsWorld::Impl::rebuild_mesh_tree(ColliderRecord& r, MeshCollider& mc, Object& o, const Vec3& pos,
                                           const Quat& rot, const Vec3& scale) {
  r.built_from = mc.mesh().get();
  r.built_position = pos;
  r.built_rotation = rot;
  r.built_scale = scale;
  if (!r.built_from) {
    r.mesh_tree.reset();
    return;
  }
  const CollisionMesh& mesh = *r.built_from;
  std::size_t bad = 0;
  for (uint32_t i : mesh.indices)
    if (i >= mesh.vertices.size()) ++bad;
  std::size_t odd = 0;
  for (const Vec3& v : mesh.vertices)
    if (!finite(v)) ++odd;
  if (odd)
    log_error("physics: mesh of '" + o.name + "' has " + std::to_string(odd) +
              " non-finite vertices; their triangles are skipped");
  if (bad || mesh.indices.size() % 3 != 0)
    log_error("physics: mesh of '" + o.name + "' has " + std::to_string(bad) + " indices out of range and " +
              std::to_string(mesh.indices.size() % 3) + " left over; those triangles are skipped");
  r.mesh_tree = std::make_unique<MeshTree>();
  const Vec3 centre = r.collider->center;
  r.mesh_tree->build(mesh, [&](const Vec3& v) { return pos + rot * plat::scale(v + centre, scale); });
}

// --- the static tree ------------------------------------------------------------------------------

void PhysicsWorld::Impl::queue_tree(ColliderRecord& r) {
  if (r.tree_queued) return;
  r.tree_queued = true;
  tree_queue.push_back(r.collider->slot_);
}

void PhysicsWorld::Impl::drop_from_tree(ColliderRecord& r) {
  if (r.tree_leaf == StaticTree::kNone) return;
  static_tree.remove(r.tree_leaf);
  r.tree_leaf = StaticTree::kNone;
}

void PhysicsWorld::Impl::ensure_tree() {
  if (tree_queue.empty()) return;
  // Many at once (a scene being built): the whole tree anew, balanced.
  if (tree_queue.size() > 32 && tree_queue.size() * 4 > static_tree.leaf_count()) {
    rebuild_static_tree();
    return;
  }
  for (uint32_t s : tree_queue) {
    ColliderRecord& r = records[s];
    if (!r.tree_queued) continue;  // removed since, perhaps its slot reused
    r.tree_queued = false;
    if (!r.collider || r.collider->body_) continue;
    const Aabb box = parked(r.bounds);
    if (r.tree_leaf == StaticTree::kNone)
      r.tree_leaf = static_tree.insert(s, box);
    else
      static_tree.move(r.tree_leaf, box);
  }
  tree_queue.clear();
  if (static_tree.lopsided()) rebuild_static_tree();
}

void PhysicsWorld::Impl::rebuild_static_tree() {
  scratch_items.clear();
  scratch_boxes.clear();
  for (uint32_t s : order) {
    ColliderRecord& r = records[s];
    r.tree_queued = false;
    r.tree_leaf = StaticTree::kNone;
    if (r.collider->body_) continue;
    scratch_items.push_back(s);
    scratch_boxes.push_back(parked(r.bounds));
  }
  scratch_leaves.resize(scratch_items.size());
  static_tree.build(scratch_items, scratch_boxes, scratch_leaves);
  for (std::size_t i = 0; i < scratch_items.size(); ++i) records[scratch_items[i]].tree_leaf = scratch_leaves[i];
  tree_queue.clear();
}

// Everything a query needs, brought up to date: new colliders, moved ones, the lists, the tree.
void PhysicsWorld::Impl::prepare_queries() {
  sync_fresh();
  redo_moved();
  ensure_lists();
  ensure_tree();
}

}  // namespace plat
