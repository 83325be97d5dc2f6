/*
 * Builds the gameplay scenes' cars, wheels, driver and scenery from simple solids scaled by the
 * caller's sizes. Mesh functions describe their shape in a lambda and hand it to cached, which
 * runs it only when the registry has no mesh under that name. Sizes and kind go into the name, so
 * repeated requests share one mesh. Materials are shared by name in the same way.
 */
#include "content/models.hpp"

#include <cmath>

#include "platform/render/mesh_builder.hpp"

namespace content {

namespace {

// Sizes are written to two decimals, so lengths that round alike share a mesh: radii 0.331 and
// 0.334 both give 0.33. Unused sizes appear as 0.00.
std::string key(const char* what, float a, float b = 0, float c = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s/%.2f/%.2f/%.2f", what, a, b, c);
  return buf;
}

template <class F>
std::shared_ptr<plat::Mesh> cached(const std::string& name, F make) {
  auto& assets = plat::Assets::get();
  if (auto m = assets.find_mesh(name)) return m;
  auto m = make();
  // Replaces the name given to build with the lookup key. It must be set before add, which gets
  // nothing but the mesh to file it under.
  m->name = name;
  return assets.add(m);
}

}  // namespace

std::shared_ptr<plat::Material> material(const std::string& name, const plat::Color& c, const std::string& shader) {
  auto& assets = plat::Assets::get();
  // A material already there is returned as it is; the colour and shader passed in count only on
  // first use.
  if (auto m = assets.find_material(name)) return m;
  return assets.make_material(name, shader, c);
}

std::shared_ptr<plat::Mesh> car_body_mesh(const plat::CarSettings& car) {
  const plat::Vec3 h = car.body.hull_size;
  const float ride = car.body.ride_height;
  // Capturing by reference is sound because cached calls the lambda before it returns and doesn't
  // keep it.
  return cached(key("car", h.x, h.y, h.z) + car.archetype, [&] {
    plat::MeshBuilder b(4);
    const float len = h.z, wid = h.x;
    // With a ride height of 0.15 and a hull 1.2 high, the belt is at 0.81 and the roof at 1.35.
    const float belt = ride + h.y * 0.55f;  // top of the lower body
    // Lower body: a wedge profile, low nose, high tail.
    b.slot(0);
    // Points are (z, y) from the tail round to the nose. The underside lifts 5 cm at the tail and
    // 12 cm at the nose, and is flat over the middle 70% of the length.
    b.extrude_profile({{-len * 0.5f, ride + 0.05f},
                       {-len * 0.5f, belt},
                       {len * 0.1f, belt},
                       {len * 0.5f, belt - h.y * 0.15f},
                       {len * 0.5f, ride + 0.12f},
                       {len * 0.35f, ride},
                       {-len * 0.35f, ride}},
                      wid * 0.5f);
    // Greenhouse, set back and narrowed toward the roof.
    const float roof = ride + h.y;
    b.slot(1);
    // The last two arguments are half-widths at the foot and at the roof.
    b.extrude_profile({{-len * 0.3f, belt}, {-len * 0.2f, roof}, {len * 0.05f, roof}, {len * 0.22f, belt}}, wid * 0.44f,
                      wid * 0.36f);
    // Bumpers and sills.
    b.slot(2);
    // Centred on the end of the hull, so half its 12 cm depth stands out in front.
    b.box({0, ride + 0.12f, len * 0.5f}, {wid * 0.96f, 0.2f, 0.12f});
    b.box({0, ride + 0.12f, -len * 0.5f}, {wid * 0.96f, 0.2f, 0.12f});
    // Head-lights and tail-lights.
    b.slot(3);
    // The lights share one slot and differ only by this colour, which holds until the next color
    // call.
    b.color({1.0f, 0.95f, 0.8f});
    b.box({wid * 0.33f, belt - 0.12f, len * 0.5f + 0.01f}, {wid * 0.22f, 0.08f, 0.04f});
    b.box({-wid * 0.33f, belt - 0.12f, len * 0.5f + 0.01f}, {wid * 0.22f, 0.08f, 0.04f});
    b.color({1.0f, 0.1f, 0.08f});
    b.box({wid * 0.36f, belt - 0.08f, -len * 0.5f - 0.01f}, {wid * 0.2f, 0.1f, 0.04f});
    b.box({-wid * 0.36f, belt - 0.08f, -len * 0.5f - 0.01f}, {wid * 0.2f, 0.1f, 0.04f});
    return b.build("car");
  });
}

std::shared_ptr<plat::Mesh> wheel_mesh(float radius, float width) {
  return cached(key("wheel", radius, width), [&] {
    plat::MeshBuilder b(2);
    b.slot(0);
    // Turns the cylinder's +Y axis to +X and starts it half a width to the left, so a 0.2 wide
    // tyre spans -0.1 to 0.1 about the origin.
    b.push({-width * 0.5f, 0, 0}, plat::Quat::euler(0, 0, -90));
    b.cylinder({0, 0, 0}, radius, width, 18);
    b.pop();
    b.slot(1);
    // The rim disc sits 5 mm clear of the +X face, and that face only, so the wheel has an outer
    // side: +X.
    b.push({width * 0.5f + 0.005f, 0, 0}, plat::Quat::euler(0, 0, -90));
    b.cylinder({0, 0, 0}, radius * 0.62f, 0.02f, 12);
    b.pop();
    return b.build("wheel");
  });
}

std::shared_ptr<plat::Mesh> driver_body_mesh() {
  return cached("driver/body", [] {
    plat::MeshBuilder b(1);
    b.color({0.15f, 0.3f, 0.8f});
    b.box({0, 0.3f, 0}, {0.42f, 0.55f, 0.26f});
    b.color({0.1f, 0.1f, 0.12f});
    // The arms reach forward to z = 0.30, as if to a steering wheel.
    b.box({0.26f, 0.35f, 0.12f}, {0.1f, 0.1f, 0.36f});
    b.box({-0.26f, 0.35f, 0.12f}, {0.1f, 0.1f, 0.36f});
    return b.build("driver");
  });
}

std::shared_ptr<plat::Mesh> driver_head_mesh() {
  return cached("driver/head", [] {
    plat::MeshBuilder b(1);
    b.color({0.9f, 0.9f, 0.92f});
    // The origin is at the helmet's foot, not its centre, so rotating the mesh turns the head
    // about the neck.
    b.sphere({0, 0.14f, 0}, 0.15f, 12, 8);
    b.color({0.1f, 0.1f, 0.1f});
    b.box({0, 0.15f, 0.12f}, {0.2f, 0.07f, 0.06f});
    return b.build("helmet");
  });
}

std::shared_ptr<plat::Mesh> landmark_mesh(const std::string& kind, float s) {
  // The kind is part of the name, so two unknown kinds of one size are stored separately though
  // both are the same block.
  return cached(key("landmark", s) + kind, [&] {
    plat::MeshBuilder b(2);
    b.slot(0);
    if (kind == "dome") {
      b.box({0, s * 0.3f, 0}, {s, s * 0.6f, s});
      b.slot(1);
      // Sits on the box's top at 0.6 s. For s = 10 the dome rises to 10.5 and the spike, begun
      // slightly inside it at 10.2, ends at 13.2.
      b.sphere({0, s * 0.6f, 0}, s * 0.45f, 16, 8, true);
      b.frustum({0, s * 1.02f, 0}, s * 0.05f, 0, s * 0.3f, 8);
    } else if (kind == "awning") {
      b.box({0, s * 0.4f, 0}, {s, s * 0.8f, s * 0.8f});
      b.slot(1);
      b.tapered_box({0, s * 0.8f, s * 0.5f}, {s * 1.1f, s * 0.1f, s * 0.6f}, 1, 0.6f);
    } else if (kind == "tower" || kind == "clocktower" || kind == "needle") {
      // For s = 100 a needle is 12 wide and its spire ends at 140; the other two are 25 wide and
      // end at 115.
      const float w = kind == "needle" ? s * 0.12f : s * 0.25f;
      b.box({0, s * 0.5f, 0}, {w, s, w});
      b.slot(1);
      b.frustum({0, s, 0}, w * 0.6f, 0, s * (kind == "needle" ? 0.4f : 0.15f), 8);
    } else if (kind == "arena") {
      // Here s is the radius, so an arena is 2 s across at the ground.
      b.frustum({0, 0, 0}, s, s * 0.95f, s * 0.4f, 32, false);
      b.slot(1);
      b.frustum({0, s * 0.4f, 0}, s * 0.95f, s * 0.9f, s * 0.05f, 32, false);
    } else if (kind == "arch") {
      // The legs leave an opening 0.6 s wide: 12 m for s = 20.
      b.box({-s * 0.4f, s * 0.4f, 0}, {s * 0.2f, s * 0.8f, s * 0.3f});
      b.box({s * 0.4f, s * 0.4f, 0}, {s * 0.2f, s * 0.8f, s * 0.3f});
      b.slot(1);
      b.box({0, s * 0.85f, 0}, {s, s * 0.15f, s * 0.35f});
    } else if (kind == "column") {
      b.cylinder({0, 0, 0}, s * 0.08f, s, 12);
    } else if (kind == "mesa") {
      b.tapered_box({0, 0, 0}, {s, s * 0.4f, s * 0.7f}, 0.7f, 0.7f);
    } else if (kind == "tree") {
      b.cylinder({0, 0, 0}, s * 0.06f, s * 0.5f, 6);
      b.slot(1);
      b.sphere({0, s * 0.7f, 0}, s * 0.35f, 10, 6);
    } else if (kind == "crane") {
      b.box({0, s * 0.5f, 0}, {s * 0.08f, s, s * 0.08f});
      b.slot(1);
      // Off centre on the mast: the jib runs from -0.2 s to 0.7 s, the short end being the
      // counterweight side.
      b.box({s * 0.25f, s, 0}, {s * 0.9f, s * 0.05f, s * 0.06f});
    } else if (kind == "lattice") {
      // Four sides only, which makes a slim pyramid.
      b.frustum({0, 0, 0}, s * 0.25f, s * 0.02f, s, 4, false);
    } else if (kind == "stack") {
      for (int i = 0; i < 3; ++i) {
        b.color(i % 2 ? plat::Color{0.2f, 0.4f, 0.7f} : plat::Color{0.8f, 0.3f, 0.15f});
        // Layers are 0.2 s high and centred at 0.1, 0.3 and 0.5 s, so the pile is 0.6 s tall.
        b.box({0, s * 0.2f * (i + 0.5f), 0}, {s * 0.5f, s * 0.2f, s * 1.2f});
      }
    } else {  // block, sign, anything else
      // Slot 1 stays empty here, as it does for the column, mesa, lattice and stack, so a material
      // set on it has no effect.
      b.box({0, s * 0.5f, 0}, {s, s, s * 0.8f});
    }
    return b.build(kind);
  });
}

}  // namespace content
