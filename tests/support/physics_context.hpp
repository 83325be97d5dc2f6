// A small world for physical tests: floors, boxes and balls in a scene, and time passing.
//   PhysicsContext ctx;
//   ctx.create_floor();
//   auto& box = ctx.create_box({0, 2, 0});
//   ctx.simulate(1.0f);
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/physics/physics.hpp"

namespace plat::testing {

class PhysicsContext {
 public:
  static constexpr float kStep = 1.0f / 60.0f;

  PhysicsContext() : world(&engine) {}

  Engine engine;
  PhysicsWorld world;

  // A static box whose top face is at height `top`.
  Object& create_floor(float top = 0.0f, Vec3 size = {200, 1, 200}, const std::string& name = "Floor") {
    Object& o = engine.create(name);
    o.set_position({0, top - size.y * 0.5f, 0});
    o.add<BoxCollider>().size = size;
    return o;
  }

  // A static flat mesh floor at height `top`: a grid of cells x cells squares of `cell` metres,
  // two triangles each, centred on the origin.
  Object& create_mesh_floor(float top = 0.0f, int cells = 20, float cell = 2.0f, const std::string& name = "MeshFloor") {
    Object& o = engine.create(name);
    o.add<MeshCollider>().set_mesh(grid(cells, cell, top));
    return o;
  }

  static std::shared_ptr<CollisionMesh> grid(int cells, float cell, float height = 0.0f) {
    auto m = std::make_shared<CollisionMesh>();
    const float half = cells * cell * 0.5f;
    for (int z = 0; z <= cells; ++z)
      for (int x = 0; x <= cells; ++x) m->vertices.push_back({x * cell - half, height, z * cell - half});
    const auto at = [&](int x, int z) { return static_cast<uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
      for (int x = 0; x < cells; ++x) {
        m->indices.insert(m->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
        m->indices.insert(m->indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
      }
    return m;
  }

  Rigidbody& create_box(Vec3 position, Vec3 size = {1, 1, 1}, float mass = 1.0f, const std::string& name = "Box") {
    Object& o = engine.create(name);
    o.set_position(position);
    o.add<BoxCollider>().size = size;
    Rigidbody& rb = o.add<Rigidbody>();
    rb.mass = mass;
    return rb;
  }

  Rigidbody& create_sphere(Vec3 position, float radius = 0.5f, float mass = 1.0f, const std::string& name = "Ball") {
    Object& o = engine.create(name);
    o.set_position(position);
    o.add<SphereCollider>().radius = radius;
    Rigidbody& rb = o.add<Rigidbody>();
    rb.mass = mass;
    return rb;
  }

  Rigidbody& create_capsule(Vec3 position, float radius, float height, int direction, float mass = 1.0f) {
    Object& o = engine.create("Capsule");
    o.set_position(position);
    auto& c = o.add<CapsuleCollider>();
    c.radius = radius;
    c.height = height;
    c.direction = direction;
    Rigidbody& rb = o.add<Rigidbody>();
    rb.mass = mass;
    return rb;
  }

  Object& create_static_box(Vec3 position, Vec3 size, const std::string& name = "Wall", bool trigger = false) {
    Object& o = engine.create(name);
    o.set_position(position);
    auto& c = o.add<BoxCollider>();
    c.size = size;
    c.is_trigger = trigger;
    return o;
  }

  // Runs whole frames of one physics step each.
  void simulate(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < frames; ++i) engine.tick(kStep);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.tick(kStep);
  }
};

}  // namespace plat::testing
