// Cameras: what part of the world is drawn where on the screen, and the conversions between
// world, viewport and screen points that the game uses for picking, flares and drags.
//
// Conventions (shared with the renderer):
// - Screen points are pixels with the origin at the bottom-left of the screen, y up; z is the
//   depth in metres along the camera's forward axis.
// - Viewport points are 0..1 across the camera's own viewport rectangle, bottom-left origin.
// - The camera looks down its object's +Z with its object's +Y up; the object's scale is ignored.
// - A point behind the camera has a negative depth; its x and y mirror, as with any projection.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/mat4.hpp"

namespace plat {

// A rectangle in normalised units, bottom-left origin.
struct ViewRect {
  float x = 0, y = 0;  // bottom-left corner, 0..1 of the screen
  float w = 1, h = 1;  // size, 0..1 of the screen
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
  Vec3 at(float distance) const { return origin + direction * distance; }
};

enum class ClearMode { sky, solid_color, depth_only, nothing };

class Camera : public Component {
 public:
  float field_of_view = 60.0f;   // vertical, degrees
  float near_clip = 0.3f;        // m
  float far_clip = 1000.0f;      // m
  bool orthographic = false;
  float orthographic_size = 5;   // half the view height, m
  ViewRect rect{};               // where on the screen this camera draws
  float depth = 0;               // draw order: lower first
  uint32_t culling_mask = 0xffffffffu;  // bit n set: objects on layer n are drawn
  ClearMode clear = ClearMode::sky;
  Color background = Color::hex(0x303840);  // for ClearMode::solid_color
  // How far round the view the sun's shadows reach (m), where the renderer draws them: a
  // smaller reach gives sharper shadows. 0: this camera draws no sun shadows.
  float shadow_distance = 32.0f;

  // The camera tagged "MainCamera" that is live, else the first live camera; null when none.
  static Camera* main(const Engine& e);
  // Every live camera, in draw order (depth, then the order they became live).
  static std::vector<Camera*> all(const Engine& e);

  bool sees_layer(int layer) const;
  // Width over height of this camera's viewport in pixels.
  float aspect() const;
  // The viewport rectangle in pixels: x, y, width, height.
  ViewRect pixel_rect() const;

  Mat4 view_matrix() const;
  Mat4 projection_matrix() const;

  Vec3 world_to_viewport(const Vec3& world) const;
  Vec3 world_to_screen(const Vec3& world) const;
  // (x, y) in viewport units and z the depth in metres in front of the camera.
  Vec3 viewport_to_world(const Vec3& viewport) const;
  // (x, y) in pixels and z the depth in metres in front of the camera.
  Vec3 screen_to_world(const Vec3& screen) const;
  Vec3 screen_to_world(float x, float y, float depth_m) const { return screen_to_world(Vec3{x, y, depth_m}); }
  Vec3 screen_to_viewport(const Vec3& screen) const;
  Vec3 viewport_to_screen(const Vec3& viewport) const;
  // From the near plane through the point (the camera position for a perspective camera's eye).
  Ray screen_point_to_ray(float x, float y) const;
  Ray viewport_point_to_ray(float x, float y) const;

  void on_enable() final;
  void on_disable() final;

 private:
  // View-space point for viewport (x, y) at depth z.
  Vec3 view_point(float vx, float vy, float z) const;
};

}  // namespace plat
