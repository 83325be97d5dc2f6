/*
 * Keeps a run's time and laps and decides how it ends. The countdown feeds the car's speed to the
 * evaluator and, at zero, opens a continue offer or fails the level; the finish line adds a lap or
 * completes it. TimerOn is the shared state and means stopped: the finish line ignores the car
 * while it is set, and a continue requires it. The parts find each other through the object tagged
 * RaceManager and the Level_Manager on the one tagged CAR. Freestyle runs use the count-up clock
 * instead and switch the checkpoints off.
 */
#include "game/missions/race.hpp"

#include "game/driving/gauges.hpp"
#include "game/driving/links.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "engine/physics/physics.hpp"
#include "game/progress/keys.hpp"

namespace {

std::string whole(float v) { return std::to_string(static_cast<int32_t>(v)); }
// The seconds of a clock reading, always two digits ("2 : 04"); the value itself is untouched.
std::string two_digits(float v) {
  const int32_t n = static_cast<int32_t>(v);
  // Only 0 to 9 gets the extra zero: 7.9 shows as 07, while a negative value keeps its plain form.
  return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

Level_Manager* car_results(plat::Engine& e) {
  plat::Object* car = e.find_with_tag("CAR");
  return car ? car->get<Level_Manager>() : nullptr;
}

void hide_named(plat::Engine& e, std::string_view name) { driving::set_active(e.find(name), false); }

}  // namespace

// Climbs to the topmost parent, so a collider on any child part counts as the car; a tag on the
// child itself is not considered.
bool is_car(const plat::Object& o) {
  const plat::Object* r = &o;
  while (r->parent()) r = r->parent();
  return r->tag == "CAR";
}

// Both settings must agree: DriftCheck 0 without the freestyle setting still runs against the
// countdown.
bool freestyle_run(plat::Engine& e) {
  return driving::pref_int(e, progress::DriftCheck) == 0 && driving::pref_int(e, progress::freestyle) == 1;
}

// --- the countdown clock --------------------------------------------------------------------

Timer_Script::Timer_Script() {
  op("Continue_afterwatchvideo", [this] { Continue_afterwatchvideo(); });
  op("Continue_withGoldCoins", [this] { Continue_withGoldCoins(); });
}

void Timer_Script::start() {
  engine().time().time_scale = 1;  // ends a pause carried over from the previous scene
  if (freestyle_run(engine())) {
    set_enabled(false);
    return;
  }
  // Borrows a minute so the first step down works: 2:00 becomes 1:60. Starting from 0, Sec_ would
  // go to -1 and miss the test for zero in fixed_update.
  if (Sec_ == 0 && Minutes >= 1) {
    Minutes -= 1;
    Sec_ = 60;
  }
}

float Timer_Script::car_speed() const {
  auto* assets = object().get<Store_car_assets>();
  return assets ? driving::vehicle_speed(assets->PresentCar.get()) : 0.0f;
}

void Timer_Script::show_all() {
  driving::set_text(Minutes_UI.get(), whole(Minutes));
  driving::set_text(seconds_U.get(), two_digits(Sec_));
  driving::set_text(Millisec_U.get(), whole(Milli_));
}

void Timer_Script::show_speed() { driving::set_text(Speed_ui.get(), dumspeed > 2 ? whole(dumspeed) : "0"); }

void Timer_Script::fixed_update() {
  if (!TimerOn) {
    // Milli_ counts fixed steps, not milliseconds: 59 steps raise it to 59 and the 60th resets it
    // and takes one second, so the clock's pace follows the physics step.
    if (Milli_ < 59) {
      Milli_ += 1;
      driving::set_text(Millisec_U.get(), whole(Milli_));
    } else {
      Milli_ = 0;
      Sec_ -= 1;
      driving::set_text(seconds_U.get(), two_digits(Sec_));
      // With minutes left, zero is the moment to borrow: 1:01 steps to 1:00 and at once becomes
      // 0:60. Only zero with no minutes left expires.
      if (Sec_ == 0) {
        if (Minutes != 0) {
          Minutes -= 1;
          Sec_ = 60;
        } else {
          expire();
        }
      }
    }
    driving::set_text(Minutes_UI.get(), whole(Minutes));
    // The mission is judged on the same scaled reading that the speed label shows.
    dumspeed = car_speed() * 5;
    if (auto* dc = driftchecker::dc.get()) dc->checkreachspeed(dumspeed);
  }
  show_speed();
}

void Timer_Script::expire() {
  Milli_ = Minutes = Sec_ = 0;
  show_all();
  TimerOn = true;
  if (auto* rpm = RPMMeterScript::rmp.get()) rpm->meterdisable();
  Level_Manager* lm = car_results(engine());
  // RaceManager::awake stores 0 and showing the offer stores 1, so the first expiry in a scene
  // offers a continue and a later one fails the level.
  if (driving::pref_int(engine(), progress::TimeUp) != 0) {
    if (lm) lm->LevelFailFun();
    hide_named(engine(), "Car");
  } else if (lm) {
    driving::set_active(lm->Timeup_ui.get(), true);
    driving::set_active(lm->Canvas_.get(), false);
    plat::Object* car = &lm->object();
    driving::set_vehicle_enabled(car, false);
    if (auto* in = car->get<VehicleStandardInput>()) in->set_enabled(false);
    driving::set_kinematic(car, true);
  }
  // No more fixed steps run until a continue enables the component again.
  set_enabled(false);
}

bool Timer_Script::offer_open() const {
  // A continue is for a clock that expired and offered one: not a running clock, and not a level
  // that has failed (its results shown or on their way).
  if (!TimerOn) return false;
  Level_Manager* lm = car_results(engine());
  return lm && !lm->results_paid() && lm->Timeup_ui && lm->Timeup_ui->active_in_hierarchy();
}

void Timer_Script::Continue_afterwatchvideo() {
  if (!offer_open()) {
    plat::log_warn("Timer_Script: a continue with no time-up offer open; ignored");
    return;
  }
  set_enabled(true);
  if (Level_Manager* lm = car_results(engine())) {
    plat::Object* car = &lm->object();
    driving::set_vehicle_enabled(car, true);
    if (auto* in = car->get<VehicleStandardInput>()) in->set_enabled(true);
    driving::set_kinematic(car, false);
    driving::set_active(lm->Timeup_ui.get(), false);
    driving::set_active(lm->Canvas_.get(), true);
  }
  // Cleared only after offer_open has been asked, because that test fails on a running clock.
  TimerOn = false;
  // expire left Minutes and Milli_ at 0, so the continue lasts exactly 10 clock seconds, or 600
  // fixed steps.
  Sec_ = 10;
  if (auto* rpm = RPMMeterScript::rmp.get()) rpm->meterenable();
}

void Timer_Script::Continue_withGoldCoins() {
  // Tested before the gold is touched, so a refused continue costs nothing. The second test inside
  // Continue_afterwatchvideo still passes, since paying changes nothing it looks at.
  if (!offer_open()) {
    plat::log_warn("Timer_Script: a continue with no time-up offer open; ignored");
    return;
  }
  const int32_t gold = driving::pref_int(engine(), progress::TotalGold);
  if (gold >= 2) driving::set_pref_int(engine(), progress::TotalGold, gold - 2);
  Continue_afterwatchvideo();
}

// --- the freestyle stopwatch ------------------------------------------------------------------

void Timer_Script1::start() {
  engine().time().time_scale = 1;
  // The opposite of the test in Timer_Script::start, so just one of the two clocks runs in a
  // scene.
  set_enabled(freestyle_run(engine()));
}

// Counts up with the same 60 steps to a second, from 0:59 to 1:00, but never expires and reports
// no speed to the evaluator.
void Timer_Script1::fixed_update() {
  if (TimerOn) return;
  if (Milli_ < 59) {
    Milli_ += 1;
    driving::set_text(Millisec_U.get(), whole(Milli_));
  } else {
    Milli_ = 0;
    Sec_ += 1;
    if (Sec_ > 59) {
      Sec_ = 0;
      Minutes += 1;
    }
  }
  show_all();
  dumspeed = car_speed() * 5;
  show_speed();
}

// --- laps -------------------------------------------------------------------------------------

RaceManager::RaceManager() = default;

void RaceManager::awake() {
  rm = this;
  driving::set_pref_int(engine(), progress::TimeUp, 0);
}

void RaceManager::update() {
  driving::set_text(Totallaps.get(), std::to_string(CurrentLap) + "/" + std::to_string(TotalNoOfLaps));
}

// --- the checkpoint chain and the finish line --------------------------------------------------

void CheckpointScript::start() {
  if (freestyle_run(engine())) object().set_active(false);
}

void CheckpointScript::on_trigger_enter(plat::Collider& other) {
  // Several colliders of the car can enter in one step; the first one hands over.
  if (!object().active_in_hierarchy()) return;
  plat::log_info(other.object().name + "Box02");
  if (!is_car(other.object())) return;
  // Each checkpoint wakes its successor and then switches itself off, which makes the car take
  // them in order.
  driving::set_active(nextnode.get(), true);
  object().set_active(false);
}

// Runs each time the chain switches the line back on, so the decoration matches the lap being
// driven.
void Level_Cmpt::on_enable() {
  auto* laps = RaceManager::rm.get();
  driving::set_active(FinishRace.get(), laps && laps->lapcheck());
}

void Level_Cmpt::on_trigger_enter(plat::Collider& other) {
  if (!object().active_in_hierarchy() || Once || !is_car(other.object())) return;
  plat::Object* rmo = find_with_tag("RaceManager");
  auto* clock = rmo ? rmo->get<Timer_Script>() : nullptr;
  // Once time has run out, crossing the line neither counts a lap nor completes the level.
  if (clock && clock->TimerOn) return;
  auto* laps = rmo ? rmo->get<RaceManager>() : RaceManager::rm.get();
  if (laps && laps->lapcheck()) {
    // Set before the finish work, so another collider of the car entering later cannot complete
    // the level twice.
    Once = true;
    plat::log_info("Lev cmp");
    driving::set_active(Racecmpui.get(), true);
    plat::Object* car = &other.object();
    while (car->parent()) car = car->parent();
    if (auto* lm = car->get<Level_Manager>()) lm->Level_Comp();
    // Freezes Sec_ at the crossing; Level_Manager::Stop_Count reads it 2.8 seconds later to pay
    // for the time left.
    if (clock) clock->set_enabled(false);
    driving::set_animation_enabled(FinishRace.get(), true);
    driving::play_sound(&object());
    if (auto* dc = driftchecker::dc.get()) {
      dc->RemainTimeCalculate();
      dc->vehicleSpeedAtFinish();
      dc->maxhitcheck();
      dc->LevelCompleteScores();
    }
    // The interstitial waits for the results card (Level_Manager::Wait): the finish banner has
    // the screen to itself first.
    if (auto* rpm = RPMMeterScript::rmp.get()) rpm->meterdisable();
  } else {
    driving::set_active(NextNode.get(), true);
    // Stops at the total, so the lap label goes from 1/3 to 3/3 and no further.
    if (laps && laps->CurrentLap < laps->TotalNoOfLaps) laps->CurrentLap += 1;
    // The decoration marks the last lap from its start.
    driving::set_active(FinishRace.get(), laps && laps->lapcheck());
    object().set_active(false);
  }
}

// --- the continue offer -----------------------------------------------------------------------

void Ui_Timeup::on_enable() { driving::set_pref_int(engine(), progress::TimeUp, 1); }

// Each update takes 0.004 off the bar: from full, the refusal text appears after about 100 updates
// and the offer ends after about 250.
void Ui_Timeup::update() {
  plat::Object* bar = _FillAmount.get();
  const float fill = driving::fill_of(bar) - 0.004f;
  driving::set_fill(bar, fill);
  if (fill < 0.6f) driving::set_active(continue_noText.get(), true);
  if (fill <= 0) {
    // Letting the bar run out fails the level just as a second expiry does; hiding this object
    // then ends the updates, so the failure is not repeated.
    if (Level_Manager* lm = car_results(engine())) lm->LevelFailFun();
    hide_named(engine(), "Car");
    object().set_active(false);
  }
}

// --- small markers ----------------------------------------------------------------------------

void CheckForFreestyle::start() {
  if (freestyle_run(engine())) object().layer = 11;
}

// Only ever raises NextMissionOk, in quick play or while the failure panel is visible; nothing
// here lowers it again.
void Check_DriftCheck::update() {
  auto* dc = driftchecker::dc.get();
  if (!dc) return;
  if (driving::pref_int(engine(), progress::DriftCheck) == 0) dc->NextMissionOk = true;
  if (missionfailed_ && missionfailed_->active_in_hierarchy()) dc->NextMissionOk = true;
}
