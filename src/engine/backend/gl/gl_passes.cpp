#include "engine/backend/gl/gl_passes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/renderers.hpp"
#include "engine/render/ui_paint.hpp"

namespace plat::gl_pass {

namespace {

// The opaque batches `keep` accepts, into the bound depth target only, seen through
// `view_proj`: the sun's depth map, and what stands in front of the glow.
template <class Keep>
void draw_depth_only(Gpu& g, const std::vector<MeshBatch>& batches, const Mat4& view_proj, Keep keep) {
  glUseProgram(g.depth.id);
  glUniformMatrix4fv(g.depth.view_proj, 1, GL_FALSE, view_proj.m);
  for (const MeshBatch& b : batches) {
    if (!keep(*b.item->material)) continue;
    if (Gpu::MeshGpu* mg = g.mesh_for(*b.item)) g.draw_instanced(b, *mg);
  }
  glFrontFace(GL_CW);
}

// "_Glow" says how strongly a material glows (lamps, signs); the rest only hide glows.
float glow_of(const Material& m) { return m.get_float("_Glow", 0.0f); }

void set_viewport(const Viewport& v) {
  glViewport(v.x, v.y, v.w, v.h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.x, v.y, v.w, v.h);
}

// The fx vertex stream's quads as index ranges of the shared quad index buffer.
void draw_quads(uint32_t first_quad, uint32_t quad_count) {
  glDrawElements(GL_TRIANGLES, GLsizei(quad_count * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(std::size_t(first_quad) * 6 * 4));
}

// Where waiting for a query's answer within the frame is possible: a browser never answers
// before the page's next frame, so there the first answer comes a frame late.
#if defined(__EMSCRIPTEN__)
constexpr bool kCanWaitForQueries = true;
#else
constexpr bool kCanWaitForQueries = true;
#endif

}  // namespace

Lighting lighting_of(const FramePlan& plan) {
  Lighting l;
  if (!plan.has_sky) return l;
  l.from_sky = true;
  const SkyState& s = plan.sky;
  l.sun_dir = s.sun_direction.normalized();
  if (l.sun_dir.length_sq() < 0.5f) l.sun_dir = {0, 1, 0};
  l.sun_intensity = std::max(s.sun_intensity, 0.0f);
  l.sun = {s.sun_color.r * l.sun_intensity, s.sun_color.g * l.sun_intensity, s.sun_color.b * l.sun_intensity, 1};
  l.sun_tint = s.sun_color;
  l.ambient = s.ambient;
  l.upper = s.upper;
  l.middle = s.middle;
  l.lower = s.lower;
  l.fog = s.fog;
  l.fog_density = std::max(s.fog_density, 0.0f);
  return l;
}

void clear_surface(int width, int height) {
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::optional<Viewport> begin_camera(Gpu& g, const CameraPlan& cam) {
  const CameraPass& pass = *cam.pass;
  const Camera& camera = *pass.camera;
  Viewport v;
  v.x = int(std::lround(pass.pixels.x));
  v.y = int(std::lround(pass.pixels.y));
  v.w = int(std::lround(pass.pixels.w));
  v.h = int(std::lround(pass.pixels.h));
  if (v.w <= 0 || v.h <= 0) return std::nullopt;
  set_viewport(v);
  glDepthMask(GL_TRUE);
  switch (camera.clear) {
    case ClearMode::sky:
    case ClearMode::depth_only:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearMode::solid_color:
      glClearColor(camera.background.r, camera.background.g, camera.background.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearMode::nothing:
      break;
  }
  // Every model matrix of the camera in one upload; batches point into it.
  glBindBuffer(GL_ARRAY_BUFFER, g.instance_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cam.instances.size() * sizeof(Mat4)), cam.instances.data(), GL_STREAM_DRAW);
  return v;
}

std::optional<Mat4> draw_sun_shadows(Gpu& g, const CameraPlan& cam, const Lighting& light, int map_size,
                                     const Viewport& view) {
  const Camera& camera = *cam.pass->camera;
  if (map_size <= 0 || !light.from_sky || light.sun_intensity <= 0.05f || camera.shadow_distance <= 0 || cam.opaque.empty()) return std::nullopt;
  if (!g.ensure_shadow_map(std::clamp(map_size, 256, 4096))) return std::nullopt;
  const float reach = camera.shadow_distance;
  const Quat q = Quat::look_rotation(light.sun_dir * -1.0f);
  const Vec3 right = q * Vec3::right(), up = q * Vec3::up();
  Vec3 focus = cam.eye + cam.forward * (reach * 0.7f);
  // Snapped to whole texels across the sun's view, so edges do not crawl as the camera moves.
  const float texel = 2 * reach / float(g.shadow_size);
  const float fr = dot(focus, right), fu = dot(focus, up);
  focus = focus + right * (std::round(fr / texel) * texel - fr) + up * (std::round(fu / texel) * texel - fu);
  const float depth = reach * 4 + 60;
  const Mat4 sun_vp = Mat4::orthographic(reach, 1, 1, depth * 2) * Mat4::view(focus + light.sun_dir * depth, q);

  glBindFramebuffer(GL_FRAMEBUFFER, g.shadow_fbo);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, g.shadow_size, g.shadow_size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin awnings and open shells cast too
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  // Lamps, signs and backdrops (unlit) cast nothing.
  draw_depth_only(g, cam.opaque, sun_vp, [](const Material& m) { return m.shader != "unlit"; });
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  set_viewport(view);
  glBindVertexArray(0);
  return sun_vp;
}

Gpu::MeshProgram& use_lit_meshes(Gpu& g, const CameraPlan& cam, const Lighting& light, const Mat4* sun_shadow) {
  // The build without the shadow lookups where there are no shadows: a software rasteriser
  // would run them for every pixel, branch or not.
  Gpu::MeshProgram& mp = sun_shadow ? g.mesh_shadowed : g.mesh;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glUseProgram(mp.id);
  glUniformMatrix4fv(mp.view_proj, 1, GL_FALSE, cam.view_projection.m);
  set3(mp.eye, cam.eye);
  set3(mp.sun_dir, light.sun_dir);
  set3(mp.sun_color, light.sun);
  set3(mp.ambient, light.ambient);
  set3(mp.sky_upper, light.upper);
  set3(mp.sky_lower, light.lower);
  set3(mp.fog_color, light.fog);
  glUniform1f(mp.fog_density, light.fog_density);
  glUniform1i(mp.tex, 0);
  float mats[16 * kMaxProjectedLights] = {}, cols[4 * kMaxProjectedLights] = {}, dirs[4 * kMaxProjectedLights] = {};
  const int n = int(std::min<std::size_t>(cam.lights.size(), kMaxProjectedLights));
  for (int i = 0; i < n; ++i) {
    const ProjectedLight& l = cam.lights[std::size_t(i)];
    std::memcpy(&mats[i * 16], l.view_projection.m, sizeof(float) * 16);
    cols[i * 4] = l.color.r, cols[i * 4 + 1] = l.color.g, cols[i * 4 + 2] = l.color.b, cols[i * 4 + 3] = 1;
    dirs[i * 4] = l.direction.x, dirs[i * 4 + 1] = l.direction.y, dirs[i * 4 + 2] = l.direction.z;
    dirs[i * 4 + 3] = l.orthographic ? 1.0f : 0.0f;
  }
  glUniform1i(mp.light_count, n);
  if (n > 0) {
    glUniformMatrix4fv(mp.light_mat, n, GL_FALSE, mats);
    glUniform4fv(mp.light_color, n, cols);
    glUniform4fv(mp.light_dir, n, dirs);
  }
  if (sun_shadow) {
    glUniformMatrix4fv(mp.shadow_mat, 1, GL_FALSE, sun_shadow->m);
    glUniform1i(mp.shadow, 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, g.shadow_tex);
    glActiveTexture(GL_TEXTURE0);
  }
  return mp;
}

void draw_meshes(Gpu& g, const Gpu::MeshProgram& mp, const std::vector<MeshBatch>& batches, bool transparent) {
  glUseProgram(mp.id);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const Material* bound = nullptr;
  for (const MeshBatch& b : batches) {
    Gpu::MeshGpu* mg = g.mesh_for(*b.item);
    if (!mg) continue;
    const Material& mat = *b.item->material;
    if (&mat != bound) {
      bound = &mat;
      const Blend blend = mat.blend();
      const bool unlit = mat.shader == "unlit" || blend == Blend::additive;
      glUniform1i(mp.lit, unlit ? 0 : 1);
      glUniform4f(mp.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
      const Color em = mat.has_color("_EmissionColor") ? mat.get_color("_EmissionColor") : Color::black();
      glUniform3f(mp.emission, em.r, em.g, em.b);
      glUniform1f(mp.gloss, std::clamp(mat.get_float("_Glossiness", 0.0f), 0.0f, 1.0f));
      glUniform4f(mp.uv_st, mat.main_texture_scale.x, mat.main_texture_scale.y, mat.main_texture_offset.x,
                  mat.main_texture_offset.y);
      glBindTexture(GL_TEXTURE_2D, g.texture_for(mat.main_texture));
      if (!transparent) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      } else if (blend == Blend::additive) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
      } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      }
      if (mat.get_float("_Cull", 2.0f) < 0.5f) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
    }
    g.draw_instanced(b, *mg);
  }
  glFrontFace(GL_CW);
  glDepthMask(GL_TRUE);
}

void draw_sky(Gpu& g, const CameraPlan& cam, const Lighting& light) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(g.sky.id);
  const Mat4 inv = cam.view_projection.inverse();
  glUniformMatrix4fv(g.sky.inv_view_proj, 1, GL_FALSE, inv.m);
  set3(g.sky.eye, cam.eye);
  set3(g.sky.upper, light.upper);
  set3(g.sky.middle, light.middle);
  set3(g.sky.lower, light.lower);
  set3(g.sky.fog, light.fog);
  set3(g.sky.sun_dir, light.sun_dir);
  set3(g.sky.sun_color, light.sun_tint);
  glUniform1f(g.sky.sun_intensity, light.sun_intensity);
  glBindVertexArray(g.empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++g.draw_calls;
  glDepthMask(GL_TRUE);
}

const std::vector<FxVertex>& flare_visibility(Gpu& g, const CameraPlan& cam, float dt) {
  if (cam.flare_probes.empty()) return cam.fx;
  const uint64_t camera = cam.pass->camera->serial();
  std::vector<Gpu::FlareVis*> vis;
  vis.reserve(cam.flare_probes.size());
  // The answers that have come in since the last frame.
  for (const FlareProbe& p : cam.flare_probes) {
    Gpu::FlareVis& v = g.flares[{p.flare, p.flare->serial(), camera}];
    vis.push_back(&v);
    if (v.used + 1 < g.frame) {
      // Out of view for a while (or new): what it saw then is no answer for now. A test still
      // out is dropped; beginning the next one on its query discards it.
      v.visible = -1;
      v.pending = false;
    }
    v.used = g.frame;
    if (!v.query) glGenQueries(1, &v.query);
    if (!v.pending) continue;
    GLuint ready = 0;
    glGetQueryObjectuiv(v.query, GL_QUERY_RESULT_AVAILABLE, &ready);
    if (!ready) continue;
    GLuint passed = 0;
    glGetQueryObjectuiv(v.query, GL_QUERY_RESULT, &passed);
    v.pending = false;
    const float target = passed ? 1.0f : 0.0f;
    v.visible = v.visible < 0 ? target : move_towards(v.visible, target, std::max(dt, 1.0f / 60.0f) * 12.0f);
  }
  // New tests: a tiny quad at each glow's centre against the depth of the frame, drawing nothing.
  // The opaque meshes have written all the depth there is (the sky, blended meshes and effects
  // write none), so the test sees what the frame will show.
  std::vector<FxVertex>& probes = g.probe_scratch;
  probes.clear();
  for (const FlareProbe& p : cam.flare_probes) {
    const Vec3 r = cam.right * (p.size * 0.5f), u = cam.up * (p.size * 0.5f);
    for (const Vec3& q : {p.at - r - u, p.at + r - u, p.at + r + u, p.at - r + u})
      probes.push_back({q, 0.5f, 0.5f, 0xffffffffu, float(int(FxMode::flat))});
  }
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(probes.size() * sizeof(FxVertex)), probes.data(), GL_STREAM_DRAW);
  glEnable(GL_DEPTH_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  for (std::size_t i = 0; i < vis.size(); ++i) {
    Gpu::FlareVis& v = *vis[i];
    if (v.pending) continue;
    glBeginQuery(GL_ANY_SAMPLES_PASSED_CONSERVATIVE, v.query);
    draw_quads(uint32_t(i), 1);
    glEndQuery(GL_ANY_SAMPLES_PASSED_CONSERVATIVE);
    v.pending = true;
    ++g.draw_calls;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A flare never answered for waits for its first answer, so a lamp in plain view shines in
  // the first frame it is drawn (a screenshot, the first frame of a photo) and one behind a
  // body stays dark. It costs a wait for the rasteriser once per flare.
  if (kCanWaitForQueries)
    for (Gpu::FlareVis* v : vis) {
      if (v->visible >= 0 || !v->pending) continue;
      GLuint passed = 0;
      glGetQueryObjectuiv(v->query, GL_QUERY_RESULT, &passed);
      v->pending = false;
      v->visible = passed ? 1.0f : 0.0f;
    }
  // Each flare's glow and streak dimmed by what its tests saw; unanswered ones stay dark.
  g.fx_scratch = cam.fx;
  for (std::size_t k = 0; k < vis.size(); ++k) {
    const FlareProbe& p = cam.flare_probes[k];
    const float seen = vis[k]->visible < 0 ? 0.0f : clamp01(vis[k]->visible);
    const std::size_t end = std::min<std::size_t>(std::size_t(p.first_quad + p.quad_count) * 4, g.fx_scratch.size());
    for (std::size_t i = std::size_t(p.first_quad) * 4; i < end; ++i) {
      uint32_t& c = g.fx_scratch[i].rgba;
      const uint32_t a = uint32_t(std::lround(float(c >> 24) * seen));
      c = (c & 0x00ffffffu) | (a << 24);
    }
  }
  return g.fx_scratch;
}

const std::vector<FxVertex>& draw_effects(Gpu& g, const CameraPlan& cam, const Lighting& light, float dt) {
  if (cam.fx_batches.empty()) return cam.fx;
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glUseProgram(g.fx.id);
  glUniformMatrix4fv(g.fx.view_proj, 1, GL_FALSE, cam.view_projection.m);
  set3(g.fx.eye, cam.eye);
  glUniform1f(g.fx.fog_density, light.fog_density);
  set3(g.fx.fog_color, light.fog);
  // What lights a puff of smoke: the sky's ambient and the sun from above, no more than white.
  const float sun_up = std::max(light.sun_dir.y, 0.0f);
  glUniform3f(g.fx.light, std::min(light.ambient.r + light.sun.r * sun_up, 1.0f),
              std::min(light.ambient.g + light.sun.g * sun_up, 1.0f), std::min(light.ambient.b + light.sun.b * sun_up, 1.0f));
  glUniform1i(g.fx.tex, 0);
  glUniform1i(g.fx.font, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, g.font);
  glActiveTexture(GL_TEXTURE0);
  g.ensure_quads(std::max(cam.fx.size() / 4, cam.flare_probes.size()));
  glBindVertexArray(g.fx_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.fx_vbo);
  const std::vector<FxVertex>& fx = flare_visibility(g, cam, dt);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fx.size() * sizeof(FxVertex)), fx.data(), GL_STREAM_DRAW);
  for (const FxBatch& b : cam.fx_batches) {
    if (b.blend == Blend::additive) {
      glBlendFunc(GL_ONE, GL_ONE);
      glUniform1i(g.fx.additive, 1);
    } else {
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUniform1i(g.fx.additive, 0);
    }
    if (b.depth_test) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, b.mode == FxMode::texture ? g.texture_for(b.texture_ref) : g.white);
    draw_quads(b.first_quad, b.quad_count);
    ++g.draw_calls;
  }
  glDepthMask(GL_TRUE);
  return fx;
}

void draw_glow(Gpu& g, const CameraPlan& cam, const Lighting& light, const std::vector<FxVertex>& fx,
               const Viewport& view) {
  if (!g.ensure_glow(std::max(view.w / 4, 1), std::max(view.h / 4, 1))) return;
  glBindFramebuffer(GL_FRAMEBUFFER, g.glow_fbo[0]);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, g.glow_w, g.glow_h);
  glClearColor(0, 0, 0, 0);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  // What stands in front: depth only (the camera's model matrices are still in instance_vbo).
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  draw_depth_only(g, cam.opaque, cam.view_projection, [](const Material& m) { return glow_of(m) <= 0; });
  // The glowing surfaces in their own colour.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  Gpu::MeshProgram& mp = g.mesh;  // unlit: the sun's shadows do not matter
  glUseProgram(mp.id);
  glUniformMatrix4fv(mp.view_proj, 1, GL_FALSE, cam.view_projection.m);
  set3(mp.eye, cam.eye);
  set3(mp.fog_color, light.fog);
  glUniform1f(mp.fog_density, light.fog_density);
  glUniform1i(mp.tex, 0);
  glUniform1i(mp.lit, 0);
  for (const MeshBatch& b : cam.opaque) {
    const Material& mat = *b.item->material;
    const float k = glow_of(mat);
    if (k <= 0) continue;
    Gpu::MeshGpu* mg = g.mesh_for(*b.item);
    if (!mg) continue;
    glUniform4f(mp.color, mat.color.r * k, mat.color.g * k, mat.color.b * k, mat.color.a);
    glUniform3f(mp.emission, 0, 0, 0);
    glUniform4f(mp.uv_st, mat.main_texture_scale.x, mat.main_texture_scale.y, mat.main_texture_offset.x,
                mat.main_texture_offset.y);
    glBindTexture(GL_TEXTURE_2D, g.texture_for(mat.main_texture));
    g.draw_instanced(b, *mg);
  }
  glFrontFace(GL_CW);
  // Flares and glowing particles.
  if (!cam.fx_batches.empty()) {
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(g.fx.id);
    glUniform1i(g.fx.additive, 1);
    glBindVertexArray(g.fx_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.fx_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fx.size() * sizeof(FxVertex)), fx.data(), GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_2D, g.white);
    for (const FxBatch& b : cam.fx_batches) {
      if (b.blend != Blend::additive || b.mode != FxMode::soft_disc) continue;
      if (b.depth_test) glEnable(GL_DEPTH_TEST);
      else glDisable(GL_DEPTH_TEST);
      draw_quads(b.first_quad, b.quad_count);
      ++g.draw_calls;
    }
    glDepthMask(GL_TRUE);
  }
  // Blur there and back, then add it over the view.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(g.post.id);
  glUniform1i(g.post.tex, 0);
  glBindVertexArray(g.empty_vao);
  for (int pass = 0; pass < 2; ++pass) {
    glBindFramebuffer(GL_FRAMEBUFFER, g.glow_fbo[1 - pass]);
    glBindTexture(GL_TEXTURE_2D, g.glow_tex[pass]);
    glUniform2f(g.post.step, pass == 0 ? 1.0f / float(g.glow_w) : 0.0f, pass == 0 ? 0.0f : 1.0f / float(g.glow_h));
    glUniform1f(g.post.strength, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++g.draw_calls;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  set_viewport(view);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, g.glow_tex[0]);
  glUniform2f(g.post.step, 0, 0);
  glUniform1f(g.post.strength, 1.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++g.draw_calls;
  glDisable(GL_BLEND);
}

void draw_overlay(Gpu& g, const UiFrame& ui, int width, int height) {
  if (ui.vertices.empty()) return;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the overlay shader writes premultiplied colour
  glUseProgram(g.ui.id);
  glUniform2f(g.ui.screen, float(width), float(height));
  glUniform1i(g.ui.font, 1);
  glUniform1i(g.ui.tex, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, g.font);
  glActiveTexture(GL_TEXTURE0);
  g.ensure_quads(ui.vertices.size() / 4);
  glBindVertexArray(g.ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui.vertices.size() * sizeof(UiVertex)), ui.vertices.data(), GL_STREAM_DRAW);
  for (const UiBatch& b : ui.batches) {
    if (b.quad_count == 0) continue;
    if (b.clip.w > 0 && b.clip.h > 0) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(int(b.clip.x), int(b.clip.y), int(std::ceil(b.clip.w)), int(std::ceil(b.clip.h)));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, b.texture_ref ? g.texture_for(b.texture_ref) : g.white);
    draw_quads(b.first_quad, b.quad_count);
    ++g.draw_calls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace plat::gl_pass
