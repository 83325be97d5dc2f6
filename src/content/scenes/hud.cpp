#include "content/scenes/hud.hpp"

#include <string>

#include "game/driving/gauges.hpp"
#include "game/driving/myscript.hpp"
#include "game/flow/utilities.hpp"
#include "engine/render/animator.hpp"
#include "content/scenes/menu_widgets.hpp"
#include "engine/ui/ui.hpp"

namespace content {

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

const Color kPanel = Color::hex(0x101820, 0.8f);
const Color kAmber = Color::hex(0xFFB000);
const Color kCyan = Color::hex(0x20D0FF);
const Color kGreen = Color::hex(0x3CD070);
const Color kRed = Color::hex(0xFF4040);
const Color kSilver = Color::hex(0xD8DCE0);
const Color kGold = Color::hex(0xFFC83C);

// The driving display's builders: the game's widget set, with the display's defaults (panels
// let touches through to the controls under them, captions bold and white).
plat::Object& node(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r) {
  return widgets::node(e, parent, name, r);
}

RectDef at(Vec2 anchor_pt, Vec2 pos, Vec2 size, bool safe = false) {
  RectDef r = widgets::at(anchor_pt, pos, size);
  r.in_safe_area = safe;
  return r;
}

plat::Object& panel(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r,
                    Color c = kPanel) {
  plat::Object& o = node(e, name, parent, r);
  auto& img = o.add<plat::ui::Image>();
  img.color = c;
  img.corner_radius = widgets::kRadius;
  img.raycast_target = false;
  return o;
}

plat::Object& text(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r,
                   const std::string& s, float size, Color c = Color::white(), bool bold = true,
                   Align align = Align::center) {
  return widgets::label(e, *parent, name, r, s, size, bold, align, c);
}

plat::Object& button(plat::Engine& e, const std::string& name, plat::Object* parent, const RectDef& r,
                     const std::string& caption, Color c = Color::hex(0x2A3440, 0.85f)) {
  if (!caption.empty())
    return widgets::button(e, *parent, name, r, caption, c, std::min(r.size.y * 0.32f, 48.0f), "Text");
  plat::Object& o = node(e, name, parent, r);
  auto& img = o.add<plat::ui::Image>();
  img.color = c;
  img.corner_radius = widgets::kRadius;
  o.add<plat::ui::Button>();
  return o;
}

plat::ui::Button& btn(plat::Object* o) { return *o->get<plat::ui::Button>(); }

// A popup that scales in with a little overshoot and hides itself after a moment.
void popup(plat::Object& o, float seconds = 1.2f) {
  auto& off = o.add<SelfOff>();
  off.time_ = seconds;
  auto& tw = o.add<plat::ui::TweenScale>();
  tw.from = {0.6f, 0.6f, 1};
  tw.to = {1, 1, 1};
  tw.duration = 0.15f;
  tw.ease = plat::ui::Ease::overshoot;
  o.set_active(false);
}

// A button that scrubs a named state, like the pedal levers (the control state plays it).
void scrubbed(plat::Object& o, const char* state) {
  auto& a = o.add<plat::Animator>();
  a.add_state({.name = state, .length = 1});
}

// The mission's completion badge: hidden until the evaluator starts its animation, then it pops in.
class CompletionBadge : public plat::Component {
 public:
  void update() override {
    auto* anim = object().get<plat::Animator>();
    auto* label = object().get<plat::ui::Label>();
    if (!anim || !label) return;
    const bool on = anim->enabled();
    t_ = on ? std::min(1.0f, t_ + engine().time().unscaled_delta_time / 0.3f) : 0.0f;
    label->color.a = on ? 1.0f : 0.0f;
    const float k = on ? plat::ui::ease_value(plat::ui::Ease::overshoot, t_) : 1.0f;
    object().set_local_scale({k, k, 1});
  }

 private:
  float t_ = 0;
};

}  // namespace

Hud build_hud(plat::Engine& e, myscript& ms) {
  Hud h;
  h.root = &e.create("HUD");
  h.root->add<plat::ui::Canvas>();
  h.driving = &e.create("Driving", h.root);

  // --- controls ------------------------------------------------------------------------------
  h.steer_left = &button(e, "SteerLeft", h.driving, at(anchor::bottom_left, {56, 56}, {250, 250}, true), "<");
  h.steer_right = &button(e, "SteerRight", h.driving, at(anchor::bottom_left, {330, 56}, {250, 250}, true), ">");
  btn(h.steer_left).on_press.add(Binding::call(ms, "AccelUp"));
  btn(h.steer_left).on_release.add(Binding::call(ms, "release"));
  btn(h.steer_right).on_press.add(Binding::call(ms, "AccelDown"));
  btn(h.steer_right).on_release.add(Binding::call(ms, "release"));

  h.accelerator = &button(e, "Accelerator", h.driving, at(anchor::bottom_right, {-56, 56}, {210, 380}, true), "GAS",
                          Color::hex(0x1E5030, 0.85f));
  h.brake = &button(e, "Brake", h.driving, at(anchor::bottom_right, {-290, 56}, {210, 230}, true), "BRAKE",
                    Color::hex(0x502020, 0.85f));
  h.handbrake = &button(e, "Handbrake", h.driving, at(anchor::bottom_right, {-524, 250}, {180, 180}, true), "HAND");
  auto& gas = btn(h.accelerator);
  gas.on_press.add(Binding::call(ms, "SteerDown"));
  gas.on_release.add(Binding::call(ms, "releaseSteer"));
  auto& brake = btn(h.brake);
  brake.on_press.add(Binding::call(ms, "SteerUp"));
  brake.on_release.add(Binding::call(ms, "releaseSteer"));
  auto& hand = btn(h.handbrake);
  hand.on_press.add(Binding::call(ms, "Hand_Break_On")).add(Binding::call(ms, "HandBreakdown"));
  hand.on_release.add(Binding::call(ms, "Hand_Break_Off")).add(Binding::call(ms, "HandBreakUp"));
  for (plat::Object* pedal : {h.accelerator, h.brake}) {
    auto& tilt = pedal->add<Accel_Brake_effect>();
    btn(pedal).on_press.add(Binding::call(tilt, "AnimDown"));
    btn(pedal).on_release.add(Binding::call(tilt, "AnimUp"));
  }
  scrubbed(*h.accelerator, "Press");
  scrubbed(*h.brake, "Brake");
  scrubbed(*h.handbrake, "Hand");
  ms.Gob_Accel = h.accelerator;
  ms.Gob_Brake = h.brake;
  ms.Gob_Hand = h.handbrake;

  h.pause = &button(e, "Pause", h.driving, at(anchor::top_right, {-40, -40}, {130, 130}, true), "II");
  h.camera = &button(e, "Camera", h.driving, at(anchor::top_right, {-190, -40}, {130, 130}, true), "CAM");

  // --- laps, clock, speed ----------------------------------------------------------------------
  h.laps_group = &panel(e, "Laps", h.driving, at(anchor::top_left, {40, -40}, {260, 120}, true));
  text(e, "Caption", h.laps_group, at(anchor::top, {0, -8}, {240, 40}), "LAP", 30, kSilver, false);
  h.laps = &text(e, "Value", h.laps_group, at(anchor::bottom, {0, 8}, {240, 70}), "1/1", 60);

  h.clock_group = &panel(e, "Clock", h.driving, at(anchor::top, {0, -30}, {430, 150}, true));
  h.minutes = &text(e, "Minutes", h.clock_group, at(anchor::top, {-120, -12}, {100, 80}), "0", 64);
  text(e, "Colon", h.clock_group, at(anchor::top, {-60, -12}, {30, 80}), ":", 64);
  h.seconds = &text(e, "Seconds", h.clock_group, at(anchor::top, {10, -12}, {100, 80}), "0", 64);
  h.millis = &text(e, "Millis", h.clock_group, at(anchor::top, {120, -22}, {80, 60}), "0", 40, kSilver);
  h.speed = &text(e, "Speed", h.clock_group, at(anchor::bottom, {0, 6}, {400, 50}), "0", 40, kSilver);
  h.free_caption = &text(e, "FreeDrive", h.driving, at(anchor::top, {0, -190}, {600, 60}), "FREE DRIVE", 44, kCyan);

  // --- drift score ---------------------------------------------------------------------------
  plat::Object& drift_panel = panel(e, "DriftPanel", h.driving, at(anchor::top, {0, -250}, {520, 130}));
  h.running = &text(e, "Score", &drift_panel, at(anchor::center, {0, 0}, {500, 120}), " ", 100, kAmber);
  plat::Object& multi_panel = panel(e, "MultiPanel", h.driving, at(anchor::top, {340, -270}, {170, 90}));
  h.multiplier = &text(e, "Multi", &multi_panel, at(anchor::center, {0, 0}, {160, 80}), "x 1", 52, kAmber);
  multi_panel.add<plat::Animator>().add_state({.name = "UI", .length = 0.3f});
  h.banked = &text(e, "Banked", h.driving, at(anchor::top, {0, -390}, {500, 90}), "", 72, kGreen);
  popup(*h.banked);
  h.lost = &text(e, "Lost", h.driving, at(anchor::top, {0, -390}, {500, 90}), "", 72, kRed);
  popup(*h.lost);
  h.edge_banked_left = &text(e, "EdgeBankedLeft", h.driving, at(anchor::top, {-420, -400}, {300, 80}), "", 60, kCyan);
  h.edge_banked_right = &text(e, "EdgeBankedRight", h.driving, at(anchor::top, {420, -400}, {300, 80}), "", 60, kCyan);
  h.edge_lost_left = &text(e, "EdgeLostLeft", h.driving, at(anchor::top, {-420, -480}, {300, 80}), "", 60, kRed);
  h.edge_lost_right = &text(e, "EdgeLostRight", h.driving, at(anchor::top, {420, -480}, {300, 80}), "", 60, kRed);
  for (plat::Object* p : {h.edge_banked_left, h.edge_banked_right, h.edge_lost_left, h.edge_lost_right}) popup(*p);

  plat::Object& totals = panel(e, "Totals", h.driving, at(anchor::top_left, {40, -180}, {260, 130}, true));
  text(e, "DriftCaption", &totals, at(anchor::top_left, {14, -8}, {110, 50}), "DRIFT", 26, kSilver, false, Align::left);
  h.total = &text(e, "Drift", &totals, at(anchor::top_right, {-14, -8}, {140, 50}), "0", 36, kAmber, true, Align::right);
  text(e, "EdgeCaption", &totals, at(anchor::bottom_left, {14, 10}, {110, 50}), "EDGE", 26, kSilver, false, Align::left);
  h.edge_total = &text(e, "Edge", &totals, at(anchor::bottom_right, {-14, 10}, {140, 50}), "0", 36, kCyan, true, Align::right);

  h.wrong_way = &text(e, "WrongWay", h.driving, at(anchor::center, {0, 120}, {900, 140}), "WRONG WAY", 110, kRed);
  h.wrong_way->set_active(false);

  // --- mission display -----------------------------------------------------------------------------
  h.mission_panel = &panel(e, "Mission", h.driving, at(anchor::top_left, {40, -330}, {600, 230}, true));
  auto bar = [&](const std::string& name, float y, Color c) {
    plat::Object& back = panel(e, name + "Back", h.mission_panel, at(anchor::bottom_left, {16, y}, {568, 22}),
                               Color::hex(0x000000, 0.5f));
    RectDef full;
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
  plat::Object& badge = text(e, "Done", h.mission_panel, at(anchor::bottom_right, {-16, 78}, {160, 44}), "DONE!", 36, kGreen);
  auto& badge_anim = badge.add<plat::Animator>();
  badge_anim.add_state({.name = "Done", .length = 0.5f});
  badge_anim.set_enabled(false);
  badge.add<CompletionBadge>();
  h.mission_text = &text(e, "MissionText", h.mission_panel, at(anchor::top_left, {16, -10}, {568, 66}), "", 26,
                         Color::white(), false, Align::top_left);
  h.mission_text->get<plat::ui::Label>()->wrap = true;
  h.bonus_text = &text(e, "BonusText", h.mission_panel, at(anchor::top_left, {16, -80}, {400, 66}), "", 24, kGold,
                       false, Align::top_left);
  h.bonus_text->get<plat::ui::Label>()->wrap = true;
  h.bonus_text->set_active(false);
  // The evaluator plays the badge as the panel's third child: keep the bars' backs first.
  (void)mission_back;

  // --- countdown -----------------------------------------------------------------------------
  h.ready = &text(e, "Ready", h.driving, at(anchor::center, {0, 60}, {900, 200}), "READY", 160, kAmber);
  h.go = &text(e, "Go", h.driving, at(anchor::center, {0, 60}, {900, 200}), "GO!", 180, kGreen);
  h.ready->set_active(false);
  h.go->set_active(false);

  // --- rev counter ---------------------------------------------------------------------------
  h.meter = &panel(e, "RevCounter", h.driving, at(anchor::bottom, {0, 30}, {300, 200}, true));
  RectDef pivot_low = at(anchor::bottom, {0, 30}, {8, 130});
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
  h.pause_panel = &panel(e, "PausePanel", h.root, at(anchor::center, {0, 0}, {720, 620}, true));
  text(e, "Title", h.pause_panel, at(anchor::top, {0, -40}, {600, 100}), "PAUSED", 80);
  h.resume = &button(e, "Resume", h.pause_panel, at(anchor::center, {0, 40}, {480, 130}), "RESUME", Color::hex(0x1E5030));
  h.pause_restart = &button(e, "Restart", h.pause_panel, at(anchor::center, {0, -110}, {480, 120}), "RESTART");
  h.pause_home = &button(e, "Home", h.pause_panel, at(anchor::center, {0, -250}, {480, 120}), "GARAGE");
  h.pause_panel->set_active(false);

  h.timeup = &panel(e, "TimeUp", h.root, at(anchor::center, {0, 0}, {820, 640}, true));
  text(e, "Title", h.timeup, at(anchor::top, {0, -30}, {760, 100}), "TIME UP", 84, kRed);
  text(e, "Offer", h.timeup, at(anchor::top, {0, -130}, {760, 60}), "Continue for 10 more seconds?", 40);
  plat::Object& tf_back = panel(e, "BarBack", h.timeup, at(anchor::center, {0, 60}, {640, 28}), Color::hex(0x000000, 0.5f));
  RectDef full;
  full.anchor_min = {0, 0};
  full.anchor_max = {1, 1};
  full.size = {0, 0};
  h.timeup_fill = &node(e, "Bar", &tf_back, full);
  auto& tfi = h.timeup_fill->add<plat::ui::Image>();
  tfi.color = kAmber;
  tfi.fill_method = plat::ui::FillMethod::horizontal;
  tfi.corner_radius = 12;
  tfi.raycast_target = false;
  h.timeup_gold = &button(e, "ContinueGold", h.timeup, at(anchor::center, {-190, -90}, {340, 140}), "2 GOLD",
                          Color::hex(0x6A5010));
  h.timeup_video = &button(e, "ContinueVideo", h.timeup, at(anchor::center, {190, -90}, {340, 140}), "WATCH VIDEO",
                           Color::hex(0x1E5030));
  h.timeup_later = &text(e, "NoThanks", h.timeup, at(anchor::bottom, {0, 40}, {760, 50}), "Results in a moment...", 32,
                         kSilver, false);
  h.timeup_later->set_active(false);
  h.timeup->set_active(false);

  h.results = &panel(e, "Results", h.root, at(anchor::center, {0, 0}, {1100, 900}, true));
  h.completed_caption = &text(e, "Completed", h.results, at(anchor::top, {0, -30}, {1000, 100}), "LEVEL COMPLETE", 80, kGreen);
  h.failed_caption = &text(e, "Failed", h.results, at(anchor::top, {0, -30}, {1000, 100}), "LEVEL FAILED", 80, kRed);
  h.completed_caption->set_active(false);
  h.failed_caption->set_active(false);
  const char* rows[6] = {"Race finish", "Drift", "Time", "Edge drift", "Mission", "Bonus"};
  for (int i = 0; i < 6; ++i) {
    const float y = -150.0f - 70.0f * static_cast<float>(i);
    text(e, std::string("Row") + std::to_string(i), h.results, at(anchor::top_left, {60, y}, {400, 60}), rows[i], 40,
         kSilver, false, Align::left);
    h.points[i] = &text(e, std::string("Points") + std::to_string(i), h.results, at(anchor::top, {120, y}, {300, 60}),
                        "0", 44, Color::white(), true, Align::right);
    h.coins[i] = &text(e, std::string("Coins") + std::to_string(i), h.results, at(anchor::top_right, {-60, y}, {260, 60}),
                       "$0", 44, kSilver, true, Align::right);
  }
  text(e, "TotalCaption", h.results, at(anchor::top_left, {60, -580}, {400, 70}), "TOTAL", 48, Color::white(), true,
       Align::left);
  h.total_points = &text(e, "Total", h.results, at(anchor::top, {120, -580}, {300, 70}), "0", 52, kAmber, true, Align::right);
  h.silver = &text(e, "Silver", h.results, at(anchor::top_right, {-60, -580}, {260, 70}), "0", 52, kSilver, true, Align::right);
  // Gold gets a row of its own: beside the totals it would run into the points column.
  text(e, "GoldCaption", h.results, at(anchor::top_left, {60, -650}, {400, 60}), "Gold", 40, kSilver, false, Align::left);
  h.gold = &text(e, "Gold", h.results, at(anchor::top_right, {-60, -650}, {260, 60}), "0", 48, kGold, true, Align::right);
  h.home = &button(e, "Home", h.results, at(anchor::bottom, {-390, 40}, {230, 120}), "GARAGE");
  h.restart = &button(e, "Restart", h.results, at(anchor::bottom, {-130, 40}, {230, 120}), "RETRY");
  h.next = &button(e, "Next", h.results, at(anchor::bottom, {130, 40}, {230, 120}), "NEXT", Color::hex(0x1E5030));
  h.double_coins = &button(e, "DoubleCoins", h.results, at(anchor::bottom, {390, 40}, {230, 120}), "2x COINS",
                           Color::hex(0x6A5010));
  auto& roll = h.results->add<Calculation_Effect>();
  for (int i = 0; i < 6; ++i) {
    roll.Alltexts.push_back(h.points[i]);
    roll.Alltexts.push_back(h.coins[i]);
  }
  roll.set_enabled(false);
  h.results->set_active(false);

  h.race_complete = &text(e, "RaceComplete", h.root, at(anchor::center, {0, 200}, {1200, 160}), "FINISH!", 140, kGreen);
  h.race_complete->set_active(false);
  h.level_failed = &text(e, "LevelFailed", h.root, at(anchor::center, {0, 200}, {1200, 160}), "OUT OF TIME", 120, kRed);
  h.level_failed->set_active(false);
  // The banner has said its piece once the breakdown is up; it would sit on the rows.
  auto& clear = h.results->add<HideOnShow>();
  clear.targets = {h.race_complete, h.level_failed};
  h.loading = &panel(e, "Loading", h.root, at(anchor::center, {0, 0}, {1920, 1080}), Color::hex(0x101820, 0.95f));
  text(e, "Text", h.loading, at(anchor::center, {0, 0}, {800, 100}), "LOADING...", 70);
  h.loading->set_active(false);
  return h;
}

}  // namespace content
