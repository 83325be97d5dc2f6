// One car driving on a big triangle-mesh track: what a physics step costs with the vehicle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/physics/physics.hpp"
#include "engine/vehicle/vehicle.hpp"

namespace {

using namespace plat;

// A rolling square of ground, `cells` x `cells` quads of 2 m, two triangles each.
std::shared_ptr<CollisionMesh> rolling_ground(int cells) {
  auto m = std::make_shared<CollisionMesh>();
  const float cell = 2.0f, half = cells * cell * 0.5f;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float px = x * cell - half, pz = z * cell - half;
      m->vertices.push_back({px, 0.4f * std::sin(px * 0.05f) * std::cos(pz * 0.04f), pz});
    }
  const auto at = [&](int x, int z) { return static_cast<uint32_t>(z * (cells + 1) + x); };
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x)
      m->indices.insert(m->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z), at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
  return m;
}

// The game's frame at one physics step per frame: the vehicle's step (four wheel rays, tyres,
// drivetrain), the world's step (contacts, integration) and the frame's other passes.
void BM_CarOnMeshTrackStep(benchmark::State& state) {
  Engine engine;
  PhysicsWorld world(&engine);
  const auto mesh = rolling_ground(160);  // 51,200 triangles
  Object& track = engine.create("Track");
  track.tag = "ground";
  track.add<MeshCollider>().set_mesh(mesh);
  Object& car = build_car_object(engine, CarSettings{}, "Car", {0, 1.0f, 0});
  Vehicle& v = *car.get<Vehicle>();
  for (int i = 0; i < 120; ++i) engine.tick(1.0f / 60.0f);
  int64_t steps = 0, grounded = 0;
  for (auto _ : state) {
    // Drive laps around the middle of the square: follow a circle of 60 m radius.
    const Vec3 p = car.position();
    const Vec3 r{p.x, 0, p.z};
    const float dist = std::max(r.length(), 1.0f);
    const Vec3 tangent{r.z / dist, 0, -r.x / dist};
    const Vec3 wanted = tangent - r * ((dist - 60.0f) * 0.05f / dist);
    const float turn = std::atan2(cross(car.forward(), wanted).y, dot(car.forward(), wanted));  // + to the right
    v.steering = std::clamp(turn * 2.0f, -1.0f, 1.0f);
    v.throttle = v.speed() < 22.0f ? 0.8f : 0.0f;
    engine.tick(1.0f / 60.0f);
    ++steps;
    grounded += v.wheels_in_contact() == 4 ? 1 : 0;
  }
  state.counters["triangles"] = static_cast<double>(mesh->triangle_count());
  state.counters["steps_on_4_wheels_%"] = steps ? 100.0 * static_cast<double>(grounded) / static_cast<double>(steps) : 0;
  state.SetLabel("per physics step");
}
BENCHMARK(BM_CarOnMeshTrackStep)->Unit(benchmark::kMicrosecond);

// The simulation alone (no world step), for a feel of how the cost splits.
void BM_VehicleModelStepOnFlatGround(benchmark::State& state) {
  VehicleModel m;
  m.apply_settings();
  m.reset_state();
  class Flat final : public GroundProbe {
   public:
    bool cast(const Vec3& o, const Vec3& d, float max, GroundHit& h) const override {
      if (d.y > -1e-4f) return false;
      const float t = o.y / -d.y;
      if (t < 0 || t > max) return false;
      h.point = o + d * t;
      h.normal = {0, 1, 0};
      h.distance = t;
      return true;
    }
  } ground;
  ChassisState c;
  c.position = {0, m.settings.body.ride_height, 0};
  c.center_of_mass = c.position + m.settings.body.center_of_mass;
  c.velocity = {2, 0, 20};
  c.angular_velocity = {0, 0.3f, 0};
  m.throttle = 1;
  m.steering = 0.5f;
  for (auto _ : state) benchmark::DoNotOptimize(m.step(c, ground, 1.0f / 60.0f));
}
BENCHMARK(BM_VehicleModelStepOnFlatGround)->Unit(benchmark::kMicrosecond);

}  // namespace
