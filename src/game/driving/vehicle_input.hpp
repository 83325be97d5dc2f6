// The car's input and drift-scoring component, with the two holders it reads its display from.
//
// Design note
// - Every physics step VehicleStandardInput reads the on-screen control state (myscript), feeds
//   the vehicle, poses the driver and scores the drift in progress. A drift is defined by the
//   controls alone: accelerator pressed, steering at half lock or more, going the right way
//   (EdgeOnCarManager::rightway) and not in the hit state. Each drift step adds 5 raw points;
//   changing sides raises the multiplier by 0.1; straightening for 0.7 s or releasing both the
//   accelerator and the steering banks points x multiplier (nearest integer, halves to even).
// - Scores are 32-bit floats while a drift builds and 32-bit integer totals once banked.
// - The mission evaluator (driftchecker::dc) hears of every change; it may be absent (a bare
//   test scene), and then simply is not told.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/core.hpp"

class EdgeOnCarManager;

// Display objects of one car (all set in the scene).
class Manger_Changes : public plat::Component {
 public:
  plat::ObjRef maindriftscore;                 // running score label; its parent is the drift panel
  plat::ObjRef MainScoreAnimDrift;             // banked-drift popup label
  plat::ObjRef MainScoreAnimDrift_multiplier;  // multiplier label; its parent is the multiplier panel ("UI")
  plat::ObjRef DriftScoreMain_Anim_ui;         // lost-drift popup label
  plat::ObjRef TotalScore, Edge_Totalscore;    // run totals
  plat::ObjRef Car_Smoke_Gob;                  // tyre smoke
};

// The driver model and its neck bone (set in the scene).
class DriverController : public plat::Component {
 public:
  plat::ObjRef Driver_Main;  // animator with a state "Steer"
  plat::ObjRef Neck_Bone;
};

enum class ThrottleAndBrakeInput { SingleAxis = 0, SeparateAxes = 1 };

class VehicleStandardInput : public plat::Component {
 public:
  VehicleStandardInput();

  plat::ObjRef target;                     // object carrying the vehicle; this object when unset
  bool continuousForwardAndReverse = true;
  float wait_time = 0;                     // s of straight accelerating since the last drift step
  ThrottleAndBrakeInput throttleAndBrakeInput = ThrottleAndBrakeInput::SingleAxis;
  plat::ObjRef Skidmarks_Gob;              // object tagged "Skid" (tyre marks)
  plat::ObjRef Car_Smpke;                  // tyre smoke
  float smoothlook = 0;                    // driver head yaw (deg)
  std::string throttleAxis = "Fire2", brakeAxis = "Fire3";
  float maindriftScore_ = 0;               // raw points of the drift in progress
  float Dummy_Store = 0;                   // raw points to the nearest integer; x multi at banking
  int resetVehicleKey = 13;                // Return
  plat::ObjRef DriftScoreMain, DriftScoreMain_Multi, DriftScoreMain_Loss;
  bool m_doReset = false;
  float multi = 1.0f;
  int32_t _totaldriftscore = 0;
  int32_t _totaledgedriftscore = 0;
  plat::ObjRef totaldriftscore, totaledgedriftscore;
  bool Car_Hitted = false;
  plat::ObjRef DriveAnim;                  // the driver model (its animator)
  float makestop = 0;                      // s since the last registered collision
  bool added = false;                      // a drift is in progress
  bool left = false, right = false;        // side of the last multiplier raise

  void Stop_MainDrift_Score();
  void Display_FailedScore();
  // A drift step ran in the last physics step: the drift was open and adding points.
  bool scored_last_step() const { return scored_step_; }

  void on_enable() override;
  void update() override;
  void fixed_update() override;

 private:
  EdgeOnCarManager* edges() const;
  void drift_step(bool positive_side);
  void bank_core(bool log_as_float);
  void clear_running_display();
  void edge_bank(bool left_side);
  void set_panels(bool shown);
  bool scored_step_ = false;
};
