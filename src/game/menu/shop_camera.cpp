// The garage camera's views: the car on its turntable, the driver for the outfit shop, and for each
// list of the car shop what that list changes: a front wheel close and low from three quarters
// ahead, the nose and its head-lights, the glow under the car from near the floor.
//
// A view sets the orbit camera's target, its fixed distance and its yaw and pitch limits; a shop
// view also swings the camera to its own angle. The orbit camera glides its aim, blends its
// rotation and damps its distance, so every change of view is a move, never a cut. The views follow
// which screen and list are open, checked every frame, so however a list closes (its back button,
// the shop's, a reward's screen change) the camera returns to the car.
#include <optional>

#include "game/menu/car_look.hpp"
#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "game/presentation/orbit_cameras.hpp"

namespace {

struct Angles {
  float yaw, pitch;  // degrees, as the orbit camera's xDeg and yDeg
};

struct View {
  float driver_yaw;
  plat::Vec3 offset;  // world offset taken off the target's position to give the aim
  float distance;     // m
  int x_min, x_max;   // yaw limits
  int y_min = 4, y_max = 35;  // pitch limits
  std::optional<Angles> swing = std::nullopt;  // turn the camera here on entering the view
};

void apply_view(const View& v, plat::Object* driver, plat::Object* camera, plat::Object* target) {
  if (driver) driver->set_euler({0, v.driver_yaw, 0});
  auto* orbit = camera ? camera->get<CameraRotate>() : nullptr;
  if (!orbit) return;
  orbit->glideToTarget = true;
  orbit->targetObject = target;
  orbit->targetOffset = v.offset;
  orbit->minDistance = v.distance;
  orbit->maxDistance = v.distance;
  orbit->XMinLimit = v.x_min;
  orbit->XMaxLimit = v.x_max;
  orbit->yMinLimit = v.y_min;
  orbit->yMaxLimit = v.y_max;
  if (v.swing) {
    orbit->xDeg = v.swing->yaw;
    orbit->yDeg = v.swing->pitch;
    // The idle drift starts over from the new angle, which is the top of the yaw range: the
    // drift pushes the yaw up and stops at the limit, so the framing holds.
    orbit->idleTimer = 0;
    orbit->idleSmooth = 0;
  }
}

// Where the camera sits, seen from what it looks at, at these angles.
plat::Vec3 toward_camera(Angles a) { return plat::Quat::euler(a.pitch, a.yaw, 0) * plat::Vec3::forward() * -1.0f; }

// The aim moved off the subject so that the subject sits `left` and `up` of the screen's centre
// (in metres at the subject), clear of the shop's lists along the bottom and its buttons at the
// right.
plat::Vec3 composed(Angles a, float left, float up) {
  const plat::Vec3 right = plat::Quat::euler(0, a.yaw, 0) * plat::Vec3::right();
  return right * -left + plat::Vec3{0, up, 0};
}

// The views' angles: each shop view's yaw is the top of its range (see apply_view).
constexpr Angles kWheelAngles{-38, 7};   // three quarters ahead, from a little above the hub
constexpr Angles kLightAngles{-14, 10};  // nearly head-on, a little above the lamps
constexpr Angles kNeonAngles{-60, 6};    // from the front quarter, just above the floor
constexpr Angles kCarAngles{-20, 16};    // the garage's own view

}  // namespace

void ControllerMenu::CarCustom() {
  apply_view({.driver_yaw = 0, .offset = {0, 0, 0}, .distance = 3, .x_min = -180, .x_max = -20}, Driver.get(),
             Mycamera.get(), Car_.get());
}

void ControllerMenu::Pilot_Custom() {
  apply_view({.driver_yaw = 40, .offset = {0, -0.86f, 0}, .distance = 1, .x_min = -140, .x_max = -46}, Driver.get(),
             Mycamera.get(), Driver.get());
}

void ControllerMenu::frame_shop(ShopView view) {
  MyStuff* car = shown_car();
  plat::Object* target = nullptr;
  const View car_view{.driver_yaw = 0, .offset = {0, 0, 0}, .distance = 3, .x_min = -180, .x_max = -20,
                      .swing = kCarAngles};
  View v = car_view;
  switch (view) {
    case ShopView::car:
      target = Car_.get();
      break;
    case ShopView::driver:
      Pilot_Custom();
      return;
    case ShopView::wheel: {
      // The front wheel on the camera's side of the car.
      plat::Object* a = car ? car->Tire1.get() : nullptr;
      plat::Object* b = car ? car->Tire2.get() : nullptr;
      const plat::Vec3 out = toward_camera(kWheelAngles);
      target = a && b ? (plat::dot(a->position() - b->position(), out) >= 0 ? a : b) : (a ? a : b);
      v = {.driver_yaw = 0, .offset = composed(kWheelAngles, 0.14f, 0.08f), .distance = 1.05f, .x_min = -52,
           .x_max = -38, .y_min = 0, .y_max = 20, .swing = kWheelAngles};
      break;
    }
    case ShopView::light:
      target = car ? car->Main_HeadLight.get() : nullptr;
      v = {.driver_yaw = 0, .offset = composed(kLightAngles, 0.1f, 0.16f), .distance = 1.9f, .x_min = -30,
           .x_max = -14, .y_min = 2, .y_max = 25, .swing = kLightAngles};
      break;
    case ShopView::neon:
      target = car ? car->Myneon.get() : nullptr;
      v = {.driver_yaw = 0, .offset = composed(kNeonAngles, 0.1f, 0.04f), .distance = 2.3f, .x_min = -75,
           .x_max = -60, .y_min = 0, .y_max = 14, .swing = kNeonAngles};
      break;
  }
  // A car without the part (or no car shown): the whole car, seen the usual way.
  if (!target) {
    v = car_view;
    target = Car_.get();
  }
  apply_view(v, Driver.get(), Mycamera.get(), target);
}

void ControllerMenu::shop_view_state() {
  ShopView want = ShopView::car;
  if (menu::active_self(Drivercustomscreen)) {
    want = ShopView::driver;
  } else if (menu::active_self(carmodifyscree)) {
    if (menu::active_self(tirelist))
      want = ShopView::wheel;
    else if (menu::active_self(Headlightlist))
      want = ShopView::light;
    else if (menu::active_self(neaonlist))
      want = ShopView::neon;
  }
  if (want == shop_view_) return;
  shop_view_ = want;
  frame_shop(want);
}
