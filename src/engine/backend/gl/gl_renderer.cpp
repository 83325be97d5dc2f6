/*
 * Runs one frame: measures the time since the last one, turns the engine's state into a draw list
 * and a plan, sends each camera's passes to GL, then paints the overlay. create() hands out a
 * renderer only after init() has succeeded, so draw() can rely on the Gpu state the passes share.
 * The passes read plan_ by reference, so it must stay unchanged until the last camera is done.
 * last_time_ and fx_memory_ carry over between frames, and stats_ is settled at the end of each.
 */
#include "engine/backend/gl/gl_renderer.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/backend/gl/gl_gpu.hpp"
#include "engine/backend/gl/gl_passes.hpp"
#include "engine/core/log.hpp"
#include "engine/render/ui_paint.hpp"

namespace plat {

GlRenderer::GlRenderer(GlContext& w) : window_(w), gpu_(std::make_unique<Gpu>()) {}
// Defined here because destroying the unique_ptr needs the whole Gpu type, which the header only
// declares.
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(GlContext& window) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(window));
  if (!r->init()) return nullptr;
  return r;
}

void GlRenderer::check(const char* where) {
#ifdef SLIPANGLE_GL_CHECKS
  // glGetError returns one flag per call and several can be pending, so it is read until clear;
  // the bound ends the loop even if GL keeps reporting an error.
  for (int i = 0; i < 8; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    ++stats_.gl_errors;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(e));
    log_error(std::string("gl: error ") + code + " after " + where);
  }
#else
  (void)where;
#endif
}

bool GlRenderer::init() {
  if (!gpu_->init()) return false;
  check("set-up");
  log_info(std::string("gl: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

void GlRenderer::draw(const Engine& engine) {
  Gpu& g = *gpu_;
  ++g.frame;
  g.draw_calls = 0;
  const int fb_w = window_.framebuffer_width(), fb_h = window_.framebuffer_height();
  const double now = engine.time().real_time;
  // The first frame gets 0, a clock that steps back also gives 0, and a 2 s stall counts as 0.25
  // s, so effects don't leap ahead.
  const float dt = last_time_ < 0 ? 0.0f : float(std::clamp(now - last_time_, 0.0, 0.25));
  last_time_ = now;

  const auto t0 = std::chrono::steady_clock::now();
  build_draw_list(engine, list_);
  plan_frame(list_, fb_w, fb_h, dt, &fx_memory_, plan_, &engine);
  stats_.plan_ms = float(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

  using namespace gl_pass;
  const Lighting light = lighting_of(plan_);
  clear_surface(fb_w, fb_h);
  for (const CameraPlan& cam : plan_.cameras) {
    const std::optional<Viewport> view = begin_camera(g, cam);
    if (!view) continue;
    const Camera& camera = *cam.pass->camera;
    const std::optional<Mat4> sun = draw_sun_shadows(g, cam, light, quality_.shadow_map, *view);
    check("sun shadows");
    const Gpu::MeshProgram& lit = use_lit_meshes(g, cam, light, sun ? &*sun : nullptr);
    draw_meshes(g, lit, cam.opaque, false);
    check("opaque meshes");
    if (camera.clear == ClearMode::sky) {
      draw_sky(g, cam, light);
      check("sky");
    }
    draw_meshes(g, lit, cam.transparent, true);
    check("transparent meshes");
    const std::vector<FxVertex>& fx = draw_effects(g, cam, light, dt);
    check("effects");
    if (quality_.glow) {
      draw_glow(g, cam, light, fx, *view);
      check("glow");
    }
  }
  if (ui_) {
    draw_overlay(g, *ui_, fb_w, fb_h);
    check("overlay");
  }
  // Unbound so that a later index buffer binding can't alter the vertex array drawn last.
  glBindVertexArray(0);

  if (g.frame % 120 == 0) g.collect();
  ++stats_.frames;
  stats_.draw_calls = g.draw_calls;
  stats_.triangles = plan_.triangles;
  stats_.meshes_uploaded = int(g.meshes.size());
  stats_.textures_uploaded = int(g.textures.size());
}

std::string GlRenderer::gpu_name() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

Image8 GlRenderer::read_pixels() const {
  Image8 img;
  img.width = window_.framebuffer_width();
  img.height = window_.framebuffer_height();
  if (img.width <= 0 || img.height <= 0) return {};
  // The widening to size_t comes first, so the product isn't computed in int, where a huge surface
  // could overflow.
  img.rgba.resize(std::size_t(img.width) * img.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // glReadPixels delivers the bottom row first, while callers are promised the top row first.
  flip_rows(img);
  // The surface may keep alpha from blending; a screenshot is opaque.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool GlRenderer::screenshot(const std::string& path) const {
  const Image8 img = read_pixels();
  if (img.rgba.empty()) {
    log_error("gl: no frame to take a screenshot of");
    return false;
  }
  return write_png(path, img);
}

}  // namespace plat
