// A location's course as data: the centre line of a closed loop, its width, where the walls are,
// the look, and the scenery. Loaded from data/tracks/<scene>.json and sampled into an even path.
//
// Design note
// - The centre line is a closed Catmull-Rom spline through the file's points, in driving order,
//   resampled every `kSampleSpacing` metres. Distances along it ("s") run from the start/finish
//   line at the first point; the course's left and right are the driver's, going the right way.
// - Everything the builder places along the course (kerbs, walls, way markers, checkpoints) and
//   the driving bot's line come from the same samples, so they always agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.hpp"

namespace content {

struct WallRun {
  float from = 0, to = 0;  // control point numbers; a run may pass the start (to < from)
  bool left = false;       // the driver's left, going the right way
};

struct Landmark {
  std::string kind;        // "dome", "tower", "block", "arch", "arena", "needle", "crane", "stack", "tree", ...
  float x = 0, z = 0;      // m
  float size = 10;         // m, the landmark's scale
  float yaw = 0;           // deg
};

struct TrackLook {
  plat::Color ground{0.55f, 0.45f, 0.30f}, road{0.22f, 0.21f, 0.21f}, kerb_a{0.8f, 0.1f, 0.1f},
      kerb_b{0.95f, 0.95f, 0.95f}, wall{0.6f, 0.3f, 0.2f}, building{0.8f, 0.7f, 0.5f}, accent{0.9f, 0.6f, 0.2f};
  std::string sky = "day";  // time-of-day profile name for the sky
};

struct TrackDef {
  std::string scene;
  float width = 14;              // road width (m)
  float kerb_curvature = 0.012f; // corners tighter than this (1/m) get kerbs on both sides
  int checkpoints = 8;           // trigger volumes per lap, the finish line included
  std::vector<plat::Vec2> points;  // control points (x, z), m, driving order
  std::vector<WallRun> walls;
  std::vector<Landmark> landmarks;
  TrackLook look;
};

// Parses a track; false with a message naming the file, the entry and the field.
bool parse_track(std::string_view json_text, std::string_view file, TrackDef& out, std::string& error);

inline constexpr float kSampleSpacing = 2.0f;  // m

// The sampled centre line.
class TrackPath {
 public:
  explicit TrackPath(const TrackDef& def);
  TrackPath() = default;

  float length() const { return length_; }            // m, one lap
  std::size_t size() const { return pos_.size(); }
  // At a distance along the lap (wrapped into 0..length).
  plat::Vec3 position(float s) const;
  plat::Vec3 tangent(float s) const;                  // unit, driving direction
  plat::Vec3 right(float s) const;                    // unit, the driver's right
  float curvature(float s) const;                     // 1/m, + turning right
  float heading(float s) const;                       // yaw (deg) of the driving direction
  // Distance along the lap of the sample nearest to a point; `hint` (a previous answer) makes it
  // a local search when given.
  float nearest(const plat::Vec3& p, float hint = -1) const;
  // Signed distance of a point from the centre line (+ right), at the nearest sample.
  float offset(const plat::Vec3& p, float s) const;
  float wrap(float s) const;

 private:
  std::size_t index(float s) const;
  std::vector<plat::Vec3> pos_, tan_;
  std::vector<float> curv_;
  float length_ = 0;
  float step_ = 0;  // m between samples: length_ / the sample count
};

}  // namespace content
