/*
 * Checks generated geometry and textures without drawing anything: builder primitives, cars, track
 * locations and texture patterns are made in memory, then their arrays, bounds and pixels are
 * examined. Solids and wheels go through one shared helper that first asks the mesh whether it is
 * well formed and then compares the winding of its triangles with their normals. The car tests
 * hold the result against sizes the model reports or was given, and the location tests measure
 * clearance from the centre line of the course. Loops over several cases set a scoped trace, so a
 * failure names its entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/mesh_builder.hpp"
#include "content/art/car_model.hpp"
#include "content/art/location_model.hpp"
#include "engine/render/texgen.hpp"

namespace plat {
namespace {

// Every triangle winds so that its face normal agrees with its vertex normals, and those point
// away from `inside` (for closed solids): the renderer culls by winding, lights by normals.
void expect_faces_out(const Mesh& m, const std::function<Vec3(const Vec3&)>& inside = nullptr) {
  // The loop below indexes the arrays unchecked, so a mesh that reports a problem stops here. The
  // assertion leaves only this helper; the calling test carries on.
  ASSERT_EQ(m.problem(), "");
  int bad_winding = 0, bad_outward = 0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    // The cross product of two edges points to the side from which the triangle runs in its
    // front-facing order, and its length is twice the area. Swapping b and c would flip it.
    const Vec3 fn = cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (fn.length_sq() < 1e-12f) continue;  // degenerate slivers at poles are harmless
    const Vec3 vn = m.normals[a] + m.normals[b] + m.normals[c];
    // The sum of the three vertex normals stands for their average, as only the sign matters. A
    // right angle (zero) counts as wrong too.
    if (dot(fn, vn) <= 0) ++bad_winding;
    if (inside) {
      const Vec3 centre = (m.positions[a] + m.positions[b] + m.positions[c]) / 3.0f;
      // `inside` maps a triangle's centroid to a point within the solid, and the face must not
      // look towards it. The small slack is for faces square to that direction: a cylinder's cap,
      // measured from the axis at its own height, gives about zero.
      if (dot(fn, centre - inside(centre)) < -1e-6f) ++bad_outward;
    }
  }
  EXPECT_EQ(bad_winding, 0);
  EXPECT_EQ(bad_outward, 0);
}

TEST(MeshBuilder, PrimitivesFaceOutwardUnderAnyTransform) {
  struct Case {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    // A point within the solid, after any transform the builder applies, from which its faces must
    // look away.
    Vec3 centre;
  };
  const Case cases[] = {
      {"box", [](MeshBuilder& b) { b.box({1, 2, 3}, {2, 1, 4}); }, {1, 2, 3}},
      {"tapered box", [](MeshBuilder& b) { b.tapered_box({0, 0, 0}, {2, 2, 2}, 0.5f, 0.3f); }, {0, 0.8f, 0}},
      {"cylinder", [](MeshBuilder& b) { b.cylinder({0, 0, 0}, 1, 2, 12); }, {0, 1, 0}},
      {"cone", [](MeshBuilder& b) { b.frustum({0, 0, 0}, 1, 0, 2, 12); }, {0, 0.5f, 0}},
      {"sphere", [](MeshBuilder& b) { b.sphere({0, 0, 0}, 1, 12, 6); }, {0, 0, 0}},
      {"prism", [](MeshBuilder& b) { b.prism({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, 0, 3, true); }, {0, 1.5f, 0}},
      {"mirrored box", [](MeshBuilder& b) { b.push(Vec3{}, Quat{}, Vec3{-1, 1, 1}).box({0, 0, 0}, {1, 1, 1}); }, {0, 0, 0}},
      {"rotated cylinder",
       [](MeshBuilder& b) { b.push(Vec3{0, 0, 0}, Quat::euler(0, 0, -90)).cylinder({0, -1, 0}, 0.5f, 2, 10); },
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshBuilder b;
    c.build(b);
    const auto m = b.build(c.name);
    const Vec3 centre = c.centre;
    // Axis-symmetric solids: "inside" is the centre line through the centre.
    expect_faces_out(*m, [&](const Vec3& p) {
      // For the upright solids the reference point slides along the y axis to the triangle's own
      // height, so the sides are judged by their radial direction alone. The names are wrapped in
      // std::string because comparing the char pointers would compare addresses.
      if (std::string(c.name) == "cylinder" || std::string(c.name) == "cone") return Vec3{centre.x, p.y, centre.z};
      // Turned by 90 degrees about z, this cylinder has its axis along x, so x is the coordinate
      // that follows the triangle.
      if (std::string(c.name) == "rotated cylinder") return Vec3{p.x, centre.y, centre.z};
      return centre;
    });
  }
}

TEST(MeshBuilder, ConcaveProfilesTriangulateToTheirArea) {
  // An arch cut into a slab, as a car's side is.
  std::vector<Vec2> p = {{0, 0}, {0, 2}, {6, 2}, {6, 0}, {5, 0}};
  // A half circle of radius 1 around x = 4, walked from (5, 0.01) over (4, 1.01) to (3, 0.01). The
  // lift of 0.01 keeps its ends apart from the corners (5, 0) and (3, 0), which would otherwise be
  // duplicate points.
  for (int i = 0; i <= 8; ++i) {
    const float a = kPi * float(i) / 8;
    p.push_back({4 + std::cos(a), 0.01f + std::sin(a)});
  }
  p.push_back({3, 0});
  float area = 0;
  // The shoelace formula: the sum is twice the signed area, with the modulo closing the outline
  // from the last point to the first. This outline runs clockwise, so the sum is negative until
  // fabs below. The result is about 10.45, the slab of 12 less the arch.
  for (std::size_t i = 0; i < p.size(); ++i) area += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  area = std::fabs(area) * 0.5f;
  float sum = 0;
  const auto tris = triangulate_polygon(p);
  // A simple polygon of n points splits into n - 2 triangles: 5 + 9 + 1 = 15 points here, so 13.
  EXPECT_EQ(tris.size(), p.size() - 2);
  for (const auto& t : tris) {
    const Vec2 a = p[t[0]], b = p[t[1]], c = p[t[2]];
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
  }
  // The triangle areas are added without sign, so triangles that overlap or spill over the arch
  // would push the sum above the outline's area.
  EXPECT_NEAR(sum, area, 1e-3f);

  MeshBuilder b;
  b.extrude_profile(p, 1.0f, 0.8f);
  // Without an `inside` function only the winding is held against the normals: a concave solid has
  // no single point that all its faces look away from.
  expect_faces_out(*b.build("arch"));
}

TEST(MeshBuilder, RibbonsFaceUpEitherWayRoundAndKeepSubmeshes) {
  MeshBuilder b(3);
  b.slot(2).uv_scale(0.5f);
  // The first strip is given its edge at x = 0 first, the next one its edge at x = 2, both running
  // towards +z. Both must still come out facing up.
  b.ribbon({{0, 0, 0}, {0, 0, 4}}, {{2, 0, 0}, {2, 0, 4}});
  b.ribbon({{2, 0, 10}, {2, 0, 14}}, {{0, 0, 10}, {0, 0, 14}});
  const auto m = b.build("strip");
  ASSERT_EQ(m->submeshes.size(), 3u);
  // Slots 0 and 1 are never drawn into, yet each keeps a submesh, so a submesh's number stays
  // equal to its slot.
  EXPECT_EQ(m->submeshes[0].index_count, 0u);
  // Two ribbons of one quad each: 2 quads x 2 triangles x 3 indices.
  EXPECT_EQ(m->submeshes[2].index_count, 12u);
  for (const Vec3& n : m->normals) EXPECT_GT(n.y, 0.99f);
  // v runs along the length in metres times the scale.
  float vmax = 0;
  for (const Vec2& uv : m->uvs) vmax = std::max(vmax, uv.y);
  // Each strip is 4 long and the scale is 0.5, so v ends at 4 x 0.5 = 2.
  EXPECT_NEAR(vmax, 2.0f, 1e-4f);
}

TEST(MeshBuilder, TakingTheArraysGivesTheSameMeshAsCopyingThem) {
  // Scaled, mirrored and nested transforms over several slots: the build that takes the
  // builder's arrays must hand over exactly what the copying one gives.
  auto fill = [](MeshBuilder& b) {
    b.slot(0).color({1, 0, 0});
    b.box({0, 1, 0}, {2, 2, 2});
    b.push({1, 2, 3}, Quat::euler(10, 20, 30), {2, 0.5f, 1});
    b.slot(2).uv_scale(0.5f);
    b.frustum({0, 0, 0}, 1, 0.5f, 2, 7);
    b.push({0, 0, 0}, {}, {-1, 1, 1});  // mirrored
    b.sphere({0, 1, 0}, 0.5f, 6, 4);
    b.pop();
    b.pop();
    b.slot(1).tri({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
  };
  MeshBuilder copied(3), taken(3);
  fill(copied);
  fill(taken);
  const auto a = copied.build("a");
  // The cast selects the build that may empty the builder. Both get the same name so that the name
  // can be compared as well.
  const auto b = std::move(taken).build("a");
  EXPECT_EQ(a->name, b->name);
  EXPECT_EQ(a->positions, b->positions);
  EXPECT_EQ(a->normals, b->normals);
  EXPECT_EQ(a->uvs, b->uvs);
  EXPECT_EQ(a->colors, b->colors);
  EXPECT_EQ(a->indices, b->indices);
  ASSERT_EQ(a->submeshes.size(), b->submeshes.size());
  for (std::size_t i = 0; i < a->submeshes.size(); ++i) {
    EXPECT_EQ(a->submeshes[i].first_index, b->submeshes[i].first_index);
    EXPECT_EQ(a->submeshes[i].index_count, b->submeshes[i].index_count);
  }
  // The emptied builder starts over and still builds.
  EXPECT_EQ(taken.vertex_count(), 0u);
  // Reusing the moved-from builder is deliberate: the test requires it to be empty and ready for a
  // new mesh. A box then gives 6 faces x 2 = 12 triangles, with nothing left of the earlier
  // shapes.
  taken.box({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(taken.build("again")->triangle_count(), 12u);
  // A one-slot builder hands its index list over whole.
  MeshBuilder one, one_copy;
  one.box({0, 0, 0}, {1, 1, 1});
  one_copy.box({0, 0, 0}, {1, 1, 1});
  const auto c = std::move(one).build("one");
  EXPECT_EQ(c->indices, one_copy.build("one")->indices);
  ASSERT_EQ(c->submeshes.size(), 1u);
  EXPECT_EQ(c->submeshes[0].index_count, 36u);
}

TEST(CarModel, EveryFamilyFitsItsSizeWithWheelsUnderTheArches) {
  for (CarFamily f : {CarFamily::coupe, CarFamily::hatch, CarFamily::muscle, CarFamily::sedan, CarFamily::supercar}) {
    for (uint32_t v = 0; v < 3; ++v) {
      // The trace packs both loop values into one number: family value 2 with variant 1 shows as
      // 21.
      SCOPED_TRACE(int(f) * 10 + int(v));
      const CarModel car = build_car(f, v);
      // Both meshes are dereferenced below, so a null one has to end the test here.
      ASSERT_TRUE(car.body && car.wheel);
      EXPECT_EQ(car.body->problem(), "");
      EXPECT_EQ(car.body->submesh_count(), std::size_t(kCarSlotCount));
      // Every part but the accent (a plain car has no livery) has triangles.
      for (std::size_t s = 0; s < kCarAccent; ++s) EXPECT_GT(car.body->submesh(s).index_count, 0u) << s;
      const Mesh::Bounds& bb = car.body->bounds();
      // Low and wide: wider than half its height plus a bit, longer than twice its width.
      EXPECT_NEAR(bb.max.z - bb.min.z, car.length, 0.35f);
      EXPECT_LE(bb.max.x - bb.min.x, car.width + 0.3f);  // mirrors stick out a little
      EXPECT_LT(bb.max.y, 1.6f);
      EXPECT_GT(car.width, car.height);
      EXPECT_NEAR(car.wheels[0].y, car.wheel_radius, 1e-4f);  // resting on the ground
      for (const Vec3& w : car.wheels) {
        // The outer face of a wheel is its centre's distance from the middle plus half its width;
        // fabs lets one check serve both sides. It may stand out from the body by at most 0.05.
        EXPECT_LT(std::fabs(w.x) + car.wheel_width * 0.5f, car.width * 0.5f + 0.05f);
      }
      expect_faces_out(*car.wheel);
    }
  }
  const auto driver = build_driver();
  EXPECT_NEAR(driver->bounds().max.y, 1.8f, 0.1f);
  EXPECT_EQ(driver->submesh_count(), 5u);
}

// A body is drawn around the driving model's own dimensions, whatever its silhouette: wheels
// where the vehicle puts them, the seat under the roof, the livery in its own part.
TEST(CarModel, EverySilhouetteIsBuiltAroundTheDrivingDimensions) {
  const char* liveries[] = {"none", "stripes", "twotone", "side", "hood"};
  const char* wings[] = {"none", "lip", "duck", "roof", "gt"};
  int n = 0;
  for (const std::string& sil : car_silhouettes()) {
    SCOPED_TRACE(sil);
    CarBodyShape shape;
    shape.silhouette = sil;
    shape.length = 4.5f, shape.width = 1.9f, shape.front_z = 1.4f, shape.rear_z = -1.25f;
    shape.front_track = 1.62f, shape.rear_track = 1.58f, shape.front_wheel_radius = 0.34f, shape.rear_wheel_radius = 0.35f;
    shape.front_wheel_width = 0.25f, shape.rear_wheel_width = 0.3f, shape.ride_height = 0.12f;
    // The index n deals out the options at different paces, so the silhouettes meet varied
    // combinations. For n = 3 that is livery "side", wing "lip" (3 / 2 = 1) and a scoop.
    shape.livery = liveries[n % 5];
    shape.wing = wings[(n / 2) % 5];
    shape.scoop = n % 3 == 0;
    shape.rims = uint32_t(n);
    ++n;
    const CarModel car = build_car(shape);
    EXPECT_EQ(car.body->problem(), "");
    const Mesh::Bounds& bb = car.body->bounds();
    EXPECT_NEAR(bb.max.z - bb.min.z, shape.length, 0.15f);
    EXPECT_NEAR(car.wheels[0].z, 1.4f, 1e-5f);
    EXPECT_NEAR(car.wheels[3].z, -1.25f, 1e-5f);
    // Wheels sit half a track from the middle: -1.62 / 2 = -0.81 for wheel 0 in front and 1.58 / 2
    // = 0.79 for wheel 3 at the rear.
    EXPECT_NEAR(car.wheels[0].x, -0.81f, 1e-5f);
    EXPECT_NEAR(car.wheels[3].x, 0.79f, 1e-5f);
    EXPECT_NEAR(car.wheels[3].y, 0.35f, 1e-5f);
    EXPECT_NE(car.wheel, car.rear_wheel) << "front and rear wheels differ in size";
    // The body covers the wheels' outer faces, and the underside sits at the ride height.
    EXPECT_GE(car.width * 0.5f, 0.79f + 0.15f);
    EXPECT_NEAR(bb.min.y, shape.ride_height, 0.03f);
    EXPECT_GT(car.roof_height, car.seat.y + 0.75f) << "room for a seated driver";
    EXPECT_LT(car.seat.z, car.wheels[0].z);
    EXPECT_GT(car.seat.z, car.wheels[2].z);
    // Only these choices are sure to put triangles in the accent slot; for the others nothing is
    // claimed.
    if (shape.livery != "none" || shape.wing == "gt") {
      EXPECT_GT(car.body->submesh(kCarAccent).index_count, 0u);
    }
    expect_faces_out(*car.wheel);
  }
  EXPECT_GE(car_silhouettes().size(), 8u);
}

TEST(CarModel, DriverFigureStandsAtFullHeight) {
  const auto driver = build_driver();
  EXPECT_NEAR(driver->bounds().max.y, 1.8f, 0.1f);
  EXPECT_EQ(driver->submesh_count(), 5u);
}

TEST(LocationModel, NothingIsBuiltOnTheRoad) {
  const std::vector<Vec2> course = sample_course(160);
  const float road = 12;
  // Shortest distance, seen from above, from a point to the centre line. The height of p is
  // ignored, and the modulo joins the last course point to the first, as the course is a closed
  // loop.
  auto dist = [&](Vec3 p) {
    float best = 1e9f;
    for (std::size_t i = 0; i < course.size(); ++i) {
      const Vec2 a = course[i], b = course[(i + 1) % course.size()];
      const Vec2 ab = b - a, ap = Vec2{p.x, p.z} - a;
      // Position of the nearest point along the segment, held between its ends. For a = (0, 0), b
      // = (10, 0) and p over (12, 3), t is 120 / 100 = 1.2, clamped to 1, so the distance is taken
      // from b: about 3.6. The 1e-9 floor prevents a division by zero when two course points
      // coincide; t is then 0.
      const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 1e-9f), 0.0f, 1.0f);
      best = std::min(best, (Vec2{p.x, p.z} - (a + ab * t)).length());
    }
    return best;
  };
  for (int i = 0; i < kLocationCount; ++i) {
    SCOPED_TRACE(std::string(location_name(Location(i))));
    const LocationKit kit = build_location(Location(i), course, road);
    for (const MeshPart* part : {&kit.road, &kit.walls, &kit.streets, &kit.landmarks, &kit.ground}) {
      ASSERT_TRUE(part->mesh);
      EXPECT_EQ(part->mesh->problem(), "");
      // Every submesh needs a material at its own index; spare materials are allowed.
      EXPECT_GE(part->materials.size(), part->mesh->submesh_count());
    }
    // Walls stand clear of the kerbs (a metre of run-off), streets clear of the road.
    for (const Vec3& p : kit.walls.mesh->positions) ASSERT_GT(dist(p), road * 0.5f + 1.0f + 0.9f);
    // With a road of 12 this asks for more than 6 + 2 = 8 from the centre line.
    for (const auto& piece : kit.wall_pieces) ASSERT_GT(dist(piece.a), road * 0.5f + 2.0f);
    // Counted rather than asserted one by one, so a failure reports how many vertices come nearer
    // than 6 + 1.5 = 7.5.
    int too_close = 0;
    for (const Vec3& p : kit.streets.mesh->positions)
      if (dist(p) < road * 0.5f + 1.5f) ++too_close;
    EXPECT_EQ(too_close, 0);
    EXPECT_GT(kit.wall_pieces.size(), 50u);
    EXPECT_EQ(kit.sky->name, std::string(location_name(Location(i))));
  }
  EXPECT_EQ(location_from_name("Ship"), Location::ship);
  // A name that matches no location falls back to this one instead of failing.
  EXPECT_EQ(location_from_name("Nowhere"), Location::india);
}

TEST(LocationModel, WithoutGeometryOnlyTheVerticesAreLeftOut) {
  // Built for a run that draws nothing, a location has the same walls, edges, sky and parts by
  // name and material; only the meshes are empty.
  const std::vector<Vec2> course = sample_course(160);
  for (int i = 0; i < kLocationCount; ++i) {
    SCOPED_TRACE(std::string(location_name(Location(i))));
    const LocationKit full = build_location(Location(i), course, 12);
    // The final false leaves the vertices out. The two arguments before it are spelled out only
    // because it can't be reached without them.
    const LocationKit bare = build_location(Location(i), course, 12, true, 1, false);
    ASSERT_EQ(full.wall_pieces.size(), bare.wall_pieces.size());
    for (std::size_t k = 0; k < full.wall_pieces.size(); ++k) {
      EXPECT_EQ(full.wall_pieces[k].a, bare.wall_pieces[k].a);
      EXPECT_EQ(full.wall_pieces[k].b, bare.wall_pieces[k].b);
    }
    EXPECT_EQ(full.left_wall, bare.left_wall);
    EXPECT_EQ(full.right_wall, bare.right_wall);
    EXPECT_EQ(full.left_edge, bare.left_edge);
    EXPECT_EQ(full.right_edge, bare.right_edge);
    EXPECT_EQ(full.wall_height, bare.wall_height);
    EXPECT_EQ(full.wall_thickness, bare.wall_thickness);
    EXPECT_EQ(full.time_of_day, bare.time_of_day);
    EXPECT_EQ(full.sun_heading, bare.sun_heading);
    EXPECT_EQ(full.sky->name, bare.sky->name);
    // Both arrays list the parts in the same order, so that index k pairs a full part with its
    // bare counterpart.
    const MeshPart* fp[] = {&full.ground, &full.road, &full.walls, &full.streets, &full.landmarks};
    const MeshPart* bp[] = {&bare.ground, &bare.road, &bare.walls, &bare.streets, &bare.landmarks};
    for (int k = 0; k < 5; ++k) {
      ASSERT_TRUE(bp[k]->mesh);
      EXPECT_EQ(bp[k]->mesh->name, fp[k]->mesh->name);
      EXPECT_GT(fp[k]->mesh->triangle_count(), 0u);
      EXPECT_EQ(bp[k]->mesh->triangle_count(), 0u);
      EXPECT_TRUE(bp[k]->mesh->positions.empty());
      // The submesh count survives without geometry, so materials still match submeshes by index.
      EXPECT_EQ(bp[k]->mesh->submesh_count(), fp[k]->mesh->submesh_count());
      ASSERT_EQ(bp[k]->materials.size(), fp[k]->materials.size());
      for (std::size_t m = 0; m < fp[k]->materials.size(); ++m)
        EXPECT_EQ(bp[k]->materials[m]->name, fp[k]->materials[m]->name);
    }
  }
}

TEST(Texgen, GeneratorsAreDeterministicAndUnknownOnesShowMagenta) {
  for (const char* g : {"checker", "noise", "stripes", "bricks", "cobbles", "windows", "panels", "planks", "ribs",
                        "radial", "softbox", "gradient"}) {
    SCOPED_TRACE(g);
    const auto a = Texture::generated("a", g, 32, 16, {Color::hex(0x804020), Color::hex(0x204080)}, 3);
    const auto px = texture_pixels(*a);
    // Width x height x 4 bytes, one each for red, green, blue and alpha.
    EXPECT_EQ(px.size(), 32u * 16u * 4u);
    EXPECT_EQ(px, texture_pixels(*a));
  }
  const auto bad = Texture::generated("bad", "no such thing", 8, 8);
  const auto px = texture_pixels(*bad);
  // The first texel's red, green and blue: full, none, full.
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 255);
  // A radial blob is opaque-ish in the middle and clear at the rim.
  const auto blob = texture_pixels(*Texture::generated("blob", "radial", 16, 16, {Color::black()}));
  // The alpha of texel (8, 8), at byte (8 x 16 + 8) x 4 + 3 = 547. Byte 3 below is the alpha of
  // the corner texel.
  EXPECT_GT(blob[(8 * 16 + 8) * 4 + 3], 200);
  EXPECT_EQ(blob[3], 0);
}

}  // namespace
}  // namespace plat
