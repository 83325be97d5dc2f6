// Static colliders that move or are switched on and off: the world's copy follows at once, with no
// step-to-step comparing, and the tree over them answers as one built afresh would.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "engine/physics/geometry.hpp"
#include "engine/physics/static_tree.hpp"
#include "support/physics_context.hpp"

using plat::Aabb;
using plat::BoxCollider;
using plat::Object;
using plat::Quat;
using plat::Vec3;
using plat::testing::PhysicsContext;

namespace {

// Many static posts far off, so a level-sized world is what the moved collider hides among.
void add_posts(PhysicsContext& ctx, int n = 600) {
  for (int i = 0; i < n; ++i) ctx.create_static_box({i * 2.0f, 0, 50}, {0.5f, 0.5f, 0.5f}, "Post");
}

float hit_distance(PhysicsContext& ctx, Vec3 origin, Vec3 dir) {
  const auto h = ctx.world.raycast(origin, dir, 100);
  return h ? h->distance : -1.0f;
}

// One way of moving a wall, in two stages: build makes the objects and hands back a closure, so
// the test can step and measure before it calls it. The closures hold references to the context's
// objects and must run while that context lives.
struct MoveCase {
  std::string name;
  // Builds the wall (a 1 m thick slab whose near face is 4.5 m along +x from the origin) and
  // returns what moves it so that the near face is 9.5 m away.
  std::function<std::function<void()>(PhysicsContext&)> build;
};

// Each case gets a new context. The wall is measured after two steps, moved, measured with no step
// in between, then once more after a step, so a copy refreshed only by stepping fails the first of
// the two later checks.
TEST(PhysicsStatic, AMovedStaticColliderIsFoundAtItsNewPlaceByTheNextQueryAndStep) {
  const std::vector<MoveCase> cases = {
      {"own position",
       [](PhysicsContext& c) -> std::function<void()> {
         Object& w = c.create_static_box({5, 0, 0}, {1, 4, 4});
         return [&w] { w.set_position({10, 0, 0}); };
       }},
      {"own local position under a parent",
       [](PhysicsContext& c) -> std::function<void()> {
         Object& g = c.engine.create("Group");
         g.set_position({1, 0, 0});
         Object& w = c.engine.create("Wall", &g);
         w.set_local_position({4, 0, 0});
         w.add<BoxCollider>().size = {1, 4, 4};
         return [&w] { w.set_local_position({9, 0, 0}); };
       }},
      {"own rotation, the shape off centre",
       [](PhysicsContext& c) -> std::function<void()> {
         Object& w = c.engine.create("Wall");
         w.set_position({7.5f, 0, 0});
         auto& box = w.add<BoxCollider>();
         box.size = {1, 4, 4};
         // The box's centre is at 7.5 - 2.5 = 5. Half a turn about y puts it at 7.5 + 2.5 = 10
         // while the object's own position stays as it was, so watching positions would not be
         // enough.
         box.center = {-2.5f, 0, 0};
         return [&w] { w.set_rotation(Quat::euler(0, 180, 0)); };
       }},
      {"own scale, the shape off centre",
       [](PhysicsContext& c) -> std::function<void()> {
         Object& w = c.engine.create("Wall");
         auto& box = w.add<BoxCollider>();
         box.size = {1, 4, 4};
         box.center = {5, 0, 0};
         // Twice as far out and twice as thick: the near face goes from 4.5 to 9.
         return [&w] { w.set_local_scale({2, 1, 1}); };
       }},
      {"a grandparent moved",
       [](PhysicsContext& c) -> std::function<void()> {
         Object& top = c.engine.create("Top");
         Object& mid = c.engine.create("Mid", &top);
         Object& w = c.engine.create("Wall", &mid);
         w.set_local_position({5, 0, 0});
         w.add<BoxCollider>().size = {1, 4, 4};
         return [&top] { top.set_position({5, 0, 0}); };
       }},
      {"a new parent, elsewhere",
       [](PhysicsContext& c) -> std::function<void()> {
         Object& other = c.engine.create("Other");
         other.set_position({5, 0, 0});
         Object& w = c.create_static_box({5, 0, 0}, {1, 4, 4});
         // Without the second argument the wall keeps its local position of 5, so under a parent
         // at 5 it lands at 10.
         return [&w, &other] { w.set_parent(&other); };
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    PhysicsContext ctx;
    add_posts(ctx);
    auto move = tc.build(ctx);
    ctx.steps(2);
    const float before = hit_distance(ctx, {0, 0, 0}, {1, 0, 0});
    move();
    // The scale case is picked out by the word in its name, so renaming a case can change what is
    // expected of it.
    const float expected = tc.name.find("scale") != std::string::npos ? 9.0f : 9.5f;
    EXPECT_NEAR(before, 4.5f, 1e-4f);
    EXPECT_NEAR(hit_distance(ctx, {0, 0, 0}, {1, 0, 0}), expected, 1e-4f);  // before any step
    ctx.steps(1);
    EXPECT_NEAR(hit_distance(ctx, {0, 0, 0}, {1, 0, 0}), expected, 1e-4f);
    // The old place must be empty as well: a stale copy left there would still be found by this
    // sphere.
    EXPECT_TRUE(ctx.world.overlap_sphere({5, 0, 0}, 0.2f).empty());
  }
}

TEST(PhysicsStatic, ABodyOnAFloorThatMovesAwayFallsAtTheNextStep) {
  PhysicsContext ctx;
  add_posts(ctx);
  Object& floor = ctx.create_floor(0.0f, {4, 1, 4});
  auto& box = ctx.create_box({0, 0.5f, 0});
  ctx.simulate(1.0f);
  ASSERT_NEAR(box.position().y, 0.5f, 0.02f);
  floor.set_position({100, -0.5f, 0});
  ctx.steps(1);
  // A body left asleep or held up by old contacts would still have a speed of about zero here.
  EXPECT_LT(box.velocity.y, -0.1f);
}

TEST(PhysicsStatic, ATriggerSwitchedOffAndOnIsMissedThenFoundAgain) {
  PhysicsContext ctx;
  add_posts(ctx);
  Object& gate = ctx.create_static_box({0, 0, 5}, {4, 4, 1}, "Gate", true);
  ctx.steps(1);
  auto gate_hit = [&] {
    const auto h = ctx.world.raycast({0, 0, 0}, {0, 0, 1}, 20);
    return h && h->object == &gate;
  };
  auto gate_overlaps = [&] {
    const auto found = ctx.world.overlap_sphere({0, 0, 5}, 0.1f);
    return found.size() == 1 && &found[0]->object() == &gate;
  };
  EXPECT_TRUE(gate_hit());
  EXPECT_TRUE(gate_overlaps());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    gate.set_active(false);
    EXPECT_FALSE(gate_hit());
    EXPECT_FALSE(gate_overlaps());
    ctx.steps(1);
    EXPECT_FALSE(gate_hit());
    // In round 1 the collider is off when its object comes back on, so the gate must stay missing
    // until the collider is enabled too; in rounds 0 and 2 the object's switch alone brings it
    // back.
    gate.get<BoxCollider>()->set_enabled(round % 2 == 0);  // either switch, both must be on
    gate.set_active(true);
    EXPECT_EQ(gate_hit(), round % 2 == 0);
    gate.get<BoxCollider>()->set_enabled(true);
    EXPECT_TRUE(gate_hit());
    ctx.steps(1);
    EXPECT_TRUE(gate_hit());
    EXPECT_TRUE(gate_overlaps());
  }
}

// --- the incremental tree against one built afresh --------------------------------------------

// A scene of static boxes on a grid, some of them triggers, that a sequence switches and moves.
struct Grid {
  static constexpr int kCount = 120;
  struct Box {
    Vec3 position;
    Vec3 size;
    bool trigger;
    bool on = true;
  };
  std::vector<Box> boxes;
  Grid() {
    // The grid has 12 columns and 10 rows, 3 apart, wider than the largest box (2.5 by 2.6), so
    // nothing overlaps at first. Box 17 is in column 5 of row 1: position (15, 1, 3), size (1.5,
    // 1, 1.8), and no trigger, as 17 % 3 is 2.
    for (int i = 0; i < kCount; ++i)
      boxes.push_back({{(i % 12) * 3.0f, (i % 3) * 0.5f, (i / 12) * 3.0f},
                       {1.0f + (i % 4) * 0.5f, 1.0f, 1.0f + (i % 5) * 0.4f}, i % 3 == 0});
  }
  static std::string name(int i) { return "B" + std::to_string(i); }
  // Boxes that are off are still created, then switched off, so worlds built from the same grid
  // have their objects in the same order and under the same names.
  std::vector<Object*> build(PhysicsContext& ctx) const {
    std::vector<Object*> made;
    for (int i = 0; i < kCount; ++i) {
      const Box& b = boxes[static_cast<std::size_t>(i)];
      Object& o = ctx.create_static_box(b.position, b.size, name(i), b.trigger);
      if (!b.on) o.set_active(false);
      made.push_back(&o);
    }
    return made;
  }
};

// Every answer the queries give over the grid, as text: rays across it in both directions and
// down onto it, and sphere overlaps.
std::string answers(PhysicsContext& ctx) {
  std::string out;
  auto add_hits = [&](Vec3 o, Vec3 d) {
    auto hits = ctx.world.raycast_all(o, d, 200);
    std::vector<std::string> seen;
    // Distance in thousandths, then the name: a hit on B7 at 4.5 becomes 4500B7. Rounding hides
    // differences in the last bits.
    for (const auto& h : hits) seen.push_back(std::to_string(std::lround(h.distance * 1000)) + h.object->name);
    // Sorting takes the order of hits out of the comparison; which hits there are and how far away
    // still count.
    std::sort(seen.begin(), seen.end());
    for (const auto& s : seen) out += s + " ";
    // The nearest solid hit is asked for separately, with triggers left out. Only its distance is
    // written, so two boxes at the same distance cannot make the texts differ.
    const auto first = ctx.world.raycast(o, d, 200, plat::kAllLayers, false);
    out += "| " + (first ? std::to_string(std::lround(first->distance * 1000)) : std::string("-")) + "\n";
  };
  // By column the boxes span y -0.5 to 0.5 (the triggers), 0 to 1 and 0.5 to 1.5, so the ray at
  // 0.25 meets the lower two kinds and the one at 0.6 the upper two. Twelve rays for ten rows also
  // cover ground beyond the grid, where one case moves a box to z = 30.
  for (int k = 0; k < 12; ++k) {
    add_hits({-10, 0.25f, k * 3.0f + 0.2f}, {1, 0, 0});
    add_hits({50, 0.6f, k * 3.0f - 0.3f}, {-1, 0, 0});
    add_hits({k * 3.0f + 0.1f, 0.4f, -10}, {0, 0, 1});
    for (int j = 0; j < 12; ++j) add_hits({k * 3.0f + 0.3f, 10, j * 3.0f - 0.2f}, {0, -1, 0});
  }
  for (int k = 0; k < 40; ++k) {
    std::vector<std::string> seen;
    for (auto* c : ctx.world.overlap_sphere({k * 0.9f, 0.5f, k * 0.8f}, 1.5f)) seen.push_back(c->object().name);
    std::sort(seen.begin(), seen.end());
    for (const auto& s : seen) out += s + " ";
    out += "\n";
  }
  return out;
}

struct Op {
  enum Kind { toggle, move, step } kind;
  int index = 0;   // toggle, move: which box; step: how many steps
  Vec3 to{};       // move
};

struct SequenceCase {
  std::string name;
  std::vector<Op> ops;
};

// Plays each sequence on a live world and notes the same changes in the grid; a second world is
// then built from the grid's final state, and both must give the same text. The live world has
// taken the changes one by one and the new one has not, so a collider lost or left behind on the
// way shows as a difference.
TEST(PhysicsStatic, SwitchedAndMovedCollidersAnswerQueriesAsAFreshWorldDoes) {
  auto toggles = [](int from, int to, int every) {
    std::vector<Op> ops;
    for (int i = from; i < to; i += every) ops.push_back({Op::toggle, i});
    return ops;
  };
  auto join = [](std::vector<std::vector<Op>> parts) {
    std::vector<Op> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The second case touches only multiples of 3, all of them triggers. The fourth leaves ten boxes
  // on before the others return in one go. In the last, box 11 is switched off, moved while off
  // and switched on again with no step between.
  const std::vector<SequenceCase> cases = {
      {"a few switched off", join({toggles(0, 12, 5), {{Op::step, 1}}})},
      {"off and on again, a step between",
       join({toggles(3, 40, 3), {{Op::step, 1}}, toggles(3, 40, 3), {{Op::step, 2}}})},
      {"off, stepped, some back on", join({toggles(0, 60, 2), {{Op::step, 1}}, toggles(0, 30, 2)})},
      {"most off at once, then all back", join({toggles(0, 110, 1), {{Op::step, 1}}, toggles(0, 110, 1)})},
      {"moved far, near and onto others",
       {{Op::move, 5, {100, 0, 100}},
        {Op::step, 1},
        {Op::move, 6, {6.2f, 0, 0.1f}},
        {Op::move, 7, {20.5f, 0.5f, 9}},
        {Op::move, 5, {3, 0, 3}},
        {Op::step, 1}}},
      {"moved and switched in one frame",
       {{Op::move, 10, {1, 0, 1}}, {Op::toggle, 10}, {Op::toggle, 11}, {Op::move, 11, {30, 0, 30}}, {Op::toggle, 11},
        {Op::step, 1}, {Op::toggle, 10}, {Op::move, 12, {-5, 0, -5}}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Grid grid;
    PhysicsContext live;
    std::vector<Object*> objects = grid.build(live);
    live.steps(1);
    for (const Op& op : tc.ops) {
      // For a step, index is a count and b goes unused, but the lookup still happens, so a count
      // has to stay below kCount.
      Grid::Box& b = grid.boxes[static_cast<std::size_t>(op.index)];
      switch (op.kind) {
        case Op::toggle:
          b.on = !b.on;
          objects[static_cast<std::size_t>(op.index)]->set_active(b.on);
          break;
        case Op::move:
          b.position = op.to;
          objects[static_cast<std::size_t>(op.index)]->set_position(op.to);
          break;
        case Op::step: live.steps(op.index); break;
      }
    }
    PhysicsContext fresh;
    grid.build(fresh);
    // Asked before the new world has taken a step, and in some cases while the live one has
    // changes since its last; then again after a step in each.
    EXPECT_EQ(answers(live), answers(fresh));
    live.steps(1);
    fresh.steps(1);
    EXPECT_EQ(answers(live), answers(fresh));
  }
}

// The tree alone, against a plain scan, through many random inserts, removals and moves.
TEST(PhysicsStatic, TheStaticTreeFindsWhatAScanFindsThroughInsertsRemovalsAndMoves) {
  using plat::phys::StaticTree;
  uint32_t seed = 7;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  auto random_box = [&] {
    const Vec3 c{rnd() * 200, rnd() * 10, rnd() * 200};
    const Vec3 h{0.2f + rnd() * 4, 0.2f + rnd() * 2, 0.2f + rnd() * 4};
    return Aabb{c - h, c + h};
  };
  // 300 slots, of which 200 start in the tree. kNone in leaf marks a slot that is out of it; leaf
  // and boxes together are the record the scan below reads.
  std::vector<Aabb> boxes(300);
  std::vector<int32_t> leaf(300, StaticTree::kNone);
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < 200; ++i) {
    boxes[i] = random_box();
    items.push_back(i);
  }
  StaticTree tree;
  {
    std::vector<Aabb> first(boxes.begin(), boxes.begin() + 200);
    std::vector<int32_t> leaves(200);
    tree.build(items, first, leaves);
    for (uint32_t i = 0; i < 200; ++i) leaf[i] = leaves[i];
  }
  for (int round = 0; round < 2000; ++round) {
    const auto i = static_cast<uint32_t>(rnd() * 300) % 300;
    const float what = rnd();
    // An empty slot is always filled; a filled one is removed with a chance of 0.4, shrunk with
    // 0.3 and sent elsewhere with 0.3.
    if (leaf[i] == StaticTree::kNone) {
      boxes[i] = random_box();
      leaf[i] = tree.insert(i, boxes[i]);
    } else if (what < 0.4f) {
      tree.remove(leaf[i]);
      leaf[i] = StaticTree::kNone;
    } else {
      // Half of the moves shrink in place, half go anywhere.
      Aabb b = what < 0.7f ? Aabb{boxes[i].min + Vec3{0.1f, 0.1f, 0.1f}, boxes[i].max} : random_box();
      // Each shrink takes 0.1 off every axis, so a box 0.4 wide would be gone after about four;
      // one with no extent left on an axis is replaced before it reaches the tree.
      if (!(b.min.x < b.max.x && b.min.y < b.max.y && b.min.z < b.max.z)) b = random_box();
      boxes[i] = b;
      // The handle outlives the move: leaf[i] is not written here and goes on being used.
      tree.move(leaf[i], b);
    }
    if (round % 50 != 0) continue;
    std::size_t live = 0;
    for (uint32_t k = 0; k < 300; ++k) live += leaf[k] != StaticTree::kNone;
    ASSERT_EQ(tree.leaf_count(), live);
    for (int q = 0; q < 20; ++q) {
      const Aabb probe = random_box();
      std::vector<uint32_t> found, expected;
      tree.query(probe, [&](uint32_t item) { found.push_back(item); });
      for (uint32_t k = 0; k < 300; ++k)
        if (leaf[k] != StaticTree::kNone && boxes[k].overlaps(probe)) expected.push_back(k);
      // expected is already in rising order, so sorting found is enough, and the equality also
      // catches an item reported twice.
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, expected) << "round " << round;
    }
    // Rays, plain and grown, through the same tree: each leaf the ray enters, once.
    for (int q = 0; q < 20; ++q) {
      const Vec3 o{rnd() * 220 - 10, rnd() * 12 - 1, rnd() * 220 - 10};
      const Vec3 d = Vec3{rnd() - 0.5f, (rnd() - 0.5f) * 0.2f, rnd() - 0.5f}.normalized();
      const Vec3 inv{1 / d.x, 1 / d.y, 1 / d.z};
      const float g = q % 2 ? 0.5f : 0.0f;
      const Vec3 grow{g, g, g};
      float max_t = 5 + rnd() * 100;
      std::vector<uint32_t> found, expected;
      tree.ray(o, inv, max_t, grow, [&](uint32_t item, float&) { found.push_back(item); });
      float te;
      for (uint32_t k = 0; k < 300; ++k)
        if (leaf[k] != StaticTree::kNone && plat::phys::ray_aabb(o, inv, boxes[k].min - grow, boxes[k].max + grow, max_t, te))
          expected.push_back(k);
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, expected) << "round " << round;
    }
  }
  EXPECT_FALSE(tree.lopsided());
}

// Boxes each inside the last, added one at a time, make the tree a long chain (the owner would
// build it anew, but the tree itself must still answer): every box is found, however deep.
TEST(PhysicsStatic, AChainOfNestedBoxesIsWalkedToTheBottom) {
  using plat::phys::StaticTree;
  StaticTree tree;
  const uint32_t n = 600;
  for (uint32_t i = 0; i < n; ++i) {
    // Half sizes run from 600 down to 1. The extra on max x grows by 0.001 a box while h falls by
    // 1, so each box is still inside the one before.
    const float h = static_cast<float>(n - i);
    tree.insert(i, {{-h, -h, -h}, {h + 0.001f * static_cast<float>(i), h, h}});
  }
  // Depth is what is under test: a balanced tree of 600 leaves would be about 10 high and show
  // nothing.
  ASSERT_GT(tree.height(), 200);
  std::vector<uint32_t> found;
  tree.query({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, [&](uint32_t item) { found.push_back(item); });
  EXPECT_EQ(found.size(), n);
  found.clear();
  float max_t = 1e30f;
  // The origin is inside every box. A direction along x has no finite inverse on y and z; 1e30
  // takes its place, large but finite, so 0 times it is 0 and not NaN.
  tree.ray({0, 0, 0}, {1, 1e30f, 1e30f}, max_t, {}, [&](uint32_t item, float&) { found.push_back(item); });
  EXPECT_EQ(found.size(), n);
}

// The tree walk's slab test gives ray_aabb's answers to the bit, entry distance included, also
// for rays along a face, from inside, through a corner, and with non-finite parts.
TEST(PhysicsStatic, TheTreeWalksSlabTestAnswersAsThePlainOne) {
  using plat::phys::ray_aabb;
  using plat::phys::SlabRay;
  const float inf = INFINITY, nan = NAN;
  struct Node {  // as the trees keep a box: a word after each corner
    Vec3 min;
    uint32_t a = 7;
    Vec3 max;
    uint32_t b = 9;
  };
  struct Case {
    Vec3 o, inv;
    Node box;
    float max_t;
  };
  const Vec3 one{1, 1, 1};
  // No outcome is written here, as ray_aabb supplies it. For the first ray the x slab is entered
  // at (0 + 5) * 1 = 5 and left at 6, while y and z run to about 5e29 either way, so max_t values
  // of 5 and 4.999 lie on the two sides of the limit.
  std::vector<Case> cases = {
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 10},          // straight in
      {{-5, 1, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 10},             // along the top face
      {{-5, 0, 0}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 10},                // along an edge
      {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, {{0, 0, 0}, 7, one, 9}, 10},                // from inside
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 5},           // just reaches
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 4.999f},      // stops short
      {{-5, 0.5f, 0.5f}, {-1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 10},         // pointing away
      {{-1, -1, -1}, {0.57735f, 0.57735f, 0.57735f}, {{0, 0, 0}, 7, one, 9}, 10},  // through corners
      {{-0.0f, 0.5f, 0.5f}, {1e30f, -1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 10},  // negative zeros
      {{0, -0.0f, 0}, {-1e30f, 1, -1e30f}, {{-0.0f, -0.0f, -0.0f}, 7, one, 9}, 10},
      {{nan, 0.5f, 0.5f}, {1, 1, 1}, {{0, 0, 0}, 7, one, 9}, 10},                 // broken ray
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{-inf, 0, 0}, 7, {inf, 1, 1}, 9}, 10},
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{nan, 0, 0}, 7, {nan, 1, 1}, 9}, 10},
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{nan, 0, 0}, 7, {-4, 1, 1}, 9}, 10},
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, {nan, 1, 1}, 9}, 10},
      {{-5, 0.5f, 0.5f}, {-1, 1e30f, 1e30f}, {{0, 0, 0}, 7, {nan, 1, 1}, 9}, 10},
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 7, one, 9}, 1e30f},
      // Denormal words after the corners must not change the answer.
      {{-5, 0.5f, 0.5f}, {1, 1e30f, 1e30f}, {{0, 0, 0}, 1, one, 2}, 10},
  };
  uint32_t seed = 11;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 2000; ++i) {
    const Vec3 c{rnd() * 8 - 4, rnd() * 8 - 4, rnd() * 8 - 4};
    const Vec3 h{rnd() * 2, rnd() * 2, rnd() * 2};
    // Grid-aligned rays often run along faces; the rest point anywhere.
    Vec3 d = i % 3 ? Vec3{rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f} : Vec3{std::round(rnd() * 2 - 1), 0, 0};
    // Rounding gives 0 about half of the time, and a zero vector has no direction to normalise, so
    // such a ray points straight down.
    if (d.length_sq() == 0) d = {0, -1, 0};
    d = d.normalized();
    auto inv = [](float v) { return std::fabs(v) > 1e-30f ? 1.0f / v : (v < 0 ? -1e30f : 1e30f); };
    // Every third origin has y exactly on the box's top or bottom and z at its centre, so a ray
    // along x runs in the face itself, where rounding and zero products decide the answer.
    const Vec3 o = i % 3 ? Vec3{rnd() * 12 - 6, rnd() * 12 - 6, rnd() * 12 - 6}
                         : Vec3{-6, c.y + (rnd() < 0.5f ? h.y : -h.y), c.z};
    cases.push_back({o, {inv(d.x), inv(d.y), inv(d.z)}, {c - h, 7, c + h, 9}, rnd() * 10});
  }
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    const SlabRay ray(k.o, k.inv);
    for (float g : {0.0f, 0.25f}) {
      const Vec3 grow{g, g, g};
      float want_t = -1, got_t = -1;
      const bool want = ray_aabb(k.o, k.inv, k.box.min - grow, k.box.max + grow, k.max_t, want_t);
      const bool got = g == 0 ? ray.enters(k.box.min, k.box.max, k.max_t, got_t)
                              : ray.enters_grown(k.box.min, k.box.max, grow, k.max_t, got_t);
      ASSERT_EQ(got, want) << "case " << i << " grown by " << g;
      // On a miss the entry distance is left out of the comparison, so neither test is held to a
      // value there.
      if (want) {
        ASSERT_EQ(bits(got_t), bits(want_t)) << "case " << i << " grown by " << g;
      }
    }
  }
}

}  // namespace
