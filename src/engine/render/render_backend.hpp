// The drawing interface, the frame's draw list, and the null backend that records it.
//
// Design note
// - After a frame's work the app hands the engine to its RenderBackend (frame step 6). Every
//   backend starts from the same draw list, built here without GL: for each live camera in draw
//   order, the live mesh renderers it sees (layer in its culling mask, bounds inside its view),
//   opaque ones grouped by material and mesh so state changes are few, transparent and additive
//   ones back to front; and the projectors, flares, particle emitters, lines and 3D text it sees.
//   The sky state comes with it. A GL backend turns the list into draw calls; the null backend
//   keeps it and a summary, so tests can check what a player would be shown.
// - A mesh that cannot be drawn (an index past its vertices, say) is left out and logged once.
// - The list holds plain pointers valid until the frame's scene changes; build and use it within
//   one frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mat4.hpp"
#include "engine/render/sky.hpp"

namespace plat {

class MeshRenderer;
class Projector;
class LensFlare;
class ParticleEmitter;
class LineRenderer;
class TextMesh;

struct DrawItem {
  const MeshRenderer* renderer = nullptr;
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Submesh range;
  Mat4 world;              // local to world
  float view_depth = 0;    // m, of the bounds centre along the camera's forward
};

struct CameraPass {
  const Camera* camera = nullptr;
  Mat4 view, projection;
  ViewRect pixels;         // where on the screen, px
  std::vector<DrawItem> opaque;       // grouped by material, then mesh
  std::vector<DrawItem> transparent;  // far to near
  std::vector<const Projector*> projectors;
  std::vector<const LensFlare*> flares;       // only those with brightness above 0
  std::vector<const ParticleEmitter*> particles;  // only those with particles alive
  std::vector<const LineRenderer*> lines;     // only those with two or more points
  std::vector<const TextMesh*> texts;         // only those with text
};

struct DrawList {
  std::vector<CameraPass> passes;
  bool has_sky = false;
  SkyState sky;  // the live sky's state, or a plain daylight one
  void clear();
};

// Fills `out` (reusing its storage) with what the engine's live cameras see now.
void build_draw_list(const Engine& engine, DrawList& out);

// What one drawn frame held, in numbers.
struct FrameSummary {
  uint64_t frame = 0;      // engine frame count when drawn
  int cameras = 0;
  int draw_items = 0;      // mesh submeshes, all cameras
  int triangles = 0;
  int projectors = 0;
  int flares = 0;
  int particles = 0;       // live particles in view
  int lines = 0;
  int texts = 0;
  bool has_sky = false;
  SkyState sky;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Draws the engine's current state; called once per frame after the frame's work.
  virtual void draw(const Engine& engine) = 0;
};

class NullRenderBackend : public RenderBackend {
 public:
  void draw(const Engine& engine) override;
  const FrameSummary& last_frame() const { return summary_; }
  const DrawList& last_draw_list() const { return list_; }
  uint64_t frames_drawn() const { return frames_; }

 private:
  DrawList list_;
  FrameSummary summary_;
  uint64_t frames_ = 0;
};

}  // namespace plat
