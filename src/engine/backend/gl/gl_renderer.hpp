// The GLES 3.0 / WebGL2 renderer: draws the engine's cameras, effects and 2D overlay.
//
// Design note
// - Each frame: the draw list of what the cameras see (render_backend.hpp), the frame plan that
//   batches it (frame_plan.hpp), then the GL passes (gl_passes.hpp): per camera the sun's
//   shadow map, opaque batches, sky, transparent batches far to near, effects with the flares'
//   occlusion tests, the glow; then the 2D overlay over the whole screen. What the passes
//   hold on the GPU is gl_gpu.hpp's.
// - GPU copies of meshes and textures are made on first use and kept while the asset lives;
//   a changed `version` uploads again. Assets are tracked by weak pointers, so a freed asset's
//   address reused by a new one is never mistaken for it.
// - With SLIPANGLE_GL_CHECKS (debug builds) GL errors are read after every pass; each one is
//   logged with the pass that raised it and counted in stats().gl_errors.
// - Only this folder includes GL headers. The renderer needs a current context (GlContext: the
//   window, or whatever else made one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backend/gl/gl_context.hpp"
#include "engine/render/frame_plan.hpp"
#include "engine/render/image_io.hpp"
#include "engine/render/render_backend.hpp"

namespace plat {

struct UiFrame;

struct RenderStats {
  uint64_t frames = 0;
  int draw_calls = 0;       // last frame, all passes
  int triangles = 0;        // last frame
  int meshes_uploaded = 0;  // GPU meshes alive
  int textures_uploaded = 0;
  int gl_errors = 0;        // since creation (counted only with SLIPANGLE_GL_CHECKS)
  float plan_ms = 0;        // CPU time of the last frame's draw list and plan
};

// What a quality level asks of the renderer (the game's settings choose it).
struct RenderQuality {
  int shadow_map = 0;  // texels a side of the sun's depth map; 0: no sun shadows
  bool glow = false;   // a bloom of lamps, neon and flares over the frame
};

class GlRenderer : public RenderBackend {
 public:
  // Needs the window's context current. Null (and a log line) if the shaders cannot be built.
  static std::unique_ptr<GlRenderer> create(GlContext& window);
  ~GlRenderer() override;

  // Draws the engine's cameras, then the overlay given by set_ui() (if any) on top.
  void draw(const Engine& engine) override;
  // The 2D overlay for the coming draw() calls; null draws none. Not owned.
  void set_ui(const UiFrame* ui) { ui_ = ui; }

  // The frame last drawn (call before the context swaps its buffers), top row first.
  Image8 read_pixels() const;
  // Writes read_pixels() as a PNG. False (and logged) on failure.
  bool screenshot(const std::string& path) const;

  void set_quality(const RenderQuality& q) { quality_ = q; }
  // The GL renderer string of the context ("llvmpipe (LLVM 15 ...)", a GPU's name).
  std::string gpu_name() const;
  const RenderQuality& quality() const { return quality_; }

  const RenderStats& stats() const { return stats_; }
  const FramePlan& last_plan() const { return plan_; }

  struct Gpu;

 private:
  explicit GlRenderer(GlContext& w);
  bool init();
  void check(const char* where);

  GlContext& window_;
  std::unique_ptr<Gpu> gpu_;
  DrawList list_;
  FramePlan plan_;
  FxMemory fx_memory_;
  RenderStats stats_;
  const UiFrame* ui_ = nullptr;
  RenderQuality quality_;
  double last_time_ = -1;
};

}  // namespace plat
