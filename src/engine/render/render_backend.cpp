/*
 * Turns the engine's live components into one draw list per camera, then reduces that list to
 * counts for the null backend. For each camera, meshes pass layer, content and view-volume tests,
 * split into one item per submesh and are sorted. The other drawables are tested by layer and
 * content only. The list holds raw pointers into the components, so it must be rebuilt after the
 * scene changes. NullRenderBackend::draw() keeps the last list and its summary until the next
 * call.
 */
#include "engine/render/render_backend.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/live_list.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"

namespace plat {

// Passes are emptied, not removed, so their vectors keep their capacity for the next frame.
// Camera, matrices and pixel rectangle stay stale here until build_draw_list() overwrites them.
void DrawList::clear() {
  for (CameraPass& p : passes) {
    p.opaque.clear();
    p.transparent.clear();
    p.projectors.clear();
    p.flares.clear();
    p.particles.clear();
    p.lines.clear();
    p.texts.clear();
  }
  has_sky = false;
  sky = {};
}

namespace {

// A point c is on the inner side when dot(n, c) + d >= 0. With n of unit length that value is a
// distance, which can be compared with a radius.
struct Plane {
  Vec3 n;
  float d = 0;
};

// The six planes of a view-projection's clip volume, normals pointing inward.
void frustum_planes(const Mat4& vp, Plane out[6]) {
  // Clip space keeps -w <= x, y, z <= w. Each bound, written with the matrix rows, is a plane: x
  // >= -w becomes r3 + r0, and x <= w becomes r3 - r0.
  auto row = [&](int r) { return Vec4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vec4 p[6] = {{r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
                     {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
                     {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
  for (int i = 0; i < 6; ++i) {
    const Vec3 n{p[i].x, p[i].y, p[i].z};
    const float len = n.length();
    // A plane with no usable normal becomes n = 0, d = 1, which rejects nothing, instead of
    // dividing by almost zero.
    out[i] = len > 1e-12f ? Plane{n / len, p[i].w / len} : Plane{{0, 0, 0}, 1};
  }
}

bool sphere_visible(const Plane planes[6], const Vec3& c, float r) {
  // Rejects a sphere only when it lies wholly behind one plane. One near a corner of the volume
  // may pass although it is out of view; that costs a draw but never drops a visible mesh.
  for (int i = 0; i < 6; ++i)
    if (dot(planes[i].n, c) + planes[i].d < -r) return false;
  return true;
}

bool on_seen_layer(const Camera& cam, const Component& c) { return cam.sees_layer(c.object().layer); }

// A mesh that cannot be drawn is reported once per version.
bool check_mesh(const Mesh& m) {
  if (m.drawable()) return true;
  const std::string key = "mesh:" + m.name + "#" + std::to_string(m.version);
  // The version in the key lets a changed mesh be reported again. Meshes sharing both name and
  // version share one report.
  if (Log::get().first_time(key)) log_warn("mesh \"" + m.name + "\" not drawn: " + m.problem());
  return false;
}

}  // namespace

void build_draw_list(const Engine& engine, DrawList& out) {
  out.clear();
  const std::vector<Camera*> cams = Camera::all(engine);
  // Passes that survive the resize keep their storage, so a steady camera count reuses last
  // frame's vectors.
  out.passes.resize(cams.size());

  if (const Sky* sky = Sky::current(engine)) {
    out.has_sky = true;
    out.sky = sky->state();
  }

  const std::vector<MeshRenderer*> renderers = LiveList<MeshRenderer>::in(engine);
  for (std::size_t ci = 0; ci < cams.size(); ++ci) {
    const Camera& cam = *cams[ci];
    CameraPass& pass = out.passes[ci];
    pass.camera = &cam;
    pass.view = cam.view_matrix();
    pass.projection = cam.projection_matrix();
    pass.pixels = cam.pixel_rect();
    Plane planes[6];
    // Projection times view maps world to clip space, so the planes come out in world space, like
    // the sphere centres tested against them.
    frustum_planes(pass.projection * pass.view, planes);
    const Vec3 eye = cam.object().position();
    const Vec3 fwd = cam.object().forward();

    for (const MeshRenderer* r : renderers) {
      if (!on_seen_layer(cam, *r) || !r->mesh || r->materials.empty()) continue;
      const Mesh& mesh = *r->mesh;
      // An empty mesh is skipped before check_mesh(), so meshes left without vertices on purpose
      // are not logged.
      if (mesh.indices.empty() || !check_mesh(mesh)) continue;
      const Object& o = r->object();
      const Mat4 world = Mat4::trs(o.position(), o.rotation(), o.lossy_scale());
      const Mesh::Bounds& b = mesh.bounds();
      const Vec3 centre = world.transform_point(b.center());
      const Vec3 s = o.lossy_scale();
      // The largest absolute scale keeps the sphere around the mesh under uneven or mirrored
      // scaling: a scale of (1, -3, 2) multiplies the radius by 3.
      const float radius = b.extents().length() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
      if (!sphere_visible(planes, centre, radius)) continue;
      // Measured once per mesh, so all its submeshes share a depth and the stable sort keeps their
      // order among themselves.
      const float depth = dot(centre - eye, fwd);
      for (std::size_t i = 0; i < mesh.submesh_count(); ++i) {
        const Submesh range = mesh.submesh(i);
        const std::shared_ptr<Material> mat = r->material_for(i);
        if (range.index_count == 0 || !mat) continue;
        // The raw material pointer outlives the local shared_ptr because the renderer's own list
        // still holds the material.
        DrawItem item{r, &mesh, mat.get(), range, world, depth};
        (mat->blend() == Blend::opaque ? pass.opaque : pass.transparent).push_back(item);
      }
    }
    // The render queue decides first. Comparing addresses after that only brings equal materials
    // and meshes together; the order between different ones has no meaning.
    std::stable_sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.material->render_queue != b.material->render_queue) return a.material->render_queue < b.material->render_queue;
      if (a.material != b.material) return a.material < b.material;
      return a.mesh < b.mesh;
    });
    std::stable_sort(pass.transparent.begin(), pass.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
      // Depth counts only within one queue: depths 5, 20 and 12 there are drawn as 20, 12, 5.
      if (a.material->render_queue != b.material->render_queue) return a.material->render_queue < b.material->render_queue;
      return a.view_depth > b.view_depth;
    });

    LiveList<Projector>::each(engine, [&](const Projector& p) {
      if (on_seen_layer(cam, p) && p.material) pass.projectors.push_back(&p);
    });
    LiveList<LensFlare>::each(engine, [&](const LensFlare& f) {
      if (on_seen_layer(cam, f) && f.brightness > 0) pass.flares.push_back(&f);
    });
    // Asking for the count makes the emitter carry out its noted steps, so particles that have
    // died are gone before the test.
    LiveList<ParticleEmitter>::each(engine, [&](const ParticleEmitter& e) {
      if (on_seen_layer(cam, e) && e.particle_count() > 0) pass.particles.push_back(&e);
    });
    LiveList<LineRenderer>::each(engine, [&](const LineRenderer& l) {
      if (on_seen_layer(cam, l) && l.drawable()) pass.lines.push_back(&l);
    });
    LiveList<TextMesh>::each(engine, [&](const TextMesh& t) {
      if (on_seen_layer(cam, t) && !t.text.empty()) pass.texts.push_back(&t);
    });
  }
}

void NullRenderBackend::draw(const Engine& engine) {
  build_draw_list(engine, list_);
  ++frames_;
  // Counting starts from zero each frame. An object seen by two cameras is counted twice, as the
  // totals run over all passes.
  FrameSummary s;
  s.frame = engine.time().frame_count;
  s.cameras = static_cast<int>(list_.passes.size());
  for (const CameraPass& p : list_.passes) {
    for (const auto* items : {&p.opaque, &p.transparent})
      for (const DrawItem& d : *items) {
        ++s.draw_items;
        // Three indices make a triangle, so a range of 36 adds 12; a remainder is dropped.
        s.triangles += static_cast<int>(d.range.index_count / 3);
      }
    s.projectors += static_cast<int>(p.projectors.size());
    s.flares += static_cast<int>(p.flares.size());
    for (const ParticleEmitter* e : p.particles) s.particles += e->particle_count();
    s.lines += static_cast<int>(p.lines.size());
    s.texts += static_cast<int>(p.texts.size());
  }
  s.has_sky = list_.has_sky;
  s.sky = list_.sky;
  summary_ = s;
}

}  // namespace plat
