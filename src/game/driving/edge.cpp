/*
 * Runs edge drifts for a car and watches whether it drives the right way. A corner's trigger
 * chooses the side and raises flags on the manager; the manager's frame update then casts the ray,
 * counts the score, draws the line and banks the result on a miss. The wrong-way check feeds back
 * through rightway, which a corner reads before it starts a drift. The corners hold a plain
 * pointer to the manager found on the car's root, so both must live on the same car.
 */
#include "game/driving/edge.hpp"

#include <cmath>

#include "game/driving/links.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "engine/physics/physics.hpp"
#include "game/progress/keys.hpp"

namespace {

// The paths are relative to the manager's object, and their order fixes the slots of edgesOnCar:
// front left, rear left, front right, rear right.
const char* const kCornerPaths[4] = {"Colliders/Edge Collider FL/Collider", "Colliders/Edge Collider RL/Collider",
                                     "Colliders/Edge Collider FR/Collider", "Colliders/Edge Collider RR/Collider"};

plat::Object* car_root(const plat::Object& o) {
  const plat::Object* r = &o;
  while (r->parent()) r = r->parent();
  return const_cast<plat::Object*>(r);
}

}  // namespace

// --- EdgeOnCar ---------------------------------------------------------------------------------

void EdgeOnCar::awake() {
  plat::Object* root = car_root(object());
  // If the root has no manager the pointer stays null, and both trigger handlers then return at
  // once.
  edgeOnCarManager = root->get<EdgeOnCarManager>();
  vehicleController = root;
}

void EdgeOnCar::on_trigger_enter(plat::Collider& other) {
  EdgeOnCarManager* m = edgeOnCarManager;
  if (!m || other.object().tag != "EdgeFlag") return;
  // rightway starts out false, so no corner can start a drift until the wrong-way check has seen a
  // "Right" marker or found freestyle switched on.
  if (driving::vehicle_speed(vehicleController.get()) < minSpeedForEdge || !m->rightway) return;
  // One flag is set and the other cleared, so that a miss banks one side only.
  if (iamleft) {
    m->LeftRight_Edge = true;
    m->Rightleft_edge = false;
  } else {
    m->Rightleft_edge = true;
    m->LeftRight_Edge = false;
  }
  // The trigger sits on a child named "Collider"; its parent is the corner whose local position
  // later picks the edge point and guides it.
  m->carEdgeTransform = object().parent();
  // Only this corner may enter until it leaves the edge again.
  for (EdgeOnCar* e : m->edgesOnCar)
    if (e && e != this) e->object().set_active(false);
  m->edgeColliderChanged = true;
  m->isOnEdge = true;
}

void EdgeOnCar::on_trigger_exit(plat::Collider& other) {
  EdgeOnCarManager* m = edgeOnCarManager;
  if (!m || other.object().tag != "EdgeFlag") return;
  for (EdgeOnCar* e : m->edgesOnCar)
    if (e) e->object().set_active(true);
  // This only starts the line's fade. The side flag stays set, so the score is still banked by the
  // next ray that misses.
  m->isOnEdge = false;
}

// --- EdgeOnCarManager ----------------------------------------------------------------------------

void EdgeOnCarManager::awake() {
  for (int i = 0; i < 4; ++i) {
    plat::Object* c = object().find_child(kCornerPaths[i]);
    edgesOnCar[i] = c ? c->get<EdgeOnCar>() : nullptr;
    if (!edgesOnCar[i]) plat::log_error(object().name + ": no edge volume at " + kCornerPaths[i]);
  }
  edgepointLeft = object().find_child("Colliders/Edge Point Left");
  edgepointRight = object().find_child("Colliders/Edge Point Right");
  activeEdgePoint = edgepointRight;
  if (plat::Object* cam = find_with_tag("MainCamera")) {
    plat::Object* root = cam;
    while (root->parent()) root = root->parent();
    cameraTransform = root;
  }
  driving::EdgeLine line{&object()};
  line.set_enabled(false);
  // The line's own start colour is kept as the target of the fade-in, since the step overwrites
  // the colour on the renderer while fading.
  orgColor_1 = line.start_color();
  vehicleController = &object();
  if (_Text3d) {
    Leftui = Left_edge_ui;
    Rightui = Right_edge_ui;
  }
}

plat::Vec3 EdgeOnCarManager::SetTextPos(plat::Vec3 linePosition, plat::Vec3 hitposition) {
  // With tryNumber at one third this is a weighted mean, a third of the way from the line point to
  // the hit: x 3 and x 6 give (6 + 6) / 3 = 4. The two heights are then lifted by 0.4 and 0.8.
  const plat::Vec3 v = (linePosition * 2.0f + hitposition) * tryNumber;
  edgeTextToPos = {v.x, v.y + 0.4f, v.z};
  headerToPos = {v.x, v.y + 0.8f, v.z};
  return headerToPos;
}

void EdgeOnCarManager::update() {
  // The score grows per frame and not per second, so a paused game has to leave here or it would
  // keep counting.
  if (engine().time().time_scale == 0) return;
  const float speed = driving::vehicle_speed(vehicleController.get());
  auto* input = object().get<VehicleStandardInput>();
  const bool hit = input && input->Car_Hitted;
  // A drift continues above 8 while a corner needs 8.5 by default to start one, so small speed
  // changes around the threshold don't make it flicker. Slowing down or a hit hides the line and
  // text without banking anything here.
  if (speed > 8 && !hit) {
    edge_line_step();
  } else {
    driving::EdgeLine{&object()}.set_enabled(false);
    driving::set_active(_Text3d.get(), false);
  }
  if (speed > 8) wrong_way_check();
}

void EdgeOnCarManager::bank_side(bool left_side) {
  bool& flag = left_side ? LeftRight_Edge : Rightleft_edge;
  // The step calls this for both sides on every missed frame; the flag lets a drift be banked
  // once.
  if (!flag) return;
  flag = false;
  const int32_t n = plat::round_half_even(left_side ? Ldummy_valscore : Rdummy_valscore);
  if (auto* input = object().get<VehicleStandardInput>()) input->_totaledgedriftscore += n;
  plat::Object* popup = (left_side ? Dummy_Left_edge_ui : Dummy_Right_edge_ui).get();
  driving::set_text(popup, std::to_string(n));
  driving::set_active(popup, true);
  if (auto* dc = driftchecker::dc.get()) dc->SuccessTempEdgeDrift();
  // Cleared only after the total, the popup and the drift checker have been served, so the next
  // drift counts from zero.
  leftdriftscore = rightdriftscore = Ldummy_valscore = Rdummy_valscore = 0;
}

void EdgeOnCarManager::edge_line_step() {
  plat::Object* point = activeEdgePoint.get();
  if (!point) return;
  driving::EdgeLine line{&object()};
  const float dt = engine().time().delta_time;

  plat::Vec3 start{};  // a miss puts the line's far end at the origin; it is fading out then
  driving::RayHit hit;
  // The ray uses the position and heading the edge point was given at the end of the previous
  // step.
  if (driving::raycast(engine(), point->position(), point->forward(), 8.0f, layerMask, hit)) {
    if (_Text3d) _Text3d->set_position(SetTextPos(linePositions[1], hit.point));
    if (LeftRight_Edge) {
      leftdriftscore += 0.2f;
      // The fraction stays in leftdriftscore and only the shown value is rounded: twelve frames
      // give about 2.4 and show 2, the thirteenth gives about 2.6 and shows 3.
      Ldummy_valscore = static_cast<float>(plat::round_half_even(leftdriftscore));
      driving::set_text(Leftui.get(), std::to_string(static_cast<int32_t>(Ldummy_valscore)));
      if (auto* dc = driftchecker::dc.get()) dc->filltempEdgedrift(Ldummy_valscore);
      plat::log_info("LeftdriftEdge");
    } else if (Rightleft_edge) {
      rightdriftscore += 0.2f;
      Rdummy_valscore = static_cast<float>(plat::round_half_even(rightdriftscore));
      driving::set_text(Rightui.get(), std::to_string(static_cast<int32_t>(Rdummy_valscore)));
      if (auto* dc = driftchecker::dc.get()) dc->filltempEdgedrift(Rdummy_valscore);
      plat::log_info("RightdriftEdge");
    }
    start = hit.point;
  } else {
    bank_side(true);
    bank_side(false);
  }

  line.set_points(start, point->position());
  linePositions = {start, point->position()};

  if (plat::Object* corner = carEdgeTransform.get())
    activeEdgePoint = corner->local_position().x < 0 ? edgepointLeft : edgepointRight;
  point = activeEdgePoint.get();
  if (!point) return;

  // Raised by a corner's trigger and consumed here, so the line and text are switched on once per
  // entry and the edge point starts gliding to the new corner.
  if (edgeColliderChanged) {
    line.set_enabled(true);
    driving::set_active(_Text3d.get(), true);
    edgeColliderChanged = false;
    edgePointMoving = true;
  }

  if (isOnEdge && dynColor_1.a != 1.0f) {
    // Each frame closes a share dt * 5 of the gap, so at 0.02 s a tenth of it. The fade-out stops
    // once alpha is 0.1 or less, since such easing never quite reaches its target.
    dynColor_1 = plat::lerp(dynColor_1, orgColor_1, dt * 5.0f);
    line.set_start_color(dynColor_1);
  } else if (!isOnEdge && dynColor_1.a > 0.1f) {
    plat::Color clear = orgColor_1;
    clear.a = 0;
    dynColor_1 = plat::lerp(dynColor_1, clear, dt * 5.0f);
    line.set_start_color(dynColor_1);
  }

  if (edgePointMoving) {
    plat::Object* corner = carEdgeTransform.get();
    // Both local z values are measured under "Colliders", so they can be compared directly. The
    // glide ends once they are within 0.2 of each other.
    if (corner && std::fabs(point->local_position().z - corner->local_position().z) > 0.2f)
      point->set_position(plat::lerp(point->position(), corner->position(), dt * 5.0f));
    else
      edgePointMoving = false;
  }

  // The point is turned to look sideways from the camera's heading, or the car's if there is no
  // camera: at yaw 30 the left point faces -60 and the right one 120.
  const float offset = activeEdgePoint == edgepointLeft ? -90.0f : 90.0f;
  const float yaw = cameraTransform ? cameraTransform->euler().y : object().euler().y;
  cameraAngle = {0, yaw + offset, 0};
  point->set_euler(cameraAngle);

  // The point may have moved since the first call, so the line's near end is set again.
  line.set_points(start, point->position());
  linePositions = {start, point->position()};
}

void EdgeOnCarManager::wrong_way_check() {
  if (driving::pref_int(engine(), progress::freestyle) != 0) {
    rightway = true;
    return;
  }
  plat::Object* from = From_Ray.get();
  if (!from) return;
  driving::RayHit hit;
  if (!driving::raycast(engine(), from->position(), from->right(), 115.0f, wayfinder, hit) || !hit.object) return;
  if (hit.object->tag == "Left") {
    // Only a "Right" reading resets this sum, so gaps without a marker don't: 0.6 s of "Left", a
    // gap and 0.5 s more make 1.1 and raise the warning.
    wrong += engine().time().delta_time;
    if (wrong > 1) {
      driving::set_active(WrongwatUi.get(), true);
      rightway = false;
      if (auto* mc = object().get<Manger_Changes>()) {
        driving::set_active(mc->maindriftscore ? mc->maindriftscore->parent() : nullptr, false);
        driving::set_active(mc->MainScoreAnimDrift_multiplier ? mc->MainScoreAnimDrift_multiplier->parent() : nullptr, false);
      }
    }
  } else if (hit.object->tag == "Right") {
    driving::set_active(WrongwatUi.get(), false);
    wrong = 0;
    rightway = true;
  }
}
