// The passes of a GL frame, in the order GlRenderer::draw() runs them:
//
//   clear_surface                    the whole surface black, like a letterbox
//   per camera of the plan:
//     begin_camera                   its viewport, its clear, its model matrices uploaded once
//     draw_sun_shadows               the sun's depth map round what it looks at (a shadow map size)
//     use_lit_meshes + draw_meshes   the opaque meshes, lit
//     draw_sky                       what the opaque meshes left empty
//     draw_meshes (transparent)      by queue, then far to near, blended: glass, contact
//                                    shadows, a see-through floor over a mirror image
//     flare_visibility + draw_effects  the flares' occlusion tests, then particles, ribbons,
//                                    3D text and flares dimmed by what their tests saw
//     draw_glow                      lamps, signs and flares blurred and added over (glow on)
//   draw_overlay                     the 2D overlay over the whole surface
//
// Each pass takes what it reads as arguments and sets the GL state it draws with; what it needs
// of an earlier pass (the camera's model matrices begin_camera uploads, the lit program) is in
// its arguments or said beside it. Each counts its draw calls in Gpu::draw_calls.
#pragma once

#include <optional>
#include <vector>

#include "engine/backend/gl/gl_gpu.hpp"

namespace plat {

struct UiFrame;

namespace gl_pass {

// The sky's light as the lit shaders take it, with defaults for a frame without a sky.
struct Lighting {
  bool from_sky = false;  // false: no sky in the frame, so no sun to cast shadows
  Vec3 sun_dir{0.3f, 0.8f, 0.2f};
  Color sun{1, 1, 1, 1};
  Color sun_tint{1, 1, 1, 1};  // the sun's colour before its intensity, for the sky's disc
  Color ambient{0.5f, 0.55f, 0.6f, 1};
  Color upper{0.3f, 0.45f, 0.8f, 1}, middle{0.55f, 0.7f, 0.9f, 1}, lower{0.8f, 0.86f, 0.92f, 1};
  Color fog{0.7f, 0.75f, 0.8f, 1};
  float fog_density = 0;
  float sun_intensity = 1;
};
Lighting lighting_of(const FramePlan& plan);

// A camera's rectangle on the surface, in pixels from the bottom left.
struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;
};

using Gpu = GlRenderer::Gpu;

void clear_surface(int width, int height);

// Sets the camera's viewport and scissor, clears what its clear mode asks and uploads its model
// matrices, which every mesh pass of the camera reads. Nothing (no pass) for an empty rectangle.
std::optional<Viewport> begin_camera(Gpu& g, const CameraPlan& cam);

// The lit opaque meshes seen from the sun into its depth map, over a square round what the
// camera looks at; returns the sun's view-projection for the lit pass to sample the map with,
// or nothing where there are no shadows (off, no sun, the camera casts none). Leaves the
// camera's viewport set again.
std::optional<Mat4> draw_sun_shadows(Gpu& g, const CameraPlan& cam, const Lighting& light, int map_size,
                                     const Viewport& view);

// Binds the lit mesh program (the build with the shadow lookups when `sun_shadow` is given)
// with the camera, the light, the projected lights and the sun's depth map.
Gpu::MeshProgram& use_lit_meshes(Gpu& g, const CameraPlan& cam, const Lighting& light, const Mat4* sun_shadow);

// Mesh batches with the bound lit program, each material's colour, texture, blend and culling.
void draw_meshes(Gpu& g, const Gpu::MeshProgram& mp, const std::vector<MeshBatch>& batches, bool transparent);

void draw_sky(Gpu& g, const CameraPlan& cam, const Lighting& light);

// The effects stream with every flare's quads dimmed by its occlusion tests, run here against
// the depth of the frame so far (what the opaque meshes wrote). Needs the effects program and
// stream bound (draw_effects binds them first).
const std::vector<FxVertex>& flare_visibility(Gpu& g, const CameraPlan& cam, float dt);

// Particles, ribbons, 3D text and flares: the effects program, the flares' tests, the batches.
// Returns the stream as drawn (flares dimmed), which the glow draws again.
const std::vector<FxVertex>& draw_effects(Gpu& g, const CameraPlan& cam, const Lighting& light, float dt);

// Lamps, signs and flares drawn again into a small buffer behind a depth-only copy of the
// scene (so what hides them hides their glow), blurred, and added over the camera's view.
void draw_glow(Gpu& g, const CameraPlan& cam, const Lighting& light, const std::vector<FxVertex>& fx,
               const Viewport& view);

void draw_overlay(Gpu& g, const UiFrame& ui, int width, int height);

}  // namespace gl_pass
}  // namespace plat
