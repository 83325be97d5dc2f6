// The scenery of the eight shipped courses stays off what a car can drive on: nothing within
// reach of a car stands on the road, the kerbs or the run-off up to the walls, and nothing at
// all hangs over the road or the kerbs. The props carry no colliders, so this is what keeps a
// course driving as it did before it was dressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/art/location_model.hpp"
#include "content/data/game_data.hpp"
#include "content/data/track.hpp"

namespace {

using plat::Vec2;
using plat::Vec3;

float seg_dist(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float l2 = ab.x * ab.x + ab.y * ab.y;
  const float t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).length();
}

float dist(const std::vector<Vec2>& loop, Vec2 p) {
  float best = 1e30f;
  for (std::size_t i = 0; i < loop.size(); ++i) best = std::min(best, seg_dist(p, loop[i], loop[(i + 1) % loop.size()]));
  return best;
}

TEST(LocationProps, NothingOfTheSceneryStandsWhereACarDrives) {
  const content::GameData& data = content::shipped_game_data();
  ASSERT_EQ(data.tracks.size(), std::size_t(plat::kLocationCount));
  for (const content::TrackDef& def : data.tracks) {
    SCOPED_TRACE(def.scene);
    // The centre line as the gameplay scene hands it to the location builder.
    const content::TrackPath path(def);
    std::vector<Vec2> centre;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const Vec3 q = path.position(float(i) * path.length() / float(path.size()));
      centre.push_back({q.x, q.z});
    }
    const plat::LocationKit kit = plat::build_location(plat::location_from_name(def.scene), centre, def.width, true);
    ASSERT_FALSE(kit.wall_pieces.empty());
    // Where the walls stand: a car cannot get further out than their inner face.
    float wall_line = 1e30f;
    for (const auto& piece : kit.wall_pieces) wall_line = std::min(wall_line, dist(centre, {piece.a.x, piece.a.z}));
    const float inner_face = wall_line - kit.wall_thickness * 0.5f;
    const float kerb_edge = def.width * 0.5f + 1.0f;
    ASSERT_GT(inner_face, kerb_edge);
    // The centre line's segments filed by 8 m cells of the ground, each in every cell within
    // the limit of it: a point looks only at the segments of its own cell.
    const float reach = inner_face + 0.5f, cell = 8.0f;
    std::unordered_map<long long, std::vector<std::size_t>> grid;
    auto key = [](int x, int z) { return (long long)(x) * 1000003LL + z; };
    for (std::size_t i = 0; i < centre.size(); ++i) {
      const Vec2 a = centre[i], b = centre[(i + 1) % centre.size()];
      const int x0 = int(std::floor((std::min(a.x, b.x) - reach) / cell)), x1 = int(std::floor((std::max(a.x, b.x) + reach) / cell));
      const int z0 = int(std::floor((std::min(a.y, b.y) - reach) / cell)), z1 = int(std::floor((std::max(a.y, b.y) + reach) / cell));
      for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) grid[key(x, z)].push_back(i);
    }
    auto near_dist = [&](Vec2 p) {
      const auto it = grid.find(key(int(std::floor(p.x / cell)), int(std::floor(p.y / cell))));
      float best = 1e30f;
      if (it == grid.end()) return best;
      for (std::size_t i : it->second) best = std::min(best, seg_dist(p, centre[i], centre[(i + 1) % centre.size()]));
      return best;
    };
    for (const plat::MeshPart* part : {&kit.streets, &kit.landmarks}) {
      ASSERT_TRUE(part->mesh);
      EXPECT_EQ(part->mesh->problem(), "");
      EXPECT_GE(part->materials.size(), part->mesh->submesh_count());
      int low_on_run_off = 0, over_road = 0;
      for (const Vec3& p : part->mesh->positions) {
        const float d = near_dist({p.x, p.z});
        if (d < kerb_edge) ++over_road;
        // A car, its driver's head and its roof sensor stay under 2.5 m.
        if (p.y < 2.5f && d < inner_face + 0.3f) ++low_on_run_off;
      }
      EXPECT_EQ(over_road, 0) << part->mesh->name;
      EXPECT_EQ(low_on_run_off, 0) << part->mesh->name;
    }
  }
}

TEST(LocationProps, EveryLocationIsDressedAndStaysInItsFewMaterials) {
  const std::vector<Vec2> course = plat::sample_course(220);
  for (int i = 0; i < plat::kLocationCount; ++i) {
    const plat::Location loc = plat::Location(i);
    SCOPED_TRACE(std::string(plat::location_name(loc)));
    const plat::LocationKit a = plat::build_location(loc, course, 12, true, 3);
    const plat::LocationKit b = plat::build_location(loc, course, 12, true, 3);
    // The same course and seed give the same streets, vertex for vertex.
    ASSERT_EQ(a.streets.mesh->positions.size(), b.streets.mesh->positions.size());
    EXPECT_TRUE(std::equal(a.streets.mesh->positions.begin(), a.streets.mesh->positions.end(),
                           b.streets.mesh->positions.begin(),
                           [](const Vec3& p, const Vec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }));
    // Batched by material: however much furniture, the streets and landmarks keep one submesh
    // per material slot.
    EXPECT_LE(a.streets.mesh->submesh_count(), 7u);
    EXPECT_LE(a.landmarks.mesh->submesh_count(), 7u);
    EXPECT_GT(a.streets.mesh->positions.size(), 5000u) << "the streets are bare";
  }
}

}  // namespace
