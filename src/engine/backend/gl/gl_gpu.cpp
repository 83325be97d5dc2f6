/*
 * Owns the GL objects behind the renderer: shader programs, vertex streams, the shadow map, the
 * glow targets, and caches of uploaded meshes and textures. init() comes first, with a GL context
 * current, since the later calls lean on the buffers and white texel it makes. While drawing,
 * mesh_for() and texture_for() turn engine assets into GL objects, uploading when the asset is new
 * or changed, and draw_instanced() draws a batch from the shared instance buffer. Each lookup
 * stamps its entry with the current frame number, and collect() drops entries by that stamp or
 * once their asset has died.
 */
#include "engine/backend/gl/gl_gpu.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/log.hpp"
#include "engine/render/font.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texgen.hpp"
#include "engine/render/ui_paint.hpp"

namespace plat {

namespace {

// Returns 0 after logging the driver's message, and a failed shader object is deleted here, so the
// caller has nothing to release. `name` serves the log alone.
GLuint compile(GLenum type, const gl_shaders::Source& src, const char* name) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, src.count, src.parts, nullptr);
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

// The interleaved layout upload() describes to GL: 36 bytes a vertex, with the fields at offsets
// 0, 12, 24 and 32. A change here needs the matching attribute calls changed there.
struct MeshVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};

uint8_t byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

// Allocates the storage without contents and leaves `tex` bound. Calling it again with another
// size respecifies the same texture name.
void depth_texture(GLuint tex, int size) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With compare mode on, a shadow sampler returns the result of "reference depth <= stored depth"
  // instead of the depth itself, and linear filtering can then soften the edge between lit and
  // shadowed.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

}  // namespace

// Both stages are compiled before either is checked, so one run logs the errors of both. Returns 0
// on failure with nothing left to free; otherwise the caller owns the program.
GLuint link_program(const gl_shaders::Source& vs, const gl_shaders::Source& fs, const char* name) {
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
  // Deleting an attached shader merely marks it; GL frees it together with the program, so neither
  // id has to be kept.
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

// Both overloads write to the program in use at the time, so glUseProgram must come first. The
// colour version drops alpha.
void set3(GLint loc, const Vec3& v) { glUniform3f(loc, v.x, v.y, v.z); }
void set3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

// Needs the context that made the objects to be current. GL ignores the name 0 in these delete
// calls, so a Gpu whose init() stopped early can be destroyed too.
GlRenderer::Gpu::~Gpu() {
  for (auto& [k, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
  for (auto& [k, f] : flares) glDeleteQueries(1, &f.query);
  GLuint bufs[] = {instance_vbo, fx_vbo, quad_ibo, ui_vbo};
  glDeleteBuffers(4, bufs);
  GLuint vaos[] = {fx_vao, ui_vao, empty_vao};
  glDeleteVertexArrays(3, vaos);
  GLuint texs[] = {white, font};
  glDeleteTextures(2, texs);
  if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
  // ensure_glow() generates both framebuffers, both textures and the depth buffer together, so the
  // first name answers for all five, even after a failed completeness check.
  if (glow_fbo[0]) {
    glDeleteFramebuffers(2, glow_fbo);
    glDeleteTextures(2, glow_tex);
    glDeleteRenderbuffers(1, &glow_depth);
  }
  if (shadow_tex) glDeleteTextures(1, &shadow_tex);
  for (GLuint p : {mesh.id, mesh_shadowed.id, sky.id, fx.id, ui.id, depth.id, post.id})
    if (p) glDeleteProgram(p);
}

bool GlRenderer::Gpu::init() {
  Gpu& g = *this;  // the programs' and buffers' set-up reads as it would from outside
  g.mesh.id = link_program(gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, "mesh");
  g.mesh_shadowed.id = link_program(gl_shaders::kMeshVertex, gl_shaders::kMeshFragmentShadowed, "mesh with shadows");
  g.sky.id = link_program(gl_shaders::kSkyVertex, gl_shaders::kSkyFragment, "sky");
  g.fx.id = link_program(gl_shaders::kFxVertex, gl_shaders::kFxFragment, "effects");
  g.ui.id = link_program(gl_shaders::kUiVertex, gl_shaders::kUiFragment, "overlay");
  g.depth.id = link_program(gl_shaders::kDepthVertex, gl_shaders::kDepthFragment, "depth");
  g.post.id = link_program(gl_shaders::kPostVertex, gl_shaders::kPostFragment, "glow");
  // Checked after all seven links, so the log names every broken program at once. Programs that
  // did link stay in their fields for the destructor to delete.
  if (!g.mesh.id || !g.mesh_shadowed.id || !g.sky.id || !g.fx.id || !g.ui.id || !g.depth.id || !g.post.id) return false;
  g.depth.view_proj = glGetUniformLocation(g.depth.id, "u_view_proj");
  g.post.tex = glGetUniformLocation(g.post.id, "u_tex");
  g.post.step = glGetUniformLocation(g.post.id, "u_step");
  g.post.strength = glGetUniformLocation(g.post.id, "u_strength");

  auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  // Locations belong to one linked program, so the two mesh variants are queried separately even
  // though the names match. A name a program does not use gives -1, which glUniform calls ignore.
  for (Gpu::MeshProgram* mp : {&g.mesh, &g.mesh_shadowed}) {
    auto& m = *mp;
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
    m.shadow_mat = u(m.id, "u_shadow_mat");
    m.shadow = u(m.id, "u_shadow");
    m.light_mat = u(m.id, "u_light_mat");
    m.light_color = u(m.id, "u_light_color");
    m.light_dir = u(m.id, "u_light_dir");
  }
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
  f.light = u(f.id, "u_light");
  g.ui.screen = u(g.ui.id, "u_screen");
  g.ui.font = u(g.ui.id, "u_font");
  g.ui.tex = u(g.ui.id, "u_tex");

  // upload() and draw_instanced() bind this one instance buffer for every mesh, so its name has to
  // exist before the first mesh is uploaded.
  glGenBuffers(1, &g.instance_vbo);
  glGenVertexArrays(1, &g.empty_vao);

  // Effects stream.
  glGenVertexArrays(1, &g.fx_vao);
  glGenBuffers(1, &g.fx_vbo);
  glBindVertexArray(g.fx_vao);
  // glVertexAttribPointer records whichever array buffer is bound at that moment, so the bind must
  // precede the pointers. The buffer may be filled later, as the vertex array refers to it by
  // name.
  glBindBuffer(GL_ARRAY_BUFFER, g.fx_vbo);
  const GLsizei fs = sizeof(FxVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<void*>(offsetof(FxVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<void*>(offsetof(FxVertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0. The same holds for the
  // overlay's and the meshes' colours.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, fs, reinterpret_cast<void*>(offsetof(FxVertex, rgba)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<void*>(offsetof(FxVertex, mode)));

  // Overlay stream.
  glGenVertexArrays(1, &g.ui_vao);
  glGenBuffers(1, &g.ui_vbo);
  glBindVertexArray(g.ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.ui_vbo);
  // The stride and offsets come from UiVertex itself, so reordering its fields is harmless, but
  // changing a field's type or size means changing the component count or type below.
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
  // Has to follow the creation of both stream vertex arrays, because ensure_quads() attaches the
  // index buffer to each of them.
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
  // Rows of one-byte pixels are tightly packed; with GL's default alignment of 4, an atlas whose
  // width is not a multiple of 4 would be read skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
  // GL's default minifying filter expects mipmaps. With just level 0 uploaded, the atlas would
  // count as incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glFrontFace(GL_CW);  // front faces wind clockwise in the left-handed world
  return true;
}

// Does nothing when the map already has this size. Otherwise it rebuilds and ends with framebuffer
// 0 bound, so the caller must bind its own target afterwards.
bool GlRenderer::Gpu::ensure_shadow_map(int size) {
  if (shadow_size == size && shadow_fbo) return true;
  if (!shadow_tex) glGenTextures(1, &shadow_tex);
  depth_texture(shadow_tex, size);
  if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
  // The framebuffer has depth and no colour attachment, so colour drawing and reading are switched
  // off; some GL versions call it incomplete otherwise. The setting is stored in the framebuffer
  // object, so once is enough.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    log_error("gl: the shadow map's framebuffer is incomplete; sun shadows are off");
    glDeleteFramebuffers(1, &shadow_fbo);
    // Clearing the name makes the next call try again from here, unlike the glow buffers, whose
    // failure is final. The texture is kept and reused.
    shadow_fbo = 0;
    shadow_size = -1;
    return false;
  }
  shadow_size = size;
  return true;
}

// Width and height must be above zero, because a zero-sized attachment makes a framebuffer
// incomplete, and one failure sets glow_failed, which turns glow off for the life of this object
// and keeps the error from being logged again.
bool GlRenderer::Gpu::ensure_glow(int w, int h) {
  if (glow_failed) return false;
  if (glow_fbo[0] && glow_w == w && glow_h == h) return true;
  if (!glow_fbo[0]) {
    glGenFramebuffers(2, glow_fbo);
    glGenTextures(2, glow_tex);
    glGenRenderbuffers(1, &glow_depth);
  }
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, glow_tex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping makes samples taken past an edge repeat the border texel instead of bringing in
    // light from the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, glow_fbo[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glow_tex[i], 0);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, glow_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, glow_fbo[0]);
  // Depth goes to the first framebuffer alone, so depth-tested drawing has to target glow_fbo[0];
  // the second holds colour only.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, glow_depth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, glow_fbo[1]);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    log_error("gl: the glow buffers are incomplete; glow is off");
    glow_failed = true;
    return false;
  }
  glow_w = w;
  glow_h = h;
  return true;
}

// Keeps one index buffer for both quad streams, grown by doubling and never shrunk. From 4096
// quads, a request for 5000 gives 8192. Growing leaves no vertex array bound, so call it before
// binding one to draw.
void GlRenderer::Gpu::ensure_quads(std::size_t quads) {
  if (quads <= quad_ibo_quads) return;
  std::size_t n = std::max<std::size_t>(quad_ibo_quads * 2, 1024);
  while (n < quads) n *= 2;
  std::vector<uint32_t> idx(n * 6);
  for (std::size_t q = 0; q < n; ++q) {
    const uint32_t b = uint32_t(q * 4);
    // Two triangles share the diagonal from corner 0 to corner 2, so a quad's four vertices must
    // be written in order round its edge. Quad 1 gives 4, 5, 6 and 4, 6, 7.
    const uint32_t v[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    std::memcpy(&idx[q * 6], v, sizeof v);
  }
  if (!quad_ibo) glGenBuffers(1, &quad_ibo);
  // Bound through a VAO-free target so no vertex array's element binding changes.
  glBindVertexArray(0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
  quad_ibo_quads = n;
  // The element buffer binding is part of a vertex array's state, so each stream needs it attached
  // in its own array.
  for (GLuint vao : {fx_vao, ui_vao}) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ibo);
  }
  glBindVertexArray(0);
}

// Returns null when the item's renderer no longer holds the mesh the item was made with. The raw
// pointer is read only after that check, while `owner` keeps the mesh alive through the upload.
GlRenderer::Gpu::MeshGpu* GlRenderer::Gpu::mesh_for(const DrawItem& d) {
  const Mesh* key = d.mesh;
  std::shared_ptr<Mesh> owner = d.renderer ? d.renderer->mesh : nullptr;
  if (!owner || owner.get() != key) return nullptr;
  MeshGpu& g = meshes[key];
  // A new mesh can land at a freed one's address with the same version number. The old weak
  // pointer has expired by then, so the lock gives null and the stale buffers are refilled.
  std::shared_ptr<Mesh> cached = g.owner.lock();
  // The counts catch edits that change the mesh's size; an edit that keeps both counts needs a
  // version bump to be seen.
  if (cached.get() != key || g.version != key->version || g.vertex_count != key->positions.size() ||
      g.index_count != key->indices.size() || !g.vao)
    upload(g, owner);
  g.used = frame;
  return &g;
}

void GlRenderer::Gpu::upload(MeshGpu& g, const std::shared_ptr<Mesh>& m) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  g.owner = m;
  g.version = m->version;
  // These are the mesh's own counts, not those of the expanded vertices below, because mesh_for()
  // compares them with the mesh.
  g.vertex_count = m->positions.size();
  g.index_count = m->indices.size();
  std::vector<MeshVertex> verts;
  std::vector<uint32_t> idx;
  // Unless there is exactly one normal per position, the given normals are ignored and the whole
  // mesh is flat shaded.
  const bool flat = m->normals.size() != m->positions.size();
  auto vertex = [&](uint32_t i, const Vec3& n) {
    MeshVertex v{};
    const Vec3& p = m->positions[i];
    v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
    // Missing texture coordinates stay at the zeros set by the initialiser, and missing colours
    // become white, which leaves the material's tint unchanged when multiplied.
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
        // Indices simply count up. A quad of 4 positions and 6 indices becomes 6 vertices indexed
        // 0 to 5, and a submesh starting at index 3 still begins at the second triangle.
        idx.push_back(uint32_t(verts.size()));
        verts.push_back(vertex(i, n));
      }
    }
  } else {
    verts.reserve(m->positions.size());
    for (uint32_t i = 0; i < m->positions.size(); ++i) verts.push_back(vertex(i, m->normals[i]));
    idx = m->indices;
  }
  // Bound before the buffers so that the element buffer below is recorded in this mesh's vertex
  // array and not in another one.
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
  // A 4x4 matrix fills four attribute slots, 4 to 7. Divisor 1 advances them once per instance
  // instead of per vertex. Their pointers are left to draw_instanced(), since the offset differs
  // per batch.
  for (int c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(GLuint(4 + c));
    glVertexAttribDivisor(GLuint(4 + c), 1);
  }
  glBindVertexArray(0);
}

// A missing texture gives the white texel. An upload changes the active unit's binding while a
// cache hit binds nothing, so callers must bind the returned id themselves.
GLuint GlRenderer::Gpu::texture_for(const std::shared_ptr<Texture>& t) {
  if (!t) return white;
  TexGpu& g = textures[t.get()];
  std::shared_ptr<Texture> cached = g.owner.lock();
  if (cached.get() != t.get() || g.version != t->version || !g.id) {
    if (!g.id) glGenTextures(1, &g.id);
    g.owner = t;
    g.version = t->version;
    // The pixels must fill w x h x 4 bytes, as GL reads that many: 64 x 32 takes 8192.
    const std::vector<uint8_t> px = texture_pixels(*t);
    const int w = std::max(t->width, 1), h = std::max(t->height, 1);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // A power of two has a single bit set, so it shares none with the number below it: 64 & 63 is
    // 0, but 100 & 99 is 96. Other sizes go without mipmaps.
    const bool pot = (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    const bool mips = t->mipmaps && pot;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    const bool nearest = t->filter == TextureFilter::nearest;
    // A mipmap filter is chosen only when the levels were generated, as the texture would be
    // incomplete without them. With mipmaps, "nearest" still blends between two levels but keeps
    // texels sharp within each.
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

// Expects the program and its uniforms to be set and the batch's matrices to be in instance_vbo
// already. The front-face setting stays as this batch left it.
void GlRenderer::Gpu::draw_instanced(const MeshBatch& b, const MeshGpu& mg) {
  const DrawItem& d = *b.item;
  // A mirroring transform reverses the winding on screen, so the front face flips with it;
  // otherwise culling would remove the wrong side.
  glFrontFace(b.mirrored ? GL_CCW : GL_CW);
  glBindVertexArray(mg.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  // Aiming the pointers at the batch's first matrix lets many batches share one buffer. With
  // 64-byte matrices, first_instance 10 starts at byte 640, and the four parts sit at 640, 656,
  // 672 and 688.
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(GLuint(4 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          reinterpret_cast<void*>(std::size_t(b.first_instance) * sizeof(Mat4) + std::size_t(c) * 16));
  // Clamping the start first keeps the subtraction below from wrapping. With 36 indices, a range
  // of 12 from 30 draws 6, and a range starting past the end draws nothing.
  const std::size_t first = std::min<std::size_t>(d.range.first_index, mg.index_count);
  const std::size_t count = std::min<std::size_t>(d.range.index_count, mg.index_count - first);
  if (count == 0) return;
  glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<void*>(first * 4),
                          GLsizei(b.instance_count));
  ++draw_calls;
}

// Frees entries whose asset has died or that went unused for more than 600 frames. Dropping a
// living asset costs only a new upload at its next lookup. Pointers from mesh_for() must not be
// kept across this call.
void GlRenderer::Gpu::collect() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.owner.expired() || frame - it->second.used > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      // erase() returns the following entry, so the iterator is advanced by hand only when nothing
      // was removed.
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = flares.begin(); it != flares.end();) {
    // Flare queries are dropped on age alone, after more than 120 frames without use.
    if (frame - it->second.used > 120) {
      glDeleteQueries(1, &it->second.query);
      it = flares.erase(it);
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

}  // namespace plat
