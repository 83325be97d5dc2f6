/*
 * Keeps a binary tree of boxes in one array, with nodes linked by index, and flattens it on demand
 * into four-wide nodes for queries. Each change (build, insert, remove, move, clear) edits only
 * the linked nodes and sets flat_stale_; lay_out() then rebuilds the flat copy from scratch.
 * Insertion and removal splice a single inner node in or out, then refit_from() repairs boxes and
 * heights up to the root. Growing the array can relocate it, so node references must not be held
 * across allocate().
 */
#include "engine/physics/static_tree.hpp"

#include <algorithm>
#include <bit>

namespace plat::phys {

namespace {

Aabb merged(const Aabb& a, const Aabb& b) { return {vmin(a.min, b.min), vmax(a.max, b.max)}; }

// Used only to compare costs. A box flat on one axis still counts: 2 x 3 x 0 gives 2 * (6 + 0 + 0)
// = 12.
float area(const Aabb& b) {
  const Vec3 e = b.max - b.min;
  return 2.0f * (e.x * e.y + e.y * e.z + e.z * e.x);
}

// Bounds are inclusive, so a box contains itself and a move to the same box takes the cheap path
// in move().
bool contains(const Aabb& outer, const Aabb& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
         outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

}  // namespace

// Reuses the most recently released node before growing the array. The next free index has to be
// read from `parent` before the node is reset, or the rest of the chain is lost.
int32_t StaticTree::allocate() {
  if (free_ != kNone) {
    const int32_t n = free_;
    free_ = nodes_[static_cast<std::size_t>(n)].parent;
    nodes_[static_cast<std::size_t>(n)] = Node{};
    return n;
  }
  nodes_.emplace_back();
  return static_cast<int32_t>(nodes_.size() - 1);
}

// Resetting also clears the child links, so the caller must have read everything it needs from the
// node beforehand.
void StaticTree::release(int32_t node) {
  nodes_[static_cast<std::size_t>(node)] = Node{};
  nodes_[static_cast<std::size_t>(node)].height = -1;
  nodes_[static_cast<std::size_t>(node)].parent = free_;
  free_ = node;
}

void StaticTree::clear() {
  flat_stale_ = true;
  nodes_.clear();
  root_ = free_ = kNone;
  leaves_ = 0;
}

// With 1000 leaves bit_width gives 10, so a height of 25 or more counts as lopsided. An empty tree
// has height 0 against a limit of 4 and does not.
bool StaticTree::lopsided() const {
  // A balanced tree is log2(n) deep; allow twice that and a little.
  const int balanced = static_cast<int>(std::bit_width(leaves_));
  return height() > 2 * balanced + 4;
}

// All three spans run in parallel and need at least items.size() entries. Leaf numbers handed out
// earlier become meaningless. With no items the tree is left empty and leaves_out is untouched.
void StaticTree::build(std::span<const uint32_t> items, std::span<const Aabb> boxes, std::span<int32_t> leaves_out) {
  clear();
  const std::size_t n = items.size();
  if (n == 0) return;
  // n leaves need n - 1 inner nodes, so this covers the whole build and the array does not move
  // during it.
  nodes_.reserve(2 * n);
  std::vector<int32_t> leaves(n);
  // After clear() there is no free list, so the leaves take numbers 0 to n - 1 and the inner nodes
  // follow. The bottom-up pass at the end relies on that order.
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t leaf = allocate();
    Node& nd = nodes_[static_cast<std::size_t>(leaf)];
    nd.box = boxes[i];
    nd.item = items[i];
    leaves[i] = leaf;
    leaves_out[i] = leaf;
  }
  leaves_ = n;
  // Top down: split each range at the median of the box centres along their widest spread.
  struct Job {
    int32_t parent;
    bool second;  // which child of the parent this range becomes
    std::size_t begin, end;
  };
  std::vector<Job> jobs{{kNone, false, 0, n}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    int32_t node;
    if (job.end - job.begin == 1) {
      node = leaves[job.begin];
    } else {
      const Vec3 c0 = nodes_[static_cast<std::size_t>(leaves[job.begin])].box.center();
      Aabb centres{c0, c0};
      for (std::size_t i = job.begin + 1; i < job.end; ++i) {
        const Vec3 c = nodes_[static_cast<std::size_t>(leaves[i])].box.center();
        centres = {vmin(centres.min, c), vmax(centres.max, c)};
      }
      // Ties keep the lower axis. If all centres coincide the axis stays 0 and the split still
      // halves the range by count.
      int axis = 0;
      const Vec3 ext = centres.max - centres.min;
      if (ext.y > ext[axis]) axis = 1;
      if (ext.z > ext[axis]) axis = 2;
      // A range here has at least two leaves, so neither half is empty: [0, 5) splits into [0, 2)
      // and [2, 5).
      const std::size_t mid = job.begin + (job.end - job.begin) / 2;
      std::nth_element(leaves.begin() + static_cast<std::ptrdiff_t>(job.begin),
                       leaves.begin() + static_cast<std::ptrdiff_t>(mid),
                       leaves.begin() + static_cast<std::ptrdiff_t>(job.end), [&](int32_t x, int32_t y) {
                         const float cx = nodes_[static_cast<std::size_t>(x)].box.center()[axis];
                         const float cy = nodes_[static_cast<std::size_t>(y)].box.center()[axis];
                         // Falling back to the leaf number gives equal centres a definite order,
                         // so which leaves land in each half does not depend on how nth_element
                         // works.
                         return cx != cy ? cx < cy : x < y;
                       });
      node = allocate();
      jobs.push_back({node, true, mid, job.end});
      jobs.push_back({node, false, job.begin, mid});
    }
    Node& nd = nodes_[static_cast<std::size_t>(node)];
    nd.parent = job.parent;
    if (job.parent == kNone) {
      root_ = node;
    } else {
      Node& p = nodes_[static_cast<std::size_t>(job.parent)];
      (job.second ? p.child2 : p.child1) = node;
    }
  }
  // Bounds and heights bottom up: every inner node was made before its inner children.
  for (std::size_t k = nodes_.size(); k-- > 0;) {
    Node& nd = nodes_[k];
    if (nd.leaf()) continue;
    const Node& a = nodes_[static_cast<std::size_t>(nd.child1)];
    const Node& b = nodes_[static_cast<std::size_t>(nd.child2)];
    nd.box = merged(a.box, b.box);
    nd.height = 1 + std::max(a.height, b.height);
  }
}

// The returned number is valid until the leaf is removed or the tree is cleared or rebuilt; after
// that a later insert may reuse it, even for an inner node.
int32_t StaticTree::insert(uint32_t item, const Aabb& box) {
  flat_stale_ = true;
  const int32_t leaf = allocate();
  Node& nd = nodes_[static_cast<std::size_t>(leaf)];
  nd.box = box;
  nd.item = item;
  insert_leaf(leaf);
  ++leaves_;
  return leaf;
}

void StaticTree::remove(int32_t leaf) {
  flat_stale_ = true;
  remove_leaf(leaf);
  release(leaf);
  --leaves_;
}

// The leaf is unlinked but not released when it has to be reinserted, which is how it keeps its
// number, and leaves_ stays as it is.
void StaticTree::move(int32_t leaf, const Aabb& box) {
  flat_stale_ = true;
  Node& nd = nodes_[static_cast<std::size_t>(leaf)];
  if (contains(nd.box, box)) {
    // Shrunk in place: tighten the ancestors.
    nd.box = box;
    refit_from(nd.parent);
    return;
  }
  remove_leaf(leaf);
  nodes_[static_cast<std::size_t>(leaf)].box = box;
  insert_leaf(leaf);
}

// Const because queries call it; it writes only the mutable layout members.
void StaticTree::lay_out() const {
  flat_stale_ = false;
  wide_.clear();
  flat_leaves_.clear();
  wide_stack_ = 1;
  if (root_ == kNone) return;
  flat_leaves_.reserve(leaves_);
  if (nodes_[static_cast<std::size_t>(root_)].leaf()) {
    const Node& nd = nodes_[static_cast<std::size_t>(root_)];
    flat_leaves_.push_back({nd.box, nd.item, 0});
    // ~0 is -1, the entry for flat leaf 0, so a walk starts directly on the leaf without any wide
    // node.
    wide_root_ = ~0;
    return;
  }
  // A starting size rather than a bound: 32 leaves can take 1 + 4 + 16 = 21 wide nodes against 17
  // reserved, and the vector then grows.
  wide_.reserve(leaves_ / 2 + 1);
  wide_root_ = lay_out_wide(root_, wide_stack_);
}

// The wide node for inner node `node`: its two children, and then in place of the child with the
// largest box its two children, until there are four (the order stays the linked tree's).
// Returns the wide node's index, and in `stack` the most stack entries a walk through it needs.
int32_t StaticTree::lay_out_wide(int32_t node, std::size_t& stack) const {
  const Node& nd = nodes_[static_cast<std::size_t>(node)];
  int32_t kids[4] = {nd.child1, nd.child2, kNone, kNone};
  int n = 2;
  while (n < 4) {
    int pick = -1;
    // Below any real area, so an inner child with a zero-area box can still be picked. No pick
    // means that all children are leaves.
    float best = -1;
    for (int k = 0; k < n; ++k) {
      const Node& c = nodes_[static_cast<std::size_t>(kids[k])];
      if (c.leaf()) continue;
      const float a = area(c.box);
      if (a > best) best = a, pick = k;
    }
    if (pick < 0) break;
    const Node& c = nodes_[static_cast<std::size_t>(kids[pick])];
    // Shifts later children right to open a slot beside the picked one: [A, B] with A picked
    // becomes [A, B, B], then [A1, A2, B].
    for (int k = n; k > pick + 1; --k) kids[k] = kids[k - 1];
    kids[pick] = c.child1;
    kids[pick + 1] = c.child2;
    ++n;
  }
  // The slot is claimed before recursing but filled in afterwards by index, since the recursive
  // calls may relocate wide_.
  const auto index = static_cast<int32_t>(wide_.size());
  wide_.emplace_back();
  int32_t child[4] = {0, 0, 0, 0};
  std::size_t deepest = 1;
  for (int k = 0; k < n; ++k) {
    const Node& c = nodes_[static_cast<std::size_t>(kids[k])];
    if (c.leaf()) {
      // Complementing keeps leaves negative and wide nodes non-negative: flat leaf 0 is stored as
      // -1, flat leaf 5 as -6.
      child[k] = ~static_cast<int32_t>(flat_leaves_.size());
      flat_leaves_.push_back({c.box, c.item, 0});
    } else {
      std::size_t need = 0;
      child[k] = lay_out_wide(kids[k], need);
      deepest = std::max(deepest, need);
    }
  }
  // Popped, a node leaves up to four entries in its place; a child's walk then runs above the
  // (at most three) others.
  stack = deepest + 3;
  Wide& w = wide_[static_cast<std::size_t>(index)];
  for (int k = 0; k < 4; ++k) {
    // Unused lanes: an empty box (they are masked off by count anyway).
    const Aabb b = k < n ? nodes_[static_cast<std::size_t>(kids[k])].box : Aabb{};
    for (int a = 0; a < 3; ++a) {
      w.lo[a][k] = b.min[a];
      w.hi[a][k] = b.max[a];
    }
    w.child[k] = child[k];
  }
  w.count = n;
  return index;
}

// Expects an inner node or kNone, which does nothing. It goes all the way to the root, since
// heights may change even where boxes do not.
void StaticTree::refit_from(int32_t node) {
  while (node != kNone) {
    Node& nd = nodes_[static_cast<std::size_t>(node)];
    const Node& a = nodes_[static_cast<std::size_t>(nd.child1)];
    const Node& b = nodes_[static_cast<std::size_t>(nd.child2)];
    nd.box = merged(a.box, b.box);
    nd.height = 1 + std::max(a.height, b.height);
    node = nd.parent;
  }
}

void StaticTree::insert_leaf(int32_t leaf) {
  if (root_ == kNone) {
    root_ = leaf;
    nodes_[static_cast<std::size_t>(leaf)].parent = kNone;
    return;
  }
  // Walk down to the sibling that makes the tree's surface grow least: making a new parent here
  // costs the merged box's area, going further down costs what every box on the way grows.
  const Aabb box = nodes_[static_cast<std::size_t>(leaf)].box;
  int32_t index = root_;
  while (!nodes_[static_cast<std::size_t>(index)].leaf()) {
    const Node& nd = nodes_[static_cast<std::size_t>(index)];
    const float here_area = area(nd.box);
    const float merged_area = area(merged(nd.box, box));
    const float cost = 2.0f * merged_area;
    const float inherited = 2.0f * (merged_area - here_area);
    auto descend_cost = [&](int32_t child) {
      const Node& c = nodes_[static_cast<std::size_t>(child)];
      const float grown = area(merged(c.box, box));
      // A leaf child would need a new parent, so it pays the whole merged area; an inner child
      // pays only its growth. If this node grows from 10 to 12, stopping costs 24 and inherited is
      // 4. A leaf merging to 8 then costs 12, an inner child growing from 6 to 9 costs 7, and the
      // walk takes the inner child.
      return (c.leaf() ? grown : grown - area(c.box)) + inherited;
    };
    const float cost1 = descend_cost(nd.child1);
    const float cost2 = descend_cost(nd.child2);
    if (cost < cost1 && cost < cost2) break;
    index = cost1 <= cost2 ? nd.child1 : nd.child2;
  }
  const int32_t sibling = index;
  const int32_t old_parent = nodes_[static_cast<std::size_t>(sibling)].parent;
  // The sibling and its old parent are held as numbers because this call may relocate the nodes.
  const int32_t parent = allocate();
  {
    Node& p = nodes_[static_cast<std::size_t>(parent)];
    p.parent = old_parent;
    p.child1 = sibling;
    p.child2 = leaf;
  }
  nodes_[static_cast<std::size_t>(sibling)].parent = parent;
  nodes_[static_cast<std::size_t>(leaf)].parent = parent;
  if (old_parent == kNone) {
    root_ = parent;
  } else {
    Node& op = nodes_[static_cast<std::size_t>(old_parent)];
    (op.child1 == sibling ? op.child1 : op.child2) = parent;
  }
  // The new parent has only its links so far; this gives it its box and height before updating
  // those above it.
  refit_from(parent);
}

// Unlinks the leaf without freeing it: remove() releases it afterwards, while move() puts it back
// in.
void StaticTree::remove_leaf(int32_t leaf) {
  if (leaf == root_) {
    root_ = kNone;
    return;
  }
  const int32_t parent = nodes_[static_cast<std::size_t>(leaf)].parent;
  const Node& p = nodes_[static_cast<std::size_t>(parent)];
  const int32_t grand = p.parent;
  const int32_t sibling = p.child1 == leaf ? p.child2 : p.child1;
  nodes_[static_cast<std::size_t>(sibling)].parent = grand;
  if (grand == kNone) {
    root_ = sibling;
  } else {
    Node& g = nodes_[static_cast<std::size_t>(grand)];
    (g.child1 == parent ? g.child1 : g.child2) = sibling;
  }
  // Must come after the grandparent and sibling have been read and relinked, as releasing wipes
  // the parent's links. The freed node is the one insert_leaf() picks up when a move reinserts the
  // leaf.
  release(parent);
  nodes_[static_cast<std::size_t>(leaf)].parent = kNone;
  // Starts at the grandparent because the sibling's own subtree is unchanged. If the sibling
  // became the root, this is kNone and there is nothing to refit.
  refit_from(grand);
}

}  // namespace plat::phys
