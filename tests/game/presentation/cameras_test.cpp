// The garage's orbit camera and the drag controls.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "game/presentation/drag_controls.hpp"
#include "game/presentation/orbit_cameras.hpp"

namespace {

// At most one full turn is added or removed before the limits apply: -400 becomes -40, while -800
// only reaches -440 and is held at -80. An angle within one turn is not wrapped at all, so -200
// against -180..-20 gives -180.
TEST(ClampAngle, WrapsOnceAndHoldsTheLimits) {
  const struct {
    float angle, min, max, expect;
  } cases[] = {{-400, -80, 80, -40}, {400, -80, 80, 40}, {-800, -80, 80, -80}, {50, -80, 80, 50},
               {90, -180, -20, -20}, {-200, -180, -20, -180}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(OrbitCamera::ClampAngle(c.angle, c.min, c.max), c.expect) << c.angle;
}

class OrbitTest : public ::testing::Test {
 protected:
  plat::Engine e;
  plat::Input in;
  plat::Object* target = nullptr;
  CameraRotate* orbit = nullptr;
  void SetUp() override {
    e.set_input(&in);
    e.provide<plat::Input>(&in);
    target = &e.create("Target");
    plat::Object& cam = e.create("Camera");
    cam.set_position({0, 1, -3});
    orbit = &cam.add<CameraRotate>();
    orbit->targetObject = target;
  }
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) e.tick(1.0f / 60);
  }
};

TEST_F(OrbitTest, ASetUpYawOutsideTheCarViewLimitsIsPulledInAtTheFirstStep) {
  // The yaw is taken from the object's pose during set-up, so the pose must change before the
  // component is switched off and on. Set-up itself applies no limits: xDeg still reads 90 until
  // the first frame.
  orbit->object().set_euler({0, 90, 0});
  orbit->set_enabled(false);
  orbit->set_enabled(true);  // set-up again, from the turned pose
  EXPECT_NEAR(orbit->xDeg, 90, 1e-3);
  orbit->XMinLimit = -180;
  orbit->XMaxLimit = -20;
  frame();
  EXPECT_FLOAT_EQ(orbit->xDeg, -20);
}

TEST_F(OrbitTest, LeftAloneItDriftsUntilTheYawLimitAndStaysThere) {
  orbit->XMinLimit = -80;
  orbit->XMaxLimit = 30;
  frame(40);  // idle time below rotateOnOff (1): no drift yet
  EXPECT_NEAR(orbit->xDeg, 0, 1e-4);
  // 2000 frames are about 33 s, far past the one-second idle threshold, so the drift has time to
  // reach 30. The 100 frames after that show that it neither turns back nor wraps.
  frame(2000);
  EXPECT_FLOAT_EQ(orbit->xDeg, 30);
  frame(100);
  EXPECT_FLOAT_EQ(orbit->xDeg, 30);
}

// Zero must act as "off" and not as "no waiting time": a plain test for idle time above the
// threshold would start drifting at once. Ten seconds of frames leave ample time for that to show.
TEST_F(OrbitTest, ARotateOnOffOfZeroOrLessNeverDrifts) {
  for (float off : {0.0f, -1.0f}) {
    orbit->rotateOnOff = off;
    orbit->xDeg = 0;
    frame(600);
    EXPECT_FLOAT_EQ(orbit->xDeg, 0) << off;
  }
}

TEST_F(OrbitTest, EqualDistanceLimitsFixTheDistanceWhichTheBlendApproachesOverFrames) {
  orbit->minDistance = orbit->maxDistance = 3;
  // The desired distance jumps to 3 in this one frame, while the current one closes a tenth of the
  // gap: 5 becomes 4.8.
  frame();
  EXPECT_FLOAT_EQ(orbit->desiredDistance, 3);
  EXPECT_GT(orbit->currentDistance, 3.0f);  // from the starting 5, a tenth of the way a frame
  EXPECT_LT(orbit->currentDistance, 5.0f);
  // Each frame leaves nine tenths of the gap, so after 200 more the starting gap of 2 is far below
  // the tolerance of 0.001.
  frame(200);
  EXPECT_NEAR(orbit->currentDistance, 3, 1e-3);
  EXPECT_NEAR(plat::distance(orbit->object().position(), target->position()), 3, 1e-2);
}

TEST_F(OrbitTest, ADragTurnsTheYawAndResetsTheIdleRamp) {
  frame(200);  // drifting
  EXPECT_GT(orbit->idleSmooth, 0);
  const float before = orbit->xDeg;
  // The press gets a frame of its own, so that the move in the next frame has an earlier position
  // to be measured from: 100 pixels to the right, which raises the yaw.
  in.inject_touch(1, plat::TouchPhase::began, 900, 500);
  frame();
  in.inject_touch(1, plat::TouchPhase::moved, 1000, 500);
  frame();
  EXPECT_GT(orbit->xDeg, before + 1);
  EXPECT_FLOAT_EQ(orbit->idleSmooth, 0);
  EXPECT_FLOAT_EQ(orbit->idleTimer, 0);
  in.inject_touch(1, plat::TouchPhase::ended, 1000, 500);
  frame();
}

TEST(CamRotate, DraggingLeavesTheLimitsWhichTheFirstIdleFramePutsBack) {
  plat::Engine e;
  plat::Input in;
  e.set_input(&in);
  e.provide<plat::Input>(&in);
  plat::Object& t = e.create("Target");
  auto& cam = e.create("Camera").add<CamRotate>();
  cam.targetObject = &t;
  cam.XMinLimit = -10;
  cam.XMaxLimit = 10;
  e.tick(1.0f / 60);
  in.inject_mouse_button(plat::mouse::left, true);
  e.tick(1.0f / 60);
  in.set_axis("Mouse X", 1.0f);
  // The axis stays at 1 for ten frames with the button down, which carries the yaw past the limit
  // of 10. Limits are not applied during the drag.
  for (int i = 0; i < 10; ++i) e.tick(1.0f / 60);
  EXPECT_GT(cam.xDeg, 10);
  EXPECT_TRUE(plat::Log::get().contains("xdegree"));
  in.clear_axis("Mouse X");
  in.inject_mouse_button(plat::mouse::left, false);
  // The first tick takes in the release; the yaw is checked after the second, once the camera has
  // had an idle frame.
  e.tick(1.0f / 60);
  e.tick(1.0f / 60);
  EXPECT_FLOAT_EQ(cam.xDeg, 10);
}

TEST(ClampPos, GlidesToTheChosenStopUntilADragAndHoldsItsLimits) {
  plat::Engine e;
  plat::Object& panel = e.create("Panel");
  auto& clamp = panel.add<ClampPos>();
  clamp.xminlimit = -1000;
  clamp.xmaxlimit = 0;
  clamp.yminlimt = 0;
  clamp.ymaxlimit = 0;
  // The stops are given as local positions, and the panel's own local x glides to the chosen one's
  // value: index 3 leads to -600.
  for (float x : {0.0f, -200.0f, -400.0f, -600.0f, -2000.0f}) {
    plat::Object& stop = e.create("Stop", &panel);
    stop.set_local_position({x, 0, 0});
    clamp.selectedpos.emplace_back(&stop);
  }
  // Both flags are static and outlive a single test, so they are set to a known state before the
  // first button.
  ClampPos::buttonclick = false;
  DragObject::drag_started = false;
  clamp.button3();
  for (int i = 0; i < 120; ++i) e.tick(1.0f / 60);
  EXPECT_NEAR(panel.local_position().x, -600, 1);
  // A drag stops the glide; the next button resumes it.
  DragObject::drag_started = true;
  ClampPos::buttonclick = false;
  // Stop 1 lies at -200. The panel must stay near -600, since changing the selection alone does
  // not restart a glide that a drag has stopped.
  clamp.LevelSelected = 1;
  for (int i = 0; i < 60; ++i) e.tick(1.0f / 60);
  EXPECT_NEAR(panel.local_position().x, -600, 1);
  // Stop 4 lies at -2000, but xminlimit is -1000, so the panel ends exactly on the limit.
  clamp.button4();  // beyond the limits: the panel stops at the limit
  for (int i = 0; i < 240; ++i) e.tick(1.0f / 60);
  EXPECT_FLOAT_EQ(panel.local_position().x, -1000);
  ClampPos::buttonclick = false;
}

TEST(RotateAroundOBject, FacesTheTargetWithinItsBoxAndReadsASlightLeftTurnAs350) {
  plat::Engine e;
  plat::Input in;
  e.set_input(&in);
  e.provide<plat::Input>(&in);
  plat::Object& target = e.create("Target");
  // The horizontal distance is the square root of 2, about 1.41, and the drop is 5, so the pitch
  // is atan(5 / 1.41), about 74.2 degrees.
  target.set_position({-1, -5, 1});  // below and a little to the left: pitch 74, yaw 315 (= -45)
  auto& r = e.create("Viewer").add<RotateAroundOBject>();
  r.Target = &target;
  in.inject_touch(1, plat::TouchPhase::began, 500, 500);
  e.tick(1.0f / 60);
  EXPECT_EQ(r.object().euler(), plat::Vec3(0, 0, 0)) << "pressing without moving leaves it";
  in.inject_touch(1, plat::TouchPhase::moved, 520, 500);
  e.tick(1.0f / 60);
  const plat::Vec3 a = r.object().euler();
  EXPECT_NEAR(a.x, 74.2f, 0.5f);
  EXPECT_NEAR(a.y, 30, 1e-3) << "315 is read as 315 and held at the upper limit";
  in.inject_touch(1, plat::TouchPhase::ended, 520, 500);
  e.tick(1.0f / 60);
}

}  // namespace

namespace {

// A box in front of a camera at the origin looking down +Z, dragged with the mouse.
class DragMouseTest : public ::testing::Test {
 protected:
  plat::Engine e;
  plat::Input in;
  std::unique_ptr<plat::PhysicsWorld> world;
  DragMouse* drag = nullptr;
  void SetUp() override {
    e.set_input(&in);
    e.provide<plat::Input>(&in);
    world = std::make_unique<plat::PhysicsWorld>(&e);
    plat::Object& cam = e.create("Camera");
    cam.tag = "MainCamera";
    // Ten units behind the box, which stays at the origin, so points at z = 0 lie in front of the
    // camera.
    cam.set_position({0, 0, -10});
    cam.add<plat::Camera>();
    plat::Object& box = e.create("Box");
    box.add<plat::BoxCollider>();
    drag = &box.add<DragMouse>();
    e.tick(1.0f / 60);
  }
  // Members are destroyed in reverse order, so world goes before the engine; detaching it first
  // leaves the engine no pointer to a destroyed world.
  void TearDown() override { e.set_physics(nullptr); }
  // Aiming through the camera's own projection lets the tests give pointer positions in world
  // units, whatever the screen size.
  plat::Vec2 screen_of(const plat::Vec3& p) {
    const plat::Vec3 s = plat::Camera::main(e)->world_to_screen(p);
    return {s.x, s.y};
  }
  void mouse(plat::Vec2 p) {
    in.inject_mouse_position(p.x, p.y);
    e.tick(1.0f / 60);
  }
};

TEST_F(DragMouseTest, ShortDragsDoNothingAndTheObjectStaysInItsSquareAtDepthZero) {
  const plat::Vec2 start = screen_of({0, 0, 0});
  in.inject_mouse_position(start.x, start.y);
  in.inject_mouse_button(plat::mouse::left, true);
  e.tick(1.0f / 60);
  mouse(screen_of({0.05f, 0, 0}));  // under 0.1 from the press point
  EXPECT_FLOAT_EQ(drag->object().position().x, 0);
  // The drag steps on frames the pointer moves: wiggle it about a point far outside the square.
  for (int i = 0; i < 240; ++i) mouse(screen_of({3, i % 2 ? -2.0f : -2.1f, 0}));
  // The pointer is near (3, -2), and each axis is held at half a unit from the centre, which gives
  // (0.5, -0.5).
  const plat::Vec3 p = drag->object().position();
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, -0.5f);
  EXPECT_FLOAT_EQ(p.z, 0);
  in.inject_mouse_button(plat::mouse::left, false);
  e.tick(1.0f / 60);
}

TEST_F(DragMouseTest, APressBesideTheObjectDoesNotDragIt) {
  const plat::Vec2 beside = screen_of({3, 3, 0});
  in.inject_mouse_position(beside.x, beside.y);
  in.inject_mouse_button(plat::mouse::left, true);
  e.tick(1.0f / 60);
  // This point lies inside the allowed square and far from the press point, so a drag begun by
  // mistake would have room to move the box.
  for (int i = 0; i < 60; ++i) mouse(screen_of({0.4f, 0.4f, 0}));
  EXPECT_FLOAT_EQ(drag->object().position().x, 0);
  EXPECT_FLOAT_EQ(drag->object().position().y, 0);
}

}  // namespace
