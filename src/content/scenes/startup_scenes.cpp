#include <cctype>
#include <cmath>

#include "content/data/game_data.hpp"
#include "content/scenes/scenes.hpp"
#include "content/theme.hpp"
#include "game/flow/loading.hpp"
#include "game/flow/startup.hpp"
#include "engine/render/font.hpp"
#include "engine/render/icons.hpp"
#include "engine/ui/ui.hpp"

namespace content {

namespace {

using namespace plat::ui;

constexpr plat::Color kPanel = plat::Color::hex(0x101820);
using theme::kAmber;

// The intro's steps over the tables the game checked when it started: each finds its table
// filled, so the bar shows the content the player is about to see.
std::vector<LoadJob> startup_jobs(const plat::Engine& e) {
  const GameData& data = game_data(e);
  std::vector<LoadJob> jobs;
  // The menu's first frame would otherwise bake these: done here, while the chain's timers run.
  jobs.push_back({"Setting the type", [] { return plat::FontAtlas::get().width() > 0; }});
  jobs.push_back({"Drawing the icons", [] { return plat::IconAtlas::get().texture() != nullptr; }});
  jobs.push_back({"Tuning the cars", [&data] { return !data.cars.cars.empty(); }});
  jobs.push_back({"Reading the missions", [&data] { return data.missions.career_levels() > 0; }});
  jobs.push_back({"Opening the garage", [&data] { return !data.garage.cars.empty(); }});
  for (const TrackDef& t : data.tracks) {
    std::string name = t.scene;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    jobs.push_back({"Sweeping the " + name + " streets", [&t] { return t.points.size() >= 4; }});
  }
  return jobs;
}

// What keeps the start-up screen alive while the chain's timers run: the title breathes and a
// shine runs over it, and a car rides the bar's leading edge, drifting on once the bar is full.
class StartupLife : public plat::Component {
 public:
  plat::ObjRef title, shine, car, track;
  plat::Ref<ProgressBar> bar;
  void update() override {
    const float t = static_cast<float>(engine().time().real_time);
    if (Object* o = title.get()) {
      const float k = 1.0f + 0.025f * std::sin(t * 2.2f);  // slow: well under 3 Hz
      o->set_local_scale({k, k, 1});
    }
    if (Object* o = shine.get()) {
      // Sweeps across the title every 2.4 s.
      const float phase = std::fmod(t, 2.4f) / 2.4f;
      o->set_local_position({-900.0f + 1800.0f * phase, 120, 0});
      if (auto* img = o->get<Image>()) img->color.a = 0.18f * std::sin(phase * 3.14159f);
    }
    Object* c = car.get();
    Object* tr = track.get();
    if (!c || !tr) return;
    auto* r = tr->get<Rect>();
    const float w = r ? r->size.x : 1000;
    const float v = bar ? bar->value() : 0;
    const float wiggle = v >= 1 ? 14.0f * std::sin(t * 5.0f) : 0.0f;
    c->set_local_position({-w * 0.5f + w * v + wiggle, 48, 0});
  }
  using Object = plat::Object;
};

// The title card both intro scenes show: the name big in the middle, a line under it.
plat::Object& title_card(plat::Engine& e, const char* subtitle) {
  auto& canvas = e.create("Canvas");
  canvas.add<Canvas>().scale_mode = Canvas::Scale::fit;
  auto& bg = e.create("Background", &canvas);
  Rect::add(bg, {.anchor_min = anchor::bottom_left, .anchor_max = anchor::top_right, .size = {0, 0}});
  bg.add<Image>().color = kPanel;
  auto& title = e.create("Title", &canvas);
  Rect::add(title, {.position = {0, 120}, .size = {1400, 220}});
  auto& t = title.add<Label>();
  t.text = "SLIPANGLE";
  t.font_size = 180;
  t.bold = true;
  auto& sub = e.create("Subtitle", &canvas);
  Rect::add(sub, {.position = {0, -20}, .size = {1400, 80}});
  auto& s = sub.add<Label>();
  s.text = subtitle;
  s.font_size = 48;
  s.color = kAmber;
  return canvas;
}

}  // namespace

// Splash: half a second of real time, then the intro. "First Scene" carries both the start counter
// and the menu redirect: the redirect's 6 s beats the counter's 12 s wait, so the player reaches
// the menu 6.5 s after launch, the soonest the chain's timings allow, and the intro does the
// loading work meanwhile. "logoscen" stays reachable (the counter's own target) and leads to the
// menu as well.
void register_startup_scenes(plat::Engine& engine) {
  engine.register_scene("Splash", [](plat::Engine& e) {
    auto& canvas = title_card(e, "street drifting");
    canvas.add<SplashToFirstScene>();
  });
  engine.register_scene("First Scene", [](plat::Engine& e) {
    auto& canvas = title_card(e, "street drifting");
    auto& track = e.create("Progress", &canvas);
    Rect::add(track, {.anchor_min = anchor::bottom, .anchor_max = anchor::bottom, .position = {0, 200},
                      .size = {1000, 36}});
    auto& track_img = track.add<Image>();
    track_img.color = plat::Color(1, 1, 1, 0.15f);
    track_img.corner_radius = 18;
    auto& fill = e.create("Fill", &track);
    Rect::add(fill, {.anchor_min = anchor::bottom_left, .anchor_max = anchor::top_right, .size = {0, 0}});
    auto& fill_img = fill.add<Image>();
    fill_img.color = kAmber;
    fill_img.corner_radius = 18;
    fill_img.fill_method = FillMethod::horizontal;
    fill_img.set_fill_amount(0);
    auto& bar = track.add<ProgressBar>();
    bar.fill = &fill_img;
    auto& status = e.create("Status", &canvas);
    Rect::add(status, {.anchor_min = anchor::bottom, .anchor_max = anchor::bottom, .position = {0, 270},
                       .size = {1200, 60}});
    auto& status_label = status.add<Label>();
    status_label.font_size = 40;
    // A car at the bar's leading edge.
    auto& car = e.create("Car", &track);
    Rect::add(car, {.anchor_min = anchor::center, .anchor_max = anchor::center, .size = {90, 90}});
    auto& car_img = car.add<Image>();
    car_img.sprite = "car_right";
    car_img.color = kAmber;
    auto& shine = e.create("Shine", &canvas);
    Rect::add(shine, {.position = {0, 120}, .size = {160, 240}});
    auto& shine_img = shine.add<Image>();
    shine_img.color = plat::Color(1, 1, 1, 0);
    shine_img.corner_radius = 80;
    shine_img.raycast_target = false;
    auto& life = canvas.add<StartupLife>();
    life.title = canvas.find_child("Title");
    life.shine = &shine;
    life.car = &car;
    life.track = &track;
    life.bar = &bar;

    auto& intro = e.create("Intro");
    intro.add<AutoLoadMenuScene>();
    intro.add<Redirect_>();
    auto& loader = intro.add<IntroLoader>();
    loader.jobs = startup_jobs(e);
    loader.bar = &bar;
    loader.status = &status_label;
    loader.min_job_seconds = 0.1f;  // the bar moves for the player to see, as the work is done
  });
  engine.register_scene("logoscen", [](plat::Engine& e) {
    title_card(e, "street drifting");
    e.create("Logo").add<Redirect_>();
  });
}

}  // namespace content
