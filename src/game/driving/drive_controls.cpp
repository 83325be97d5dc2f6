#include "game/driving/drive_controls.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/math/elementary.hpp"
#include "engine/ui/ui.hpp"
#include "game/driving/myscript.hpp"

namespace driving {

DriveControls::DriveControls() {
  op("CalibrateTilt", [this] { calibrate_tilt(); });
}

bool DriveControls::calibrate_tilt() {
  auto* prefs = engine().service<plat::PrefStore>();
  if (!prefs || !tilt_.live()) {
    plat::log_info("controls: no tilt reading to calibrate with");
    return false;
  }
  prefs->set_float(TiltNeutral, tilt_.roll());
  settings_.tilt_neutral = tilt_.roll();
  tilt_smoothed_ = 0;
  return true;
}

float DriveControls::slider_steer(float u) { return std::clamp((u - 0.5f) / 0.4f, -1.0f, 1.0f); }

void DriveControls::show(const plat::ObjRef& o, bool on) {
  if (plat::Object* obj = o.get(); obj && obj->active_self() != on) obj->set_active(on);
}

bool DriveControls::read_slider() {
  auto* in = engine().service<plat::Input>();
  plat::Object* strip = slider.get();
  auto* rect = strip ? strip->get<plat::ui::Rect>() : nullptr;
  if (!in || !rect || !strip->active_in_hierarchy()) {
    slider_held_ = false;
    return false;
  }
  const plat::ui::Bounds b = rect->screen_bounds();
  const plat::Touch* t = slider_held_ ? in->pointer_by_id(slider_pointer_) : nullptr;
  if (!t || t->done()) {
    slider_held_ = false;
    t = nullptr;
    // A finger that lands on the strip takes it (one that lands elsewhere and slides on does not).
    for (const plat::Touch& p : in->pointers())
      if (!p.done() && b.contains(p.start_position) && (p.phase == plat::TouchPhase::began || b.contains(p.position))) {
        t = &p;
        slider_pointer_ = p.id;
        slider_held_ = true;
        break;
      }
  }
  if (!t) return false;
  slider_value_ = slider_steer(b.w > 0 ? (t->position.x - b.x) / b.w : 0.5f);
  return true;
}

bool DriveControls::read_gamepad(myscript& ms) {
  auto* in = engine().service<plat::Input>();
  if (!in || !in->gamepad().connected) {
    if (pad_hand_) {
      pad_hand_ = false;
      ms.Hand_Break_Off();
      ms.HandBreakUp();
    }
    if (pad_pedal_) ms.clear_pedal_target();
    pad_pedal_ = false;
    return false;
  }
  const plat::Gamepad& g = in->gamepad();
  // Pedals: the right trigger minus the left, each past a small dead zone.
  auto past = [](float v, float dz) { return std::fabs(v) <= dz ? 0.0f : std::copysign((std::fabs(v) - dz) / (1 - dz), v); };
  const float pedal = past(g.value(plat::pad::right_trigger), kTriggerDeadZone) -
                      past(g.value(plat::pad::left_trigger), kTriggerDeadZone);
  if (pedal != 0) {
    ms.set_pedal_target(pedal);
    pad_pedal_ = true;
  } else if (pad_pedal_) {
    ms.clear_pedal_target();
    pad_pedal_ = false;
  }
  const bool hand = g.pressed(plat::pad::a);
  if (hand != pad_hand_) {
    pad_hand_ = hand;
    if (hand) {
      ms.Hand_Break_On();
      ms.HandBreakdown();
    } else {
      ms.Hand_Break_Off();
      ms.HandBreakUp();
    }
  }
  // Steering: the d-pad is full lock; the stick past its dead zone, rescaled to start at 0.
  const int dpad = (g.pressed(plat::pad::dpad_right) ? 1 : 0) - (g.pressed(plat::pad::dpad_left) ? 1 : 0);
  const float stick = past(g.axis(plat::pad::left_x), kStickDeadZone);
  if (dpad != 0) {
    ms.set_steer_target(static_cast<float>(dpad));
    return true;
  }
  if (stick != 0) {
    ms.set_steer_target(stick);
    return true;
  }
  return false;
}

void DriveControls::on_enable() {
  if (auto* in = engine().service<plat::Input>()) in->add_sampled_listener(this, [this] { feed(); });
}

void DriveControls::on_destroy() {
  if (auto* in = engine().service<plat::Input>()) in->remove_sampled_listener(this);
}

void DriveControls::feed() {
  myscript* ms = myscript::myscript_ref.get();
  ms_ = ms;
  auto* prefs = engine().service<plat::PrefStore>();
  if (!ms) return;
  if (prefs) settings_ = ControlSettings::current(*prefs);
  const float dt = engine().time().unscaled_delta_time;
  ms->auto_accel = settings_.auto_accel;

  tilt_.update(engine(), dt);
  const bool tilt = settings_.preset == Preset::tilt;
  // Smoothing follows the calibrated reading toward its target; a lost sensor starts afresh.
  if (tilt && tilt_.live()) {
    const float target = tilt_steer(tilt_.roll(), settings_.tilt_neutral, settings_.tilt_sensitivity);
    tilt_smoothed_ += (target - tilt_smoothed_) * (1.0f - plat::exp(-std::max(0.0f, dt) / kTiltSmoothing));
    // A phone held still arrives where it points (the half-lock line included), not just near it.
    if (std::fabs(target - tilt_smoothed_) < 0.02f) tilt_smoothed_ = target;
  } else {
    tilt_smoothed_ = 0;
  }

  // Which controls are on the screen: the buttons unless tilt is live or the strip replaces them.
  const bool buttons = settings_.preset == Preset::buttons || (tilt && !tilt_.live());
  show(steer_left, buttons);
  show(steer_right, buttons);
  show(slider, settings_.preset == Preset::slider);
  show(accelerator, !settings_.auto_accel);

  const bool strip = settings_.preset == Preset::slider && read_slider();
  if (!strip) slider_value_ = 0;
  if (plat::Object* knob = slider_knob.get())
    if (auto* r = knob->get<plat::ui::Rect>(); r && slider.get())
      if (auto* sr = slider->get<plat::ui::Rect>()) r->set_position({slider_value_ * 0.4f * sr->size.x, r->position().y});

  // A pad that is being used wins, then the strip under a finger, then tilt.
  if (read_gamepad(*ms)) {
    source_ = Source::gamepad;
  } else if (strip) {
    ms->set_steer_target(slider_value_);
    source_ = Source::slider;
  } else if (tilt && tilt_.live()) {
    ms->set_steer_target(tilt_smoothed_);
    source_ = Source::tilt;
  } else {
    ms->clear_steer_target();
    source_ = ms->Down_Accel || ms->Up_Accel ? Source::buttons : Source::none;
  }
  if (ms->Down_Accel || ms->Up_Accel) source_ = Source::buttons;  // a held button wins in the ramp
}

void DriveControls::on_disable() {
  if (auto* in = engine().service<plat::Input>()) in->remove_sampled_listener(this);
  if (myscript* ms = ms_.get()) {
    ms->clear_steer_target();
    ms->clear_pedal_target();
    if (pad_hand_) {
      ms->Hand_Break_Off();
      ms->HandBreakUp();
    }
  }
  pad_hand_ = pad_pedal_ = slider_held_ = false;
}

}  // namespace driving
