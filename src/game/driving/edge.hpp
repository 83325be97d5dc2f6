// Edge drifts: a corner of the car sliding along a marked kerb or wall, and the wrong-way check.
//
// Design note
// - Four corner trigger volumes (EdgeOnCar) start an edge drift on their side when they enter a
//   volume tagged "EdgeFlag" fast enough while the car goes the right way. From then on, every
//   rendered frame EdgeOnCarManager casts a ray sideways from the active edge point; while it finds
//   the edge the side's score grows by 0.2 per frame (one point every five frames) and the edge
//   line and floating score follow the car. A miss banks the drift into the car's edge total.
// - The wrong-way check casts a ray to the car's right against the way markers: "Right" markers
//   line the right-hand side of the course, "Left" ones the left. More than 1 s of "Left"
//   readings stops all drift scoring until a "Right" reading.
#pragma once

#include <array>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"

class EdgeOnCarManager;

class EdgeOnCar : public plat::Component {
 public:
  bool iamleft = false;              // one of the two left corners
  EdgeOnCarManager* edgeOnCarManager = nullptr;
  plat::ObjRef vehicleController;    // the car's root (its vehicle)
  float minSpeedForEdge = 8.5f;      // m/s

  void awake() override;
  void on_trigger_enter(plat::Collider& other) override;
  void on_trigger_exit(plat::Collider& other) override;
};

class EdgeOnCarManager : public plat::Component {
 public:
  float tryNumber = 0.33333343f;     // bit pattern 0x3EAAAAAE
  plat::ObjRef vehicleController;
  bool rightway = false;
  float wrong = 0;                   // s of wrong-way readings
  float leftdriftscore = 0, rightdriftscore = 0;
  float Ldummy_valscore = 0, Rdummy_valscore = 0;
  uint32_t layerMask = 0;            // layers of the edges
  uint32_t wayfinder = 0;            // layers of the way markers
  std::array<EdgeOnCar*, 4> edgesOnCar{};  // FL, RL, FR, RR
  plat::ObjRef edgepointLeft, edgepointRight, activeEdgePoint;
  plat::ObjRef cameraTransform;
  bool edgePointMoving = false;
  plat::Color orgColor_1{};
  plat::Color dynColor_1{0, 0, 0, 0};
  bool isOnEdge = false;
  bool edgeColliderChanged = false;
  plat::ObjRef carEdgeTransform;
  bool LeftRight_Edge = false, Rightleft_edge = false;
  std::array<plat::Vec3, 2> linePositions{};
  plat::Vec3 cameraAngle{};
  plat::ObjRef Left_edge_ui, Right_edge_ui;                     // floating running scores
  plat::ObjRef Dummy_Left_edge_ui, Dummy_Right_edge_ui;         // banked popups
  plat::ObjRef Dummy_Left_edge_ui_Loss, Dummy_Right_edge_ui_Loss;  // lost popups
  plat::ObjRef Leftui, Rightui;                                 // the text meshes of the two above
  plat::ObjRef _Text3d;
  plat::ObjRef From_Ray;
  plat::ObjRef WrongwatUi;
  plat::Vec3 edgeTextToPos{}, headerToPos{};

  plat::Vec3 SetTextPos(plat::Vec3 linePosition, plat::Vec3 hitposition);

  void awake() override;
  void update() override;

 private:
  void edge_line_step();
  void wrong_way_check();
  void bank_side(bool left_side);
};
