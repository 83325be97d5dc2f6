/*
 * Runs small physics scenes and checks where bodies end up, how fast they move and what is
 * reported. Each test builds its own PhysicsContext, adds floors, walls and bodies, sets their
 * properties, then advances time with simulate (seconds) or steps (single steps of 1/60 s) and
 * reads the bodies back. Bodies are used by reference and belong to the context's world, so the
 * context has to outlive them. Several scenes run on both box and mesh geometry, which must give
 * the same outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/physics/physics.hpp"
#include "support/physics_context.hpp"

using plat::BoxCollider;
using plat::Collision;
using plat::Component;
using plat::Object;
using plat::Quat;
using plat::Rigidbody;
using plat::Vec3;
using plat::testing::PhysicsContext;

namespace {

// Selects the shape of the static geometry, for the walls below as well as for floors.
enum class FloorKind { box, mesh };

void make_floor(PhysicsContext& ctx, FloorKind kind) {
  if (kind == FloorKind::box)
    ctx.create_floor();
  else
    ctx.create_mesh_floor(0.0f, 20, 2.0f);
}

// A body to drop and the height it must settle at. The factory runs once per floor kind, each time
// in a fresh context.
struct RestCase {
  std::string name;
  std::function<Rigidbody&(PhysicsContext&)> make;
  float rest_height;  // of the body's origin (m)
};

TEST(PhysicsContact, BodiesDroppedOnAFloorSettleAndStayPut) {
  const RestCase cases[] = {
      {"box", [](PhysicsContext& c) -> Rigidbody& { return c.create_box({0.3f, 2, 0.7f}); }, 0.5f},
      {"tilted box",
       [](PhysicsContext& c) -> Rigidbody& {
         // Starts turned about three axes, so it must land on an edge or corner and tip over. It
         // comes to rest on its widest face, with its centre at half of the 0.5 m thickness.
         auto& b = c.create_box({0.3f, 2, 0.7f}, {2, 0.5f, 1});
         b.set_rotation(Quat::euler(20, 30, 10));
         return b;
       },
       0.25f},
      {"car-sized box", [](PhysicsContext& c) -> Rigidbody& { return c.create_box({1, 1, 1}, {1.8f, 1.2f, 4.4f}, 1200); },
       0.6f},
      {"sphere", [](PhysicsContext& c) -> Rigidbody& { return c.create_sphere({0.3f, 2, 0.7f}, 0.5f); }, 0.5f},
      {"lying capsule", [](PhysicsContext& c) -> Rigidbody& { return c.create_capsule({0.3f, 2, 0.7f}, 0.3f, 2.0f, 0); },
       0.3f},
  };
  for (FloorKind floor : {FloorKind::box, FloorKind::mesh})
    for (const auto& tc : cases) {
      SCOPED_TRACE(tc.name + (floor == FloorKind::box ? " on a box floor" : " on a mesh floor"));
      PhysicsContext ctx;
      make_floor(ctx, floor);
      Rigidbody& body = tc.make(ctx);
      // Three seconds cover the fall and the settling. The ten seconds after that expose slow
      // creep or jitter, which a single look at the height would miss.
      ctx.simulate(3.0f);
      EXPECT_NEAR(body.position().y, tc.rest_height, 0.02f);
      const Vec3 settled = body.position();
      const Quat turned = body.rotation();
      ctx.simulate(10.0f);
      EXPECT_LT((body.position() - settled).length(), 0.001f);
      // In degrees.
      EXPECT_LT(plat::angle_between(body.rotation(), turned), 0.1f);
      EXPECT_LT(body.velocity.length(), 0.01f);
    }
}

struct WallCase {
  std::string name;
  std::function<Rigidbody&(PhysicsContext&)> make;
};

// A 0.5 m thick wall across the way at z = 20, as a box or as a closed triangle mesh.
void make_wall(PhysicsContext& ctx, FloorKind kind) {
  const Vec3 size{40, 6, 0.5f};
  const Vec3 centre{0, 3, 20};
  if (kind == FloorKind::box) {
    ctx.create_static_box(centre, size);
    return;
  }
  auto m = std::make_shared<plat::CollisionMesh>();
  const Vec3 h = size * 0.5f;
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
  // is at +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    m->vertices.push_back(centre + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  // Twelve triangles, two for each face, beginning with the face at -z. The numbers rely on the
  // corner order of the loop above.
  m->indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  // The vertices already contain the wall's centre, so the object gets no position of its own;
  // setting one would move the wall twice.
  ctx.engine.create("MeshWall").add<plat::MeshCollider>().set_mesh(m);
}

// At 80 m/s a body covers 1.33 m in a step, far more than the wall's 0.5 m, so testing overlap
// just at the end of each step could miss the wall entirely.
TEST(PhysicsContact, NothingPassesThroughAThinWallAt80MetresASecond) {
  const WallCase bodies[] = {
      {"car-sized box", [](PhysicsContext& c) -> Rigidbody& { return c.create_box({0, 0.61f, 0}, {1.8f, 1.2f, 4.4f}, 1200); }},
      {"small box", [](PhysicsContext& c) -> Rigidbody& { return c.create_box({0, 0.5f, 0}, {0.3f, 0.3f, 0.3f}, 5); }},
      {"sphere", [](PhysicsContext& c) -> Rigidbody& { return c.create_sphere({0, 0.5f, 0}, 0.2f, 5); }},
      {"capsule", [](PhysicsContext& c) -> Rigidbody& { return c.create_capsule({0, 0.5f, 0}, 0.2f, 1.0f, 2, 5); }},
  };
  for (FloorKind wall : {FloorKind::box, FloorKind::mesh})
    for (const auto& tc : bodies)
      for (float angle : {0.0f, 35.0f})
        for (float start : {0.0f, 0.37f, 0.81f}) {
          SCOPED_TRACE(tc.name + (wall == FloorKind::box ? " into a box wall" : " into a mesh wall") + " at " +
                       std::to_string(angle) + " degrees, start offset " + std::to_string(start));
          PhysicsContext ctx;
          ctx.create_floor();
          make_wall(ctx, wall);
          Rigidbody& body = tc.make(ctx);
          // The offsets shift where the steps fall relative to the wall, so that a pass does not
          // depend on one lucky alignment.
          body.set_position(body.position() + Vec3{0, 0, start});
          const float a = angle * plat::kDeg2Rad;
          // At 35 degrees the body drifts about 14 m sideways before z = 20, still within the
          // wall's 20 m half width.
          body.velocity = Vec3{std::sin(a), 0, std::cos(a)} * 80.0f;
          for (int i = 0; i < 120; ++i) {
            ctx.steps(1);
            // The wall's middle plane is at z = 20, so the body's centre may not get even halfway
            // through. Checking at each step also catches a body that passes through and comes
            // back.
            ASSERT_LT(body.position().z, 20.0f) << "step " << i;
          }
          EXPECT_LT(body.velocity.z, 1.0f);  // stopped or bounced back
        }
}

// The inner edges shared by neighbouring triangles must not act as bumps. A catch would show up as
// vertical speed, spin or lost forward speed.
TEST(PhysicsContact, ABoxSlidesAcrossTheEdgesOfAMeshFloorWithoutCatching) {
  PhysicsContext ctx;
  auto& floor = ctx.create_mesh_floor(0.0f, 40, 1.5f);
  // Friction is removed on both sides, so any loss of speed can be blamed on the edges.
  floor.get<plat::MeshCollider>()->material.friction = 0;
  auto& box = ctx.create_box({-25, 0.5f, 0.3f}, {1, 1, 1});
  box.object().get<BoxCollider>()->material.friction = 0;
  // Lets the box settle first, so that landing motion does not count towards the maxima.
  ctx.simulate(0.5f);
  box.velocity = {20, 0, 3};
  float max_up = 0, max_spin = 0;
  for (int i = 0; i < 120; ++i) {
    ctx.steps(1);
    max_up = std::max(max_up, std::fabs(box.velocity.y));
    max_spin = std::max(max_spin, box.angular_velocity.length());
  }
  EXPECT_LT(max_up, 0.1f);
  EXPECT_LT(max_spin, 0.1f);
  EXPECT_NEAR(box.velocity.x, 20.0f, 0.1f);
  EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
}

TEST(PhysicsContact, FrictionHoldsABoxOnAGentleSlopeAndLetsItGoOnASteepOne) {
  for (float slope : {20.0f, 45.0f}) {
    SCOPED_TRACE(slope);
    PhysicsContext ctx;
    Object& ramp = ctx.create_static_box({0, 0, 0}, {20, 1, 20}, "Ramp");
    ramp.set_rotation(Quat::euler(0, 0, slope));
    const Vec3 up = ramp.up();
    // Half the ramp's thickness plus half the box is 1 m along the ramp's normal, so the box
    // starts touching the surface instead of dropping onto it.
    auto& box = ctx.create_box(up * 1.0f, {1, 1, 1});
    box.set_rotation(ramp.rotation());
    ctx.simulate(0.5f);
    const Vec3 start = box.position();
    ctx.simulate(1.0f);
    const float moved = (box.position() - start).length();
    // At 45 degrees the box gains about 9.81 × 0.707 × (1 - 0.6) = 2.8 m/s² and covers roughly 2.8
    // m in the measured second, well clear of the 1 m bound.
    if (slope < 30)
      EXPECT_LT(moved, 0.01f);  // tan(20°) = 0.36 < 0.6
    else
      EXPECT_GT(moved, 1.0f);   // tan(45°) = 1 > 0.6
  }
}

TEST(PhysicsContact, ABouncyBallRisesAgainAndADeadOneStays) {
  for (float bounciness : {0.0f, 0.8f}) {
    SCOPED_TRACE(bounciness);
    PhysicsContext ctx;
    ctx.create_floor().get<BoxCollider>()->material.bounciness = bounciness;
    auto& ball = ctx.create_sphere({0, 5, 0}, 0.5f);
    ball.object().get<plat::SphereCollider>()->material.bounciness = bounciness;
    // Fall to the floor, then watch the highest point after the first impact.
    float lowest = 5, highest_after = 0;
    bool landed = false;
    // Three seconds are enough: the fall takes about 0.96 s and the rise at 0.8 of the impact
    // speed about 0.77 s.
    for (int i = 0; i < 180; ++i) {
      ctx.steps(1);
      const float y = ball.position().y;
      // The first upward velocity marks the impact. A dead ball may never move upward;
      // highest_after then stays 0, which still meets its bound.
      if (!landed && ball.velocity.y > 0) landed = true;
      if (!landed) lowest = std::min(lowest, y);
      if (landed) highest_after = std::max(highest_after, y);
    }
    if (bounciness > 0)
      EXPECT_GT(highest_after, 2.5f);  // e² × 4.5 m drop ≈ 2.9 m
    else
      EXPECT_LT(highest_after, 0.55f);
  }
}

TEST(PhysicsContact, AKinematicBodyIsFrozenYetStillAnObstacleAndCanBeReleased) {
  PhysicsContext ctx;
  ctx.create_floor();
  auto& held = ctx.create_box({0, 3, 0}, {2, 0.5f, 2}, 10);
  // Set before the switch to show that becoming kinematic clears the velocity. Releasing the body
  // later must not bring it back.
  held.velocity = {5, 0, 0};
  held.set_kinematic(true);
  EXPECT_EQ(held.velocity, Vec3{});
  auto& falling = ctx.create_box({0, 5, 0}, {0.5f, 0.5f, 0.5f});
  ctx.simulate(2.0f);
  // Compared exactly: neither gravity nor the box landing on it may move the plate at all.
  EXPECT_EQ(held.position(), (Vec3{0, 3, 0}));
  EXPECT_NEAR(falling.position().y, 3.25f + 0.25f, 0.02f);  // resting on the frozen plate
  held.set_kinematic(false);
  EXPECT_EQ(held.velocity, Vec3{});
  ctx.simulate(2.0f);
  // Once released, the plate lies on the floor at half its thickness, and the small box rides down
  // with it to 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(held.position().y, 0.25f, 0.02f);
  EXPECT_NEAR(held.position().x, 0.0f, 0.01f);
  EXPECT_NEAR(falling.position().y, 0.75f, 0.03f);
}

TEST(PhysicsContact, CollidersOnChildObjectsMakeOneBody) {
  PhysicsContext ctx;
  ctx.create_floor();
  Object& root = ctx.engine.create("Dumbbell");
  root.set_position({0, 2, 0});
  for (float x : {-1.0f, 1.0f}) {
    Object& end = ctx.engine.create("End", &root);
    end.set_local_position({x, 0, 0});
    end.add<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  }
  // Added after the children, so the body has to find the colliders that already exist below it.
  auto& rb = root.add<Rigidbody>();
  rb.mass = 2;
  EXPECT_EQ(rb.colliders().size(), 2u);
  for (auto* c : rb.colliders()) EXPECT_EQ(c->attached_body(), &rb);
  // Two equal ends one metre either side: I about the long axis is small, about the others large.
  const Vec3 inertia = rb.inertia_tensor();
  // The 2 kg are shared equally by the two cubes. About the long axis each cube adds just its own
  // inertia, 0.083 together; about y, 1 kg at 1 m on either side adds 2 more.
  EXPECT_NEAR(inertia.x, 2 * (0.25f + 0.25f) / 12.0f, 1e-4f);
  EXPECT_NEAR(inertia.y, 2 * (0.25f + 0.25f) / 12.0f + 2 * 1.0f, 1e-4f);
  EXPECT_EQ(rb.center_of_mass(), Vec3{});
  ctx.simulate(3.0f);
  // Rests on both ends, level, the bar between them in the air.
  EXPECT_NEAR(root.position().y, 0.25f, 0.02f);
  EXPECT_LT(plat::angle_between(root.rotation(), Quat{}), 0.5f);
}

// Stores a copy of each reported collision, so that the test can inspect them after the
// simulation.
class CollisionLog : public Component {
 public:
  void on_collision_enter(const Collision& c) override { hits.push_back(c); }
  std::vector<Collision> hits;
};

TEST(PhysicsContact, ACollisionIsReportedOnceWithItsImpactToBothSides) {
  PhysicsContext ctx;
  Object& floor = ctx.create_floor();
  auto& floor_log = floor.add<CollisionLog>();
  auto& box = ctx.create_box({2, 1.5f, 0}, {1, 1, 1});
  auto& box_log = box.object().add<CollisionLog>();
  ctx.simulate(2.0f);  // falls 1 m, lands, rests
  // The box goes on resting on the floor after landing; that lasting contact must not be reported
  // as a new collision.
  ASSERT_EQ(box_log.hits.size(), 1u);
  ASSERT_EQ(floor_log.hits.size(), 1u);
  const Collision& c = box_log.hits[0];
  EXPECT_EQ(c.object, &floor);
  // The floor has no Rigidbody, so the box's report names just the object. The floor's own report
  // does name the box's body.
  EXPECT_EQ(c.body, nullptr);
  EXPECT_NEAR(c.relative_velocity.y, std::sqrt(2 * 9.81f * 1.0f), 0.35f);  // the floor comes up at it
  ASSERT_FALSE(c.contacts.empty());
  for (const auto& p : c.contacts) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-4f);  // from the floor toward the box
    EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
  }
  EXPECT_GT(c.impulse.y, 0.0f);
  EXPECT_EQ(floor_log.hits[0].body, &box);
  // Each side gets the normal pointing towards itself, so the floor sees the opposite sign.
  EXPECT_NEAR(floor_log.hits[0].contacts[0].normal.y, -1.0f, 1e-4f);
}

TEST(PhysicsContact, TheLayerMatrixLetsChosenLayersPassThroughEachOther) {
  PhysicsContext ctx;
  Object& floor = ctx.create_floor();
  floor.layer = 3;
  auto& ghost = ctx.create_box({0, 1, 0});
  ghost.object().layer = 8;
  auto& solid = ctx.create_box({3, 1, 0});
  solid.object().layer = 9;
  // Set as (3, 8) and read back as (8, 3): the pair has no order. Layer 9 keeps colliding with the
  // floor, which shows that other pairs are unaffected.
  ctx.world.set_layer_collision(3, 8, false);
  EXPECT_FALSE(ctx.world.layer_collision(8, 3));
  ctx.simulate(1.0f);
  EXPECT_LT(ghost.position().y, -1.0f);
  EXPECT_NEAR(solid.position().y, 0.5f, 0.02f);
}

TEST(PhysicsContact, ForcesTorquesAndImpulsesMoveABodyAsNewtonSays) {
  PhysicsContext ctx;
  auto& rb = ctx.create_box({0, 0, 0}, {1, 1, 1}, 2);
  rb.use_gravity = false;
  // Without drag, the spin from the later impulse can be compared directly with impulse over
  // inertia.
  rb.angular_drag = 0;
  for (int i = 0; i < 60; ++i) {
    // Applied anew before each step, because a force acts for one step and is not kept.
    rb.add_force({4, 0, 0});  // 2 m/s² for 1 s
    ctx.steps(1);
  }
  EXPECT_NEAR(rb.velocity.x, 2.0f, 1e-3f);
  // The loose tolerance allows for stepping: adding up 60 steps with the velocity updated first
  // gives 1.017 m, not exactly 1.
  EXPECT_NEAR(rb.position().x, 1.0f, 0.03f);
  // An impulse ignores the step length: 6 N·s on 2 kg adds 3 m/s at once.
  rb.add_force({0, 0, 6}, plat::ForceMode::impulse);
  ctx.steps(1);
  EXPECT_NEAR(rb.velocity.z, 3.0f, 1e-4f);
  // An off-centre push spins it; the point's velocity follows the spin.
  rb.add_force_at_position({0, 0, 1}, rb.position() + Vec3{0.5f, 0, 0}, plat::ForceMode::impulse);
  ctx.steps(1);
  const float iy = rb.inertia_tensor().y;  // 2 × (1 + 1) / 12
  EXPECT_NEAR(iy, 1.0f / 3.0f, 1e-5f);
  // The torque impulse is (0.5, 0, 0) × (0, 0, 1) = (0, -0.5, 0). Divided by 1/3 it gives -1.5
  // rad/s, which moves a point 1 m along x at +1.5 m/s in z.
  EXPECT_NEAR(rb.angular_velocity.y, -0.5f / iy, 1e-3f);
  const Vec3 tip = rb.velocity_at_point(rb.world_center_of_mass() + Vec3{1, 0, 0});
  EXPECT_NEAR(tip.z - rb.velocity.z, 0.5f / iy, 1e-3f);
}

}  // namespace

namespace {

TEST(PhysicsContact, BrokenNumbersAreContainedAndLogged) {
  PhysicsContext ctx;
  ctx.create_floor();
  auto& spinning = ctx.create_box({0, 2, 0});
  spinning.velocity = {std::nanf(""), 0, 0};
  auto& lost = ctx.create_box({5, 2, 0});
  lost.set_position({std::numeric_limits<float>::infinity(), 0, 0});
  Object& bad_mesh = ctx.engine.create("BadMesh");
  bad_mesh.set_position({10, 0.5f, 10});
  // Of the three triangles, the first uses the NaN vertex and the last an index past the four
  // vertices. Just the middle one can be hit.
  bad_mesh.add<plat::MeshCollider>().set_mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, std::nanf("")}, {0, 0, 1}},
                                               {0, 1, 2, 0, 1, 3, 0, 1, 9});
  auto& ball = ctx.create_sphere({3, 2, 3}, 0.5f);
  ctx.simulate(2.0f);
  EXPECT_TRUE(plat::Log::get().contains("non-finite velocity"));
  EXPECT_TRUE(plat::Log::get().contains("non-finite pose"));
  EXPECT_TRUE(plat::Log::get().contains("out of range"));
  EXPECT_NEAR(spinning.position().y, 0.5f, 0.02f);  // stopped, then fell and landed as usual
  EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);      // the rest of the world carries on
  // Relative to the mesh the ray passes x = 0.2, z = 0.5, inside the good triangle because 0.2 +
  // 0.5 < 1.
  const auto hit = ctx.world.raycast({10.2f, 1, 10.5f}, {0, -1, 0}, 2);  // the one good triangle
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object, &bad_mesh);
  // The index still counts the triangles as they were given, although the first one is unusable.
  EXPECT_EQ(hit->triangle_index, 1);
}

}  // namespace

namespace {

TEST(PhysicsContact, BodiesPushEachOtherAndKeepTheirMomentum) {
  // Billiards without a table: an elastic ball hits a resting one of the same mass head on.
  PhysicsContext ctx;
  auto& cue = ctx.create_sphere({0, 0, 0}, 0.5f, 2);
  auto& target = ctx.create_sphere({0, 0, 3}, 0.5f, 2);
  for (auto* b : {&cue, &target}) {
    b->use_gravity = false;
    // Both balls need full bounciness; equal masses then swap velocities, so the cue stops and the
    // target leaves at 4 m/s.
    b->object().get<plat::SphereCollider>()->material.bounciness = 1;
  }
  cue.velocity = {0, 0, 4};
  ctx.simulate(1.0f);
  EXPECT_NEAR(cue.velocity.z, 0.0f, 0.1f);
  EXPECT_NEAR(target.velocity.z, 4.0f, 0.1f);
  // The total is held much tighter than the single speeds: an imperfect bounce may share the
  // motion differently but may not create or lose any.
  EXPECT_NEAR(cue.velocity.z + target.velocity.z, 4.0f, 1e-3f);
  // A heavy box shoves a light one along; together they move on with the shared momentum.
  PhysicsContext ctx2;
  auto& heavy = ctx2.create_box({0, 0, 0}, {1, 1, 1}, 9);
  auto& light = ctx2.create_box({0, 0, 2}, {1, 1, 1}, 1);
  for (auto* b : {&heavy, &light}) b->use_gravity = false;
  heavy.velocity = {0, 0, 5};
  ctx2.simulate(1.0f);
  // Starts at 9 × 5 = 45 kg·m/s. The sum must stay there however the two boxes divide it.
  EXPECT_NEAR(heavy.velocity.z * 9 + light.velocity.z, 45.0f, 0.01f);
  // Touching unit cubes have centres 1 m apart, so this allows 1 cm of overlap.
  EXPECT_GE(light.position().z - heavy.position().z, 0.99f);  // never inside each other
}

}  // namespace
