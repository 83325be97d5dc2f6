#include "engine/backend/gl/gl_renderer.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/backend/glfw/window.hpp"
#include "engine/core/log.hpp"
#include "engine/backend/gl/gl_shaders.hpp"
#include "engine/render/font.hpp"
#include "engine/render/renderers.hpp"
#include "engine/core/screen.hpp"
#include "engine/render/texgen.hpp"
#include "engine/render/ui_paint.hpp"

namespace plat {

namespace {

GLuint compile(GLenum type, const char* src, const char* name) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
    log_error(std::string("gl: shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
              " does not compile: " + buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs, const char* name) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, name), f = compile(GL_FRAGMENT_SHADER, fs, name);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    glGetProgramInfoLog(p, sizeof buf - 1, nullptr, buf);
    log_error(std::string("gl: shader ") + name + " does not link: " + buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct MeshVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};

uint8_t byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

void set3(GLint loc, const Vec3& v) { glUniform3f(loc, v.x, v.y, v.z); }
void set3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

}  // namespace

// Everything that holds GL names.
struct GlRenderer::Gpu {
  struct MeshProgram {
    GLuint id = 0;
    GLint view_proj, uv_st, color, emission, tex, lit, gloss, eye, sun_dir, sun_color, ambient, sky_upper, sky_lower,
        fog_color, fog_density, light_count, light_mat, light_color, light_dir;
  } mesh;
  struct SkyProgram {
    GLuint id = 0;
    GLint inv_view_proj, eye, upper, middle, lower, fog, sun_dir, sun_color, sun_intensity;
  } sky;
  struct FxProgram {
    GLuint id = 0;
    GLint view_proj, eye, fog_density, fog_color, tex, font, additive;
  } fx;
  struct UiProgram {
    GLuint id = 0;
    GLint screen, font, tex;
  } ui;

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
  std::unordered_map<const Mesh*, MeshGpu> meshes;
  std::unordered_map<const Texture*, TexGpu> textures;
  GLuint instance_vbo = 0;
  GLuint fx_vao = 0, fx_vbo = 0, quad_ibo = 0;
  std::size_t quad_ibo_quads = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  GLuint empty_vao = 0;
  GLuint white = 0, font = 0;
  uint64_t frame = 0;

  ~Gpu() {
    for (auto& [k, m] : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    GLuint bufs[] = {instance_vbo, fx_vbo, quad_ibo, ui_vbo};
    glDeleteBuffers(4, bufs);
    GLuint vaos[] = {fx_vao, ui_vao, empty_vao};
    glDeleteVertexArrays(3, vaos);
    GLuint texs[] = {white, font};
    glDeleteTextures(2, texs);
    for (GLuint p : {mesh.id, sky.id, fx.id, ui.id})
      if (p) glDeleteProgram(p);
  }

  // A quad index buffer (0 1 2, 0 2 3 per quad) long enough for `quads`.
  void ensure_quads(std::size_t quads) {
    if (quads <= quad_ibo_quads) return;
    std::size_t n = std::max<std::size_t>(quad_ibo_quads * 2, 1024);
    while (n < quads) n *= 2;
    std::vector<uint32_t> idx(n * 6);
    for (std::size_t q = 0; q < n; ++q) {
      const uint32_t b = uint32_t(q * 4);
      const uint32_t v[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
      std::memcpy(&idx[q * 6], v, sizeof v);
    }
    if (!quad_ibo) glGenBuffers(1, &quad_ibo);
    // Bound through a VAO-free target so no vertex array's element binding changes.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    quad_ibo_quads = n;
    for (GLuint vao : {fx_vao, ui_vao}) {
      glBindVertexArray(vao);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo);
    }
    glBindVertexArray(0);
  }

  MeshGpu* mesh_for(const DrawItem& d) {
    const Mesh* key = d.mesh;
    std::shared_ptr<Mesh> owner = d.renderer ? d.renderer->mesh : nullptr;
    if (!owner || owner.get() != key) return nullptr;
    MeshGpu& g = meshes[key];
    std::shared_ptr<Mesh> cached = g.owner.lock();
    if (cached.get() != key || g.version != key->version || g.vertex_count != key->positions.size() ||
        g.index_count != key->indices.size() || !g.vao)
      upload(g, owner);
    g.used = frame;
    return &g;
  }

  void upload(MeshGpu& g, const std::shared_ptr<Mesh>& m) {
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.owner = m;
    g.version = m->version;
    g.vertex_count = m->positions.size();
    g.index_count = m->indices.size();
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> idx;
    const bool flat = m->normals.size() != m->positions.size();
    auto vertex = [&](uint32_t i, const Vec3& n) {
      MeshVertex v{};
      const Vec3& p = m->positions[i];
      v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
      v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
      if (i < m->uvs.size()) v.uv[0] = m->uvs[i].x, v.uv[1] = m->uvs[i].y;
      const Color c = i < m->colors.size() ? m->colors[i] : Color::white();
      v.color[0] = byte(c.r), v.color[1] = byte(c.g), v.color[2] = byte(c.b), v.color[3] = byte(c.a);
      return v;
    };
    if (flat) {
      // No normals given: each triangle gets its own vertices and its face normal, so the
      // index ranges of the submeshes still point at the same triangles.
      verts.reserve(m->indices.size());
      for (std::size_t t = 0; t + 2 < m->indices.size(); t += 3) {
        const uint32_t a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
        // Clockwise front faces in a left-handed world: (b - a) x (c - a) points at the viewer.
        const Vec3 n = cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]).normalized();
        for (uint32_t i : {a, b, c}) {
          idx.push_back(uint32_t(verts.size()));
          verts.push_back(vertex(i, n));
        }
      }
    } else {
      verts.reserve(m->positions.size());
      for (uint32_t i = 0; i < m->positions.size(); ++i) verts.push_back(vertex(i, m->normals[i]));
      idx = m->indices;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    for (int c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(GLuint(4 + c));
      glVertexAttribDivisor(GLuint(4 + c), 1);
    }
    glBindVertexArray(0);
  }

  GLuint texture_for(const std::shared_ptr<Texture>& t) {
    if (!t) return white;
    TexGpu& g = textures[t.get()];
    std::shared_ptr<Texture> cached = g.owner.lock();
    if (cached.get() != t.get() || g.version != t->version || !g.id) {
      if (!g.id) glGenTextures(1, &g.id);
      g.owner = t;
      g.version = t->version;
      const std::vector<uint8_t> px = texture_pixels(*t);
      const int w = std::max(t->width, 1), h = std::max(t->height, 1);
      glBindTexture(GL_TEXTURE_2D, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      const bool pot = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
      const bool mips = t->mipmaps && pot;
      if (mips) glGenerateMipmap(GL_TEXTURE_2D);
      const bool nearest = t->filter == TextureFilter::nearest;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      mips ? (nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR) : (nearest ? GL_NEAREST : GL_LINEAR));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
      const GLint wrap = t->wrap == TextureWrap::clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    g.used = frame;
    return g.id;
  }

  // Drops GPU copies of assets that are gone, or that nothing drew for a long while.
  void collect() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired() || frame - it->second.used > 600) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.owner.expired() || frame - it->second.used > 600) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

GlRenderer::GlRenderer(Window& w) : window_(w), gpu_(std::make_unique<Gpu>()) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(Window& window) {
  std::unique_ptr<GlRenderer> r(new GlRenderer(window));
  if (!r->init()) return nullptr;
  return r;
}

void GlRenderer::check(const char* where) {
#ifdef SLIPANGLE_GL_CHECKS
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
  Gpu& g = *gpu_;
  g.mesh.id = link(gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, "mesh");
  g.sky.id = link(gl_shaders::kSkyVertex, gl_shaders::kSkyFragment, "sky");
  g.fx.id = link(gl_shaders::kFxVertex, gl_shaders::kFxFragment, "effects");
  g.ui.id = link(gl_shaders::kUiVertex, gl_shaders::kUiFragment, "overlay");
  if (!g.mesh.id || !g.sky.id || !g.fx.id || !g.ui.id) return false;

  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  auto& m = g.mesh;
  m.view_proj = u(m.id, "u_view_proj");
  m.uv_st = u(m.id, "u_uv_st");
  m.color = u(m.id, "u_color");
  m.emission = u(m.id, "u_emission");
  m.tex = u(m.id, "u_tex");
  m.lit = u(m.id, "u_lit");
  m.gloss = u(m.id, "u_gloss");
  m.eye = u(m.id, "u_eye");
  m.sun_dir = u(m.id, "u_sun_dir");
  m.sun_color = u(m.id, "u_sun_color");
  m.ambient = u(m.id, "u_ambient");
  m.sky_upper = u(m.id, "u_sky_upper");
  m.sky_lower = u(m.id, "u_sky_lower");
  m.fog_color = u(m.id, "u_fog_color");
  m.fog_density = u(m.id, "u_fog_density");
  m.light_count = u(m.id, "u_light_count");
  m.light_mat = u(m.id, "u_light_mat");
  m.light_color = u(m.id, "u_light_color");
  m.light_dir = u(m.id, "u_light_dir");
  auto& s = g.sky;
  s.inv_view_proj = u(s.id, "u_inv_view_proj");
  s.eye = u(s.id, "u_eye");
  s.upper = u(s.id, "u_upper");
  s.middle = u(s.id, "u_middle");
  s.lower = u(s.id, "u_lower");
  s.fog = u(s.id, "u_fog");
  s.sun_dir = u(s.id, "u_sun_dir");
  s.sun_color = u(s.id, "u_sun_color");
  s.sun_intensity = u(s.id, "u_sun_intensity");
  auto& f = g.fx;
  f.view_proj = u(f.id, "u_view_proj");
  f.eye = u(f.id, "u_eye");
  f.fog_density = u(f.id, "u_fog_density");
  f.fog_color = u(f.id, "u_fog_color");
  f.tex = u(f.id, "u_tex");
  f.font = u(f.id, "u_font");
  f.additive = u(f.id, "u_additive");
  g.ui.screen = u(g.ui.id, "u_screen");
  g.ui.font = u(g.ui.id, "u_font");
  g.ui.tex = u(g.ui.id, "u_tex");

  glGenBuffers(1, &g.instance_vbo);
  glGenVertexArrays(1, &g.empty_vao);

  // Effects stream.
  glGenVertexArrays(1, &g.fx_vao);
  glGenBuffers(1, &g.fx_vbo);
  glBindVertexArray(g.fx_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.fx_vbo);
  const GLsizei fs = sizeof(FxVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<void*>(offsetof(FxVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<void*>(offsetof(FxVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, fs, reinterpret_cast<void*>(offsetof(FxVertex, rgba)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<void*>(offsetof(FxVertex, mode)));

  // Overlay stream.
  glGenVertexArrays(1, &g.ui_vao);
  glGenBuffers(1, &g.ui_vbo);
  glBindVertexArray(g.ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.ui_vbo);
  const GLsizei us = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, lx)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, shape)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, fill)));
  glBindVertexArray(0);
  g.ensure_quads(4096);

  // A white texel stands in for "no texture", so one shader path serves both.
  glGenTextures(1, &g.white);
  glBindTexture(GL_TEXTURE_2D, g.white);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  const FontAtlas& atlas = FontAtlas::get();
  glGenTextures(1, &g.font);
  glBindTexture(GL_TEXTURE_2D, g.font);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glFrontFace(GL_CW);  // front faces wind clockwise in the left-handed world
  check("set-up");
  log_info(std::string("gl: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

namespace {

struct LightingState {
  Vec3 sun_dir{0.3f, 0.8f, 0.2f};
  Color sun{1, 1, 1, 1};
  Color ambient{0.5f, 0.55f, 0.6f, 1};
  Color upper{0.3f, 0.45f, 0.8f, 1}, middle{0.55f, 0.7f, 0.9f, 1}, lower{0.8f, 0.86f, 0.92f, 1};
  Color fog{0.7f, 0.75f, 0.8f, 1};
  float fog_density = 0;
  float sun_intensity = 1;
};

LightingState lighting_of(const FramePlan& plan) {
  LightingState l;
  if (!plan.has_sky) return l;
  const SkyState& s = plan.sky;
  l.sun_dir = s.sun_direction.normalized();
  if (l.sun_dir.length_sq() < 0.5f) l.sun_dir = {0, 1, 0};
  l.sun_intensity = std::max(s.sun_intensity, 0.0f);
  l.sun = {s.sun_color.r * l.sun_intensity, s.sun_color.g * l.sun_intensity, s.sun_color.b * l.sun_intensity, 1};
  l.ambient = s.ambient;
  l.upper = s.upper;
  l.middle = s.middle;
  l.lower = s.lower;
  l.fog = s.fog;
  l.fog_density = std::max(s.fog_density, 0.0f);
  return l;
}

}  // namespace

void GlRenderer::draw(const Engine& engine) {
  Gpu& g = *gpu_;
  ++g.frame;
  const int fb_w = window_.framebuffer_width(), fb_h = window_.framebuffer_height();
  const double now = engine.time().real_time;
  const float dt = last_time_ < 0 ? 0.0f : float(std::clamp(now - last_time_, 0.0, 0.25));
  last_time_ = now;

  const auto t0 = std::chrono::steady_clock::now();
  build_draw_list(engine, list_);
  plan_frame(list_, fb_w, fb_h, dt, &fx_memory_, plan_, &engine);
  stats_.plan_ms = float(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

  int calls = 0;
  const LightingState L = lighting_of(plan_);

  glViewport(0, 0, fb_w, fb_h);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Whatever no camera covers is black, like a letterbox.
  glClearColor(0, 0, 0, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (const CameraPlan& cam : plan_.cameras) {
    const CameraPass& pass = *cam.pass;
    const Camera& camera = *pass.camera;
    const int vx = int(std::lround(pass.pixels.x)), vy = int(std::lround(pass.pixels.y));
    const int vw = int(std::lround(pass.pixels.w)), vh = int(std::lround(pass.pixels.h));
    if (vw <= 0 || vh <= 0) continue;
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    switch (camera.clear) {
      case ClearMode::sky:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case ClearMode::solid_color:
        glClearColor(camera.background.r, camera.background.g, camera.background.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case ClearMode::depth_only:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case ClearMode::nothing:
        break;
    }

    // Meshes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(g.mesh.id);
    glUniformMatrix4fv(g.mesh.view_proj, 1, GL_FALSE, cam.view_projection.m);
    set3(g.mesh.eye, cam.eye);
    set3(g.mesh.sun_dir, L.sun_dir);
    set3(g.mesh.sun_color, L.sun);
    set3(g.mesh.ambient, L.ambient);
    set3(g.mesh.sky_upper, L.upper);
    set3(g.mesh.sky_lower, L.lower);
    set3(g.mesh.fog_color, L.fog);
    glUniform1f(g.mesh.fog_density, L.fog_density);
    glUniform1i(g.mesh.tex, 0);
    {
      float mats[16 * kMaxProjectedLights] = {}, cols[4 * kMaxProjectedLights] = {}, dirs[4 * kMaxProjectedLights] = {};
      const int n = int(std::min<std::size_t>(cam.lights.size(), kMaxProjectedLights));
      for (int i = 0; i < n; ++i) {
        const ProjectedLight& l = cam.lights[std::size_t(i)];
        std::memcpy(&mats[i * 16], l.view_projection.m, sizeof(float) * 16);
        cols[i * 4] = l.color.r, cols[i * 4 + 1] = l.color.g, cols[i * 4 + 2] = l.color.b, cols[i * 4 + 3] = 1;
        dirs[i * 4] = l.direction.x, dirs[i * 4 + 1] = l.direction.y, dirs[i * 4 + 2] = l.direction.z;
        dirs[i * 4 + 3] = l.orthographic ? 1.0f : 0.0f;
      }
      glUniform1i(g.mesh.light_count, n);
      if (n > 0) {
        glUniformMatrix4fv(g.mesh.light_mat, n, GL_FALSE, mats);
        glUniform4fv(g.mesh.light_color, n, cols);
        glUniform4fv(g.mesh.light_dir, n, dirs);
      }
    }
    // Every model matrix of the camera in one upload; batches point into it.
    glBindBuffer(GL_ARRAY_BUFFER, g.instance_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cam.instances.size() * sizeof(Mat4)), cam.instances.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);

    auto draw_batches = [&](const std::vector<MeshBatch>& batches, bool transparent) {
      const Material* bound_mat = nullptr;
      for (const MeshBatch& b : batches) {
        const DrawItem& d = *b.item;
        Gpu::MeshGpu* mg = g.mesh_for(d);
        if (!mg) continue;
        const Material& mat = *d.material;
        if (&mat != bound_mat) {
          bound_mat = &mat;
          const Blend blend = mat.blend();
          const bool unlit = mat.shader == "unlit" || blend == Blend::additive;
          glUniform1i(g.mesh.lit, unlit ? 0 : 1);
          glUniform4f(g.mesh.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
          const Color em = mat.has_color("_EmissionColor") ? mat.get_color("_EmissionColor") : Color::black();
          glUniform3f(g.mesh.emission, em.r, em.g, em.b);
          glUniform1f(g.mesh.gloss, std::clamp(mat.get_float("_Glossiness", 0.0f), 0.0f, 1.0f));
          glUniform4f(g.mesh.uv_st, mat.main_texture_scale.x, mat.main_texture_scale.y, mat.main_texture_offset.x,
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
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(mg->vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.instance_vbo);
        for (int c = 0; c < 4; ++c)
          glVertexAttribPointer(GLuint(4 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                                reinterpret_cast<void*>(std::size_t(b.first_instance) * sizeof(Mat4) + std::size_t(c) * 16));
        // A range past the uploaded indices (a mesh changed without a new version) is cut.
        const std::size_t first = std::min<std::size_t>(d.range.first_index, mg->index_count);
        const std::size_t count = std::min<std::size_t>(d.range.index_count, mg->index_count - first);
        if (count == 0) continue;
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(first * 4), GLsizei(b.instance_count));
        ++calls;
      }
      glFrontFace(GL_CW);
    };
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    draw_batches(cam.opaque, false);
    check("opaque meshes");

    // Sky.
    if (camera.clear == ClearMode::sky) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      glUseProgram(g.sky.id);
      const Mat4 inv = cam.view_projection.inverse();
      glUniformMatrix4fv(g.sky.inv_view_proj, 1, GL_FALSE, inv.m);
      set3(g.sky.eye, cam.eye);
      set3(g.sky.upper, L.upper);
      set3(g.sky.middle, L.middle);
      set3(g.sky.lower, L.lower);
      set3(g.sky.fog, L.fog);
      set3(g.sky.sun_dir, L.sun_dir);
      set3(g.sky.sun_color, plan_.has_sky ? plan_.sky.sun_color : Color::white());
      glUniform1f(g.sky.sun_intensity, L.sun_intensity);
      glBindVertexArray(g.empty_vao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++calls;
      glDepthMask(GL_TRUE);
      check("sky");
    }

    glUseProgram(g.mesh.id);
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    draw_batches(cam.transparent, true);
    check("transparent meshes");

    // Effects.
    if (!cam.fx_batches.empty()) {
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glUseProgram(g.fx.id);
      glUniformMatrix4fv(g.fx.view_proj, 1, GL_FALSE, cam.view_projection.m);
      set3(g.fx.eye, cam.eye);
      glUniform1f(g.fx.fog_density, L.fog_density);
      set3(g.fx.fog_color, L.fog);
      glUniform1i(g.fx.tex, 0);
      glUniform1i(g.fx.font, 1);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, g.font);
      glActiveTexture(GL_TEXTURE0);
      g.ensure_quads(cam.fx.size() / 4);
      glBindVertexArray(g.fx_vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.fx_vbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cam.fx.size() * sizeof(FxVertex)), cam.fx.data(), GL_STREAM_DRAW);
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
        glDrawElements(GL_TRIANGLES, GLsizei(b.quad_count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::size_t(b.first_quad) * 6 * 4));
        ++calls;
      }
      glDepthMask(GL_TRUE);
      check("effects");
    }
  }

  // The overlay, over the whole surface.
  if (ui_ && !ui_->vertices.empty()) {
    glViewport(0, 0, fb_w, fb_h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the overlay shader writes premultiplied colour
    glUseProgram(g.ui.id);
    glUniform2f(g.ui.screen, float(fb_w), float(fb_h));
    glUniform1i(g.ui.font, 1);
    glUniform1i(g.ui.tex, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.font);
    glActiveTexture(GL_TEXTURE0);
    g.ensure_quads(ui_->vertices.size() / 4);
    glBindVertexArray(g.ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.ui_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui_->vertices.size() * sizeof(UiVertex)), ui_->vertices.data(),
                 GL_STREAM_DRAW);
    // Laid out for another size (a resize this frame): scale it onto this one.
    for (const UiBatch& b : ui_->batches) {
      if (b.quad_count == 0) continue;
      if (b.clip.w > 0 && b.clip.h > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(int(b.clip.x), int(b.clip.y), int(std::ceil(b.clip.w)), int(std::ceil(b.clip.h)));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glBindTexture(GL_TEXTURE_2D, b.texture_ref ? g.texture_for(b.texture_ref) : g.white);
      glDrawElements(GL_TRIANGLES, GLsizei(b.quad_count * 6), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(std::size_t(b.first_quad) * 6 * 4));
      ++calls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    check("overlay");
  }
  glBindVertexArray(0);

  if (g.frame % 120 == 0) g.collect();
  ++stats_.frames;
  stats_.draw_calls = calls;
  stats_.triangles = plan_.triangles;
  stats_.meshes_uploaded = int(g.meshes.size());
  stats_.textures_uploaded = int(g.textures.size());
}

Image8 GlRenderer::read_pixels() const {
  Image8 img;
  img.width = window_.framebuffer_width();
  img.height = window_.framebuffer_height();
  if (img.width <= 0 || img.height <= 0) return {};
  img.rgba.resize(std::size_t(img.width) * img.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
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
