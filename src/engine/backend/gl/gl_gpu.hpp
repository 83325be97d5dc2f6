// What the GL renderer holds on the GPU: its programs, the GPU copies of meshes and textures,
// the streams for effects and the overlay, the sun's depth map, the glow buffers and the flares'
// occlusion queries. Only the renderer's own sources include this.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backend/gl/gl_renderer.hpp"
#include "engine/backend/gl/gl_shaders.hpp"

namespace plat {

// Compiles and links a program from its two sources; 0 (and a log line) if either fails.
GLuint link_program(const gl_shaders::Source& vertex, const gl_shaders::Source& fragment, const char* name);

void set3(GLint loc, const Vec3& v);
void set3(GLint loc, const Color& c);

struct GlRenderer::Gpu {
  // The lit mesh shader's uniforms (both builds, with and without sun shadows).
  struct MeshProgram {
    GLuint id = 0;
    GLint view_proj, uv_st, color, emission, tex, lit, gloss, eye, sun_dir, sun_color, ambient, sky_upper, sky_lower,
        fog_color, fog_density, light_count, light_mat, light_color, light_dir, shadow_mat, shadow;
  } mesh, mesh_shadowed;
  struct DepthProgram {
    GLuint id = 0;
    GLint view_proj;
  } depth;
  struct PostProgram {
    GLuint id = 0;
    GLint tex, step, strength;
  } post;
  struct SkyProgram {
    GLuint id = 0;
    GLint inv_view_proj, eye, upper, middle, lower, fog, sun_dir, sun_color, sun_intensity;
  } sky;
  struct FxProgram {
    GLuint id = 0;
    GLint view_proj, eye, fog_density, fog_color, tex, font, additive, light;
  } fx;
  struct UiProgram {
    GLuint id = 0;
    GLint screen, font, tex;
  } ui;

  // The sun's depth map and its framebuffer.
  GLuint shadow_fbo = 0, shadow_tex = 0;
  int shadow_size = 0;
  // The glow buffers: two small colour targets (the first with depth) the blur goes between.
  GLuint glow_fbo[2] = {}, glow_tex[2] = {}, glow_depth = 0;
  int glow_w = 0, glow_h = 0;
  bool glow_failed = false;

  struct MeshGpu {
    std::weak_ptr<Mesh> owner;
    uint64_t version = 0;
    std::size_t vertex_count = 0, index_count = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t used = 0;
  };
  struct TexGpu {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    GLuint id = 0;
    uint64_t used = 0;
  };
  // Occlusion tests of the flares, per camera and flare: an answer arrives a frame later and the
  // drawn glow follows it at a quick fade; where the context can wait for one, a flare's first
  // answer is waited for, so it shows (or hides) in the first frame it is drawn. A flare not
  // tested in the frame before starts afresh.
  struct FlareVis {
    GLuint query = 0;
    bool pending = false;
    float visible = -1;  // no answer yet: the first one is taken as it is
    uint64_t used = 0;
  };
  // By the flare and the camera, their serials with the flare's address: a flare made after
  // another was freed may take its address, never its serial within one engine.
  using FlareKey = std::tuple<const void*, uint64_t, uint64_t>;
  std::map<FlareKey, FlareVis> flares;
  std::vector<FxVertex> fx_scratch, probe_scratch;
  std::unordered_map<const Mesh*, MeshGpu> meshes;
  std::unordered_map<const Texture*, TexGpu> textures;
  GLuint instance_vbo = 0;
  GLuint fx_vao = 0, fx_vbo = 0, quad_ibo = 0;
  std::size_t quad_ibo_quads = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  GLuint empty_vao = 0;
  GLuint white = 0, font = 0;
  uint64_t frame = 0;
  int draw_calls = 0;  // this frame, every pass

  ~Gpu();
  // Builds the programs and the shared buffers and textures; false if a shader fails.
  bool init();

  // The depth map at `size` texels a side; false (shadows off this frame) if it cannot be made.
  bool ensure_shadow_map(int size);
  // The glow targets at w x h; false (glow off) if they cannot be made.
  bool ensure_glow(int w, int h);
  // A quad index buffer (0 1 2, 0 2 3 per quad) long enough for `quads`.
  void ensure_quads(std::size_t quads);
  // The GPU copy of the item's mesh, uploaded (again) when new or changed; null if the item's
  // renderer no longer holds that mesh.
  MeshGpu* mesh_for(const DrawItem& d);
  GLuint texture_for(const std::shared_ptr<Texture>& t);
  // Draws the batch's instances of its mesh range with the bound program: the vertex arrays,
  // the batch's block of model matrices (in instance_vbo), the winding of a mirrored batch.
  // A range past the uploaded indices (a mesh changed without a new version) is cut.
  void draw_instanced(const MeshBatch& b, const MeshGpu& mg);
  // Drops GPU copies of assets that are gone, or that nothing drew for a long while.
  void collect();

 private:
  void upload(MeshGpu& g, const std::shared_ptr<Mesh>& m);
};

}  // namespace plat
