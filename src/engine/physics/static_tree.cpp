#include "engine/physics/static_tree.hpp"

#include <algorithm>
#include <bit>

namespace plat::phys {

namespace {

Aabb merged(const Aabb& a, const Aabb& b) { return {vmin(a.min, b.min), vmax(a.max, b.max)}; }

float area(const Aabb& b) {
  const Vec3 e = b.max - b.min;
  return 2.0f * (e.x * e.y + e.y * e.z + e.z * e.x);
}

bool contains(const Aabb& outer, const Aabb& inner) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
         outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

}  // namespace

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

bool StaticTree::lopsided() const {
  // A balanced tree is log2(n) deep; allow twice that and a little.
  const int balanced = static_cast<int>(std::bit_width(leaves_));
  return height() > 2 * balanced + 4;
}

void StaticTree::build(std::span<const uint32_t> items, std::span<const Aabb> boxes, std::span<int32_t> leaves_out) {
  clear();
  const std::size_t n = items.size();
  if (n == 0) return;
  nodes_.reserve(2 * n);
  std::vector<int32_t> leaves(n);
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
      int axis = 0;
      const Vec3 ext = centres.max - centres.min;
      if (ext.y > ext[axis]) axis = 1;
      if (ext.z > ext[axis]) axis = 2;
      const std::size_t mid = job.begin + (job.end - job.begin) / 2;
      std::nth_element(leaves.begin() + static_cast<std::ptrdiff_t>(job.begin),
                       leaves.begin() + static_cast<std::ptrdiff_t>(mid),
                       leaves.begin() + static_cast<std::ptrdiff_t>(job.end), [&](int32_t x, int32_t y) {
                         const float cx = nodes_[static_cast<std::size_t>(x)].box.center()[axis];
                         const float cy = nodes_[static_cast<std::size_t>(y)].box.center()[axis];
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

const std::vector<StaticTree::Flat>& StaticTree::laid_out() const {
  if (!flat_stale_) return flat_;
  flat_stale_ = false;
  flat_.clear();
  if (root_ == kNone) return flat_;
  flat_.reserve(2 * leaves_);
  // Depth first, first child first; a leaf's subtree ends right after it.
  std::vector<int32_t> stack{root_};
  while (!stack.empty()) {
    const Node& nd = nodes_[static_cast<std::size_t>(stack.back())];
    stack.pop_back();
    Flat f;
    f.box = nd.box;
    f.skip = static_cast<uint32_t>(flat_.size() + 1);
    if (nd.leaf()) {
      f.item = nd.item;
    } else {
      stack.push_back(nd.child2);
      stack.push_back(nd.child1);
    }
    flat_.push_back(f);
  }
  // An inner node's subtree ends where its second child's does; that child starts where the
  // first child's subtree ends. Children come later in the array, so go from the back.
  for (std::size_t i = flat_.size(); i-- > 0;) {
    Flat& f = flat_[i];
    if (f.item != kInner) continue;
    f.skip = flat_[flat_[i + 1].skip].skip;
  }
  return flat_;
}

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
      return (c.leaf() ? grown : grown - area(c.box)) + inherited;
    };
    const float cost1 = descend_cost(nd.child1);
    const float cost2 = descend_cost(nd.child2);
    if (cost < cost1 && cost < cost2) break;
    index = cost1 <= cost2 ? nd.child1 : nd.child2;
  }
  const int32_t sibling = index;
  const int32_t old_parent = nodes_[static_cast<std::size_t>(sibling)].parent;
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
  refit_from(parent);
}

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
  release(parent);
  nodes_[static_cast<std::size_t>(leaf)].parent = kNone;
  refit_from(grand);
}

}  // namespace plat::phys
