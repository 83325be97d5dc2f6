// Physics cost of the game's common case: one car driving on a big track mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/physics/physics.hpp"

namespace {

using plat::Vec3;

// Rolling ground of cells x cells squares, two triangles each: 160² × 2 = 51,200 triangles.
std::shared_ptr<plat::CollisionMesh> track_mesh(int cells = 160, float cell = 2.0f) {
  auto m = std::make_shared<plat::CollisionMesh>();
  const float half = cells * cell * 0.5f;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float px = x * cell - half, pz = z * cell - half;
      m->vertices.push_back({px, 1.2f * std::sin(px * 0.05f) * std::cos(pz * 0.04f) + 0.1f * std::sin(px * 0.9f), pz});
    }
  const auto at = [&](int x, int z) { return static_cast<uint32_t>(z * (cells + 1) + x); };
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      m->indices.insert(m->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      m->indices.insert(m->indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  return m;
}

// A car held up by four ray-cast springs, driving circles of 40 m at about 15 m/s.
class RayCar : public plat::Component {
 public:
  plat::PhysicsWorld* world = nullptr;
  void fixed_update() override {
    auto* rb = object().get<plat::Rigidbody>();
    for (float x : {-0.8f, 0.8f})
      for (float z : {-1.4f, 1.4f}) {
        const Vec3 mount = object().transform_point({x, -0.3f, z});
        const auto hit = world->raycast(mount, -object().up(), 0.9f, 1u << 0);
        if (!hit) continue;
        const float compression = 0.9f - hit->distance;
        const float speed = dot(rb->velocity_at_point(mount), object().up());
        rb->add_force_at_position(object().up() * (compression * 50000.0f - speed * 4000.0f), mount);
        // Tyre grip: cancel sideways sliding at the wheel.
        const Vec3 side = object().right();
        rb->add_force_at_position(side * (-dot(rb->velocity_at_point(mount), side) * 4000.0f), mount);
      }
    const float speed = rb->velocity.length();
    if (speed < 15.0f) rb->add_relative_force({0, 0, 5000.0f});
    const float yaw_rate = dot(rb->angular_velocity, object().up());
    rb->add_relative_torque({0, (speed / 40.0f - yaw_rate) * 80000.0f, 0});
  }
};

struct TrackScene {
  plat::Engine engine;
  plat::PhysicsWorld world{&engine};
  plat::Rigidbody* car = nullptr;
  TrackScene() {
    engine.create("Track").add<plat::MeshCollider>().set_mesh(track_mesh());
    plat::Object& o = engine.create("Car");
    o.layer = 8;
    o.set_position({-40, 2.0f, 0});
    o.add<plat::BoxCollider>().size = {1.8f, 1.2f, 4.4f};
    car = &o.add<plat::Rigidbody>();
    car->mass = 1200;
    car->set_center_of_mass({0, -0.5f, 0});
    o.add<RayCar>().world = &world;
    for (int i = 0; i < 600; ++i) engine.tick(1.0f / 60.0f);  // settle and get going
  }
};

// One frame = one physics step: the car's four wheel rays, its forces and the world step.
void BM_PhysicsStepCarOnTrack(benchmark::State& state) {
  TrackScene s;
  for (auto _ : state) s.engine.tick(1.0f / 60.0f);
  state.counters["speed_m_s"] = s.car->velocity.length();
  state.counters["from_centre_m"] = s.car->position().length();
  state.counters["triangles"] = 51200;
  state.SetLabel("target: at most 25 us per step");
}
BENCHMARK(BM_PhysicsStepCarOnTrack)->Unit(benchmark::kMicrosecond);

// The same, in a scene dressed like a level: 300 kerb and checkpoint volumes and 100 wall blocks,
// each a child of a group object, and the car carrying four corner volumes and a roof sensor.
void BM_PhysicsStepCarInDressedLevel(benchmark::State& state) {
  TrackScene s;
  plat::Object& group = s.engine.create("Level");
  for (int i = 0; i < 400; ++i) {
    const float a = static_cast<float>(i) * 0.0157f;
    plat::Object& o = s.engine.create("Piece", &group);
    o.set_position({std::cos(a) * (70.0f + (i % 3) * 5.0f), 0.5f, std::sin(a) * (70.0f + (i % 3) * 5.0f)});
    auto& c = o.add<plat::BoxCollider>();
    c.size = {1, 1, 3};
    c.is_trigger = i % 4 != 0;
  }
  plat::Object& car = s.car->object();
  for (int i = 0; i < 5; ++i) {
    plat::Object& v = s.engine.create("Volume", &car);
    v.set_local_position(i < 4 ? Vec3{(i & 1) ? 0.9f : -0.9f, 0, (i & 2) ? 2.1f : -2.1f} : Vec3{0, 2, 0});
    auto& c = v.add<plat::BoxCollider>();
    c.is_trigger = true;
    c.size = {0.3f, 0.3f, 0.3f};
  }
  for (auto _ : state) s.engine.tick(1.0f / 60.0f);
  state.counters["colliders"] = static_cast<double>(s.world.collider_count());
}
BENCHMARK(BM_PhysicsStepCarInDressedLevel)->Unit(benchmark::kMicrosecond);

// The hull itself on the mesh: a car-sized box sliding and spinning across the triangles, with
// contacts against the ground every step (a car on its roof).
void BM_PhysicsStepHullSlidingOnTrack(benchmark::State& state) {
  plat::Engine engine;
  plat::PhysicsWorld world{&engine};
  engine.create("Track").add<plat::MeshCollider>().set_mesh(track_mesh());
  plat::Object& o = engine.create("Hull");
  o.set_position({-60, 2.5f, 0});
  o.add<plat::BoxCollider>().size = {1.8f, 1.2f, 4.4f};
  auto& rb = o.add<plat::Rigidbody>();
  rb.mass = 1200;
  for (int i = 0; i < 60; ++i) engine.tick(1.0f / 60.0f);
  int n = 0;
  for (auto _ : state) {
    // Keep it sliding in a circle and turning, so contacts keep changing.
    if (rb.velocity.length() < 10.0f) rb.add_force(Vec3{-rb.position().z, 0, rb.position().x}.normalized() * 20000.0f);
    rb.add_torque({0, 3000.0f, 0});
    if (++n % 600 == 0) rb.set_position({-60, 1.5f, 0});
    engine.tick(1.0f / 60.0f);
  }
  state.counters["contacts"] = static_cast<double>(world.contact_count());
}
BENCHMARK(BM_PhysicsStepHullSlidingOnTrack)->Unit(benchmark::kMicrosecond);

// A wheel-length ray down onto the 51,200-triangle mesh, from spread-out places.
void BM_RaycastTrackMesh(benchmark::State& state) {
  TrackScene s;
  std::vector<Vec3> origins;
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 1024; ++i) origins.push_back({(rnd() - 0.5f) * 300, 2.5f, (rnd() - 0.5f) * 300});
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto h = s.world.raycast(origins[i++ & 1023], {0, -1, 0}, 5.0f, 1u << 0);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetLabel("target: at most 1 us per ray");
}
BENCHMARK(BM_RaycastTrackMesh)->Unit(benchmark::kNanosecond);

// A long ray across the track, low over the hills (the worst case for the tree).
void BM_RaycastAcrossTrack(benchmark::State& state) {
  TrackScene s;
  float a = 0;
  for (auto _ : state) {
    a += 0.37f;
    const Vec3 dir{std::cos(a), -0.02f, std::sin(a)};
    benchmark::DoNotOptimize(s.world.raycast({0, 2.0f, 0}, dir, 115.0f));
  }
}
BENCHMARK(BM_RaycastAcrossTrack)->Unit(benchmark::kNanosecond);

}  // namespace
