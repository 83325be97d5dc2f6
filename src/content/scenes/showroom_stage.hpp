// The showroom as a lit stage (floor, backdrop, lights) and its photo mode: the shown car alone
// on the stage, the screens and the driver out of the way, from the side or three-quarters
// front. The photo mode is for the art gallery (automation calls "PhotoSide" or
// "PhotoThreeQuarter" on the object "Stage"); a player never sees it.
#pragma once

#include <memory>

#include "content/art/car_model.hpp"
#include "engine/core/core.hpp"

namespace content {

class StagePhoto : public plat::Component {
 public:
  StagePhoto();
  plat::ObjRef canvas;   // every screen of the menu
  plat::ObjRef camera;   // the garage camera (its orbit component is stopped)
  plat::ObjRef driver;
  plat::ObjRef cars;     // parent of the showroom cars: the active child is the one shown
  float field_of_view = 30;  // degrees: a long lens, so the car is not distorted

  // Puts the camera `yaw` degrees round from the shown car's nose (90 = its right side), `pitch`
  // degrees above it, at the distance that frames the car's length.
  void photo(float yaw, float pitch);
};

// Builds the stage: the turntable ("Turntable", at `scale`), the reflecting floor, the backdrop
// and the lights.
void build_showroom_stage(plat::Engine& e, float scale);

// The car's contact shadow on the stage, in the car's own space: dark right up to the car's
// outline and fading a short way beyond it, so it reads round a black car as round a white one
// and leaves the floor's reflection showing further out. Drawn after the stage's floor layers.
std::shared_ptr<plat::Mesh> stage_shadow_mesh(const plat::CarModel& car);
std::shared_ptr<plat::Material> stage_shadow_material();

}  // namespace content
