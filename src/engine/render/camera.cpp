/*
 * Keeps the enabled cameras findable and converts points between world, viewport and screen space.
 * Viewport coordinates run 0..1 across the camera's rectangle, screen coordinates are pixels, and
 * z is carried along in both as the distance in front of the camera. World conversions go through
 * view space, and view_point() undoes the projection done in world_to_viewport(), so the two must
 * change together. Every path uses the same limits on clip distances, field of view and size, so
 * odd field values still give usable numbers.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/live_list.hpp"
#include "engine/core/screen.hpp"

namespace plat {

void Camera::on_enable() { LiveList<Camera>::add(this); }
void Camera::on_disable() { LiveList<Camera>::remove(this); }

Camera* Camera::main(const Engine& e) {
  const auto cams = LiveList<Camera>::in(e);
  // The first tagged camera in list order wins, whatever its depth; with no tag the first enabled
  // camera serves, and with none the result is null.
  for (Camera* c : cams)
    if (c->object().tag == "MainCamera") return c;
  return cams.empty() ? nullptr : cams.front();
}

std::vector<Camera*> Camera::all(const Engine& e) {
  auto cams = LiveList<Camera>::in(e);
  // The stable sort keeps cameras of equal depth in list order, so their order does not flicker
  // between calls.
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cams;
}

bool Camera::sees_layer(int layer) const {
  // Shifting a 32-bit mask by a number outside 0..31 is undefined, so such layers are refused
  // first.
  if (layer < 0 || layer > 31) return false;
  return (culling_mask >> layer) & 1u;
}

ViewRect Camera::pixel_rect() const {
  const Screen s = Screen::of(engine());
  // A rectangle partly off the screen is cut to it, as the screen is all there is to draw on.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // The far edges are cut rather than the size: x = -0.25 with w = 0.5 leaves 0..0.25, a quarter
  // of the screen.
  const float x1 = std::clamp(rect.x + rect.w, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.h, 0.0f, 1.0f);
  return {x0 * s.width, y0 * s.height, std::max(x1 - x0, 0.0f) * s.width, std::max(y1 - y0, 0.0f) * s.height};
}

float Camera::aspect() const {
  const ViewRect r = pixel_rect();
  // An empty viewport draws nothing; a square aspect keeps the conversions finite meanwhile.
  if (r.w < 1e-3f || r.h < 1e-3f) return 1.0f;
  return r.w / r.h;
}

namespace {
// Clip distances a projection can work with, whatever the fields hold.
void sane_clips(float& n, float& f) {
  // Written as !(a > b) so that NaN fails the test and is replaced too. Near 0.3 with far 0.1
  // moves far to about 0.301.
  if (!(n > 1e-4f)) n = 1e-4f;
  if (!(f > n * 1.0001f)) f = n * 1.0001f + 1e-3f;
}
float sane_fov(float fov) { return std::clamp(std::isfinite(fov) ? fov : 60.0f, 1e-3f, 179.0f); }
}  // namespace

Mat4 Camera::view_matrix() const { return Mat4::view(object().position(), object().rotation()); }

Mat4 Camera::projection_matrix() const {
  float n = near_clip, f = far_clip;
  sane_clips(n, f);
  if (orthographic) return Mat4::orthographic(std::max(orthographic_size, 1e-4f), aspect(), n, f);
  return Mat4::perspective(sane_fov(field_of_view), aspect(), n, f);
}

Vec3 Camera::world_to_viewport(const Vec3& world) const {
  // The inverse rotation brings the offset into view space, where z points forward.
  const Vec3 v = object().rotation().inverse() * (world - object().position());
  const float a = aspect();
  float nx, ny;
  if (orthographic) {
    const float h = std::max(orthographic_size, 1e-4f);
    nx = v.x / (h * a);
    ny = v.y / h;
  } else {
    const float t = std::tan(sane_fov(field_of_view) * kDeg2Rad * 0.5f);
    // On the camera plane itself there is no projection; report the centre.
    const float z = std::fabs(v.z) < 1e-6f ? (v.z < 0 ? -1e-6f : 1e-6f) : v.z;
    nx = v.x / (z * t * a);
    ny = v.y / (z * t);
  }
  // Maps -1..1 to 0..1. A negative z tells the caller the point is behind the camera, where x and
  // y come out mirrored.
  return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, v.z};
}

Vec3 Camera::viewport_to_screen(const Vec3& vp) const {
  const ViewRect r = pixel_rect();
  return {r.x + vp.x * r.w, r.y + vp.y * r.h, vp.z};
}

Vec3 Camera::screen_to_viewport(const Vec3& sp) const {
  const ViewRect r = pixel_rect();
  // An empty viewport divides by 1 instead of 0.
  const float w = r.w < 1e-3f ? 1.0f : r.w, h = r.h < 1e-3f ? 1.0f : r.h;
  return {(sp.x - r.x) / w, (sp.y - r.y) / h, sp.z};
}

Vec3 Camera::world_to_screen(const Vec3& world) const { return viewport_to_screen(world_to_viewport(world)); }

Vec3 Camera::view_point(float vx, float vy, float z) const {
  const float nx = vx * 2.0f - 1.0f, ny = vy * 2.0f - 1.0f;
  const float a = aspect();
  if (orthographic) {
    const float h = std::max(orthographic_size, 1e-4f);
    return {nx * h * a, ny * h, z};
  }
  const float t = std::tan(sane_fov(field_of_view) * kDeg2Rad * 0.5f);
  // With a 90 degree field of view t is 1, so at aspect 2 and z = 10 the right edge (vx = 1) lies
  // at x = 20.
  return {nx * z * t * a, ny * z * t, z};
}

Vec3 Camera::viewport_to_world(const Vec3& vp) const {
  return object().position() + object().rotation() * view_point(vp.x, vp.y, vp.z);
}

Vec3 Camera::screen_to_world(const Vec3& sp) const { return viewport_to_world(screen_to_viewport(sp)); }

Ray Camera::viewport_point_to_ray(float x, float y) const {
  float n = near_clip, f = far_clip;
  sane_clips(n, f);
  // Two points at different depths give the direction for both projections: rays fan out in
  // perspective and run parallel in orthographic. The origin lies on the near plane, not at the
  // camera.
  const Vec3 a = viewport_to_world({x, y, n});
  const Vec3 b = viewport_to_world({x, y, n + 1.0f});
  return {a, (b - a).normalized()};
}

Ray Camera::screen_point_to_ray(float x, float y) const {
  const Vec3 vp = screen_to_viewport({x, y, 0});
  return viewport_point_to_ray(vp.x, vp.y);
}

}  // namespace plat
