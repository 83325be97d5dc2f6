/*
 * Checks that the camera's conversions between screen, viewport and world space agree with one
 * another and with its matrices, then covers the choice of main camera, layer masks and the matrix
 * class. Screen points hold pixels in x and y, viewport points run from 0 to 1 across the camera's
 * rectangle, and both carry depth along the view axis in z. CameraScene supplies an engine, a
 * screen size and a posed camera; tests set fields on that camera and then call the conversions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/core.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mat4.hpp"
#include "engine/core/screen.hpp"

using namespace plat;

namespace {

void expect_near(const Vec3& a, const Vec3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The scene callback captures this and fills cam, so cam is valid only once load_scene_now has run
// at the end of the constructor. The screen is handed over by pointer and lives as long as the
// engine beside it. The camera is moved and turned on all three axes, so a mistake in sign or axis
// order shows up in a round trip.
struct CameraScene {
  Engine engine;
  Screen screen;
  Camera* cam = nullptr;
  CameraScene(int w, int h) {
    screen = {w, h};
    engine.provide<Screen>(&screen);
    engine.register_scene("S", [this](Engine& e) {
      Object& o = e.create("Cam");
      o.tag = "MainCamera";
      o.set_position({3, 2, -10});
      o.set_euler({10, 25, 5});
      cam = &o.add<Camera>();
    });
    engine.load_scene_now("S");
  }
};

TEST(CatalogueCamera, ScreenWorldRoundTripAtPhoneAndTabletAspects) {
  struct Case {
    int w, h;
    bool ortho;
  };
  const Case cases[] = {{1920, 1080, false}, {2520, 1080, false}, {1024, 768, false}, {2520, 1080, true}};
  for (const Case& c : cases) {
    CameraScene s(c.w, c.h);
    s.cam->orthographic = c.ortho;
    s.cam->field_of_view = 56;
    EXPECT_NEAR(s.cam->aspect(), float(c.w) / float(c.h), 1e-5f);
    // Screen corners, the centre and an odd point, at near and far depths.
    const Vec3 points[] = {{0, 0, 1}, {float(c.w), float(c.h), 50}, {c.w * 0.5f, c.h * 0.5f, 12}, {123, 456, 7.5f}};
    for (const Vec3& sp : points) {
      const Vec3 world = s.cam->screen_to_world(sp);
      // The tolerance grows with depth: at depth 50 it is 0.1, while at depth 1 it stays at 0.002.
      expect_near(s.cam->world_to_screen(world), sp, 2e-3f * std::max(1.0f, sp.z), "screen -> world -> screen");
      const Vec3 vp = s.cam->screen_to_viewport(sp);
      expect_near(s.cam->viewport_to_world(vp), world, 1e-3f * sp.z, "viewport and screen agree");
    }
  }
}

TEST(CatalogueCamera, CentreOfTheScreenLiesOnTheForwardAxisAndEdgesSpanTheFieldOfView) {
  CameraScene s(1920, 1080);
  s.cam->object().set_rotation(Quat::identity());
  s.cam->object().set_position({0, 0, 0});
  s.cam->field_of_view = 90;
  expect_near(s.cam->screen_to_world(960, 540, 10), {0, 0, 10}, 1e-4f, "centre");
  // A 90 degree vertical view: the top edge at depth 10 is 10 m up.
  expect_near(s.cam->screen_to_world(960, 1080, 10), {0, 10, 10}, 1e-3f, "top edge");
  // The horizontal reach is the vertical one times the aspect: 10 * 1920 / 1080 is about 17.8 m.
  expect_near(s.cam->screen_to_world(1920, 540, 10), {10 * 1920.0f / 1080.0f, 0, 10}, 1e-3f, "right edge");
  // Bottom-left origin, y up.
  const Vec3 up = s.cam->world_to_screen({0, 1, 10});
  EXPECT_GT(up.y, 540);
  // A point behind the camera still converts, and its negative depth is what tells callers to
  // discard it.
  const Vec3 behind = s.cam->world_to_screen({0, 0, -5});
  EXPECT_LT(behind.z, 0);
}

TEST(CatalogueCamera, ProjectionMatrixAgreesWithThePointConversions) {
  // The renderer draws with the matrices, picking uses the conversions: they must agree.
  for (bool ortho : {false, true}) {
    CameraScene s(2340, 1080);
    s.cam->orthographic = ortho;
    const Mat4 vp = s.cam->projection_matrix() * s.cam->view_matrix();
    const Vec3 world{4, -1, 20};
    const Vec4 clip = vp * Vec4{world.x, world.y, world.z, 1};
    const Vec3 v = s.cam->world_to_viewport(world);
    // Clip space runs from -1 to 1 after the divide by w, so adding 1 and halving gives the
    // viewport's 0 to 1.
    EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f, v.x, 1e-4f);
    EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f, v.y, 1e-4f);
    EXPECT_GT(clip.z / clip.w, -1.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
  }
}

TEST(CatalogueCamera, RayThroughAScreenPointPassesThroughItsWorldPoints) {
  CameraScene s(1920, 1080);
  const Ray r = s.cam->screen_point_to_ray(300, 800);
  EXPECT_NEAR(r.direction.length(), 1.0f, 1e-5f);
  const Vec3 p = s.cam->screen_to_world(300, 800, 25);
  // Measuring from the ray's own origin keeps the check independent of the depth at which the ray
  // starts.
  const Vec3 to_p = (p - r.origin).normalized();
  expect_near(to_p, r.direction, 1e-4f, "ray direction");
}

TEST(CatalogueCamera, ViewportRectMapsScreenPixelsIntoTheCamerasOwnRectangle) {
  CameraScene s(1000, 500);
  s.cam->rect = {0.5f, 0, 0.5f, 1};  // right half
  // Half of 1000 pixels is 500, against a height of 500, so the aspect is 1 and not the screen's
  // 2. Pixel 750 then lies at (750 - 500) / 500 = 0.5.
  EXPECT_NEAR(s.cam->aspect(), 1.0f, 1e-6f);
  expect_near(s.cam->screen_to_viewport({750, 250, 3}), {0.5f, 0.5f, 3}, 1e-6f, "centre of the right half");
  expect_near(s.cam->viewport_to_screen({0, 0, 0}), {500, 0, 0}, 1e-6f, "corner");
}

TEST(CatalogueCamera, MainIsTheLiveTaggedCameraElseTheFirstLiveOne) {
  Engine e;
  Camera *a = nullptr, *b = nullptr;
  e.register_scene("S", [&](Engine& en) {
    a = &en.create("A").add<Camera>();
    Object& bo = en.create("B");
    bo.tag = "MainCamera";
    b = &bo.add<Camera>();
  });
  e.load_scene_now("S");
  EXPECT_EQ(Camera::main(e), b);
  b->object().set_active(false);
  EXPECT_EQ(Camera::main(e), a);
  // With the tagged camera's object inactive and the other camera disabled, no live one is left
  // and the result is null.
  a->set_enabled(false);
  EXPECT_EQ(Camera::main(e), nullptr);
  b->object().set_active(true);
  EXPECT_EQ(Camera::main(e), b);
  e.load_scene_now("S");  // the old cameras are gone with their scene
  // Two and not four: the reload ran the callback again, which also pointed a and b at the new
  // cameras.
  EXPECT_EQ(Camera::all(e).size(), 2u);
}

TEST(CatalogueCamera, CullingMaskSelectsLayers) {
  CameraScene s(1920, 1080);
  s.cam->culling_mask = (1u << 0) | (1u << 8);
  EXPECT_TRUE(s.cam->sees_layer(0));
  EXPECT_TRUE(s.cam->sees_layer(8));
  EXPECT_FALSE(s.cam->sees_layer(1));
  // Layers -1 and 32 have no bit in the 32-bit mask, and shifting by them would be undefined in
  // C++, so they must be turned down before the shift.
  EXPECT_FALSE(s.cam->sees_layer(-1));
  EXPECT_FALSE(s.cam->sees_layer(32));
}

TEST(CatalogueMat4, RotationMatchesQuaternionAndInverseUndoes) {
  const Quat q = Quat::euler(30, -70, 12);
  const Mat4 m = Mat4::trs({1, 2, 3}, q, {2, 0.5f, 3});
  const Vec3 p{0.3f, -4, 7};
  // The expected value spells out the order: scale first, then rotate, then translate.
  expect_near(m.transform_point(p), Vec3{1, 2, 3} + q * scale(p, {2, 0.5f, 3}), 1e-4f, "trs");
  expect_near(m.inverse().transform_point(m.transform_point(p)), p, 1e-4f, "inverse");
  const Mat4 v = Mat4::view({1, 2, 3}, q);
  expect_near(v.transform_point(Vec3{1, 2, 3} + q * Vec3::forward()), {0, 0, 1}, 1e-5f, "view looks down +z");
}

}  // namespace
