/*
 * Turns the on-screen controls into vehicle input and keeps the drift score. fixed_update runs the
 * chain: it refreshes the totals, counts down the hit block, reads myscript, poses the driver,
 * works out throttle and brake, then scores and feeds the vehicle. drift_step grows the open drift
 * and sets added; bank_core and edge_bank move points into the integer totals, while
 * Display_FailedScore throws them away. The added flag and the two edge flags on EdgeOnCarManager
 * make sure that points are banked or lost once.
 */
#include "game/driving/vehicle_input.hpp"

#include <algorithm>

#include "game/driving/edge.hpp"
#include "game/driving/links.hpp"
#include "game/driving/myscript.hpp"
#include "game/missions/driftchecker.hpp"
#include "engine/input/input.hpp"

namespace {

std::string int_text(int32_t v) { return std::to_string(v); }

// Gives null for an unset reference as well as for an object without a parent.
plat::Object* parent_of(const plat::ObjRef& r) { return r ? r->parent() : nullptr; }

}  // namespace

VehicleStandardInput::VehicleStandardInput() {
  // The same button handlers as the control state: the driving reads only myscript, so these
  // exist for scenes that bind them and change nothing.
  for (const char* name : {"AccelDown", "AccelUp", "release", "SteerDown", "SteerUp", "releaseSteer", "Hand_Break_On",
                           "Hand_Break_Off", "HandBreakdown", "HandBreakUp"})
    op(name, [] {});
  op("Stop_MainDrift_Score", [this] { Stop_MainDrift_Score(); });
  op("Display_FailedScore", [this] { Display_FailedScore(); });
}

EdgeOnCarManager* VehicleStandardInput::edges() const { return object().get<EdgeOnCarManager>(); }

// Switches the parents of the two labels, not the labels, so a whole panel shows or hides at once.
void VehicleStandardInput::set_panels(bool shown) {
  if (auto* mc = object().get<Manger_Changes>()) {
    driving::set_active(parent_of(mc->maindriftscore), shown);
    driving::set_active(parent_of(mc->MainScoreAnimDrift_multiplier), shown);
  }
}

void VehicleStandardInput::on_enable() {
  // A target set in the scene wins; otherwise the car is this object. The display references below
  // are copied from Manger_Changes and keep their old values when that component is absent.
  if (!target) target = &object();
  if (plat::Object* skid = find_with_tag("Skid")) Skidmarks_Gob = skid;
  if (auto* mc = object().get<Manger_Changes>()) {
    DriftScoreMain = mc->maindriftscore;
    DriftScoreMain_Multi = mc->MainScoreAnimDrift_multiplier;
    DriftScoreMain_Loss = mc->DriftScoreMain_Anim_ui;
    totaldriftscore = mc->TotalScore;
    totaledgedriftscore = mc->Edge_Totalscore;
    Car_Smpke = mc->Car_Smoke_Gob;
  }
  driving::set_text(DriftScoreMain.get(), " ");
  set_panels(false);
}

void VehicleStandardInput::update() {
  // The key press is only latched here; fixed_update carries it out and clears it, so a press is
  // kept until a physics step gets that far.
  if (target && driving::key_went_down(engine(), resetVehicleKey)) m_doReset = true;
}

// Advances the same makestop count as fixed_update, so running both ends the block sooner.
void VehicleStandardInput::Stop_MainDrift_Score() {
  if (makestop >= 2.0f)
    Car_Hitted = false;
  else
    makestop += engine().time().fixed_delta_time;
}

void VehicleStandardInput::fixed_update() {
  const float dt = engine().time().delta_time;
  // The totals as they stand before this step.
  driving::set_text(totaldriftscore.get(), int_text(_totaldriftscore));
  driving::set_text(totaledgedriftscore.get(), int_text(_totaledgedriftscore));

  // A hit blocks scoring for two seconds.
  if (Car_Hitted) {
    if (makestop >= 2.0f)
      Car_Hitted = false;
    else
      makestop += dt;
  }

  // Nothing to drive without a car and the on-screen controls.
  if (!target) return;
  myscript* ms = myscript::myscript_ref.get();
  if (!ms) return;  // a scene without on-screen controls cannot drive

  // The on-screen controls: steering, pedal, handbrake.
  const float S = std::clamp(ms->AccelRat, -1.0f, 1.0f);
  // P only poses the driver's steering animation: -1 gives position 0.7, 0 gives 0.35 and 1 gives
  // 0. The steering that reaches the vehicle and the scoring is S, taken from AccelRat, while
  // SteerRat below supplies the pedal.
  const float P = std::clamp(ms->driveranim, -1.0f, 1.0f);
  const float H = std::clamp(ms->HandBrake_Down, 0.0f, 1.0f);

  // The driver turns the wheel and looks into the turn.
  if (auto* driver = object().get<DriverController>()) {
    DriveAnim = driver->Driver_Main;
    driving::play_state(DriveAnim.get(), "Steer", 0, 0.35f - 0.35f * P);
    // Moves the head a fraction dt / 0.2 of the remaining way. With dt 0.02 and full steering the
    // yaw goes 0, 3, 5.7 degrees and so on towards 30.
    smoothlook = plat::lerp(smoothlook, S * 30.0f, dt / 0.2f);
    if (driver->Neck_Bone) driver->Neck_Bone->set_local_rotation(plat::Quat::euler(0, smoothlook, 0));
  }

  // Forward and reverse demands.
  float F, R;
  // A single axis is split by sign, so F and R can't both be above zero: 0.6 gives F 0.6 and R 0,
  // -0.4 gives F 0 and R 0.4. Separate axes can both be pressed.
  if (throttleAndBrakeInput == ThrottleAndBrakeInput::SingleAxis) {
    F = std::clamp(ms->SteerRat, 0.0f, 1.0f);
    R = std::clamp(-ms->SteerRat, 0.0f, 1.0f);
  } else {
    F = std::clamp(driving::input_axis(engine(), throttleAxis), 0.0f, 1.0f);
    R = std::clamp(driving::input_axis(engine(), brakeAxis), 0.0f, 1.0f);
  }

  // Throttle and brake from the two demands.
  plat::Object* car = target.get();
  const float speed = driving::vehicle_speed(car);
  float T = 0, B = 0;
  if (continuousForwardAndReverse) {
    // Speed is signed. Rolling forward, R brakes; at or below 0.1 the same R becomes negative
    // throttle and drives the car backwards. F mirrors this: it brakes while the car rolls back
    // faster than 0.1, and otherwise accelerates.
    if (speed > 0.1f) {
      T = F;
      B = R;
    } else if (R > 0.1f) {
      T = -R;
    } else if (F > 0.1f) {
      if (speed < -0.1f)
        B = F;
      else
        T = F;
    }
  } else if (driving::key_held(engine(), plat::key::left_control) ||
             driving::key_held(engine(), plat::key::right_control)) {
    // With Ctrl held, R reverses at any speed, and F and the brake are left out.
    T = -R;
  } else {
    T = F;
    B = R;
  }

  // Drift scoring, by the pedal value and the steering.
  EdgeOnCarManager* em = edges();
  // Without an EdgeOnCarManager this is false, so no drift can build up.
  const bool rightway = em && em->rightway;
  // This test comes before the direction test, so an open drift can still be banked while going
  // the wrong way. With the pedal released but the steering still turned, nothing happens and the
  // drift stays open.
  if (F == 0) {
    if (S == 0 && !Car_Hitted) {
      if (added) {
        bank_core(false);
        clear_running_display();
      }
      edge_bank(true);
      edge_bank(false);
    }
  } else if (!rightway) {
    // going the wrong way: nothing scores
  } else if (S >= 0.5f && S <= 1.0f && !Car_Hitted) {
    drift_step(true);
  } else if (S >= -1.0f && S <= -0.5f && !Car_Hitted) {
    drift_step(false);
  } else if (S == 0 && !Car_Hitted) {
    // Steering between zero and half lock reaches no branch: it adds no points and doesn't advance
    // wait_time either, so the straight time adds up across such moments.
    if (wait_time >= 0.7f) {
      // Straight end. wait_time is not reset: this repeats until the next drift step, harmlessly.
      driving::set_tyre_marks_enabled(Skidmarks_Gob.get(), false);
      driving::set_tyre_smoke_enabled(Car_Smpke.get(), false);
      if (added) bank_core(true);
      clear_running_display();
    } else {
      wait_time += dt;
    }
  }

  // 9, 10.
  driving::feed_vehicle(car, S, T, B, H);
  // The reset follows the feed, and clearing the latch makes one press reset the car once.
  if (m_doReset) {
    driving::reset_vehicle(car);
    m_doReset = false;
  }
}

void VehicleStandardInput::drift_step(bool positive_side) {
  // Points are added per physics step, not per second, so the scoring rate depends on the step
  // length.
  maindriftScore_ += 5;
  Dummy_Store = static_cast<float>(plat::round_half_even(maindriftScore_));
  if (Dummy_Store > 1) {
    driving::set_text(DriftScoreMain.get(), plat::float_to_text(Dummy_Store));
    // Sent before the multiplier is raised below, so a change of side shows in this value from the
    // next step on.
    if (auto* dc = driftchecker::dc.get()) dc->filltempdrift(Dummy_Store * multi);
    set_panels(true);
  }
  added = true;
  driving::set_tyre_marks_enabled(Skidmarks_Gob.get(), true);
  driving::set_tyre_smoke_enabled(Car_Smpke.get(), true);
  wait_time = 0;

  bool raised = false;
  // left and right remember the side of the last raise, and banking doesn't clear them. Starting
  // from 1.0, a first drift on one side gives 1.1 and swinging across gives 1.2. If the next drift
  // begins on the side last raised, it stays at 1.0 until the car changes side.
  if (positive_side && !left) {
    left = true;
    right = false;
    raised = true;
  } else if (!positive_side && !right) {
    right = true;
    left = false;
    raised = true;
  }
  if (raised) {
    multi += 0.1f;
    driving::set_text(DriftScoreMain_Multi.get(), "x " + plat::float_to_text(multi));
    driving::play_state(parent_of(DriftScoreMain_Multi), "UI", 0, 0);
  }
}

// Bank steps 1 to 4.
void VehicleStandardInput::bank_core(bool log_as_float) {
  // Expects an open drift, which callers check through added; otherwise the leftover Dummy_Store
  // would be banked again. For example, 30 steps make 150 raw points, and at a multiplier of 1.1 N
  // is 165. The argument only changes how the logged number is written.
  Dummy_Store = Dummy_Store * multi;
  const int32_t N = plat::round_half_even(Dummy_Store);
  if (auto* mc = object().get<Manger_Changes>()) {
    driving::set_text(mc->MainScoreAnimDrift.get(), int_text(N));
    plat::log_info("at success" + (log_as_float ? plat::float_to_text(Dummy_Store) : int_text(N)));
    driving::set_active(mc->MainScoreAnimDrift.get(), true);
  } else {
    plat::log_info("at success" + (log_as_float ? plat::float_to_text(Dummy_Store) : int_text(N)));
  }
  if (auto* dc = driftchecker::dc.get()) dc->SuccessTempDrift();
  _totaldriftscore += N;
  maindriftScore_ = 0;
  added = false;
  multi = 1.0f;
}

// Bank step 5.
void VehicleStandardInput::clear_running_display() {
  driving::set_text(DriftScoreMain.get(), " ");
  set_panels(false);
  driving::set_text(DriftScoreMain_Multi.get(), "x " + int_text(1));
}

void VehicleStandardInput::edge_bank(bool left_side) {
  EdgeOnCarManager* em = edges();
  if (!em || Car_Hitted) return;
  bool& flag = left_side ? em->LeftRight_Edge : em->Rightleft_edge;
  // The caller runs this on every step with the controls released, so the flag, cleared through
  // the reference, is what keeps an edge score from being added repeatedly.
  if (!flag) return;
  flag = false;
  // Taken before the scores are zeroed at the end; the total and the popup both use this rounded
  // copy.
  const int32_t n = plat::round_half_even(left_side ? em->Ldummy_valscore : em->Rdummy_valscore);
  _totaledgedriftscore += n;
  driving::set_active((left_side ? em->Left_edge_ui : em->Right_edge_ui).get(), false);
  plat::Object* popup = (left_side ? em->Dummy_Left_edge_ui : em->Dummy_Right_edge_ui).get();
  driving::set_text(popup, int_text(n));
  driving::set_active(popup, true);
  if (auto* dc = driftchecker::dc.get()) dc->SuccessTempEdgeDrift();
  em->leftdriftscore = em->Ldummy_valscore = em->rightdriftscore = em->Rdummy_valscore = 0;
}

void VehicleStandardInput::Display_FailedScore() {
  driving::EdgeLine{&object()}.set_enabled(false);
  if (added) {
    added = false;
    // The multiplier goes in before it is reset below, so the popup shows what banking would have
    // paid. The total is left alone.
    Dummy_Store = Dummy_Store * multi;
    driving::set_text(DriftScoreMain_Loss.get(), int_text(plat::round_half_even(Dummy_Store)));
    if (auto* mc = object().get<Manger_Changes>()) driving::set_active(mc->DriftScoreMain_Anim_ui.get(), true);
    Dummy_Store = 0;
    if (auto* dc = driftchecker::dc.get()) dc->CancelTempDrift();
    maindriftScore_ = 0;
    multi = 1.0f;
    clear_running_display();
  }
  EdgeOnCarManager* em = edges();
  if (!em) return;
  for (bool left_side : {true, false}) {
    bool& flag = left_side ? em->LeftRight_Edge : em->Rightleft_edge;
    // Only a side with an open edge score shows a loss popup.
    if (!flag) continue;
    plat::log_info(left_side ? "In leftedge" : "In Rightedge");
    plat::Object* loss = (left_side ? em->Dummy_Left_edge_ui_Loss : em->Dummy_Right_edge_ui_Loss).get();
    driving::set_text(loss, int_text(plat::round_half_even(left_side ? em->Ldummy_valscore : em->Rdummy_valscore)));
    driving::set_active(loss, true);
    flag = false;
    if (auto* dc = driftchecker::dc.get()) dc->CancelTempEdgeDrift();
    driving::set_active((left_side ? em->Dummy_Left_edge_ui : em->Dummy_Right_edge_ui).get(), false);
    em->leftdriftscore = em->Ldummy_valscore = em->rightdriftscore = em->Rdummy_valscore = 0;
    driving::EdgeLine{&object()}.set_enabled(false);
  }
}
