#include "engine/render/frame_plan.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/font.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/ribbons.hpp"

namespace plat {

void FramePlan::clear() {
  for (CameraPlan& c : cameras) {
    c.instances.clear();
    c.opaque.clear();
    c.transparent.clear();
    c.fx.clear();
    c.fx_batches.clear();
    c.lights.clear();
    c.flare_probes.clear();
    c.draw_calls = 0;
    c.triangles = 0;
  }
  has_sky = false;
  draw_calls = 0;
  triangles = 0;
}

namespace {

uint32_t pack(const Color& c) {
  auto b = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.0f)); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

float determinant3(const Mat4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

void batch_items(const std::vector<DrawItem>& items, bool transparent, CameraPlan& cam) {
  std::vector<MeshBatch>& out = transparent ? cam.transparent : cam.opaque;
  for (const DrawItem& d : items) {
    const bool mirrored = determinant3(d.world) < 0;
    MeshBatch* last = out.empty() ? nullptr : &out.back();
    // How near the camera any part of the item comes: its centre's depth less its radius.
    const Mesh::Bounds& bb = d.mesh->bounds();
    const float sx = Vec3{d.world.at(0, 0), d.world.at(1, 0), d.world.at(2, 0)}.length();
    const float sy = Vec3{d.world.at(0, 1), d.world.at(1, 1), d.world.at(2, 1)}.length();
    const float sz = Vec3{d.world.at(0, 2), d.world.at(1, 2), d.world.at(2, 2)}.length();
    const float near = d.view_depth - bb.extents().length() * std::max({sx, sy, sz});
    if (last && last->item->mesh == d.mesh && last->item->material == d.material &&
        last->item->range.first_index == d.range.first_index && last->item->range.index_count == d.range.index_count &&
        last->mirrored == mirrored) {
      ++last->instance_count;
      last->near_depth = std::min(last->near_depth, near);
    } else {
      out.push_back({&d, uint32_t(cam.instances.size()), 1, mirrored, transparent, near});
    }
    cam.instances.push_back(d.world);
    cam.triangles += int(d.range.index_count / 3);
  }
}

// Appends one quad (corners counter-clockwise from bottom-left as the viewer sees it) and puts
// it in a batch, merging with the previous batch when nothing differs.
struct FxWriter {
  CameraPlan& cam;
  void quad(const Vec3 p[4], const float uv[8], uint32_t rgba, FxMode mode, Blend blend, const Texture* tex,
            const std::shared_ptr<Texture>& tex_ref, bool depth_test) {
    for (int i = 0; i < 4; ++i) cam.fx.push_back({p[i], uv[i * 2], uv[i * 2 + 1], rgba, float(int(mode))});
    FxBatch* last = cam.fx_batches.empty() ? nullptr : &cam.fx_batches.back();
    if (last && last->blend == blend && last->mode == mode && last->texture == tex && last->depth_test == depth_test) {
      ++last->quad_count;
      return;
    }
    FxBatch b;
    b.blend = blend;
    b.mode = mode;
    b.texture = tex;
    b.texture_ref = tex_ref;
    b.depth_test = depth_test;
    b.first_quad = uint32_t(cam.fx.size() / 4 - 1);
    b.quad_count = 1;
    cam.fx_batches.push_back(std::move(b));
  }
  void billboard(const Vec3& c, float w, float h, float spin_deg, uint32_t rgba, FxMode mode, Blend blend,
                 const Texture* tex, const std::shared_ptr<Texture>& tex_ref, bool depth_test) {
    Vec3 r = cam.right * (w * 0.5f), u = cam.up * (h * 0.5f);
    if (spin_deg != 0) {
      const float s = std::sin(spin_deg * kDeg2Rad), co = std::cos(spin_deg * kDeg2Rad);
      const Vec3 r2 = r * co + u * (s * w / std::max(h, 1e-6f));
      const Vec3 u2 = u * co - r * (s * h / std::max(w, 1e-6f));
      r = r2;
      u = u2;
    }
    const Vec3 p[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
    static constexpr float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    quad(p, uv, rgba, mode, blend, tex, tex_ref, depth_test);
  }
};

struct FxLook {
  Blend blend;
  FxMode mode;
  const Texture* tex;
  std::shared_ptr<Texture> tex_ref;
  Color tint;
};

// How an effect's material draws it; `fallback` when it has none.
FxLook look_of(const Material* m, Blend fallback_blend, FxMode fallback_mode) {
  if (!m) return {fallback_blend, fallback_mode, nullptr, nullptr, Color::white()};
  const Blend b = m->blend() == Blend::opaque ? Blend::alpha : m->blend();
  if (m->main_texture) return {b, FxMode::texture, m->main_texture.get(), m->main_texture, m->color};
  return {b, fallback_mode, nullptr, nullptr, m->color};
}

void plan_particles(const CameraPass& pass, CameraPlan& cam, FxWriter& fx) {
  // Emitters far to near; within one, spawn order (young smoke over old reads right anyway).
  std::vector<std::pair<float, const ParticleEmitter*>> order;
  for (const ParticleEmitter* e : pass.particles) order.push_back({dot(e->object().position() - cam.eye, cam.forward), e});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Alpha-blended smoke first, then the additive glows over it.
  for (int additive = 0; additive < 2; ++additive) {
    for (const auto& [depth, e] : order) {
      const FxLook look = look_of(e->material.get(), Blend::additive, FxMode::soft_disc);
      if ((look.blend == Blend::additive) != bool(additive)) continue;
      for (const Particle& p : e->particles()) {
        const Color c = mul(p.color, look.tint);
        if (c.a <= 0.002f || p.size <= 0) continue;
        fx.billboard(e->world_position(p), p.size, p.size, p.spin, pack(c), look.mode, look.blend, look.tex,
                     look.tex_ref, true);
      }
    }
  }
}

void plan_lines(const CameraPass& pass, CameraPlan& cam, FxWriter& fx) {
  for (const LineRenderer* l : pass.lines) {
    const FxLook look = look_of(l->material.get(), Blend::alpha, FxMode::flat);
    const int n = l->position_count();
    for (int i = 0; i + 1 < n; ++i) {
      const Vec3 a = l->world_position(i), b = l->world_position(i + 1);
      const float ta = float(i) / float(n - 1), tb = float(i + 1) / float(n - 1);
      const Vec3 seg = b - a;
      if (seg.length_sq() < 1e-12f) continue;
      // The strip turns about its own axis to face the eye.
      Vec3 side = cross(seg, a - cam.eye).normalized();
      if (side.length_sq() < 0.5f) side = cam.right;
      const float wa = lerp_unclamped(l->start_width, l->end_width, ta) * 0.5f;
      const float wb = lerp_unclamped(l->start_width, l->end_width, tb) * 0.5f;
      const Color ca = mul(lerp(l->start_color, l->end_color, ta), look.tint);
      const Color cb = mul(lerp(l->start_color, l->end_color, tb), look.tint);
      // Colour varies along the strip; a quad has one colour in this stream, so long gradients
      // use the colour of each segment's middle.
      const Color cm = lerp(ca, cb, 0.5f);
      const Vec3 p[4] = {a - side * wa, b - side * wb, b + side * wb, a + side * wa};
      const float uv[8] = {ta, 0, tb, 0, tb, 1, ta, 1};
      fx.quad(p, uv, pack(cm), look.mode, look.blend, look.tex, look.tex_ref, true);
    }
  }
}

void plan_texts(const CameraPass& pass, CameraPlan& cam, FxWriter& fx) {
  if (pass.texts.empty()) return;
  const FontAtlas& font = FontAtlas::get();
  for (const TextMesh* t : pass.texts) {
    const float line = std::max(t->size, 0.0f);
    if (line <= 0) continue;
    TextStyle style;
    style.face = t->bold ? FontFace::bold : FontFace::regular;
    style.size = line / 1.2f;  // a line is 1.2 em
    style.line_spacing = t->line_spacing;
    style.align = t->alignment == TextAlignment::center ? TextAlign::center
                  : t->alignment == TextAlignment::right ? TextAlign::right : TextAlign::left;
    const TextLayout lay = font.layout(t->text, style);
    const int a = int(t->anchor);
    const int col = a % 3, row = a / 3;
    const float ax = -lay.width * 0.5f * col;
    const float ay = lay.height * 0.5f * row;
    const Object& o = t->object();
    Mat4 place;
    if (t->face_camera) {
      const Vec3 s = o.lossy_scale();
      const Vec3 pos = o.position();
      Mat4 m;
      const Vec3 r = cam.right * s.x, u = cam.up * s.y, f = cam.forward;
      for (int i = 0; i < 3; ++i) {
        m.at(i, 0) = r[i];
        m.at(i, 1) = u[i];
        m.at(i, 2) = f[i];
        m.at(i, 3) = pos[i];
      }
      place = m;
    } else {
      place = Mat4::trs(o.position(), o.rotation(), o.lossy_scale());
    }
    const uint32_t rgba = pack(t->color);
    for (const GlyphQuad& q : lay.quads) {
      const Vec3 p[4] = {place.transform_point({q.x0 + ax, q.y0 + ay, 0}), place.transform_point({q.x1 + ax, q.y0 + ay, 0}),
                         place.transform_point({q.x1 + ax, q.y1 + ay, 0}), place.transform_point({q.x0 + ax, q.y1 + ay, 0})};
      const float uv[8] = {q.u0, q.v0, q.u1, q.v0, q.u1, q.v1, q.u0, q.v1};
      fx.quad(p, uv, rgba, FxMode::font, Blend::alpha, nullptr, nullptr, true);
    }
  }
}

float remembered_glow(FxMemory* mem, const LensFlare& f, float dt) {
  const float target = std::max(f.brightness, 0.0f);
  if (!mem) return target;
  // The fade follows changes of a flare's brightness while it is in view (a script dimming a
  // lamp as it is blocked). A flare coming into view, the first time or after a while unseen,
  // shows its brightness at once: a lamp that is on is lit in the first frame that shows it,
  // a screenshot or a new car on the stage included.
  for (auto& g : mem->flares) {
    if (g.flare != &f) continue;
    if (g.seen + 1 < mem->counter || f.fade_speed <= 0) g.glow = target;
    g.glow = move_towards(g.glow, target, std::max(f.fade_speed, 0.0f) * dt * std::max(target, 1.0f));
    g.seen = mem->counter;
    return g.glow;
  }
  mem->flares.push_back({&f, target, mem->counter});
  return target;
}

void plan_flares(const CameraPass& pass, CameraPlan& cam, FxWriter& fx, float dt, FxMemory* mem) {
  const Camera& c = *pass.camera;
  const float tan_half = std::tan(std::clamp(c.field_of_view, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
  for (const LensFlare* f : pass.flares) {
    float glow = remembered_glow(mem, *f, dt);
    const Vec3 pos = f->object().position();
    if (f->cone > 0) {
      const float edge = std::cos(std::clamp(f->cone, 1.0f, 180.0f) * kDeg2Rad);
      const float facing = dot(f->object().forward(), (cam.eye - pos).normalized());
      const float t = std::clamp((facing - edge) / std::max(std::min(1.0f - edge, 0.35f), 1e-3f), 0.0f, 1.0f);
      glow *= t * t * (3 - 2 * t);
    }
    if (glow <= 0.001f) continue;
    const float depth = dot(pos - cam.eye, cam.forward);
    if (depth <= c.near_clip) continue;
    // Size on screen follows the brightness (a glow of brightness 1 is a sixth of the view
    // high: larger, a car's two lamps seen close, as in the garage, wash out its whole nose),
    // capped so a flare next to the lens does not white out the frame.
    const float frac = std::min(glow * 0.16f, 0.4f);
    const float view_h = c.orthographic ? 2 * c.orthographic_size : 2 * depth * tan_half;
    const float size = frac * view_h;
    // Pulled toward the eye so the glow sits in front of the lamp's own housing.
    const Vec3 at = pos - cam.forward * std::min(0.3f, depth * 0.5f);
    Color col = f->color;
    col.a = std::min(glow, 1.0f);
    // Every flare is the same soft glow: no sprite files exist to draw a named one. It is
    // depth tested: a lamp behind the car's own body (a chase view from behind) stays hidden
    // instead of glowing through the roof.
    FlareProbe probe;
    probe.flare = f;
    probe.at = at;
    probe.size = std::max(view_h * 0.004f, 0.01f);
    probe.first_quad = uint32_t(cam.fx.size() / 4);
    fx.billboard(at, size, size, 0, pack(col), FxMode::soft_disc, Blend::additive, nullptr, nullptr, true);
    // A thin horizontal streak, as a camera lens draws a bright lamp.
    Color streak = col;
    streak.a *= 0.45f;
    fx.billboard(at, size * 3.5f, size * 0.12f, 0, pack(streak), FxMode::soft_disc, Blend::additive, nullptr, nullptr, true);
    probe.quad_count = uint32_t(cam.fx.size() / 4) - probe.first_quad;
    cam.flare_probes.push_back(probe);
  }
}

void plan_ribbons(const std::vector<const RibbonSource*>& sources, std::vector<RibbonQuad>& quads, CameraPlan& cam,
                  FxWriter& fx) {
  for (const RibbonSource* source : sources) {
    if (!cam.pass->camera->sees_layer(source->object().layer)) continue;
    quads.clear();
    source->ribbon_quads(quads);
    static constexpr float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (const RibbonQuad& q : quads) {
      if (q.alpha <= 0.01f) continue;
      // Rubber on asphalt: nearly black, never fully opaque.
      fx.quad(q.corners, uv, pack(Color{0.04f, 0.04f, 0.04f, q.alpha * 0.75f}), FxMode::flat, Blend::alpha, nullptr,
              nullptr, true);
    }
  }
}

void plan_lights(const CameraPass& pass, CameraPlan& cam) {
  std::vector<std::pair<float, const Projector*>> order;
  for (const Projector* p : pass.projectors) order.push_back({(p->object().position() - cam.eye).length_sq(), p});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [d, p] : order) {
    if (int(cam.lights.size()) >= kMaxProjectedLights) break;
    const Object& o = p->object();
    float n = std::max(p->near_clip, 1e-3f), f = std::max(p->far_clip, n + 1e-3f);
    const float aspect = p->aspect > 1e-3f ? p->aspect : 1.0f;
    const Mat4 proj = p->orthographic ? Mat4::orthographic(std::max(p->orthographic_size, 1e-3f), aspect, n, f)
                                      : Mat4::perspective(std::clamp(p->field_of_view, 1.0f, 170.0f), aspect, n, f);
    ProjectedLight l;
    l.view_projection = proj * Mat4::view(o.position(), o.rotation());
    l.position = o.position();
    l.direction = o.forward();
    const Color mc = p->material->color;
    l.color = {mc.r * mc.a, mc.g * mc.a, mc.b * mc.a, 1};
    l.orthographic = p->orthographic;
    cam.lights.push_back(l);
  }
}

}  // namespace

void plan_frame(const DrawList& list, int screen_width, int screen_height, float dt, FxMemory* memory,
                FramePlan& out, const Engine* engine) {
  const std::vector<const RibbonSource*> ribbons =
      engine ? RibbonSource::in(*engine) : std::vector<const RibbonSource*>{};
  std::vector<RibbonQuad> ribbon_quads;
  out.clear();
  out.cameras.resize(list.passes.size());
  out.has_sky = list.has_sky;
  out.sky = list.sky;
  out.screen_width = screen_width;
  out.screen_height = screen_height;
  if (memory) ++memory->counter;
  for (std::size_t i = 0; i < list.passes.size(); ++i) {
    const CameraPass& pass = list.passes[i];
    CameraPlan& cam = out.cameras[i];
    cam.pass = &pass;
    cam.view_projection = pass.projection * pass.view;
    const Object& co = pass.camera->object();
    cam.eye = co.position();
    const Quat r = co.rotation();
    cam.right = r * Vec3::right();
    cam.up = r * Vec3::up();
    cam.forward = r * Vec3::forward();

    batch_items(pass.opaque, false, cam);
    // Opaque batches nearest first, so the depth test rejects hidden pixels before they are
    // shaded (what costs most on a phone, and on a software rasteriser).
    std::stable_sort(cam.opaque.begin(), cam.opaque.end(),
                     [](const MeshBatch& a, const MeshBatch& b) { return a.near_depth < b.near_depth; });
    batch_items(pass.transparent, true, cam);
    FxWriter fx{cam};
    plan_ribbons(ribbons, ribbon_quads, cam, fx);
    plan_lines(pass, cam, fx);
    plan_texts(pass, cam, fx);
    plan_particles(pass, cam, fx);
    plan_flares(pass, cam, fx, dt, memory);
    plan_lights(pass, cam);

    const bool sky_drawn = pass.camera->clear == ClearMode::sky;
    // One small occlusion test per flare, as well.
    cam.draw_calls = int(sky_drawn) + int(cam.opaque.size() + cam.transparent.size() + cam.fx_batches.size() +
                                          cam.flare_probes.size());
    cam.triangles += int(cam.fx.size() / 2);
    out.draw_calls += cam.draw_calls;
    out.triangles += cam.triangles;
  }
  if (memory) {
    // Flares not planned this frame are forgotten after a while; their component may be gone.
    auto& v = memory->flares;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const FxMemory::FlareGlow& g) { return g.seen + 2 < memory->counter; }),
            v.end());
  }
}

}  // namespace plat
