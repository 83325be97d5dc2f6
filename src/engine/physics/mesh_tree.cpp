/*
 * Builds a tree of bounding boxes over a mesh's triangles and finds the nearest hit of a ray or a
 * moving sphere in it. The build splits ranges of triangles from the top down, then reorders the
 * triangles so that a leaf names one contiguous run of them. An inner node has a count of zero and
 * its two children lie side by side, so one index finds both. Both casts walk the nodes with a
 * fixed stack and shorten their reach at each closer hit. They need a finished build, and an empty
 * tree reports no hit.
 */
#include "engine/physics/mesh_tree.hpp"

#include <algorithm>
#include <cmath>

namespace plat::phys {

namespace {

constexpr int kBins = 12;
constexpr uint32_t kLeafSize = 4;

// A box that nothing has grown is inverted, so its negative extent counts as zero area.
float area(const Vec3& mn, const Vec3& mx) {
  const Vec3 e = mx - mn;
  return e.x < 0 ? 0.0f : 2.0f * (e.x * e.y + e.y * e.z + e.z * e.x);
}

// Starts inverted: the first point sets both corners, and growing by an empty box changes nothing.
struct Box {
  Vec3 mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
  void grow(const Vec3& p) { mn = vmin(mn, p), mx = vmax(mx, p); }
  void grow(const Box& b) { mn = vmin(mn, b.mn), mx = vmax(mx, b.mx); }
};

// Near-zero components become a huge finite number instead of infinity. An origin lying exactly on
// a slab plane then gives 0 * 1e30 = 0, where infinity would give NaN.
Vec3 inverse_dir(const Vec3& d) {
  auto inv = [](float v) { return std::fabs(v) > 1e-30f ? 1.0f / v : (v < 0 ? -1e30f : 1e30f); };
  return {inv(d.x), inv(d.y), inv(d.z)};
}

}  // namespace

void MeshTree::build_from(std::vector<Tri> tris) {
  tris_ = std::move(tris);
  build_nodes();
}

void MeshTree::build_nodes() {
  nodes_.clear();
  const uint32_t n = static_cast<uint32_t>(tris_.size());
  if (n == 0) {
    bounds_ = {};
    return;
  }
  std::vector<uint32_t> order(n);
  std::vector<Vec3> cent(n);
  std::vector<Box> tb(n);
  for (uint32_t i = 0; i < n; ++i) {
    order[i] = i;
    const Tri& t = tris_[i];
    tb[i].grow(t.a), tb[i].grow(t.b), tb[i].grow(t.c);
    // This is the centre of the triangle's box, not the mean of its corners; splits sort triangles
    // by it.
    cent[i] = (tb[i].mn + tb[i].mx) * 0.5f;
  }
  nodes_.reserve(2 * (n / 2 + 1));
  nodes_.push_back({});
  struct Job {
    uint32_t node, begin, end;
  };
  // Jobs are half-open ranges of `order`, and an explicit stack replaces recursion.
  std::vector<Job> jobs{{0, 0, n}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    Box bounds, cb;
    for (uint32_t i = job.begin; i < job.end; ++i) bounds.grow(tb[order[i]]), cb.grow(cent[order[i]]);
    Node& nd = nodes_[job.node];
    nd.min = bounds.mn;
    nd.max = bounds.mx;
    const uint32_t count = job.end - job.begin;
    auto make_leaf = [&] {
      Node& leaf = nodes_[job.node];
      leaf.first = job.begin;
      leaf.count = count;
    };
    if (count <= kLeafSize) {
      make_leaf();
      continue;
    }
    // Binned surface-area heuristic over all three axes.
    float best_cost = 1e30f;
    int best_axis = -1, best_split = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const float lo = cb.mn[axis], hi = cb.mx[axis];
      // Centroids this close cannot be told apart on the axis, and the bin scale would divide by
      // almost zero.
      if (hi - lo < 1e-9f) continue;
      Box bins[kBins];
      uint32_t counts[kBins] = {};
      const float scale = kBins / (hi - lo);
      for (uint32_t i = job.begin; i < job.end; ++i) {
        const uint32_t t = order[i];
        // The clamp catches the centroid at the upper end. With lo = 0 and hi = 6 the scale is 2,
        // so 2.6 falls in bin 5, while 6 gives 12 and is cut to 11.
        const int b = std::min(kBins - 1, static_cast<int>((cent[t][axis] - lo) * scale));
        bins[b].grow(tb[t]);
        ++counts[b];
      }
      float left_area[kBins];
      uint32_t left_count[kBins];
      Box acc;
      uint32_t c = 0;
      for (int b = 0; b < kBins; ++b) {
        acc.grow(bins[b]);
        c += counts[b];
        left_area[b] = c ? area(acc.mn, acc.mx) : 0.0f;
        left_count[b] = c;
      }
      acc = Box{};
      c = 0;
      // Sweeps from the right against the stored left sums. A split at b sends bins 0 to b - 1
      // left and the rest right; its cost is each side's area times its triangle count. Splits
      // with an empty side are passed over.
      for (int b = kBins - 1; b > 0; --b) {
        acc.grow(bins[b]);
        c += counts[b];
        const float cost = left_area[b - 1] * static_cast<float>(left_count[b - 1]) + area(acc.mn, acc.mx) * static_cast<float>(c);
        if (left_count[b - 1] > 0 && c > 0 && cost < best_cost) best_cost = cost, best_axis = axis, best_split = b;
      }
    }
    uint32_t mid = job.begin;
    if (best_axis >= 0) {
      const float lo = cb.mn[best_axis], hi = cb.mx[best_axis];
      const float scale = kBins / (hi - lo);
      // A partition of our own: the result must not depend on the library.
      uint32_t i = job.begin, j = job.end;
      while (i < j) {
        const uint32_t t = order[i];
        // Must match the binning formula above, or triangles would land on the other side from the
        // one the cost was computed for.
        const int b = std::min(kBins - 1, static_cast<int>((cent[t][best_axis] - lo) * scale));
        if (b < best_split) {
          ++i;
        } else {
          --j;
          // The element swapped in has not been looked at yet, so i stays put.
          std::swap(order[i], order[j]);
        }
      }
      mid = i;
    }
    if (mid == job.begin || mid == job.end) {
      // All centroids in one place: split the range in half by position, then index.
      int axis = 0;
      const Vec3 ext = cb.mx - cb.mn;
      if (ext.y > ext[axis]) axis = 1;
      if (ext.z > ext[axis]) axis = 2;
      // The index breaks ties, which makes the order total and the same with any sort. Both halves
      // are non-empty because count exceeds the leaf size: 5 triangles split into 2 and 3.
      std::sort(order.begin() + job.begin, order.begin() + job.end, [&](uint32_t a, uint32_t b) {
        return cent[a][axis] != cent[b][axis] ? cent[a][axis] < cent[b][axis] : a < b;
      });
      mid = job.begin + count / 2;
    }
    const uint32_t left = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({});
    nodes_.push_back({});
    // Looked up afresh because push_back may have moved the nodes, which leaves `nd` dangling.
    nodes_[job.node].first = left;
    nodes_[job.node].count = 0;
    jobs.push_back({left + 1, mid, job.end});
    jobs.push_back({left, job.begin, mid});
  }
  std::vector<Tri> sorted(n);
  // After this, a leaf's first and count index tris_ directly. Tri::index travels along and still
  // holds the number in the source mesh.
  for (uint32_t i = 0; i < n; ++i) sorted[i] = tris_[order[i]];
  tris_ = std::move(sorted);
  bounds_ = {nodes_[0].min, nodes_[0].max};
}

bool MeshTree::raycast(const Vec3& o, const Vec3& dir, float max_t, float& t, Vec3& n, uint32_t& tri) const {
  if (nodes_.empty()) return false;
  const Vec3 inv = inverse_dir(dir);
  float best = max_t;
  bool hit = false;
  uint32_t stack[64];
  int sp = 0;
  float t_enter;
  if (!ray_aabb(o, inv, nodes_[0].min, nodes_[0].max, best, t_enter)) return false;
  stack[sp++] = 0;
  while (sp > 0) {
    const Node& nd = nodes_[stack[--sp]];
    if (nd.count > 0) {
      for (uint32_t i = nd.first; i < nd.first + nd.count; ++i) {
        float th;
        Vec3 nh;
        // Until something is hit, a distance equal to max_t is accepted too; after that only a
        // strictly nearer one replaces it.
        if (ray_triangle(tris_[i], o, dir, best, th, nh) && (th < best || !hit)) {
          best = th, n = nh, tri = tris_[i].index, hit = true;
        }
      }
      continue;
    }
    const Node& l = nodes_[nd.first];
    const Node& r = nodes_[nd.first + 1];
    float tl, tr;
    const bool hl = ray_aabb(o, inv, l.min, l.max, best, tl);
    const bool hr = ray_aabb(o, inv, r.min, r.max, best, tr);
    if (sp + 2 > 64) continue;
    // Visiting the nearer child first tends to shorten `best` early, so more of the farther boxes
    // fail their test.
    if (hl && hr) {
      // Nearer child on top of the stack.
      if (tl <= tr) {
        stack[sp++] = nd.first + 1;
        stack[sp++] = nd.first;
      } else {
        stack[sp++] = nd.first;
        stack[sp++] = nd.first + 1;
      }
    } else if (hl) {
      stack[sp++] = nd.first;
    } else if (hr) {
      stack[sp++] = nd.first + 1;
    }
  }
  if (hit) t = best;
  return hit;
}

bool MeshTree::sphere_cast(const Vec3& o, float radius, const Vec3& dir, float max_t, float& t, Vec3& n,
                           uint32_t& tri) const {
  if (nodes_.empty()) return false;
  const Vec3 inv = inverse_dir(dir);
  const Vec3 g{radius, radius, radius};
  float best = max_t;
  bool hit = false;
  uint32_t stack[64];
  int sp = 0;
  stack[sp++] = 0;
  while (sp > 0) {
    const Node& nd = nodes_[stack[--sp]];
    float te;
    // Growing the box by the radius turns the sweep into a ray test for the centre. It may let in
    // a near miss at a corner, which the triangle test then settles. Testing on popping uses the
    // latest `best`.
    if (!ray_aabb(o, inv, nd.min - g, nd.max + g, best, te)) continue;
    if (nd.count > 0) {
      for (uint32_t i = nd.first; i < nd.first + nd.count; ++i) {
        float th;
        Vec3 nh;
        if (sphere_cast_triangle(tris_[i], o, radius, dir, best, th, nh) && (th < best || !hit))
          best = th, n = nh, tri = tris_[i].index, hit = true;
      }
    } else if (sp + 2 <= 64) {
      stack[sp++] = nd.first + 1;
      stack[sp++] = nd.first;
    }
  }
  // The caller's t is written only on a hit, as are n and tri.
  if (hit) t = best;
  return hit;
}

}  // namespace plat::phys
