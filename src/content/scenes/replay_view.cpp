/*
 * Shows the replay director's state in a gameplay scene. build_replay_ui creates the objects and
 * wires the buttons, whose handlers act on the director and leave the widgets alone.
 * ReplayPanel::update then polls the director and brings visibility, captions and the scrub bar
 * into line, while late_update places the camera for the views that aren't the chase view.
 * GhostCar poses the ghost separately, from the count of fixed steps since it started.
 */
#include "content/scenes/replay_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/bot/bot.hpp"
#include "content/scenes/hud_widgets.hpp"
#include "engine/ui/ui.hpp"
#include "game/driving/links.hpp"
#include "game/replay/director.hpp"

namespace content {

namespace {

using namespace hud_widgets;
using namespace theme;
using plat::Color;
using plat::ui::Align;
using plat::ui::Binding;
namespace anchor = plat::ui::anchor;

// The replay panel's buttons, a little less see-through than the driving controls.
constexpr Color kBarButton = Color::hex(0x2A3440, 0.9f);
constexpr Color kResultsButton = Color::hex(0x20405A);
constexpr float kCaptionSize = 44;

// Null when no director is registered as a service; callers test for that before using it.
replay::Director* director_of(plat::Engine& e) { return e.service<replay::Director>(); }

// The object must already carry a Button, since the result of get isn't checked. The wrapper drops
// the sender that the binding passes.
void on_click(plat::Object& o, std::function<void()> fn) {
  o.get<plat::ui::Button>()->on_click.add(Binding::function([fn = std::move(fn)](plat::Object*) { fn(); }));
}

void set_text(plat::Object* o, const std::string& s) {
  if (!o) return;
  // Compared first because the panel calls this on every update, mostly with unchanged text.
  if (auto* l = o->get<plat::ui::Label>(); l && l->text != s) l->text = s;
}

// The limits lie between the speeds the Speed button sets (0.25, 1 and 4), so no exact float
// comparison is needed.
std::string speed_text(float s) { return s < 0.5f ? "0.25x" : s > 2.0f ? "4x" : "1x"; }
const char* camera_text(replay::ReplayCamera c) {
  return c == replay::ReplayCamera::chase ? "CHASE" : c == replay::ReplayCamera::trackside ? "TRACK" : "ORBIT";
}

}  // namespace

// --- the ghost -------------------------------------------------------------------------------

void GhostCar::start() { start_steps_ = engine().time().fixed_step_count; }

// Turns the fixed steps since start into a fractional sample index and blends the two samples
// around it. An index of 12.25 stands a quarter of the way from sample 12 to sample 13.
void GhostCar::update() {
  auto* d = director_of(engine());
  const replay::BestRun* g = d && !d->replaying() ? d->ghost() : nullptr;
  plat::Object* look = object().find_child("Look");
  // The empty check also protects the size() - 1 below, which would wrap round to a huge index.
  if (!g || g->ghost.empty()) {
    if (look) look->set_active(false);
    return;
  }
  if (!dressed_) {
    dressed_ = true;
    if (dress) dress(object(), g->recording.start.car);
    // Searched again because dress may just have created the child.
    look = object().find_child("Look");
  }
  const double at = static_cast<double>(engine().time().fixed_step_count - start_steps_) / replay::kGhostStride;
  // Past the end of the track both indices stop at the last sample, so the ghost stays in its
  // final pose.
  const std::size_t i = std::min(static_cast<std::size_t>(at), g->ghost.size() - 1);
  const std::size_t j = std::min(i + 1, g->ghost.size() - 1);
  const float f = std::clamp(static_cast<float>(at - static_cast<double>(i)), 0.0f, 1.0f);
  const replay::GhostSample& a = g->ghost[i];
  const replay::GhostSample& b = g->ghost[j];
  // Turns the short way round: from 350 to 10 degrees the difference is -340, which becomes +20,
  // so the ghost doesn't spin back through 180.
  float dyaw = b.yaw - a.yaw;
  if (dyaw > 180) dyaw -= 360;
  if (dyaw < -180) dyaw += 360;
  object().set_position({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f});
  object().set_rotation(plat::Quat::euler(0, a.yaw + dyaw * f, 0));
  if (look) look->set_active(true);
}

// Looked up once, so `level` must be set before the component starts.
void CareerBestLabel::start() {
  auto* d = director_of(engine());
  const replay::BestRun* b = d ? d->bests().find_career(level) : nullptr;
  set_text(&object(), b && b->recording.totals ? "BEST " + std::to_string(b->recording.totals->points) : "");
}

// --- the replay panel ------------------------------------------------------------------------

ReplayPanel::ReplayPanel() {}

void ReplayPanel::update() {
  auto* d = director_of(engine());
  const bool replaying = d && d->replaying();
  // Switches visibility only when a replay begins or ends. shown_ starts false, which matches the
  // bar being built inactive.
  if (replaying != shown_) {
    shown_ = replaying;
    driving::set_active(bar.get(), replaying);
    for (auto& o : hidden_in_replay) driving::set_active(o.get(), !replaying);
  }
  // The results offer a replay of the run just driven.
  if (replay_button) {
    // The last run must belong to the scene now loaded; a run from another scene isn't offered
    // here.
    const bool offer = !replaying && d && d->last_run() && d->last_run()->recording.start.scene == engine().scene_name();
    driving::set_active(replay_button.get(), offer);
    // SHARE also needs a share function set on the director.
    driving::set_active(share_button.get(), offer && d->share);
  }
  if (best) {
    const replay::BestRun* g = d && !replaying ? d->ghost() : nullptr;
    const bool on = g && g->recording.totals;
    driving::set_active(best.get(), on);
    if (on) set_text(best_value.get(), std::to_string(g->recording.totals->points));
  }
  // From here on `d` can't be null, since replaying is true only with a director.
  if (!replaying) return;
  driving::set_active(race.get(), d->replay_matched());
  // The caption names what a press will do: ">" while paused, "II" while running.
  set_text(play ? play->find_child("Text") : nullptr, d->paused ? ">" : "II");
  set_text(speed_caption.get(), speed_text(d->speed));
  set_text(camera_caption.get(), camera_text(d->camera));
  // Set silently so that following the playback doesn't fire on_change and seek the replay. It is
  // left alone during a drag, or the handle would be pulled away from the player's finger.
  if (auto* s = scrub ? scrub->get<plat::ui::Slider>() : nullptr; s && !s->dragging()) s->set_value_silently(d->progress());
  // A mismatch takes precedence over the end and pause states, so it stays visible when the replay
  // finishes.
  if (!d->divergence().empty()) {
    set_text(status.get(), "REPLAY DOES NOT MATCH ITS RECORDING");
    if (auto* l = status ? status->get<plat::ui::Label>() : nullptr) l->color = kRed;
    set_text(detail.get(), d->divergence());
  } else if (d->replay_done()) {
    set_text(status.get(), "REPLAY  -  END");
    if (const auto* r = d->replay_recording(); r && r->totals)
      set_text(detail.get(), std::to_string(r->totals->points) + " points, as recorded");
  } else {
    set_text(status.get(), d->paused ? "REPLAY  -  PAUSED" : "REPLAY");
    set_text(detail.get(), "");
  }
}

void ReplayPanel::late_update() {
  auto* d = director_of(engine());
  // The chase view returns early and keeps the pose the follow camera gave it.
  if (!d || !d->replaying() || d->camera == replay::ReplayCamera::chase) return;
  plat::Object* cam = engine().find_with_tag("MainCamera");
  plat::Object* car = engine().find_with_tag("CAR");
  if (!cam || !car) return;
  const plat::Vec3 p = car->position();
  plat::Vec3 eye;
  if (d->camera == replay::ReplayCamera::orbit) {
    // A slow turn around the car: a quarter turn every ten seconds of the run.
    orbit_ += 9.0f * engine().time().delta_time;
    const float a = orbit_ * plat::kDeg2Rad;
    eye = p + plat::Vec3{std::sin(a) * 9.0f, 3.2f, std::cos(a) * 9.0f};
  } else {
    // Posts beside the road every 70 m of the course; the car is watched from the nearest one.
    auto* info = engine().find_component<CourseInfo>();
    if (!info || !info->path) return;
    const TrackPath& path = *info->path;
    const float spacing = 70.0f;
    const float s = path.nearest(p);
    // At 100 m, 100 / 70 rounds to 1 and the post is at 70 m; the view jumps to the 140 m post
    // once the car passes 105 m.
    const float post = std::round(s / spacing) * spacing;
    const float half = info->def ? info->def->width * 0.5f : 7.0f;
    // Odd posts stand on the path's right and even ones on the other side: 70 m is post 1 (right),
    // 140 m is post 2. They stand 2.5 beyond the road's half width, or 9.5 from the centre with
    // the fallback of 7.
    const float side = static_cast<int>(post / spacing) % 2 ? 1.0f : -1.0f;
    eye = path.position(post) + path.right(post) * (side * (half + 2.5f)) + plat::Vec3{0, 3.0f, 0};
  }
  cam->set_position(eye);
  const plat::Vec3 to = p - eye;
  // Yaw 0 looks along +z. The pitch is negated because looking down is positive: in orbit the car
  // is 3.2 below and 9 away, which gives about 19.6 degrees.
  const float yaw = std::atan2(to.x, to.z) * plat::kRad2Deg;
  const float pitch = -std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * plat::kRad2Deg;
  cam->set_rotation(plat::Quat::euler(pitch, yaw, 0));
}

// Builds everything hidden that depends on the director's state, and leaves it to
// ReplayPanel::update to reveal it. The panel sits on its own object, so it keeps updating while
// the bar it controls is inactive.
void build_replay_ui(plat::Engine& e, const Hud& hud, std::function<void(plat::Object&, int)> dress_ghost) {
  plat::Object& ghost = e.create("Ghost");
  ghost.add<GhostCar>().dress = std::move(dress_ghost);

  plat::Object& holder = e.create("ReplayControl");
  auto& view = holder.add<ReplayPanel>();

  // The best marker, under the pause and camera buttons.
  plat::Object& best = panel(e, "Best", hud.driving, at(anchor::top_right, {-40, -190}, {280, 110}, true));
  text(e, "Caption", &best, at(anchor::top, {0, -6}, {260, 40}), "BEST", 30, kGold, true);
  plat::Object& best_value = text(e, "Value", &best, at(anchor::bottom, {0, 6}, {260, 56}), "0", 46, Color::white());
  best.set_active(false);
  view.best = &best;
  view.best_value = &best_value;

  // REPLAY and SHARE beside the results card (1220 wide, its row of buttons full), level with
  // that row, clear of a notch on the right.
  plat::Object& rb = button(e, "Replay", hud.results, at(anchor::center, {735, -390}, {230, 140}), "REPLAY",
                            kResultsButton, kCaptionSize);
  rb.set_active(false);
  // Handlers keep the engine and look the director up at each press, so they don't rely on one
  // existing when the scene is built. The engine must outlive the buttons.
  plat::Engine* eng = &e;
  on_click(rb, [eng] {
    auto* d = director_of(*eng);
    if (d && d->last_run()) d->start_replay(d->last_run()->recording, false);
  });
  view.replay_button = &rb;
  plat::Object& sb = button(e, "Share", hud.results, at(anchor::center, {735, -228}, {230, 140}), "SHARE",
                            kResultsButton, kCaptionSize);
  sb.set_active(false);
  on_click(sb, [eng] {
    auto* d = director_of(*eng);
    if (d && d->share && d->last_run()) d->share(d->last_run()->recording);
  });
  view.share_button = &sb;

  // The replay panel along the bottom, where the driving controls were.
  plat::Object& bar = panel(e, "ReplayPanel", hud.root, at(anchor::bottom, {0, 24}, {1560, 330}, true));
  view.bar = &bar;
  view.status = &text(e, "Status", &bar, at(anchor::top_left, {30, -14}, {900, 56}), "REPLAY", 44, kAmber, true, Align::left);
  view.detail = &text(e, "Detail", &bar, at(anchor::top_right, {-30, -20}, {660, 50}), "", 30, kSilver, false, Align::right);
  view.detail->get<plat::ui::Label>()->wrap = true;

  plat::Object& scrub = node(e, "Scrub", &bar, at(anchor::top, {0, -80}, {1480, 70}));
  auto& slider = scrub.add<plat::ui::Slider>();
  // Runs when the player moves the slider; the panel's own silent updates don't come through here.
  slider.on_change.add(Binding::function([eng](plat::Object* o) {
    auto* d = director_of(*eng);
    auto* s = o ? o->get<plat::ui::Slider>() : nullptr;
    if (d && s) d->seek(s->value());
  }));
  view.scrub = &scrub;

  // The row of controls along the panel's foot; each acts on the director when there is one.
  auto control = [&](const char* name, plat::Vec2 anchor_pt, float x, const char* caption, Color c,
                     std::function<void(replay::Director&)> act) -> plat::Object& {
    // The left-hand buttons are placed 300 apart and are 260 wide, which leaves gaps of 40.
    // Another one has to fit before RACE IT, which is placed from the right edge.
    plat::Object& o = button(e, name, &bar, at(anchor_pt, {x, 24}, {260, 140}), caption, c, kCaptionSize);
    // `act` is moved into the handler because the parameter ends when control returns.
    on_click(o, [eng, act = std::move(act)] {
      if (auto* d = director_of(*eng)) act(*d);
    });
    return o;
  };
  control("Exit", anchor::bottom_left, 30, "EXIT", kBarButton, [](replay::Director& d) { d.end_replay(); });
  view.play = &control("Play", anchor::bottom_left, 330, "II", kBarButton, [](replay::Director& d) { d.paused = !d.paused; });
  plat::Object& speed = control("Speed", anchor::bottom_left, 630, "1x", kBarButton, [](replay::Director& d) {
    // Cycles 0.25, 1, 4 and back to 0.25.
    d.speed = d.speed < 0.5f ? 1.0f : d.speed < 2.0f ? 4.0f : 0.25f;
  });
  view.speed_caption = speed.find_child("Text");
  plat::Object& cam = control("Camera", anchor::bottom_left, 930, "CHASE", kBarButton, [](replay::Director& d) {
    // Relies on the camera enum having three values numbered from 0; a fourth would need the
    // modulus changed.
    d.camera = static_cast<replay::ReplayCamera>((static_cast<int>(d.camera) + 1) % 3);
  });
  view.camera_caption = cam.find_child("Text");
  plat::Object& race = control("Race", anchor::bottom_right, -30, "RACE IT", theme::kGoButton,
                               [](replay::Director& d) { d.race_replay(); });
  view.race = &race;
  bar.set_active(false);

  // These come back when the replay ends, so a new driving control that must vanish during replays
  // belongs in this list.
  view.hidden_in_replay = {hud.steer_left, hud.steer_right, hud.accelerator, hud.brake, hud.handbrake,
                           hud.pause, hud.camera, hud.meter};
}

}  // namespace content
