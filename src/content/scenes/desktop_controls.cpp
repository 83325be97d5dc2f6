/*
 * Turns the keyboard's state into calls on the level's control handlers. Each frame the keys are
 * reduced to a steering value, a pedal value and a handbrake flag, and a handler is called when
 * one differs from what was last sent. The component is created on scene load where a myscript
 * exists, so it starts from neutral each time.
 */
#include "content/scenes/desktop_controls.hpp"

#include "game/replay/director.hpp"

#include "game/driving/myscript.hpp"
#include "game/missions/scene_setup.hpp"
#include "engine/input/input.hpp"

namespace content {

namespace {

bool held(const plat::Input& in, int a, char b) { return in.get_key(a) || in.get_key(plat::key::letter(b)); }

}  // namespace

void DesktopControls::update() {
  auto* in = engine().service<plat::Input>();
  myscript* ms = myscript::myscript_ref.get();
  if (!in || !ms) return;
  // Only changes are passed on: a key left alone never overrides a finger on the glass.
  const int steer = (held(*in, plat::key::right, 'd') ? 1 : 0) - (held(*in, plat::key::left, 'a') ? 1 : 0);
  if (steer != steer_) {
    steer_ = steer;
    // The handler names do not follow the keys: steering calls the Accel pair, and the pedals
    // below call the Steer pair. Opposite keys held together give 1 - 1 = 0, a release.
    ms->call(steer > 0 ? "AccelDown" : steer < 0 ? "AccelUp" : "release");
  }
  const int pedal = (held(*in, plat::key::up, 'w') ? 1 : 0) - (held(*in, plat::key::down, 's') ? 1 : 0);
  if (pedal != pedal_) {
    pedal_ = pedal;
    ms->call(pedal > 0 ? "SteerDown" : pedal < 0 ? "SteerUp" : "releaseSteer");
  }
  const bool hand = in->get_key(plat::key::space);
  if (hand != handbrake_) {
    handbrake_ = hand;
    ms->call(hand ? "Hand_Break_On" : "Hand_Break_Off");
    ms->call(hand ? "HandBreakdown" : "HandBreakUp");
  }
  if (in->get_key_down(plat::key::escape)) {
    auto* director = engine().service<replay::Director>();
    if (director && director->replaying()) return;  // a replay's pauses are the recording's
    if (auto* pause = engine().find_component<pause_ScreenScript>()) {
      // Read before the call, because the call may change the time scale and the mark below must
      // record the same choice.
      const bool resume = engine().time().time_scale == 0;
      pause->call(resume ? "ResumeBtn" : "PauseBtn");
      if (director) director->mark(resume ? replay::EventKind::resume : replay::EventKind::pause);
    }
  }
}

void use_desktop_controls(plat::Engine& engine) {
  plat::Engine* e = &engine;
  engine.on_scene_loaded([e](const std::string&) {
    // Scenes without a myscript get no component. The engine is held by pointer and must outlive
    // this callback.
    if (myscript::myscript_ref) e->create("DesktopControls").add<DesktopControls>();
  });
}

}  // namespace content
