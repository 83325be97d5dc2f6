#include <cctype>

#include "content/data/game_data.hpp"
#include "content/scenes/scenes.hpp"
#include "game/flow/loading.hpp"
#include "game/flow/startup.hpp"
#include "engine/ui/ui.hpp"

namespace content {

namespace {

using namespace plat::ui;

constexpr plat::Color kPanel = plat::Color::hex(0x101820);
constexpr plat::Color kAmber = plat::Color::hex(0xFFB000);

// The intro's steps over the tables the game checked when it started: each finds its table
// filled, so the bar shows the content the player is about to see.
std::vector<LoadJob> startup_jobs(const plat::Engine& e) {
  const GameData& data = game_data(e);
  std::vector<LoadJob> jobs;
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

// The title card both intro scenes show: the name big in the middle, a line under it.
plat::Object& title_card(plat::Engine& e, const char* subtitle) {
  auto& canvas = e.create("Canvas");
  canvas.add<Canvas>();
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
    status_label.font_size = 36;

    auto& intro = e.create("Intro");
    intro.add<AutoLoadMenuScene>();
    intro.add<Redirect_>();
    auto& loader = intro.add<IntroLoader>();
    loader.jobs = startup_jobs(e);
    loader.bar = &bar;
    loader.status = &status_label;
  });
  engine.register_scene("logoscen", [](plat::Engine& e) {
    title_card(e, "street drifting");
    e.create("Logo").add<Redirect_>();
  });
}

}  // namespace content
