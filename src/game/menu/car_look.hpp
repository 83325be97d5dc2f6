// A car's applied modifications on screen: `MyStuff` dresses a showroom car (neon, head-lights,
// wheel poses, the head-light flicker); `Store_car_assets` and `StoreMyDummy` dress the car in
// play once, when the gameplay scene starts.
#pragma once

#include <vector>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"

// One wheel option's reference poses: entry 0 for `Tire1`, entry 1 for `Tire2` (their world
// position and rotation are copied).
struct MyData {
  std::vector<plat::ObjRef> MyTransform;
};

class MyStuff : public plat::Component {
 public:
  MyStuff();

  plat::ObjRef Myneon;          // neon projector; carries a neon_Change
  plat::ObjRef Tire1, Tire2;    // the two wheels that show the wheel option
  plat::ObjRef Main_HeadLight;  // head-light projector
  std::vector<plat::ObjRef> HeadLights;  // the head-lamps' lens flares
  std::vector<MyData> mydata;   // one per wheel option; the preview uses entry 3

  int k() const { return k_; }  // colour index of the flicker, 0..9

  void on_enable() override;
  void on_disable() override;

  // One flicker step; schedules the next 0.3 s later.
  void Flick();
  // Starts the flicker unless it is already running.
  void start_flicker();
  void cancel_inv();
  bool flickering() const;

  // Colours of the neon projector, the head-light projector and every flare.
  void set_neon_color(const plat::Color& c) const;
  void set_headlight_color(const plat::Color& c) const;
  void set_headlights_on(bool on) const;  // flares and the main head-light
  void set_neon_cycling(bool on) const;
  // The two wheels take the poses of wheel option `w` (nothing when there is no such option).
  void pose_wheels(int w) const;

 private:
  int k_ = 0;
};

// The car in play and its parts, filled by the parts' StoreMyDummy as they become active.
class Store_car_assets : public plat::Component {
 public:
  plat::ObjRef Neaon_, headlight;
  std::vector<plat::ObjRef> Allheadlights;
  plat::ObjRef fr, fl, rr, rl;
  plat::ObjRef PresentCar;
  std::vector<plat::Color> Allneonlightcolors;  // same option order as the menu's table
  std::vector<float> values_tirerot;            // camber angle per wheel option (degrees)

  void start() override;
};

// On a part of a car in play: which slot of the scene's Store_car_assets it fills.
class StoreMyDummy : public plat::Component {
 public:
  bool I_am_neon = false, IAm_fl = false, Iam_fr = false, Iam_rl = false, Iam_rr = false;
  bool Headlightprojector = false, AllHeadlights = false;

  void on_enable() override;
};
