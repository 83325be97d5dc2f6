/*
 * Checks what the physics world's queries report: rays, all hits along a ray, swept spheres and
 * sphere overlaps. The first tests share a small hand-laid scene with one layer per shape, so that
 * a mask can single out a shape. The later ones move, switch, re-parent or stack colliders and ask
 * again, some right after the change and some after a step. For the random tiles, a plain scan
 * over them supplies the expected answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "support/physics_context.hpp"

using plat::kAllLayers;
using plat::Object;
using plat::RaycastHit;
using plat::Vec3;
using plat::testing::PhysicsContext;

namespace {

// A mesh floor at y = 0, a trigger volume hovering over it, a box on the floor, a ball body.
struct QueryScene {
  // The context comes first: members are built in the order they are declared, and the four
  // references below are made from it.
  PhysicsContext ctx;
  Object& floor = ctx.create_mesh_floor(0.0f, 10, 2.0f);
  Object& volume = ctx.create_static_box({0, 3, 5}, {4, 2, 4}, "Volume", true);
  Object& crate = ctx.create_static_box({5, 0.5f, 0}, {1, 1, 1}, "Crate");
  plat::Rigidbody& ball = ctx.create_sphere({-5, 1, 0}, 0.5f);
  QueryScene() {
    // Layer n answers to mask bit 1u << n, so 1u << 1 finds the floor alone and 1u << 7 nothing
    // here.
    floor.layer = 1;
    volume.layer = 2;
    crate.layer = 3;
    ball.object().layer = 4;
  }
};

struct RayCase {
  std::string name;
  Vec3 origin, dir;
  float max_distance;
  uint32_t mask;
  bool triggers;
  std::string expect;  // object hit, "" for none
  float distance;
  Vec3 normal;
};

TEST(PhysicsQuery, RayCastsFindTheNearestShapeAllowedByMaskAndRange) {
  QueryScene s;
  // dir need not have length 1: {3, -4, 0} from y = 4 has length 5 and meets the floor at (3, 0,
  // 0), a distance of 5 and not 1. A ray that starts inside the crate does not report it, and a
  // mesh triangle hit from below gives a normal facing the ray.
  const RayCase cases[] = {
      {"straight down onto the mesh", {0.3f, 5, 0.7f}, {0, -1, 0}, 10, kAllLayers, true, "MeshFloor", 5, {0, 1, 0}},
      {"up from below the mesh", {0.3f, -2, 0.7f}, {0, 1, 0}, 10, kAllLayers, true, "MeshFloor", 2, {0, -1, 0}},
      {"slanted onto the mesh", {0, 4, 0}, {3, -4, 0}, 10, kAllLayers, true, "MeshFloor", 5, {0, 1, 0}},
      {"the trigger volume is hit", {0, 10, 5}, {0, -1, 0}, 20, kAllLayers, true, "Volume", 6, {0, 1, 0}},
      {"unless triggers are left out", {0, 10, 5}, {0, -1, 0}, 20, kAllLayers, false, "MeshFloor", 10, {0, 1, 0}},
      {"the mask leaves the volume out", {0, 10, 5}, {0, -1, 0}, 20, 1u << 1, true, "MeshFloor", 10, {0, 1, 0}},
      {"the mask leaves everything out", {0, 10, 5}, {0, -1, 0}, 20, 1u << 7, true, "", 0, {}},
      {"too short", {0.3f, 5, 0.7f}, {0, -1, 0}, 4.9f, kAllLayers, true, "", 0, {}},
      {"sideways into the crate", {0, 0.5f, 0}, {1, 0, 0}, 10, kAllLayers, true, "Crate", 4.5f, {-1, 0, 0}},
      {"from inside the crate out", {5, 0.5f, 0}, {1, 0, 0}, 10, kAllLayers, true, "", 0, {}},
      {"into the ball", {-5, 1, -5}, {0, 0, 1}, 10, kAllLayers, true, "Ball", 4.5f, {0, 0, -1}},
      {"off the edge of the mesh", {30, 5, 0}, {0, -1, 0}, 10, kAllLayers, true, "", 0, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto hit = s.ctx.world.raycast(tc.origin, tc.dir, tc.max_distance, tc.mask, tc.triggers);
    if (tc.expect.empty()) {
      // gtest evaluates the streamed part only when the check fails, so the name is not read from
      // an empty hit.
      EXPECT_FALSE(hit.has_value()) << hit->object->name;
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name, tc.expect);
    EXPECT_EQ(hit->collider, hit->object->get<plat::Collider>());
    EXPECT_NEAR(hit->distance, tc.distance, 1e-4f);
    EXPECT_NEAR((hit->point - (tc.origin + tc.dir.normalized() * tc.distance)).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((hit->normal - tc.normal).length(), 0.0f, 1e-4f);
    // Static shapes belong to no body, so only the ball reports one.
    EXPECT_EQ(hit->body, tc.expect == "Ball" ? &s.ball : nullptr);
  }
}

TEST(PhysicsQuery, AMeshHitNamesTheTriangleUnderThePoint) {
  QueryScene s;
  const auto hit = s.ctx.world.raycast({1.3f, 5, -2.6f}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit.has_value());
  const auto& mesh = *s.floor.get<plat::MeshCollider>()->mesh();
  ASSERT_GE(hit->triangle_index, 0);
  ASSERT_LT(static_cast<std::size_t>(hit->triangle_index), mesh.triangle_count());
  // The point lies inside the named triangle (seen from above).
  const Vec3 a = mesh.vertices[mesh.indices[hit->triangle_index * 3]];
  const Vec3 b = mesh.vertices[mesh.indices[hit->triangle_index * 3 + 1]];
  const Vec3 c = mesh.vertices[mesh.indices[hit->triangle_index * 3 + 2]];
  // Twice the signed area of p, q, r seen in the x-z plane: its sign tells on which side of the
  // edge p-q the point r lies.
  auto side = [](Vec3 p, Vec3 q, Vec3 r) { return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x); };
  const Vec3 p = hit->point;
  const float s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
  // Either winding will do, so the three signs need only agree; zero counts for both, which lets a
  // point on an edge pass.
  EXPECT_TRUE((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0));
}

TEST(PhysicsQuery, RaycastAllListsEveryShapeNearestFirst) {
  QueryScene s;
  const auto hits = s.ctx.world.raycast_all({0, 10, 5}, {0, -1, 0}, 20);
  // The volume's top is 6 away and the floor 10. The ray also leaves through the volume's
  // underside at 8, which adds no entry.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].object->name, "Volume");
  EXPECT_EQ(hits[1].object->name, "MeshFloor");
}

TEST(PhysicsQuery, SphereCastsStopWhereTheSphereFirstTouches) {
  QueryScene s;
  // Down onto the mesh: the centre stops one radius above it.
  auto hit = s.ctx.world.sphere_cast({0.3f, 5, 0.7f}, 0.4f, {0, -1, 0}, 10);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object->name, "MeshFloor");
  // Distance is how far the centre travelled, 5 - 0.4 = 4.6, while the hit point lies on the
  // surface touched.
  EXPECT_NEAR(hit->distance, 4.6f, 1e-4f);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
  // Grazing the crate's top edge: a ray would pass over it, a sphere does not.
  EXPECT_FALSE(s.ctx.world.raycast({0, 1.2f, 0}, {1, 0, 0}, 10, 1u << 3).has_value());
  hit = s.ctx.world.sphere_cast({0, 1.2f, 0}, 0.4f, {1, 0, 0}, 10, 1u << 3);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object->name, "Crate");
  // Touches the edge at x = 4.5, y = 1: centre x = 4.5 - sqrt(0.4² - 0.2²).
  EXPECT_NEAR(hit->distance, 4.5f - std::sqrt(0.16f - 0.04f), 1e-3f);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
}

TEST(PhysicsQuery, OverlapSphereFindsWhatItTouches) {
  QueryScene s;
  auto names = [&](const std::vector<plat::Collider*>& cs) {
    std::string out;
    for (auto* c : cs) out += c->object().name + " ";
    return out;
  };
  EXPECT_EQ(names(s.ctx.world.overlap_sphere({5, 1.2f, 0}, 0.3f)), "Crate ");
  // The sphere's centre is inside the crate, and an overlap counts that, unlike a ray begun
  // inside. The string also pins the order, floor before crate.
  EXPECT_EQ(names(s.ctx.world.overlap_sphere({5, 0.3f, 0}, 0.5f)), "MeshFloor Crate ");
  EXPECT_EQ(names(s.ctx.world.overlap_sphere({5, 0.3f, 0}, 0.5f, 1u << 3)), "Crate ");
  EXPECT_EQ(names(s.ctx.world.overlap_sphere({0, 6, 0}, 1.0f)), "");
}

}  // namespace

namespace {

TEST(PhysicsQuery, StaticShapesFollowTheirObjectsAtTheNextStep) {
  PhysicsContext ctx;
  Object& group = ctx.engine.create("Group");
  Object& wall = ctx.engine.create("Wall", &group);
  wall.add<plat::BoxCollider>().size = {1, 4, 4};
  Object& floor = ctx.create_mesh_floor(0.0f, 4, 2.0f);
  ctx.steps(1);
  auto dist = [&](Vec3 o, Vec3 d) {
    const auto h = ctx.world.raycast(o, d, 100);
    return h ? h->distance : -1.0f;
  };
  EXPECT_NEAR(dist({-10, 1, 0}, {1, 0, 0}), 9.5f, 1e-4f);
  // The group moves, the wall grows (declared), the floor is lifted: each is seen after the next step.
  group.set_position({3, 0, 0});
  wall.get<plat::BoxCollider>()->size = {2, 4, 4};
  wall.get<plat::BoxCollider>()->shape_changed();
  floor.set_position({0, 1, 0});
  ctx.steps(1);
  // The near face is now at 3 - 1 = 2, so 12 from x = -10; the ray at 1.5 clears the floor lifted
  // to 1. The second ray, at z = 2.5, goes past the wall, which ends at z = 2.
  EXPECT_NEAR(dist({-10, 1.5f, 0}, {1, 0, 0}), 12.0f, 1e-4f);
  EXPECT_NEAR(dist({2.5f, 5, 2.5f}, {0, -1, 0}), 4.0f, 1e-4f);
  EXPECT_TRUE(plat::Log::get().contains("moved"));
  // Put under a body, the wall becomes part of it.
  auto& rb = ctx.create_box({0, 10, 0});
  // With true the wall keeps its place in the world. Keeping its zero local offset instead would
  // put it at the body, y = 10, out of the next ray's way.
  wall.set_parent(&rb.object(), true);
  ctx.steps(1);
  EXPECT_EQ(wall.get<plat::BoxCollider>()->attached_body(), &rb);
  EXPECT_EQ(ctx.world.raycast({-10, 1.5f, 0}, {1, 0, 0}, 100)->body, &rb);
}

TEST(PhysicsQuery, InABigLevelAMovedStaticIsPickedUpAtTheNextStep) {
  PhysicsContext ctx;
  std::vector<Object*> posts;
  for (int i = 0; i < 600; ++i) posts.push_back(&ctx.create_static_box({i * 2.0f, 0, 50}, {0.5f, 0.5f, 0.5f}, "Post"));
  ctx.steps(1);
  Object& moved = *posts[377];
  moved.set_position({0, 0, 0});
  ctx.steps(1);
  const auto hit = ctx.world.raycast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, &moved);
}

}  // namespace

// Level dressing often lays tiles over one another with the same top: a ray onto several at
// the same distance names the one added first, however the static tree holds them, and stays
// so as tiles are switched off and on again (which changes the tree's shape).
TEST(PhysicsQuery, OfHitsAtTheSameDistanceTheFirstAddedWins) {
  PhysicsContext ctx;
  uint32_t seed = 3;
  auto rnd = [&] {
    // Unsigned overflow wraps by rule, so a seed gives the same sequence on each run. The top 24
    // bits fit a float exactly, hence results from 0 up to but not including 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<Object*> tiles;
  for (int i = 0; i < 300; ++i) {
    const float w = 2 + rnd() * 10, d = 2 + rnd() * 10;
    tiles.push_back(&ctx.create_static_box({rnd() * 60, 0, rnd() * 60}, {w, 1, d}, "Tile" + std::to_string(i)));
  }
  // The expected answer by brute force: tiles are scanned in the order they were made, and the
  // first active one under the point wins.
  auto first_under = [&](float x, float z) -> Object* {
    for (Object* t : tiles) {
      if (!t->active_self()) continue;
      const Vec3 p = t->position(), s = t->get<plat::BoxCollider>()->size * 0.5f;
      if (std::fabs(x - p.x) < s.x && std::fabs(z - p.z) < s.z) return t;
    }
    return nullptr;
  };
  ctx.steps(1);
  for (int round = 0; round < 4; ++round) {
    for (int q = 0; q < 200; ++q) {
      const float x = rnd() * 60, z = rnd() * 60;
      Object* want = first_under(x, z);
      const auto hit = ctx.world.raycast({x, 5, z}, {0, -1, 0}, 10);
      ASSERT_EQ(hit.has_value(), want != nullptr) << "round " << round << " at " << x << ", " << z;
      if (want) {
        ASSERT_EQ(hit->object, want) << "round " << round << " at " << x << ", " << z;
        // All tops are at 0.5, so each hit is at exactly 4.5; without exact ties the rule on order
        // would not come into play.
        ASSERT_EQ(hit->distance, 4.5f);
      }
    }
    for (int k = 0; k < 20; ++k) {
      Object* t = tiles[static_cast<std::size_t>(rnd() * 300) % 300];
      t->set_active(!t->active_self());
    }
    ctx.steps(1);
  }
}

// Colliders switched off and on, on a body and among the statics, between queries and steps:
// rays find just the ones that are on, whichever list they belong to.
TEST(PhysicsQuery, CollidersSwitchedOffAndOnAreMissedThenFoundOnABodyAndAmongStatics) {
  PhysicsContext ctx;
  plat::Rigidbody& car = ctx.create_box({0, 10, 0}, {2, 1, 4}, 1000, "Car");
  // Kinematic, so that gravity does not carry the car off y = 10 during the steps.
  car.set_kinematic(true);
  Object& bumper = ctx.engine.create("Bumper", &car.object());
  // The bumper spans z 2.5 to 3.5 and the car ends at z = 2, so the ray at z = 3 can meet only the
  // bumper.
  bumper.set_local_position({0, 0, 3});
  bumper.add<plat::BoxCollider>().size = {2, 1, 1};
  Object& post = ctx.create_static_box({10, 0.5f, 0}, {1, 1, 1}, "Post");
  auto name_at = [&](Vec3 from, Vec3 dir) {
    const auto h = ctx.world.raycast(from, dir, 20);
    return h ? h->object->name : std::string();
  };
  const Vec3 down{0, -1, 0};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(name_at({0, 15, 3}, down), "Bumper");
    EXPECT_EQ(name_at({10, 5, 0}, down), "Post");
    bumper.set_active(false);
    // No step in between: the switch must show in the very next query.
    EXPECT_EQ(name_at({0, 15, 3}, down), "");
    post.set_active(false);
    EXPECT_EQ(name_at({10, 5, 0}, down), "");
    EXPECT_EQ(name_at({0, 15, 0}, down), "Car");
    ctx.steps(1);
    bumper.set_active(true);
    EXPECT_EQ(name_at({0, 15, 3}, down), "Bumper");
    post.set_active(true);
    ctx.steps(1);
  }
}
