// The frame plan: everything a GPU backend needs for one frame, worked out on the CPU without GL.
//
// Design note
// - Input is the draw list of render_backend.hpp (what each camera sees, opaque items grouped
//   by material and mesh, transparent ones far to near). The plan turns runs of items that share
//   mesh, range, material and handedness into one instanced batch with a block of model
//   matrices, so a street of identical lamp posts or kerb blocks is one draw call.
// - Billboards (particles, lens flares), camera-facing line strips and 3D text become quads in
//   one vertex stream with world positions, grouped into batches by blend mode and texture, so
//   a whole frame's effects cost a handful of draw calls.
// - Projectors become projected lights for the lit shader (the neon pool, the head-light
//   pools): the nearest few per camera, each a view-projection matrix and a colour. They cost
//   no draw call at all.
// - The backend only uploads and draws what the plan says; the plan is what tests and the
//   benchmark look at, since it holds the frame's draw-call count.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/mat4.hpp"
#include "engine/render/render_backend.hpp"

namespace plat {

class LensFlare;

inline constexpr int kMaxProjectedLights = 8;

// A run of draw items drawn with one instanced call.
struct MeshBatch {
  const DrawItem* item = nullptr;  // the first item: mesh, material, renderer
  uint32_t first_instance = 0;     // into CameraPlan::instances
  uint32_t instance_count = 0;
  bool mirrored = false;           // negative scale: front faces wind the other way
  bool transparent = false;
  float near_depth = 0;            // m along the view: the nearest any instance comes
};

struct FxVertex {
  Vec3 position;      // world, m
  float u = 0, v = 0;
  uint32_t rgba = 0;  // 0xAABBGGRR, bytes in memory order r, g, b, a
  float mode = 0;     // FxMode
};

enum class FxMode { texture = 0, soft_disc = 1, font = 2, flat = 3 };

struct FxBatch {
  Blend blend = Blend::alpha;
  FxMode mode = FxMode::flat;
  const Texture* texture = nullptr;  // FxMode::texture only
  std::shared_ptr<Texture> texture_ref;
  bool depth_test = true;            // flares draw over everything
  uint32_t first_quad = 0;           // into CameraPlan::fx (4 vertices a quad)
  uint32_t quad_count = 0;
};

struct ProjectedLight {
  Mat4 view_projection;  // world to the projector's clip space
  Vec3 position;         // m
  Vec3 direction;        // unit, the projector's +Z
  Color color;           // rgb times the material's alpha as strength
  bool orthographic = false;
};

struct CameraPlan {
  const CameraPass* pass = nullptr;
  Mat4 view_projection;
  Vec3 eye;              // m
  Vec3 right, up, forward;  // the camera's axes, for billboards
  std::vector<Mat4> instances;
  std::vector<MeshBatch> opaque;
  std::vector<MeshBatch> transparent;
  std::vector<FxVertex> fx;
  std::vector<FxBatch> fx_batches;
  std::vector<ProjectedLight> lights;
  int draw_calls = 0;    // sky, meshes and effects of this camera
  int triangles = 0;
};

struct FramePlan {
  std::vector<CameraPlan> cameras;
  bool has_sky = false;
  SkyState sky;
  int draw_calls = 0;
  int triangles = 0;
  int screen_width = 1920, screen_height = 1080;
  void clear();
};

// What the backend remembers between frames for the plan: the drawn brightness of each flare,
// which follows its component's brightness at the flare's fade speed.
struct FxMemory {
  struct FlareGlow {
    const LensFlare* flare;
    float glow;
    uint64_t seen;  // plan counter when last planned
  };
  std::vector<FlareGlow> flares;
  uint64_t counter = 0;
};

// Builds the plan for the list (reusing `out`'s storage). `dt` is the real frame time for the
// flare fades; `memory` may be null (no fading: flares show their brightness at once).
// With `engine`, the ribbons of its scene (RibbonSource) are planned too: dark fading strips on
// the road, under the smoke.
void plan_frame(const DrawList& list, int screen_width, int screen_height, float dt, FxMemory* memory,
                FramePlan& out, const Engine* engine = nullptr);

}  // namespace plat
