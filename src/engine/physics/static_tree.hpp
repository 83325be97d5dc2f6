// Internal to the physics module: the tree over the static colliders' bounds.
//
// A level has about a thousand static colliders and switches a few of them on and off as the car
// goes round (checkpoints); now and then one moves. So the tree is built whole once, balanced by
// median splits, and then kept up to date leaf by leaf: a leaf is inserted where it grows the
// tree's surface least, removed by putting its sibling in its parent's place, and moved by
// refitting its ancestors (when it shrinks) or by taking it out and putting it back. Should the
// tree grow much deeper than a balanced one, the owner builds it whole again.
//
// Items are the caller's numbers (collider slots). A leaf's number stays the same while it is in
// the tree, moved or not. Callers sort or tie-break what they find by registration serial.
//
// Queries do not walk the linked nodes: after a change the tree is laid out once more as one
// array in depth-first order (first child first), each entry holding where its subtree ends, so
// a query reads memory front to back and jumps over what it rules out. Ray walks visit the
// leaves in that same order, and callers that lower max_t as they go see the same leaves pruned
// as a walk of the linked nodes would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/geometry.hpp"

namespace plat::phys {

class StaticTree {
 public:
  static constexpr int32_t kNone = -1;

  // Every item anew: leaves_out[i] receives the leaf of items[i].
  void build(std::span<const uint32_t> items, std::span<const Aabb> boxes, std::span<int32_t> leaves_out);
  int32_t insert(uint32_t item, const Aabb& box);
  void remove(int32_t leaf);
  void move(int32_t leaf, const Aabb& box);
  void clear();

  std::size_t leaf_count() const { return leaves_; }
  int height() const { return root_ == kNone ? 0 : nodes_[static_cast<std::size_t>(root_)].height; }
  // Much deeper than a balanced tree over as many leaves.
  bool lopsided() const;
  const Aabb& box(int32_t leaf) const { return nodes_[static_cast<std::size_t>(leaf)].box; }

  // Calls f(item) for each box overlapping `box`.
  template <class F>
  void query(const Aabb& box, F&& f) const;
  // Calls f(item, max_t) for each box (grown by `grow`) the ray enters before max_t; f may lower
  // max_t (to the nearest hit so far) to prune the rest.
  template <class F>
  void ray(const Vec3& o, const Vec3& inv_dir, float& max_t, const Vec3& grow, F&& f) const;

 private:
  struct Node {
    Aabb box{};
    int32_t parent = kNone;
    int32_t child1 = kNone;  // kNone for a leaf
    int32_t child2 = kNone;
    uint32_t item = 0;       // leaves
    int32_t height = 0;      // 0 for a leaf
    bool leaf() const { return child1 == kNone; }
  };
  // One node of the query layout (32 bytes): its subtree is [this, skip).
  struct Flat {
    Aabb box{};
    uint32_t skip = 0;
    uint32_t item = kInner;
  };
  static constexpr uint32_t kInner = 0xffffffffu;
  // SlabRay reads a word past each corner.
  static_assert(offsetof(Flat, box) == 0 && offsetof(Aabb, max) == sizeof(Vec3) && sizeof(Flat) == 32);

  const std::vector<Flat>& laid_out() const;
  int32_t allocate();
  void release(int32_t node);
  void insert_leaf(int32_t leaf);
  void remove_leaf(int32_t leaf);
  void refit_from(int32_t node);

  std::vector<Node> nodes_;
  int32_t root_ = kNone;
  int32_t free_ = kNone;  // free nodes, chained through `parent`
  std::size_t leaves_ = 0;
  // The query layout, made again on the first query after a change.
  mutable std::vector<Flat> flat_;
  mutable bool flat_stale_ = true;
};

template <class F>
void StaticTree::query(const Aabb& box, F&& f) const {
  const std::vector<Flat>& flat = laid_out();
  const std::size_t n = flat.size();
  for (std::size_t i = 0; i < n;) {
    const Flat& nd = flat[i];
    if (!nd.box.overlaps(box)) {
      i = nd.skip;
      continue;
    }
    if (nd.item != kInner) f(nd.item);
    ++i;
  }
}

template <class F>
void StaticTree::ray(const Vec3& o, const Vec3& inv_dir, float& max_t, const Vec3& grow, F&& f) const {
  const std::vector<Flat>& flat = laid_out();
  const std::size_t n = flat.size();
  const SlabRay ray(o, inv_dir);
  // Growing by nothing changes no bound (x - 0 is x): rays skip the sums.
  auto walk = [&]<bool Grown>() {
    for (std::size_t i = 0; i < n;) {
      const Flat& nd = flat[i];
      float te;
      const bool in = Grown ? ray.enters_grown(nd.box.min, nd.box.max, grow, max_t, te)
                            : ray.enters(nd.box.min, nd.box.max, max_t, te);
      if (!in) {
        i = nd.skip;
        continue;
      }
      if (nd.item != kInner) f(nd.item, max_t);
      ++i;
    }
  };
  if (grow.x == 0 && grow.y == 0 && grow.z == 0)
    walk.template operator()<false>();
  else
    walk.template operator()<true>();
}

}  // namespace plat::phys
