/*
 * Builds the on-screen display of a driving scene as one canvas tree and returns pointers to its
 * parts. build_hud makes the driving display first, then the pause, continue and results panels,
 * and binds the driving controls to the control state by method name. Parts that show only at
 * certain moments are built complete and then switched off. ControlsHelp and HideOnShow do their
 * work when the panel they sit on is enabled: one refits the pause card to touch and tilt players,
 * the other puts the end-of-run banners away. CompletionBadge polls its animator on every update
 * instead.
 */
#include "content/scenes/hud.hpp"
#include "content/scenes/first_run_hint.hpp"
#include "content/scenes/hud_display.hpp"

#include <string>

#include "content/scenes/control_layout.hpp"
#include "content/scenes/controls_settings.hpp"
#include "content/scenes/hud_widgets.hpp"
#include "engine/prefs/prefs.hpp"
#include "game/driving/drive_controls.hpp"
#include "game/driving/gauges.hpp"
#include "game/driving/myscript.hpp"
#include "game/flow/utilities.hpp"
#include "engine/render/animator.hpp"
#include "engine/ui/ui.hpp"

namespace content {

// Refits the pause panel each time it is enabled, from two independent answers: whether a touch
// was ever seen decides width and column x, and whether tilt steering is chosen decides height,
// lift and the calibrate button. With the default heights, tilt lifts by (840 - 620) * 0.5 = 110,
// so Resume, built at y 120, moves to 230.
void ControlsHelp::on_enable() {
  // Without an input service the player counts as never having touched, so the help is shown.
  const auto* in = engine().service<plat::Input>();
  // Shown until the player's first touch: a phone has no keys to explain.
  const bool show = !in || !in->touched_ever();
  const auto* prefs = engine().service<plat::PrefStore>();
  // A missing preference store means no tilt: the short card, no lift and no calibrate button.
  const bool tilt = prefs && driving::ControlSettings::read(*prefs).preset == driving::Preset::tilt;
  if (help) help->set_active(show);
  if (calibrate) calibrate->set_active(tilt);
  // The column is laid out from the panel's centre: a taller panel moves everything up by half.
  const float lift = tilt ? (tall_height - short_height) * 0.5f : 0.0f;
  // With no card set, the component resizes its own object instead.
  plat::Object* resized = card ? card.get() : &object();
  if (auto* r = resized->get<plat::ui::Rect>()) r->size = {show ? wide : narrow, tilt ? tall_height : short_height};
  for (auto& c : column)
    if (auto* r = c ? c->get<plat::ui::Rect>() : nullptr) {
      // Only entries anchored at mid-height take the lift, since their y is measured from the
      // panel's centre. For the others the present y is written back and only x changes.
      if (r->anchor_min.y == 0.5f) r->set_position({show ? column_x : 0.0f, base_y(c) + lift});
      else r->set_position({show ? column_x : 0.0f, r->position().y});  // the title hangs from the top
    }
  if (auto* r = calibrate ? calibrate->get<plat::ui::Rect>() : nullptr)
    r->set_position({show ? column_x : 0.0f, base_y(calibrate) + lift});
}

// Remembers the y an object had the first time it was asked for and returns that from then on.
// Reading the live position instead would add the lift again at each opening: a y of 120 would
// become 230, then 340. An object without a Rect is remembered as 0. The search is linear, which
// suits the handful of entries on the panel.
float ControlsHelp::base_y(const plat::ObjRef& o) {
  for (const auto& [ref, y] : base_)
    if (ref.get() == o.get()) return y;
  auto* r = o ? o->get<plat::ui::Rect>() : nullptr;
  const float y = r ? r->position().y : 0.0f;
  base_.emplace_back(o, y);
  return y;
}

// Works one way only: the targets are switched off here and nothing in this class switches them on
// again when its own object is hidden. Empty references are skipped.
void HideOnShow::on_enable() {
  for (auto& t : targets)
    if (t) t->set_active(false);
}

namespace {

using plat::Color;
using plat::Vec2;
using plat::ui::Align;
using plat::ui::Binding;
using plat::ui::RectDef;
namespace anchor = plat::ui::anchor;

using namespace hud_widgets;
using theme::kAmber;
using theme::kCyan;
using theme::kGold;
using theme::kGreen;
using theme::kPanel;
using theme::kRed;
using theme::kSilver;

// An icon on a control, in the middle of it; it tilts and darkens with the button.
plat::Object& icon_on(plat::Engine& e, plat::Object* button, const char* sprite, float margin, Color c = Color::white()) {
  plat::Object& o = node(e, "Icon", button, fill_rect(margin));
  auto& img = o.add<plat::ui::Image>();
  img.sprite = sprite;
  img.color = c;
  // The icon lies over the button, so it must not catch the press meant for the button beneath.
  img.raycast_target = false;
  return o;
}

// A modal panel over the level: the level dimmed behind an opaque card. The holder fills the
// screen, so what is placed on it is placed from the screen's centre.
plat::Object& modal(plat::Engine& e, const std::string& name, plat::Object* parent, Vec2 card) {
  // Returns the full-screen holder, not the card. Callers that need the card look it up as the
  // child named "Card", as the pause panel does to resize it, so that name must stay. The card is
  // created before anything a caller adds to the holder.
  plat::Object& o = node(e, name, parent, fill_rect());
  auto& dim = o.add<plat::ui::Image>();
  dim.color = Color::hex(0x000000, 0.6f);
  plat::Object& c = node(e, "Card", &o, at(anchor::center, {0, 0}, card));
  auto& img = c.add<plat::ui::Image>();
  img.color = theme::kModal;
  img.corner_radius = theme::kRadius;
  img.raycast_target = false;
  return o;
}

// A popup that scales in with a little overshoot and hides itself after a moment.
void popup(plat::Object& o, float seconds = 1.2f) {
  auto& off = o.add<SelfOff>();
  off.time_ = seconds;
  auto& tw = o.add<plat::ui::TweenScale>();
  tw.from = {0.6f, 0.6f, 1};
  tw.to = {1, 1, 1};
  tw.duration = 0.15f;
  tw.ease = plat::ui::Ease::overshoot;
  // Left inactive once its components are set up, so a popup is not seen until something activates
  // it.
  o.set_active(false);
}

// A button that scrubs a named state, like the pedal levers (the control state plays it).
void scrubbed(plat::Object& o, const char* state) {
  // The state is one unit long, so a position within it reads directly as a fraction from 0 to 1.
  // The name has to match the one the control state plays.
  auto& a = o.add<plat::Animator>();
  a.add_state({.name = state, .length = 1});
}

// The mission's completion badge: hidden until the evaluator starts its animation, then it pops in.
class CompletionBadge : public plat::Component {
 public:
  // The animator serves only as a signal here: its enabled flag says the mission is done, while
  // the fade and the pop are computed in this method. Hiding is done through the label's alpha, so
  // the object itself stays active.
  void update() override {
    auto* anim = object().get<plat::Animator>();
    auto* label = object().get<plat::ui::Label>();
    if (!anim || !label) return;
    const bool on = anim->enabled();
    // Runs from 0 to 1 in 0.3 seconds of unscaled time, so the pop does not depend on the time
    // scale; after 0.15 seconds it stands at 0.5. Disabling the animator resets it to 0, which
    // lets the pop play again next time.
    t_ = on ? std::min(1.0f, t_ + engine().time().unscaled_delta_time / 0.3f) : 0.0f;
    label->color.a = on ? 1.0f : 0.0f;
    const float k = on ? plat::ui::ease_value(plat::ui::Ease::overshoot, t_) : 1.0f;
    object().set_local_scale({k, k, 1});
  }

 private:
  float t_ = 0;
};

}  // namespace

// The returned Hud holds plain pointers to objects created through the engine and owns none of
// them. Objects are made before the components that refer to them, and several components find
// parts by child name or child order, so renaming or reordering the creation calls can break the
// wiring.
Hud build_hud(plat::Engine& e, myscript& ms) {
  Hud h;
  h.root = &e.create("HUD");
  h.root->add<plat::ui::Canvas>().scale_mode = plat::ui::Canvas::Scale::fit;
  h.driving = &e.create("Driving", h.root);

  // --- controls ------------------------------------------------------------------------------
  h.steer_left = &button(e, "SteerLeft", h.driving, at(anchor::bottom_left, {56, 56}, {250, 250}, true), "");
  // The two buttons sit 274 units apart and are 250 wide, which leaves a gap of 24 between them.
  h.steer_right = &button(e, "SteerRight", h.driving, at(anchor::bottom_left, {330, 56}, {250, 250}, true), "");
  icon_on(e, h.steer_left, "steer_left", 60);
  icon_on(e, h.steer_right, "steer_right", 60);
  // The method names do not describe the button: steering calls AccelUp and AccelDown, while the
  // pedals further down call SteerDown and SteerUp. They are looked up as strings, so a rename in
  // myscript has to be repeated here. Both steering buttons share one release method, and so do
  // both pedals.
  btn(h.steer_left).on_press.add(Binding::call(ms, "AccelUp"));
  btn(h.steer_left).on_release.add(Binding::call(ms, "release"));
  btn(h.steer_right).on_press.add(Binding::call(ms, "AccelDown"));
  btn(h.steer_right).on_release.add(Binding::call(ms, "release"));

  h.accelerator = &button(e, "Accelerator", h.driving, at(anchor::bottom_right, {-56, 56}, {210, 380}, true), "",
                          Color::hex(0x1E5030, 0.85f));
  h.brake = &button(e, "Brake", h.driving, at(anchor::bottom_right, {-290, 56}, {210, 230}, true), "",
                    Color::hex(0x502020, 0.85f));
  h.handbrake = &button(e, "Handbrake", h.driving, at(anchor::bottom_right, {-524, 250}, {180, 180}, true), "");
  icon_on(e, h.accelerator, "accelerator", 34);
  icon_on(e, h.brake, "brake", 34);
  icon_on(e, h.handbrake, "handbrake", 36);
  auto& gas = btn(h.accelerator);
  gas.on_press.add(Binding::call(ms, "SteerDown"));
  gas.on_release.add(Binding::call(ms, "releaseSteer"));
  auto& brake = btn(h.brake);
  brake.on_press.add(Binding::call(ms, "SteerUp"));
  brake.on_release.add(Binding::call(ms, "releaseSteer"));
  auto& hand = btn(h.handbrake);
  // One press runs two calls on the control state, added in this order; the release mirrors them
  // with the matching pair.
  hand.on_press.add(Binding::call(ms, "Hand_Break_On")).add(Binding::call(ms, "HandBreakdown"));
  hand.on_release.add(Binding::call(ms, "Hand_Break_Off")).add(Binding::call(ms, "HandBreakUp"));
  for (plat::Object* pedal : {h.accelerator, h.brake}) {
    // Each pedal carries its own effect component, and its press and release are bound in addition
    // to the control state's calls above, so one touch drives the car and moves the pedal.
    auto& tilt = pedal->add<Accel_Brake_effect>();
    btn(pedal).on_press.add(Binding::call(tilt, "AnimDown"));
    btn(pedal).on_release.add(Binding::call(tilt, "AnimUp"));
  }
  scrubbed(*h.accelerator, "Press");
  scrubbed(*h.brake, "Brake");
  scrubbed(*h.handbrake, "Hand");
  // Held while driving, never a menu stop for a pad (its A is the handbrake then).
  for (plat::Object* c : {h.steer_left, h.steer_right, h.accelerator, h.brake, h.handbrake})
    c->get<plat::ui::Button>()->focusable = false;
  // Handed over after scrubbed() has given each of the three its Animator and named state.
  ms.Gob_Accel = h.accelerator;
  ms.Gob_Brake = h.brake;
  ms.Gob_Hand = h.handbrake;

  // The steering strip: a finger anywhere along it steers by where it is.
  h.slider = &panel(e, "SteerStrip", h.driving, at(anchor::bottom_left, {56, 56}, {560, 180}, true),
                    Color::hex(0x2A3440, 0.75f));
  h.slider->get<plat::ui::Image>()->raycast_target = true;  // its touches are the strip's, not the camera's
  {
    RectDef mid = at(anchor::center, {0, 0}, {6, 120});
    // A radius of 3 is half the line's width of 6, so its ends are fully rounded; the knob below
    // does the same with 45 on a width of 90.
    panel(e, "Centre", h.slider, mid, Color::hex(0xD8DCE0, 0.35f)).get<plat::ui::Image>()->corner_radius = 3;
    text(e, "Left", h.slider, at(anchor::left, {40, 0}, {80, 120}), "<", 72, kSilver);
    text(e, "Right", h.slider, at(anchor::right, {-40, 0}, {80, 120}), ">", 72, kSilver);
    // The knob is a child of the strip and rests at its centre, so its position is measured from
    // the strip's middle: 0 is straight ahead.
    h.slider_knob = &panel(e, "Knob", h.slider, at(anchor::center, {0, 0}, {90, 150}), Color::hex(0xFFB000, 0.9f));
    h.slider_knob->get<plat::ui::Image>()->corner_radius = 45;
  }
  // The strip covers the same corner as the two steering buttons, so the display starts with the
  // buttons showing and the strip off.
  h.slider->set_active(false);

  auto& layout = h.driving->add<ControlLayout>();
  layout.controls = {h.steer_left, h.steer_right, h.accelerator, h.brake, h.handbrake, h.slider};
  auto& drive = h.driving->add<driving::DriveControls>();
  // Only the steering parts and the accelerator are handed over here; brake and handbrake reach
  // the game through the bindings above.
  drive.steer_left = h.steer_left;
  drive.steer_right = h.steer_right;
  drive.accelerator = h.accelerator;
  drive.slider = h.slider;
  drive.slider_knob = h.slider_knob;

  // 150 units keep these above 48 CSS px on the smallest landscape phone, with a thumb's gap.
  h.pause = &button(e, "Pause", h.driving, at(anchor::top_right, {-40, -40}, {150, 150}, true), "");
  h.camera = &button(e, "Camera", h.driving, at(anchor::top_right, {-214, -40}, {150, 150}, true), "");
  icon_on(e, h.pause, "pause", 40);
  icon_on(e, h.camera, "camera", 36);
  btn(h.pause).focusable = btn(h.camera).focusable = false;  // a pad pauses with Start

  // --- laps, clock, speed ----------------------------------------------------------------------
  h.laps_group = &panel(e, "Laps", h.driving, at(anchor::top_left, {40, -40}, {260, 130}, true));
  text(e, "Caption", h.laps_group, at(anchor::top, {0, -6}, {240, 46}), "LAP", 34, kSilver, false);
  h.laps = &text(e, "Value", h.laps_group, at(anchor::bottom, {0, 6}, {240, 70}), "1/1", 60);

  h.clock_group = &panel(e, "Clock", h.driving, at(anchor::top, {0, -30}, {430, 150}, true));
  // Minutes, seconds and thousandths are separate labels, so each can be rewritten without the
  // others shifting; the colon never changes and is not kept in the struct.
  h.minutes = &text(e, "Minutes", h.clock_group, at(anchor::top, {-120, -12}, {100, 80}), "0", 64);
  text(e, "Colon", h.clock_group, at(anchor::top, {-60, -12}, {30, 80}), ":", 64);
  h.seconds = &text(e, "Seconds", h.clock_group, at(anchor::top, {10, -12}, {100, 80}), "0", 64);
  h.millis = &text(e, "Millis", h.clock_group, at(anchor::top, {120, -22}, {80, 60}), "0", 40, kSilver);
  h.speed = &text(e, "Speed", h.clock_group, at(anchor::bottom, {0, 6}, {400, 50}), "0", 40, kSilver);
  h.free_caption = &text(e, "FreeDrive", h.driving, at(anchor::top, {0, -190}, {600, 60}), "FREE DRIVE", 44, kCyan);

  // --- drift score ---------------------------------------------------------------------------
  plat::Object& drift_panel = panel(e, "DriftPanel", h.driving, at(anchor::top, {0, -250}, {520, 130}));
  // Starts as a single space, which DriftScoreBox counts as blank, so both panels fade out on its
  // first update.
  h.running = &text(e, "Score", &drift_panel, at(anchor::center, {0, 0}, {500, 120}), " ", 100, kAmber);
  plat::Object& multi_panel = panel(e, "MultiPanel", h.driving, at(anchor::top, {340, -270}, {170, 90}));
  h.multiplier = &text(e, "Multi", &multi_panel, at(anchor::center, {0, 0}, {160, 80}), "x 1", 52, kAmber);
  multi_panel.add<plat::Animator>().add_state({.name = "UI", .length = 0.3f});
  // The box fades each panel's own image and the labels directly under it. The score and the
  // multiplier must therefore remain direct children of their panels, or they would stay visible
  // when the score is blank.
  auto& box = h.driving->add<DriftScoreBox>();
  box.score = h.running;
  box.panels = {&drift_panel, &multi_panel};
  h.banked = &text(e, "Banked", h.driving, at(anchor::top, {0, -390}, {500, 90}), "", 72, kGreen);
  popup(*h.banked);
  // Shares its place with the banked popup above; both start hidden.
  h.lost = &text(e, "Lost", h.driving, at(anchor::top, {0, -390}, {500, 90}), "", 72, kRed);
  popup(*h.lost);
  // The edge popups mirror each other at 420 units left and right of the middle, with the lost
  // pair 80 units below the banked pair.
  h.edge_banked_left = &text(e, "EdgeBankedLeft", h.driving, at(anchor::top, {-420, -400}, {300, 80}), "", 60, kCyan);
  h.edge_banked_right = &text(e, "EdgeBankedRight", h.driving, at(anchor::top, {420, -400}, {300, 80}), "", 60, kCyan);
  h.edge_lost_left = &text(e, "EdgeLostLeft", h.driving, at(anchor::top, {-420, -480}, {300, 80}), "", 60, kRed);
  h.edge_lost_right = &text(e, "EdgeLostRight", h.driving, at(anchor::top, {420, -480}, {300, 80}), "", 60, kRed);
  for (plat::Object* p : {h.edge_banked_left, h.edge_banked_right, h.edge_lost_left, h.edge_lost_right}) popup(*p);

  plat::Object& totals = panel(e, "Totals", h.driving, at(anchor::top_left, {40, -186}, {320, 140}, true));
  text(e, "DriftCaption", &totals, at(anchor::top_left, {14, -10}, {120, 54}), "DRIFT", 34, kSilver, false, Align::left);
  h.total = &text(e, "Drift", &totals, at(anchor::top_right, {-14, -10}, {170, 54}), "0", 40, kAmber, true, Align::right);
  text(e, "EdgeCaption", &totals, at(anchor::bottom_left, {14, 10}, {120, 54}), "EDGE", 34, kSilver, false, Align::left);
  h.edge_total = &text(e, "Edge", &totals, at(anchor::bottom_right, {-14, 10}, {170, 54}), "0", 40, kCyan, true, Align::right);

  h.wrong_way = &text(e, "WrongWay", h.driving, at(anchor::center, {0, 120}, {900, 140}), "WRONG WAY", 110, kRed);
  h.wrong_way->set_active(false);

  // --- mission display -----------------------------------------------------------------------------
  // Left of the drift score's column, down to just above the steering.
  h.mission_panel = &panel(e, "Mission", h.driving, at(anchor::top_left, {40, -342}, {620, 360}, true));
  // Makes a dark track named after the bar with "Back" added, and inside it the coloured fill
  // under the plain name. It returns the track, so callers fetch the fill with find_child.
  auto bar = [&](const std::string& name, float y, Color c) {
    plat::Object& back = panel(e, name + "Back", h.mission_panel, at(anchor::bottom_left, {16, y}, {588, 22}),
                               Color::hex(0x000000, 0.5f));
    RectDef full;
    // Anchors in opposite corners with no extra size stretch the fill over its whole track. How
    // much of it shows is then governed by the fill amount alone, which starts at 0.
    full.anchor_min = {0, 0};
    full.anchor_max = {1, 1};
    full.size = {0, 0};
    plat::Object& fill = node(e, name, &back, full);
    auto& img = fill.add<plat::ui::Image>();
    img.color = c;
    img.fill_method = plat::ui::FillMethod::horizontal;
    img.set_fill_amount(0);
    img.corner_radius = 10;
    img.raycast_target = false;
    return &back;
  };
  plat::Object* current_back = bar("Current", 52, kAmber);
  plat::Object* mission_back = bar("Progress", 16, kGreen);
  // The evaluator reaches the bars by the panel's children: 0 current, 1 progress, 2 the badge.
  h.current_bar = current_back->find_child("Current");
  h.mission_bar = mission_back->find_child("Progress");
  plat::Object& badge = text(e, "Done", h.mission_panel, at(anchor::bottom_right, {-16, 84}, {160, 44}), "DONE!", 36, kGreen);
  auto& badge_anim = badge.add<plat::Animator>();
  badge_anim.add_state({.name = "Done", .length = 0.5f});
  // A disabled animator is what CompletionBadge reads as "not done", so the badge is transparent
  // from its first update until the animator is enabled.
  badge_anim.set_enabled(false);
  badge.add<CompletionBadge>();
  h.mission_text = &text(e, "MissionText", h.mission_panel, at(anchor::top_left, {16, -10}, {588, 176}), "", 34,
                         Color::white(), false, Align::top_left);
  h.mission_text->get<plat::ui::Label>()->wrap = true;
  h.bonus_text = &text(e, "BonusText", h.mission_panel, at(anchor::top_left, {16, -190}, {588, 88}), "", 34, kGold,
                       false, Align::top_left);
  h.bonus_text->get<plat::ui::Label>()->wrap = true;
  // An inactive text counts as blank for HideWhileBlank below, so the hidden bonus line cannot
  // keep the mission box visible on its own.
  h.bonus_text->set_active(false);
  // The evaluator plays the badge as the panel's third child: keep the bars' backs first.
  (void)mission_back;
  // Sits on the driving display rather than on the box it hides. With the mission text empty and
  // the bonus off, the box's images are switched off on the first update.
  auto& empty_mission = h.driving->add<HideWhileBlank>();
  empty_mission.box = h.mission_panel;
  empty_mission.texts = {h.mission_text, h.bonus_text};

  // --- countdown -----------------------------------------------------------------------------
  h.ready = &text(e, "Ready", h.driving, at(anchor::center, {0, 60}, {900, 200}), "READY", 160, kAmber);
  h.go = &text(e, "Go", h.driving, at(anchor::center, {0, 60}, {900, 200}), "GO!", 180, kGreen);
  // READY and GO! occupy the same spot, so both start off and are meant to be shown one at a time.
  h.ready->set_active(false);
  h.go->set_active(false);

  // --- rev counter ---------------------------------------------------------------------------
  h.meter = &panel(e, "RevCounter", h.driving, at(anchor::bottom, {0, 30}, {300, 200}, true));
  RectDef pivot_low = at(anchor::bottom, {0, 30}, {8, 130});
  // Puts the pivot at the middle of the lower edge, so a needle turns about its foot. All three
  // needles use this same rectangle and so share one turning point.
  pivot_low.pivot = {0.5f, 0};
  h.needle = &panel(e, "Needle", h.meter, pivot_low, kRed);
  h.boost_needle = &panel(e, "BoostNeedle", h.meter, pivot_low, kAmber);
  h.accel_needle = &panel(e, "AccelNeedle", h.meter, pivot_low, kGreen);
  h.accel_fill = &node(e, "AccelFill", h.meter, at(anchor::bottom, {0, 8}, {260, 14}));
  auto& fill = h.accel_fill->add<plat::ui::Image>();
  fill.color = kGreen;
  fill.fill_method = plat::ui::FillMethod::horizontal;
  fill.set_fill_amount(0);
  fill.raycast_target = false;
  auto& rpm = h.meter->add<RPMMeterScript>();
  rpm.needle = h.needle;
  rpm.boostneedle = h.boost_needle;
  rpm.Nitroneedle = h.accel_needle;
  rpm.Fillbar = h.accel_fill;
  rpm.Meter = h.meter;

  // --- panels over the display ------------------------------------------------------------------
  // Each is a modal: the level dimmed behind an opaque card; its parts are placed from the centre.
  // The buttons make the left column, the keyboard and pad help the right one.
  h.pause_panel = &modal(e, "PausePanel", h.root, {1280, 720});
  text(e, "Title", h.pause_panel, at(anchor::center, {-290, 270}, {600, 100}), "PAUSED", 80);
  h.resume = &button(e, "Resume", h.pause_panel, at(anchor::center, {-290, 120}, {500, 140}), "RESUME", theme::kGoButton);
  h.pause_restart = &button(e, "Restart", h.pause_panel, at(anchor::center, {-290, -42}, {500, 140}), "RESTART");
  h.pause_home = &button(e, "Home", h.pause_panel, at(anchor::center, {-290, -204}, {500, 140}), "GARAGE");
  // What the keys and a pad do, for a player at a desktop (a phone player never sees it).
  h.controls_help = &node(e, "ControlsHelp", h.pause_panel, at(anchor::center, {330, -20}, {560, 540}));
  {
    // Each row pairs a control with its keys; an empty second text marks a heading, which is drawn
    // bold in amber and has no right-hand text.
    const char* rows[][2] = {{"KEYBOARD", ""},          {"Steer", "Arrows / A D"}, {"Gas / brake", "Up Down / W S"},
                             {"Handbrake", "Space"},     {"Pause", "Esc"},          {"Reset car", "Enter"},
                             {"GAMEPAD", ""},           {"Steer", "Stick / D-pad"}, {"Gas / brake", "RT / LT"},
                             {"Handbrake / pause", "A / Start"}};
    // Rows step down by 50, and a heading other than the first drops 14 more to set its group
    // apart. KEYBOARD stands at -10, its last row at -260, GAMEPAD at -324 and the final row at
    // -474, within the 540 high block.
    float y = -10;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const bool head = rows[i][1][0] == '\0';
      if (head && i > 0) y -= 14;
      text(e, std::string("Key") + std::to_string(i), h.controls_help, at(anchor::top_left, {0, y}, {300, 48}), rows[i][0],
           head ? 36 : 34, head ? kAmber : kSilver, head, Align::left);
      if (!head)
        text(e, std::string("Does") + std::to_string(i), h.controls_help, at(anchor::top_right, {0, y}, {300, 48}),
             rows[i][1], 34, Color::white(), true, Align::right);
      y -= 50;
    }
  }
  // Tilt players calibrate holding the phone as they drive: here, without leaving the level.
  plat::Object& cal = button(e, "CalibrateTilt", h.pause_panel, at(anchor::center, {-290, -370}, {500, 140}),
                             "CALIBRATE TILT");
  auto& calibration = cal.add<TiltCalibration>();
  calibration.caption = cal.find_child("Text");
  btn(&cal).on_click.add(Binding::call(calibration, "Calibrate"));
  // References are filled in once the parts exist, and the panel is switched off last, so the next
  // time it is shown on_enable finds all of them in place.
  auto& help = h.pause_panel->add<ControlsHelp>();
  help.help = h.controls_help;
  help.card = h.pause_panel->find_child("Card");
  help.column = {h.pause_panel->find_child("Title"), h.resume, h.pause_restart, h.pause_home};
  // Kept out of the column because it is shown only with tilt steering; on_enable moves it
  // separately with the same x and lift.
  help.calibrate = &cal;
  h.pause_panel->set_active(false);

  h.timeup = &modal(e, "TimeUp", h.root, {880, 680});
  text(e, "Title", h.timeup, at(anchor::center, {0, 250}, {760, 100}), "TIME UP", 84, kRed);
  text(e, "Offer", h.timeup, at(anchor::center, {0, 150}, {780, 60}), "Continue for 10 more seconds?", 40);
  plat::Object& tf_back = panel(e, "BarBack", h.timeup, at(anchor::center, {0, 70}, {640, 28}), Color::hex(0x000000, 0.5f));
  h.timeup_fill = &node(e, "Bar", &tf_back, fill_rect());
  auto& tfi = h.timeup_fill->add<plat::ui::Image>();
  tfi.color = kAmber;
  tfi.fill_method = plat::ui::FillMethod::horizontal;
  tfi.corner_radius = 12;
  tfi.raycast_target = false;
  // Icon and words with room around them, not a caption filling the button edge to edge.
  auto offer = [&](const char* name, Vec2 pos, const char* sprite, const char* words, Color c) {
    // The icon takes 24 + 80 units and the words 262 + 20, together 386 of the button's 400, which
    // leaves 14 between them.
    plat::Object* b = &button(e, name, h.timeup, at(anchor::center, pos, {400, 150}), "", c);
    plat::Object& ic = node(e, "Icon", b, at(anchor::left, {24, 0}, {80, 80}));
    auto& img = ic.add<plat::ui::Image>();
    img.sprite = sprite;
    img.raycast_target = false;
    text(e, "Text", b, at(anchor::right, {-20, 0}, {262, 100}), words, 38);
    return b;
  };
  h.timeup_gold = offer("ContinueGold", {-212, -80}, "gold", "2 GOLD", theme::kGoldButton);
  h.timeup_video = offer("ContinueVideo", {212, -80}, "video", "WATCH VIDEO", theme::kGoButton);
  h.timeup_later = &text(e, "NoThanks", h.timeup, at(anchor::center, {0, -250}, {760, 50}), "Results in a moment...", 34,
                         kSilver, false);
  h.timeup_later->set_active(false);
  h.timeup->set_active(false);

  h.results = &modal(e, "Results", h.root, {1220, 1010});
  h.completed_caption = &text(e, "Completed", h.results, at(anchor::center, {0, 432}, {1000, 96}), "LEVEL COMPLETE", 76, kGreen);
  h.failed_caption = &text(e, "Failed", h.results, at(anchor::center, {0, 432}, {1000, 96}), "LEVEL FAILED", 76, kRed);
  // Both captions occupy the same place, so both start off. ResultsButtons later reads the failed
  // one's active flag to tell how the run ended.
  h.completed_caption->set_active(false);
  h.failed_caption->set_active(false);
  // The order is shared with the points and coins arrays of Hud: index 1 is drift in all three, so
  // a row cannot be moved here alone.
  const char* rows[6] = {"Race finish", "Drift", "Time", "Edge drift", "Mission", "Bonus"};
  // Each amount of coins starts right after its coin, clear of the points column to its left.
  auto coin = [&](const std::string& name, const char* sprite, float y) {
    // Measured from the centre, points end at 290, the coin covers 324 to 376 and the amount
    // begins at 392.
    plat::Object& c = node(e, name, h.results, at(anchor::center, {350, y}, {52, 52}));
    auto& img = c.add<plat::ui::Image>();
    img.sprite = sprite;
    img.raycast_target = false;
  };
  for (int i = 0; i < 6; ++i) {
    // Six rows, 64 units apart, run from 330 down to 10, just above the rule that separates them
    // from the totals.
    const float y = 330.0f - 64.0f * static_cast<float>(i);
    text(e, std::string("Row") + std::to_string(i), h.results, at(anchor::center, {-360, y}, {400, 58}), rows[i], 40,
         kSilver, false, Align::left);
    h.points[i] = &text(e, std::string("Points") + std::to_string(i), h.results, at(anchor::center, {140, y}, {300, 58}),
                        "0", 44, Color::white(), true, Align::right);
    coin(std::string("CoinIcon") + std::to_string(i), "silver", y);
    h.coins[i] = &text(e, std::string("Coins") + std::to_string(i), h.results, at(anchor::center, {496, y}, {208, 58}),
                       "$0", 44, kSilver, true, Align::left);
  }
  panel(e, "Rule", h.results, at(anchor::center, {0, -14}, {1100, 4}), Color(1, 1, 1, 0.2f));
  text(e, "TotalCaption", h.results, at(anchor::center, {-360, -66}, {400, 70}), "TOTAL", 48, Color::white(), true,
       Align::left);
  h.total_points = &text(e, "Total", h.results, at(anchor::center, {140, -66}, {300, 70}), "0", 52, kAmber, true, Align::right);
  coin("SilverIcon", "silver", -66);
  h.silver = &text(e, "Silver", h.results, at(anchor::center, {496, -66}, {208, 70}), "0", 52, kSilver, true, Align::left);
  // Gold gets a row of its own: beside the totals it would run into the points column.
  text(e, "GoldCaption", h.results, at(anchor::center, {-360, -142}, {400, 60}), "Gold", 40, kSilver, false, Align::left);
  coin("GoldIcon", "gold", -142);
  h.gold = &text(e, "Gold", h.results, at(anchor::center, {496, -142}, {208, 60}), "0", 48, kGold, true, Align::left);
  // The four buttons stand 272 units apart and are 250 wide. ResultsButtons places them again at
  // run time, so a lasting change of position belongs in its step and y.
  h.home = &button(e, "Home", h.results, at(anchor::center, {-408, -390}, {250, 140}), "GARAGE");
  h.restart = &button(e, "Restart", h.results, at(anchor::center, {-136, -390}, {250, 140}), "RETRY");
  h.next = &button(e, "Next", h.results, at(anchor::center, {136, -390}, {250, 140}), "NEXT", theme::kGoButton);
  h.double_coins = &button(e, "DoubleCoins", h.results, at(anchor::center, {408, -390}, {250, 140}), "2x COINS",
                           theme::kGoldButton);
  auto& roll = h.results->add<Calculation_Effect>();
  for (int i = 0; i < 6; ++i) {
    // Points and coins alternate row by row, giving twelve entries: points 0, coins 0, points 1
    // and so on.
    roll.Alltexts.push_back(h.points[i]);
    roll.Alltexts.push_back(h.coins[i]);
  }
  // ResultsCountUp takes an enabled Calculation_Effect to mean that digits are still rolling, so
  // it has to start disabled.
  roll.set_enabled(false);
  auto& count = h.results->add<ResultsCountUp>();
  count.rolling = &roll;
  for (int i = 0; i < 6; ++i) {
    count.labels.emplace_back(h.points[i]);
    count.labels.emplace_back(h.coins[i]);
  }
  // The three totals join the twelve row labels, so fifteen texts count up together.
  count.labels.emplace_back(h.total_points);
  count.labels.emplace_back(h.silver);
  count.labels.emplace_back(h.gold);
  for (auto& ref : count.labels) {
    plat::Object* real = ref.get();
    auto* rl = real->get<plat::ui::Label>();
    plat::Object& twin = text(e, "Counting", real, fill_rect(), "", rl->font_size, rl->color, rl->bold, rl->align);
    twin.set_active(false);
  }
  auto& results_layout = h.results->add<ResultsButtons>();
  results_layout.failed_caption = h.failed_caption;
  results_layout.silver = h.silver;
  // The order matters: ResultsButtons treats index 3 as the double-coins button and may hide it.
  results_layout.buttons = {h.home, h.restart, h.next, h.double_coins};
  results_layout.y = -390;
  h.results->set_active(false);

  // The end banners hang from the canvas root, not from the driving display, so they can stay up
  // while that display is hidden.
  h.race_complete = &text(e, "RaceComplete", h.root, at(anchor::center, {0, 200}, {1200, 160}), "FINISH!", 140, kGreen);
  h.race_complete->set_active(false);
  h.level_failed = &text(e, "LevelFailed", h.root, at(anchor::center, {0, 200}, {1200, 160}), "OUT OF TIME", 120, kRed);
  h.level_failed->set_active(false);
  // The banner has said its piece once the breakdown is up; it would sit on the rows.
  auto& clear = h.results->add<HideOnShow>();
  clear.targets = {h.race_complete, h.level_failed};
  build_first_run_hint(e, *h.root, *h.driving, *h.mission_panel);
  // Covers the full 1920x1080 reference canvas and stays hidden until a load begins.
  h.loading = &panel(e, "Loading", h.root, at(anchor::center, {0, 0}, {1920, 1080}), Color::hex(0x101820, 0.95f));
  text(e, "Text", h.loading, at(anchor::center, {0, 0}, {800, 100}), "LOADING...", 70);
  h.loading->set_active(false);
  return h;
}

}  // namespace content
