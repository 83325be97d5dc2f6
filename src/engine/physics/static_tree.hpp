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
// Queries do not walk the linked nodes: after a change the tree is laid out once more for them,
// four-wide (each node of the layout holds up to four boxes side by side, so one node tests four
// at once and a walk takes about a third as many steps). Its children keep the linked tree's
// order, and a walk visits them first to last, so leaves come in the depth-first order of the
// linked tree; a leaf is tested once more, alone, when its turn comes. Callers that lower max_t
// as they go therefore see the same leaves pruned as a walk of the linked nodes would.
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
  // The query layout. A child is a wide node (>= 0) or a leaf (~its index in flat_leaves_).
  struct alignas(16) Wide {
    float lo[3][4];  // the children's box corners, by axis then child
    float hi[3][4];
    int32_t child[4];
    int32_t count;
  };
  struct FlatLeaf {  // SlabRay reads a word past each corner: max.x, then item
    Aabb box{};
    uint32_t item = 0;
    uint32_t pad = 0;
  };
  static_assert(offsetof(FlatLeaf, box) == 0 && offsetof(Aabb, max) == sizeof(Vec3));
  // Which of the four boxes of a wide node the ray enters before max_t, or overlap `box`: a
  // bit a child, as ray_aabb and Aabb::overlaps answer for each.
  static unsigned enters4(const Wide& w, const Vec3& o, const Vec3& inv, const Vec3& grow, bool grown, float max_t);
  static unsigned overlaps4(const Wide& w, const Aabb& box);

  void lay_out() const;
  int32_t lay_out_wide(int32_t node, std::size_t& stack) const;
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
  mutable std::vector<Wide> wide_;
  mutable std::vector<FlatLeaf> flat_leaves_;
  mutable int32_t wide_root_ = 0;      // an entry as in Wide::child; only with leaves_ > 0
  mutable std::size_t wide_stack_ = 0;  // the deepest a walk's stack can get
  mutable bool flat_stale_ = true;
};

// A walk's stack: on the C stack for every tree a level builds, on the heap for a deeper one
// rather than dropping the subtrees that would not fit.
struct WalkStack {
  explicit WalkStack(std::size_t need) {
    if (need > std::size(local)) {
      spill.resize(need);
      data = spill.data();
    }
  }
  int32_t local[256];
  std::vector<int32_t> spill;
  int32_t* data = local;
};

template <class F>
void StaticTree::query(const Aabb& box, F&& f) const {
  if (flat_stale_) lay_out();
  if (leaves_ == 0) return;
  WalkStack walk(wide_stack_);
  int32_t* stack = walk.data;
  std::size_t sp = 0;
  stack[sp++] = wide_root_;
  while (sp > 0) {
    const int32_t e = stack[--sp];
    if (e < 0) {
      const FlatLeaf& l = flat_leaves_[static_cast<std::size_t>(~e)];
      if (l.box.overlaps(box)) f(l.item);
      continue;
    }
    const Wide& w = wide_[static_cast<std::size_t>(e)];
    const unsigned in = overlaps4(w, box);
    for (int k = w.count; k-- > 0;)
      if (in & (1u << k)) {
        const int32_t c = w.child[k];
        if (c < 0) {
          // Overlap does not depend on what came before: no need to wait for its turn.
          f(flat_leaves_[static_cast<std::size_t>(~c)].item);
        } else {
          stack[sp++] = c;
        }
      }
  }
}

template <class F>
void StaticTree::ray(const Vec3& o, const Vec3& inv_dir, float& max_t, const Vec3& grow, F&& f) const {
  if (flat_stale_) lay_out();
  if (leaves_ == 0) return;
  const SlabRay ray(o, inv_dir);
  // Growing by nothing changes no bound (x - 0 is x): rays skip the sums.
  const bool grown = !(grow.x == 0 && grow.y == 0 && grow.z == 0);
  WalkStack walk(wide_stack_);
  int32_t* stack = walk.data;
  std::size_t sp = 0;
  stack[sp++] = wide_root_;
  while (sp > 0) {
    const int32_t e = stack[--sp];
    if (e < 0) {
      // A leaf's turn: tested alone against max_t as it is now.
      const FlatLeaf& l = flat_leaves_[static_cast<std::size_t>(~e)];
      float te;
      if (grown ? ray.enters_grown(l.box.min, l.box.max, grow, max_t, te) : ray.enters(l.box.min, l.box.max, max_t, te))
        f(l.item, max_t);
      continue;
    }
    const Wide& w = wide_[static_cast<std::size_t>(e)];
    const unsigned in = enters4(w, o, inv_dir, grow, grown, max_t);
    // Last child pushed first, so the first is walked first.
    for (int k = w.count; k-- > 0;)
      if (in & (1u << k)) stack[sp++] = w.child[k];
  }
}

inline unsigned StaticTree::overlaps4(const Wide& w, const Aabb& b) {
#if defined(__SSE2__)
  __m128 m = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (int a = 0; a < 3; ++a) {
    const __m128 lo = _mm_load_ps(w.lo[a]), hi = _mm_load_ps(w.hi[a]);
    m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(lo, _mm_set1_ps(b.max[a])), _mm_cmpge_ps(hi, _mm_set1_ps(b.min[a]))));
  }
  return static_cast<unsigned>(_mm_movemask_ps(m));
#else
  unsigned in = 0;
  for (int k = 0; k < 4; ++k) {
    const Aabb c{{w.lo[0][k], w.lo[1][k], w.lo[2][k]}, {w.hi[0][k], w.hi[1][k], w.hi[2][k]}};
    if (c.overlaps(b)) in |= 1u << k;
  }
  return in;
#endif
}

inline unsigned StaticTree::enters4(const Wide& w, const Vec3& o, const Vec3& inv, const Vec3& g, bool grown,
                                    float max_t) {
#if defined(__SSE2__)
  // ray_aabb lane by lane, axis after axis as it goes: minps/maxps keep their second operand on
  // NaN exactly as its `a < b ? a : b` forms do.
  __m128 t0 = _mm_setzero_ps(), t1 = _mm_set1_ps(max_t);
  for (int a = 0; a < 3; ++a) {
    __m128 lo = _mm_load_ps(w.lo[a]), hi = _mm_load_ps(w.hi[a]);
    if (grown) {
      lo = _mm_sub_ps(lo, _mm_set1_ps(g[a]));
      hi = _mm_add_ps(hi, _mm_set1_ps(g[a]));
    }
    const __m128 oa = _mm_set1_ps(o[a]), ia = _mm_set1_ps(inv[a]);
    const __m128 ta = _mm_mul_ps(_mm_sub_ps(lo, oa), ia);
    const __m128 tb = _mm_mul_ps(_mm_sub_ps(hi, oa), ia);
    t0 = _mm_max_ps(_mm_min_ps(tb, ta), t0);
    t1 = _mm_min_ps(_mm_max_ps(ta, tb), t1);
  }
  return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(t0, t1)));
#else
  unsigned in = 0;
  for (int k = 0; k < 4; ++k) {
    const Vec3 lo{w.lo[0][k], w.lo[1][k], w.lo[2][k]}, hi{w.hi[0][k], w.hi[1][k], w.hi[2][k]};
    float te;
    if (ray_aabb(o, inv, grown ? lo - g : lo, grown ? hi + g : hi, max_t, te)) in |= 1u << k;
  }
  return in;
#endif
}

}  // namespace plat::phys
