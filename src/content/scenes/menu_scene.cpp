// The menu scene: the 3D showroom (cars on a turntable, the driver beside them, the orbit camera)
// and the screens laid over it, wired to the menu controller. Layout follows the reference canvas
// of 1920 x 1080: coins top-right, car name and stats left, the big play buttons bottom-right,
// the shop buttons bottom-left.
#include "content/scenes/menu_scene.hpp"
#include "content/scenes/replay_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "content/scenes/controls_settings.hpp"
#include "content/scenes/display_settings.hpp"
#include "content/scenes/showroom_stage.hpp"
#include "content/art/car_look.hpp"
#include "content/data/game_data.hpp"
#include "content/art/menu_models.hpp"
#include "content/scenes/menu_widgets.hpp"
#include "content/scenes/shop_marks.hpp"
#include "game/flow/utilities.hpp"
#include "game/menu/car_look.hpp"
#include "game/menu/controller_menu.hpp"
#include "game/menu/links.hpp"
#include "game/menu/myindex.hpp"
#include "game/menu/selection.hpp"
#include "game/missions/mission_table.hpp"
#include "engine/audio/audio.hpp"
#include "content/art/sound_set.hpp"
#include "engine/audio/clips.hpp"
#include "engine/core/log.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/camera.hpp"
#include "content/art/car_model.hpp"
#include "engine/render/renderers.hpp"
#include "engine/vehicle/car_settings.hpp"
#include "game/presentation/effects.hpp"
#include "game/presentation/neon_cycle.hpp"
#include "game/presentation/orbit_cameras.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"
#include "game/rewards/ads.hpp"
#include "game/rewards/daily_reward.hpp"
#include "game/rewards/rating.hpp"

namespace content {

namespace {

namespace ui = plat::ui;
using namespace widgets;
using plat::Color;
using plat::Object;
using plat::Vec2;
using plat::Vec3;

// The dollar sign goes in front of the plain number, without separators: 2500 gives "$2500". Zero
// gives "$0", so a caller that wants "Free" tests for it first, as the shop lists do.
std::string money(int silver) { return "$" + std::to_string(silver); }

// Place names as titles: "USA", not "Usa".
std::string upper(std::string s) {
  // Works on the by-value copy, so the caller's name keeps its spelling. Only the letters a to z
  // change; other bytes pass through as they are. The scene names themselves stay "Usa" or
  // "Japan", which scenery_of compares exactly.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Sets up a tagged source with its clip and pitch and makes no call to play it. The object
// outlives this function in the scene, and the tag is the handle by which other code can look it
// up.
void play_sound(plat::Engine& e, const char* name, const char* tag, std::string_view clip, float pitch = 1) {
  Object& o = e.create(name);
  o.tag = tag;
  auto& src = o.add<plat::AudioSource>();
  src.clip = plat::Clips::get().find(clip);
  src.pitch = pitch;
}

// Names count here: build_menu_scene later finds "garage_headlight_0" by its name, so the names
// given in build_car and the one looked up there must stay in step.
std::shared_ptr<plat::Material> material(const std::string& name, const char* shader, Color c) {
  return plat::Assets::get().make_material(name, shader, c);
}

// --- the showroom -----------------------------------------------------------------------------------

Object& build_car(plat::Engine& e, Object& parent, int index, const plat::CarSettings& settings, const GarageData& g) {
  // Builds one showroom car under its parent and files the parts the menu works with in MyStuff:
  // front wheels, wheel poses, neon, head-light and flares. The car's index goes into its object
  // name and its material names, so two cars do not share a neon or head-light material name.
  Object& root = e.create("Car" + std::to_string(index), &parent);
  auto& stuff = root.add<MyStuff>();
  // The model and the two material lists serve twice, for the car and for its mirror image below,
  // so both are drawn from the same meshes and materials.
  const plat::CarModel& model = car_model(index, settings);
  const auto body_mats = car_body_materials(index);
  const auto wheel_mats = car_wheel_materials(index);

  Object& body = e.create("Body", &root);
  body.add<plat::MeshRenderer>(model.body).materials = body_mats;
  e.create("Shadow", &root).add<plat::MeshRenderer>(stage_shadow_mesh(model), stage_shadow_material());

  const Vec3* wheel_at = model.wheels;
  // The order front-left, front-right, rear-left, rear-right is relied on by index below: an even
  // w is a left wheel, w < 2 is a front wheel, and wheel_at must be laid out the same way.
  const char* wheel_names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  Object* wheels[4] = {};
  for (int w = 0; w < 4; ++w) {
    Object& o = e.create(wheel_names[w], &root);
    o.set_local_position(wheel_at[w]);
    Object& rim = e.create("Rim", &o);
    // The rim's face looks out on both sides.
    if (w % 2 == 0) rim.set_local_rotation(plat::Quat::euler(0, 180, 0));
    // The half turn of a left wheel sits on this child, so the wheel object above it keeps a plain
    // rotation. Tire1 and Tire2 point at those wheel objects, which therefore share a frame with
    // the camber poses built further down.
    rim.add<plat::MeshRenderer>(w < 2 ? model.wheel : model.rear_wheel).materials = wheel_mats;
    wheels[w] = &o;
  }
  stuff.Tire1 = wheels[0];
  stuff.Tire2 = wheels[1];

  // The stage floor is polished: the car stands on its own mirror image, seen through it.
  Object& mirror = e.create("Reflection", &root);
  // The negative height flips the copy about the car's own y = 0, so a point 0.3 above the floor
  // appears 0.3 below it. The wheels here need no separate rim child: the left ones are turned
  // directly.
  mirror.set_local_scale({1, -1, 1});
  e.create("Body", &mirror).add<plat::MeshRenderer>(model.body).materials = body_mats;
  for (int w = 0; w < 4; ++w) {
    Object& o = e.create(wheel_names[w], &mirror);
    o.set_local_position(wheel_at[w]);
    if (w % 2 == 0) o.set_local_rotation(plat::Quat::euler(0, 180, 0));
    o.add<plat::MeshRenderer>(w < 2 ? model.wheel : model.rear_wheel).materials = wheel_mats;
  }

  // Reference poses of the wheel options: the front wheels tilted by each option's camber.
  Object& poses = e.create("Poses", &root);
  // The poses are empty objects without a mesh; their transforms are the data. Entry w of mydata
  // belongs to wheel option w, with the left wheel first and the right one second. The camber
  // changes sign between the sides, so a value of 5 gives -5 on the left and 5 on the right and
  // the wheels lean symmetrically.
  for (std::size_t w = 0; w < g.wheels.size(); ++w) {
    MyData d;
    for (int side = 0; side < 2; ++side) {
      Object& p = e.create("Wheel" + std::to_string(w) + (side == 0 ? "L" : "R"), &poses);
      p.set_local_position(wheel_at[side]);
      p.set_local_euler({0, 0, side == 0 ? -g.wheels[w].camber : g.wheels[w].camber});
      d.MyTransform.emplace_back(&p);
    }
    stuff.mydata.push_back(d);
  }

  // Neon underglow: a pool of light cast straight down.
  Object& neon = e.create("Neon", &root);
  // The quarter turn about x points the projector at the floor. An aspect of 0.62 makes the pool
  // narrower than it is long, and the far clip ends the light 1.2 beyond the projector, so it does
  // not reach on through the scene.
  neon.set_local_position(model.underglow);
  neon.set_local_euler({90, 0, 0});
  auto& np = neon.add<plat::Projector>();
  // The neon starts in the first garage colour, or white when the colour table is empty, which
  // also keeps g.colors[0] from being read on an empty table.
  np.material = material("garage_neon_" + std::to_string(index), "additive", g.colors.empty() ? Color::white() : g.colors[0].color);
  np.orthographic = true;
  np.orthographic_size = 2.6f;
  np.aspect = 0.62f;
  np.far_clip = 1.2f;
  // The colour cycling is added switched off, so the neon holds its one colour until something
  // enables the component.
  neon.add<neon_Change>().set_enabled(false);
  stuff.Myneon = &neon;

  // Head-lights: a cone ahead and a flare on each lamp.
  Object& head = e.create("HeadLight", &root);
  // One projector serves both lamps from the point midway between them: lamps at x = -0.7 and 0.7
  // put it at x = 0. The 12 degree pitch lowers the cone so that it meets the floor ahead of the
  // car.
  head.set_local_position((model.head_lights[0] + model.head_lights[1]) * 0.5f);
  head.set_local_euler({12, 0, 0});
  auto& hp = head.add<plat::Projector>();
  hp.material = material("garage_headlight_" + std::to_string(index), "additive", Color::white());
  hp.field_of_view = 40;
  hp.far_clip = 12;
  stuff.Main_HeadLight = &head;
  for (int side = 0; side < 2; ++side) {
    Object& f = e.create(side == 0 ? "FlareL" : "FlareR", &root);
    // The flare sits 0.05 ahead of its lamp, clear of the lamp's own surface. The left one is
    // filed first, the same order as model.head_lights.
    f.set_local_position(model.head_lights[side] + Vec3{0, 0, 0.05f});
    auto& flare = f.add<plat::LensFlare>();
    flare.brightness = 0.8f;
    flare.cone = 80;  // a head-lamp glares ahead, not at a camera behind the car
    stuff.HeadLights.emplace_back(&f);
  }
  return root;
}

Object& build_details(plat::Engine& e, Object& parent, int index, const GarageCar& car, const std::string& family) {
  // Builds one car's name, family, description and rating bars as a panel. The panel takes the
  // same index as the 3D car, and build_main_screen files it at that position.
  Object& p = panel(e, parent, "Car" + std::to_string(index), at(ui::anchor::left, {40, 40}, {620, 600}));
  label(e, p, "Name", at(ui::anchor::top_left, {32, -28}, {540, 80}), car.name, 68, true, ui::Align::left);
  label(e, p, "Family", at(ui::anchor::top_left, {32, -104}, {540, 44}), family, 34, false, ui::Align::left, kCyan);
  Object& about = label(e, p, "About", at(ui::anchor::top_left, {32, -156}, {560, 132}), car.about, 34, false,
                        ui::Align::top_left, kSilver);
  about.get<ui::Label>()->wrap = true;
  const std::pair<const char*, int> stats[] = {
      {"Speed", car.speed}, {"Acceleration", car.acceleration}, {"Handling", car.handling}, {"Drift", car.drift}};
  for (int i = 0; i < 4; ++i) {
    // The four rows lie 66 apart, at -312, -378, -444 and -510. The bars start 14 lower than their
    // label because (54 - 26) / 2 = 14 centres a 26-high bar on a 54-high label.
    const float y = -312.0f - 66.0f * i;
    label(e, p, std::string(stats[i].first), at(ui::anchor::top_left, {32, y}, {250, 54}), stats[i].first, 34, false,
          ui::Align::left);
    panel(e, p, std::string(stats[i].first) + "Back", at(ui::anchor::top_left, {300, y - 14}, {280, 26}),
          Color(1, 1, 1, 0.15f), 13);
    Object& bar = panel(e, p, std::string(stats[i].first) + "Bar", at(ui::anchor::top_left, {300, y - 14}, {280, 26}),
                        kPrimary, 13);
    auto* img = bar.get<ui::Image>();
    img->fill_method = ui::FillMethod::horizontal;
    // Ratings run out of ten, so a 7 fills 0.7 of the bar. The division is by 10.0f: with a whole
    // 10, ratings below ten would come out as zero.
    img->set_fill_amount(stats[i].second / 10.0f);
    img->raycast_target = false;
  }
  return p;
}

// --- screens ----------------------------------------------------------------------------------------

void build_top_bar(plat::Engine& e, Object& canvas) {
  // The safe-area flag is on the bar itself, so both counters move with it. Silver is set 250 from
  // the bar's right edge: 230 for the gold panel and a gap of 20.
  Object& bar = node(e, canvas, "TopBar", at(ui::anchor::top_right, {-40, -32}, {620, 96}));
  bar.get<ui::Rect>()->in_safe_area = true;
  Object& silver = panel(e, bar, "Silver", at(ui::anchor::right, {-250, 0}, {330, 96}));
  icon(e, silver, "Icon", at(ui::anchor::left, {16, 0}, {64, 64}), "silver");
  label(e, silver, "Dollar", at(ui::anchor::left, {88, 0}, {40, 80}), "$", 44, true, ui::Align::left, kSilver);
  Object& sv = label(e, silver, "Amount", at(ui::anchor::right, {-20, 0}, {200, 80}), "0", 44, true, ui::Align::right);
  // Both counters use the same component, and this flag chooses the purse it shows: true here,
  // false for the gold label below. The "0" in each label is just its starting text.
  sv.add<MyTotalSilverGoldcoins>().SilversCoins = true;
  Object& gold = panel(e, bar, "Gold", at(ui::anchor::right, {0, 0}, {230, 96}));
  icon(e, gold, "Icon", at(ui::anchor::left, {16, 0}, {64, 64}), "gold");
  Object& gv = label(e, gold, "Amount", at(ui::anchor::right, {-20, 0}, {130, 80}), "0", 44, true, ui::Align::right, kGold);
  gv.add<MyTotalSilverGoldcoins>().SilversCoins = false;
}

// What the screen builders share. It holds references and lives on the stack of build_menu_scene,
// so a callback kept by a component must take its own pointer to the engine or the controller, as
// the ShopMarks callbacks do, and must not hold on to the Menu.
struct Menu {
  plat::Engine& e;
  const GarageData& g;
  ControllerMenu& cm;
  Object& canvas;
};

void build_main_screen(Menu& m, const std::vector<std::string>& families) {
  // Builds the home screen and hands its parts to the controller's fields. It reads families[i]
  // for each garage car without a check, so build_garage must have run first: it adds one family
  // per car, in the same order.
  plat::Engine& e = m.e;
  ControllerMenu& cm = m.cm;
  Object& s = node(e, m.canvas, "MainMenu", fill());
  s.get<ui::Rect>()->in_safe_area = true;
  cm.mainmenuscreen = &s;

  Object& details = node(e, s, "Details", fill());
  for (std::size_t i = 0; i < m.g.cars.size(); ++i) {
    Object& d = build_details(e, details, static_cast<int>(i), m.g.cars[i], families[i]);
    // Only the first car's panel starts visible. Position i in cardetailes_ matches position i in
    // All_Cars, so one car number picks both the model and its text.
    d.set_active(i == 0);
    cm.cardetailes_.emplace_back(&d);
  }

  Object& prev = button(e, s, "Prev", at(ui::anchor::center, {-240, 40}, {150, 180}), "", kButton);
  icon(e, prev, "Arrow", fill(20), "arrow_left");
  on_click(prev, cm, "PrevCar");
  // The first car is the one on show at the start, so there is nothing before it to step back to.
  // The Next button below stays active.
  prev.set_active(false);
  cm.Prevbtn = &prev;
  Object& next = button(e, s, "Next", at(ui::anchor::center, {560, 40}, {150, 180}), "", kButton);
  icon(e, next, "Arrow", fill(20), "arrow_right");
  on_click(next, cm, "NextCar");
  cm.nextbtn = &next;

  // Owned car: play.
  Object& career = button(e, s, "Career", at(ui::anchor::bottom_right, {-40, 200}, {440, 140}), "CAREER", kPrimary, 56);
  // Career and QuickPlay occupy the same two rectangles as Buy and Video further down: 440 by 140,
  // at heights 200 and 40. Just one pair can be usable at a time, so the controller is given all
  // four buttons.
  on_click(career, cm, "career_btn");
  cm.Career_btn = &career;
  Object& quick = button(e, s, "QuickPlay", at(ui::anchor::bottom_right, {-40, 40}, {440, 140}), "QUICK PLAY", kCyan, 52);
  on_click(quick, cm, "quickplay_btn");
  cm.QuickPlay_btn = &quick;
  cm.playhand = &icon(e, s, "PlayHand", at(ui::anchor::bottom_right, {-500, 220}, {100, 100}), "arrow_right", kPrimary);

  // Locked car: buy or unlock by videos.
  Object& buy = button(e, s, "Buy", at(ui::anchor::bottom_right, {-40, 200}, {440, 140}), "0", kPrimary, 52);
  // Child 0 is the caption made with the button, here the price. It is aligned right with a gap of
  // 16, which leaves the left side to the "BUY  $" label added next, so the two read as one line.
  buy.children()[0]->get<ui::Label>()->align = ui::Align::right;
  buy.children()[0]->set_local_position({-16, 0, 0});
  label(e, buy, "Caption", at(ui::anchor::left, {28, 0}, {220, 100}), "BUY  $", 48, true, ui::Align::left,
        Color::hex(0x101820))
      .get<ui::Label>()
      ->shadow = false;
  on_click(buy, cm, "buy_car");
  cm.coins_btn = &buy;
  Object& video = button(e, s, "Video", at(ui::anchor::bottom_right, {-40, 40}, {440, 140}), "0/5", kButton, 48);
  // The same split as on the Buy button: the count made as the button's caption moves right, and
  // the icon and "Unlock" fill the left.
  video.children()[0]->get<ui::Label>()->align = ui::Align::right;
  video.children()[0]->set_local_position({-16, 0, 0});
  icon(e, video, "Icon", at(ui::anchor::left, {24, 0}, {90, 90}), "video");
  label(e, video, "Caption", at(ui::anchor::left, {124, 0}, {220, 100}), "Unlock", 40, true, ui::Align::left);
  on_click(video, cm, "Watch_A_video_tounlock");
  cm.video_btn = &video;
  cm.Lock_ = &icon(e, s, "Lock", at(ui::anchor::center, {130, 260}, {150, 150}), "padlock");
  cm.buy_hand = &icon(e, s, "BuyHand", at(ui::anchor::bottom_right, {-500, 220}, {100, 100}), "arrow_right", kPrimary);

  // Shops and extras.
  Object& modify = button(e, s, "Modify", at(ui::anchor::bottom_left, {40, 40}, {320, 140}), "MODIFY", kButton, 44);
  on_click(modify, cm, "car_modifyBtn");
  cm.carmodiftbtn = &modify;
  Object& outfit = button(e, s, "Outfit", at(ui::anchor::bottom_left, {380, 40}, {320, 140}), "DRIVER", kButton, 44);
  on_click(outfit, cm, "Drivercustombtn");
  on_click(outfit, cm, "Pilot_Custom");  // the camera swings to the driver with the screen
  Object& settings = button(e, s, "Settings", at(ui::anchor::top_left, {40, -32}, {150, 150}), "", kButton);
  icon(e, settings, "Icon", fill(30), "gear");
  on_click(settings, cm, "Settings_");
  Object& gift = button(e, s, "Gift", at(ui::anchor::top_right, {-40, -150}, {330, 140}), "+$500", kGreen, 44);
  gift.children()[0]->get<ui::Label>()->align = ui::Align::right;
  gift.children()[0]->set_local_position({-12, 0, 0});
  icon(e, gift, "Icon", at(ui::anchor::left, {20, 0}, {84, 84}), "video", Color::hex(0x101820));
  on_click(gift, cm, "GiftCoins_Add");
}

// The marks every shop option carries (ShopMarks shows them): an amber frame when it is on show,
// a green tick when it is in use, a padlock while it is locked.
// An amber frame inside a button's edge, hidden until something marks the button.
Object& frame_mark(plat::Engine& e, Object& b) {
  // Draws the frame as four thin panels, since one panel would cover the button's picture. Each
  // bar is stretched between two corners, so a size of 0 along that axis means the edge's full
  // length, and t gives its thickness.
  Object& frame = node(e, b, "Selected", fill());
  const float t = 8;
  const ui::RectDef bars[4] = {
      {.anchor_min = ui::anchor::top_left, .anchor_max = ui::anchor::top_right, .pivot = ui::anchor::top, .size = {0, t}},
      {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::bottom_right, .pivot = ui::anchor::bottom, .size = {0, t}},
      {.anchor_min = ui::anchor::bottom_left, .anchor_max = ui::anchor::top_left, .pivot = ui::anchor::left, .size = {t, 0}},
      {.anchor_min = ui::anchor::bottom_right, .anchor_max = ui::anchor::top_right, .pivot = ui::anchor::right, .size = {t, 0}},
  };
  const char* names[4] = {"Top", "Bottom", "Left", "Right"};
  // The bars let touches through; otherwise a tap on the button's edge would hit the frame and not
  // the button.
  for (int i = 0; i < 4; ++i) panel(e, frame, names[i], bars[i], kPrimary, 4).get<ui::Image>()->raycast_target = false;
  frame.set_active(false);
  return frame;
}

void option_marks(Menu& m, Object& b) {
  // All three marks start hidden and hang on the button itself under fixed names, so renaming one
  // means checking the code that shows them.
  frame_mark(m.e, b);
  icon(m.e, b, "Equipped", at(ui::anchor::top_right, {-10, -10}, {48, 48}), "check", kGreen).set_active(false);
  icon(m.e, b, "Lock", at(ui::anchor::top_left, {10, -10}, {44, 44}), "padlock", kSilver).set_active(false);
}

// One sub-list of option buttons along the bottom: a picture of the option over its price.
Object& option_list(Menu& m, Object& parent, const char* name, const char* op,
                    const std::function<std::string(int)>& caption,
                    const std::function<void(Object& picture, int)>& picture, int count) {
  // The strip's 1800 units are shared evenly: ten options give a step of 180, buttons 164 wide
  // starting at 8, 188 and so on, and pictures 124 wide. Taking at least 1 as the divisor keeps an
  // empty list from dividing by zero.
  Object& list = node(m.e, parent, name, at(ui::anchor::bottom, {0, 40}, {1800, 190}));
  const float step = 1800.0f / static_cast<float>(std::max(count, 1));
  for (int i = 0; i < count; ++i) {
    Object& b = button(m.e, list, "Option" + std::to_string(i),
                       at(ui::anchor::left, {step * i + 8, 0}, {step - 16, 190}, ui::anchor::left), caption(i), kButton, 34);
    // Moves the caption from the middle to the foot of the button to make room for the picture.
    // Its width is now the button's width less 12, so it follows the step, and it stands 60 high,
    // 10 above the edge.
    ui::Rect* lr = b.children()[0]->get<ui::Rect>();
    lr->anchor_min = ui::anchor::bottom_left;
    lr->anchor_max = ui::anchor::bottom_right;
    lr->pivot = ui::anchor::bottom;
    lr->size = {-12, 60};
    b.children()[0]->set_local_position({0, 10, 0});
    // The buttons of a list share one handler, so this index is what tells them apart. It must
    // equal the option's position in the price and colour tables.
    b.add<Myindex>().myval = i;
    Object& pic = node(m.e, b, "Swatch", at(ui::anchor::top, {0, -20}, {step - 56, 96}));
    picture(pic, i);
    // The marks are added after the picture so that the tick and the padlock lie over it.
    option_marks(m, b);
    on_click(b, m.cm, op, true);
  }
  // Built hidden: the option lists share the bottom strip with the screen's main list, and one of
  // them at a time can use it.
  list.set_active(false);
  return list;
}

Object& video_button(Menu& m, Object& parent, const char* name, const char* op, Vec2 pos) {
  Object& v = button(m.e, parent, name, at(ui::anchor::bottom_right, pos, {380, 140}), "0/5", kButton, 44);
  // The count starts as "0/5" on the right, and the icon and "Unlock" take the left. The button is
  // returned hidden; the caller stores it in a controller field so that it can be shown for a
  // locked option.
  v.children()[0]->get<ui::Label>()->align = ui::Align::right;
  v.children()[0]->set_local_position({-14, 0, 0});
  icon(m.e, v, "Icon", at(ui::anchor::left, {18, 0}, {84, 84}), "video");
  label(m.e, v, "Caption", at(ui::anchor::left, {110, 0}, {170, 90}), "Unlock", 36, true, ui::Align::left);
  on_click(v, m.cm, op);
  v.set_active(false);
  return v;
}

void build_car_modify(Menu& m) {
  // Builds the car shop: a main list of three kinds, an option list for each kind in the same
  // strip, the buy and video buttons, and the preview. At the end it gives the controller the
  // colours and prices, whose positions match the option buttons.
  plat::Engine& e = m.e;
  ControllerMenu& cm = m.cm;
  const GarageData& g = m.g;
  Object& s = node(e, m.canvas, "CarModify", fill());
  s.get<ui::Rect>()->in_safe_area = true;
  s.set_active(false);
  cm.carmodifyscree = &s;
  label(e, s, "Title", at(ui::anchor::top_left, {220, -60}, {800, 90}), "MODIFY", 64, true, ui::Align::left);

  Object& main = node(e, s, "MainList", at(ui::anchor::bottom, {0, 40}, {1200, 160}));
  // Each pair is the button's object name and the controller method it calls. Three buttons 380
  // wide at steps of 410 end at 820 + 380 = 1200, the exact width of the list.
  const char* kinds[3][2] = {{"Neon", "car_neonSelect"}, {"Lights", "headlightselect"}, {"Wheels", "car_tireSelect"}};
  for (int i = 0; i < 3; ++i) {
    Object& b = button(e, main, kinds[i][0], at(ui::anchor::left, {i * 410.0f, 0}, {380, 150}, ui::anchor::left),
                       i == 0 ? "NEON" : i == 1 ? "HEAD-LIGHTS" : "WHEELS", kButton, 44);
    on_click(b, cm, kinds[i][1]);
  }
  cm.mainlist_ = &main;

  const int colors = static_cast<int>(g.colors.size());
  // An option past the end of the price table costs 0, and a price of 0 is written "Free", so a
  // table shorter than the colour list is read within its bounds.
  auto price_of = [&](int i) {
    const int p = i < static_cast<int>(g.option_prices.size()) ? g.option_prices[i] : 0;
    return p == 0 ? std::string("Free") : money(p);
  };
  auto color_of = [&](int i) { return g.colors[static_cast<std::size_t>(i)].color; };
  // These picture makers return lambdas that refer to this function's locals. That holds because
  // option_list calls them while it builds and keeps none of them; storing one for later would
  // leave it pointing at locals that are gone.
  auto swatch = [&](Color c) {
    return [&, c](Object& pic, int) {
      panel(e, pic, "Colour", fill(), c, 16).get<ui::Image>()->raycast_target = false;
    };
  };
  // A colour option's picture: its colour; the cycling option shows the colours it runs through.
  auto colour_picture = [&](bool lights) {
    return [&, lights](Object& pic, int i) {
      // Option 2 is the cycling one and gets stripes, provided there are colours beyond the first
      // three to show. With three or fewer it falls through to a plain swatch of its own colour.
      if (i == 2 && colors > 3) {
        const int stripes = 5;
        for (int k = 0; k < stripes; ++k) {
          // Spreads five stripes over the colours from index 3 on. With 13 colours k gives 3, 5,
          // 7, 9 and 11; with 5 colours it gives 3, 3, 3, 4 and 4. The whole-number division keeps
          // the index below the colour count. Only the outer stripes are rounded, to match the
          // other swatches.
          const Color c = color_of(3 + k * (colors - 3) / stripes);
          Object& st = panel(e, pic, "Stripe" + std::to_string(k),
                             {.anchor_min = {k / float(stripes), 0}, .anchor_max = {(k + 1) / float(stripes), 1},
                              .size = {0, 0}},
                             c, k == 0 || k == stripes - 1 ? 16 : 0);
          st.get<ui::Image>()->raycast_target = false;
        }
        return;
      }
      // For the lights, option 0 means no light, so it is drawn as a dark swatch with a cross and
      // captioned "Off" whatever its price. The neon list passes false and shows option 0 as a
      // colour.
      if (lights && i == 0) {
        swatch(Color(0.1f, 0.1f, 0.1f))(pic, i);
        icon(e, pic, "Off", fill(16), "close", Color(1, 1, 1, 0.5f));
        return;
      }
      swatch(color_of(i))(pic, i);
      if (lights) icon(e, pic, "Beam", fill(14), "headlight", Color::hex(0x101820, 0.6f));
    };
  };
  cm.neaonlist = &option_list(m, s, "NeonList", "neonmain", price_of, colour_picture(false), colors);
  cm.Headlightlist = &option_list(
      m, s, "LightList", "Headlight_", [&](int i) { return i == 0 ? std::string("Off") : price_of(i); },
      colour_picture(true), colors);
  // Wheels carry their own price and do not use the shared option prices. Their pictures repeat
  // after ten: option 12 shows "wheel2".
  cm.tirelist = &option_list(
      m, s, "WheelList", "Tiremain",
      [&](int i) {
        const auto& w = g.wheels[static_cast<std::size_t>(i)];
        return w.price == 0 ? std::string("Free") : money(w.price);
      },
      [&](Object& pic, int i) { icon(e, pic, "Wheel", fill(), "wheel" + std::to_string(i % 10), kSilver); },
      static_cast<int>(g.wheels.size()));
  const int car_count = static_cast<int>(g.cars.size());
  // Reads the car number at the moment of the call, so the marks follow the player from car to
  // car. The clamp keeps a number outside the garage within 0 to the last car, and gives 0 when
  // the garage is empty.
  auto car_now = [&cm, car_count] { return std::clamp(cm.presentcarid, 0, std::max(car_count - 1, 0)); };
  struct ListMarks {
    Object* list;
    progress::CarMod kind;
    int ControllerMenu::*selected;
  };
  // The three lists differ in just two things: the kind under which their choices are stored and
  // the controller field that holds the option on show. A pointer to that field lets one loop wire
  // them all.
  for (const ListMarks& lm : {ListMarks{cm.neaonlist.get(), progress::CarMod::neon, &ControllerMenu::Selected_Nion_index},
                              ListMarks{cm.Headlightlist.get(), progress::CarMod::light, &ControllerMenu::Selected_light_index},
                              ListMarks{cm.tirelist.get(), progress::CarMod::wheel, &ControllerMenu::Selected_Wheel_index}}) {
    auto& marks = lm.list->add<ShopMarks>();
    // The options are taken from the list's children in order, so position i is option i. This
    // works because option_list puts nothing but option buttons directly under the list.
    for (Object* o : lm.list->children()) marks.options.emplace_back(o);
    const std::size_t n = marks.options.size();
    // The callbacks stay with the component after this function returns, so they take copies of
    // these pointers and values; lm and the Menu would be gone by then.
    ControllerMenu* c = &cm;
    plat::Engine* en = &e;
    const progress::CarMod kind = lm.kind;
    int ControllerMenu::*sel = lm.selected;
    marks.selected = [c, sel] { return c->*sel; };
    // What is in use is read from the stored preferences on each call, for the car then on show.
    // The selected option comes from the controller instead, so an option can be framed for a
    // trial without being the one in use.
    marks.equipped = [en, car_now, kind, n] {
      return menu::stored_index(*en, progress::car_mod_stored(kind, car_now()), n);
    };
    marks.owned = [en, car_now, kind](int i) {
      return progress::is_owned(common::pref_int(*en, progress::car_mod(kind, car_now(), i)));
    };
  }

  // One Buy button serves all three lists, while each kind has its own video button. Those three
  // share one position, so one can show at a time: it ends 450 from the right edge, 30 clear of
  // Buy, which reaches to 40 + 380 = 420.
  Object& buy = button(e, s, "Buy", at(ui::anchor::bottom_right, {-40, 250}, {380, 140}), "BUY", kPrimary, 48);
  on_click(buy, cm, "Purchase_Withcoins");
  buy.set_active(false);
  cm.purchasebtn = &buy;
  cm.Neon_watch_video = &video_button(m, s, "NeonVideo", "Neon_buy_watchvideo", {-450, 250});
  cm.Headlight_watchvideo = &video_button(m, s, "LightVideo", "headLight_buy_watchvideo", {-450, 250});
  cm.Wheel_Watchvideo = &video_button(m, s, "WheelVideo", "Wheel_buy_WatchVideo", {-450, 250});

  Object& preview = button(e, s, "Preview", at(ui::anchor::top_right, {-40, -150}, {400, 140}), "HOLD TO PREVIEW", kButton, 36);
  auto* pb = preview.get<ui::Button>();
  // The preview lasts as long as the finger is down, so it is tied to press and release and not to
  // a click. Both ends are needed: without the release call nothing here would end the preview.
  pb->on_press.add(ui::Binding::call(cm, "ModificationPreview_btnPress"));
  pb->on_release.add(ui::Binding::call(cm, "ModificationPreview_btnRelease"));
  Object& back = button(e, s, "Back", at(ui::anchor::top_left, {40, -32}, {150, 150}), "", kButton);
  icon(e, back, "Icon", fill(30), "arrow_left");
  on_click(back, cm, "back_from_carmodify");

  // The tables are cleared before they are filled, so that position i is option i's colour or
  // price even if the controller already held entries.
  cm.All_neoncolors.clear();
  for (const auto& c : g.colors) cm.All_neoncolors.push_back(c.color);
  cm.Costs_ForAll = g.option_prices;
  cm.Wheel_prices.clear();
  for (const auto& w : g.wheels) cm.Wheel_prices.push_back(w.price);
}

Object& outfit_box(Menu& m, Object& parent, const char* name, const char* op, const std::vector<OutfitItem>& items,
                   progress::Outfit kind, int ControllerMenu::*selected, const char* video_name, const char* video_op,
                   plat::ObjRef& video_field) {
  // Builds one kind of outfit as a row of items at steps of 300, each 280 wide. Five items fit the
  // box: the fifth ends at 4 * 300 + 280 = 1480 of 1500.
  Object& box = node(m.e, parent, name, at(ui::anchor::bottom, {0, 40}, {1500, 200}));
  for (std::size_t i = 0; i < items.size(); ++i) {
    Object& b = button(m.e, box, "Item" + std::to_string(i),
                       at(ui::anchor::left, {i * 300.0f, 0}, {280, 200}, ui::anchor::left), items[i].name, kButton, 34);
    ui::Rect* lr = b.children()[0]->get<ui::Rect>();
    lr->anchor_min = ui::anchor::bottom_left;
    lr->anchor_max = ui::anchor::bottom_right;
    lr->pivot = ui::anchor::bottom;
    lr->size = {-16, 60};
    b.children()[0]->set_local_position({0, 12, 0});
    b.add<Myindex>().myval = static_cast<int>(i);
    // The picture is the item's first colour with a band of its second across the middle. Neither
    // takes touches, so a tap on the picture reaches the button behind it.
    Object& sw = panel(m.e, b, "Swatch", at(ui::anchor::top, {0, -22}, {200, 96}), items[i].a, 18);
    sw.get<ui::Image>()->raycast_target = false;
    panel(m.e, sw, "Stripe", at(ui::anchor::center, {0, 0}, {200, 24}), items[i].b, 0).get<ui::Image>()->raycast_target =
        false;
    option_marks(m, b);
    on_click(b, m.cm, op, true);
  }
  auto& marks = box.add<ShopMarks>();
  // The children are collected before the video button is added to this same box. Collected
  // afterwards, that button would count as one more item and would be marked like one.
  for (Object* o : box.children()) marks.options.emplace_back(o);
  ControllerMenu* c = &m.cm;
  plat::Engine* en = &m.e;
  const std::size_t n = items.size();
  // The pointer to the controller's field is copied into the callback, as are the kind and the
  // item count below, because this function's parameters do not outlive it.
  marks.selected = [c, selected] { return c->*selected; };
  marks.equipped = [en, kind, n] { return menu::stored_index(*en, progress::outfit_worn(kind), n); };
  marks.owned = [en, kind](int i) { return progress::is_owned(common::pref_int(*en, progress::outfit_item(kind, i))); };
  // The watch-video button goes with its box: hidden with it, shown by the per-frame state.
  video_field = &video_button(m, box, video_name, video_op, {0, 240});
  box.set_active(false);
  return box;
}

std::shared_ptr<plat::Material> outfit_material(const char* name, const std::vector<OutfitItem>& items,
                                                const char* kind, std::vector<std::shared_ptr<plat::Texture>>& textures) {
  // Fills the controller's own texture list in item order, so the index of an item button also
  // picks its texture. The material starts with the first texture, and with an empty item list it
  // is left plain white.
  textures.clear();
  for (std::size_t i = 0; i < items.size(); ++i)
    textures.push_back(models::outfit_texture(std::string("garage_") + kind + std::to_string(i), items[i]));
  auto mat = material(name, "lit", Color::white());
  if (!textures.empty()) mat->main_texture = textures[0];
  return mat;
}

void build_outfit(Menu& m) {
  // Builds the driver shop in the same pattern as the car shop: three kinds, an item box for each
  // in the same strip, and a shared Buy button. It also creates the materials that
  // build_menu_scene puts on the figure, so it has to run before that step.
  plat::Engine& e = m.e;
  ControllerMenu& cm = m.cm;
  const GarageData& g = m.g;
  Object& s = node(e, m.canvas, "Outfit", fill());
  s.get<ui::Rect>()->in_safe_area = true;
  s.set_active(false);
  cm.Drivercustomscreen = &s;
  label(e, s, "Title", at(ui::anchor::top_left, {220, -60}, {800, 90}), "DRIVER", 64, true, ui::Align::left);

  Object& icons = node(e, s, "Icons", at(ui::anchor::bottom, {0, 40}, {1200, 160}));
  // Each row gives the button's object name, the controller method it calls and the caption the
  // player sees.
  const char* kinds[3][3] = {{"Helmet", "helmet_icon", "HELMET"}, {"Gloves", "GlouseIcon", "GLOVES"}, {"Jersey", "jercyIcon", "JERSEY"}};
  for (int i = 0; i < 3; ++i) {
    Object& b = button(e, icons, kinds[i][0], at(ui::anchor::left, {i * 410.0f, 0}, {380, 150}, ui::anchor::left),
                       kinds[i][2], kButton, 44);
    on_click(b, cm, kinds[i][1]);
  }
  cm.customicon = &icons;
  cm.helmetbox = &outfit_box(m, s, "HelmetBox", "Helmet_Selection", g.helmets, progress::Outfit::helmet,
                             &ControllerMenu::present_helmet_val, "HelmetVideo",
                             "Watchavideo_Drivercustom_Helmat", cm.Driver_custom_watcha_video_helmet);
  cm.glousebox = &outfit_box(m, s, "GloveBox", "glouse_Selection", g.gloves, progress::Outfit::glouse,
                             &ControllerMenu::present_glouse_val, "GloveVideo",
                             "Watchavideo_Drivercustom_Glouse", cm.Driver_custom_watcha_video_gloves);
  cm.jercybox = &outfit_box(m, s, "JerseyBox", "Jercy_Selection", g.jerseys, progress::Outfit::jercy,
                            &ControllerMenu::present_jercy_val, "JerseyVideo",
                            "Watchavideo_Drivercustom_Jercy", cm.Driver_custom_watcha_video_Jercy);
  Object& buy = button(e, s, "Buy", at(ui::anchor::bottom_right, {-40, 440}, {380, 140}), "BUY " + money(g.outfit_price),
                       kPrimary, 44);
  on_click(buy, cm, "Purchase_withcoins_DriverCustm");
  buy.set_active(false);
  cm.purchasebtndrivercustom = &buy;
  // Outfit pieces share one price, which is why the Buy caption above can name it at build time.
  // The controller gets the same number, so what is shown and what it works with come from one
  // source.
  cm.outfit_price = g.outfit_price;
  Object& back = button(e, s, "Back", at(ui::anchor::top_left, {40, -32}, {150, 150}), "", kButton);
  icon(e, back, "Icon", fill(30), "arrow_left");
  on_click(back, cm, "backFrom_Drivercustom");

  // Each call fills one of the controller's texture lists and returns the material that wears it.
  // The controller keeps both, so a change of texture on the material shows on the figure that
  // uses it.
  cm.Mathelmets = outfit_material("garage_helmet", g.helmets, "helmet", cm.Helmets_);
  cm.MatGloves = outfit_material("garage_gloves", g.gloves, "gloves", cm.Gloves_);
  cm.MatSuits = outfit_material("garage_suit", g.jerseys, "jersey", cm.Suits_);
}

void build_settings(Menu& m) {
  plat::Engine& e = m.e;
  Object& s = node(e, m.canvas, "Settings", fill());
  s.set_active(false);
  m.cm.Settingsscreen = &s;
  // A black sheet at 0.6 over the whole screen. It is created before the panel so that it lies
  // behind it and dims the menu and not the settings.
  panel(e, s, "Dim", fill(), Color(0, 0, 0, 0.6f), 0);
  // Two columns; the quality row below the resolution makes it taller.
  Object& p = panel(e, s, "Panel", at(ui::anchor::center, {0, 0}, {1760, 1020}), kModal);
  // The columns are 780 wide and start at 60 and 940: the left one ends at 840, leaving 100
  // between them, and the right one ends at 1720 of the panel's 1760.
  label(e, p, "Title", at(ui::anchor::top, {0, -36}, {800, 90}), "SETTINGS", 60, true);
  // Driving settings, in the right column.
  build_choice_setting(e, p, at(ui::anchor::top_left, {940, -150}, {780, 200}, ui::anchor::top_left), "CounterSteer",
                       "Counter-steer help", std::string(progress::CounterSteerHelp),
                       {{"Off", "OFF", 2}, {"Normal", "NORMAL", 0}, {"Strong", "STRONG", 1}});
  // The key counts vibration as switched off, so "On" is the value 0 and "Off" is 1. In the
  // counter-steer row above the values do not follow the order of the buttons either: OFF is 2,
  // NORMAL 0 and STRONG 1. Reordering the buttons must leave the numbers as they are.
  build_choice_setting(e, p, at(ui::anchor::top_left, {940, -380}, {780, 220}, ui::anchor::top_left), "Vibration",
                       "Vibration", std::string(progress::VibrationOff), {{"On", "ON", 0}, {"Off", "OFF", 1}});
  label(e, p, "VolumeLabel", at(ui::anchor::top_left, {60, -150}, {300, 60}), "Volume", 40, false, ui::Align::left);
  // The slider takes a touch a thumb tall; the track it draws is a slim bar in its middle.
  Object& vol = node(e, p, "Volume", at(ui::anchor::top_left, {60, -210}, {780, 140}));
  // A fully transparent image gives the slider a touch area of the full 140 height. The drawn
  // track is 48 high and lets touches through, so a drag on it lands here too.
  vol.add<ui::Image>().color = Color(0, 0, 0, 0);
  Object& track = panel(e, vol, "Track", at(ui::anchor::center, {0, 0}, {780, 48}), Color(1, 1, 1, 0.15f), 24);
  track.get<ui::Image>()->raycast_target = false;
  Object& fillbar = panel(e, track, "Fill", fill(), kPrimary, 24);
  fillbar.get<ui::Image>()->fill_method = ui::FillMethod::horizontal;
  fillbar.get<ui::Image>()->raycast_target = false;
  auto& slider = vol.add<ui::Slider>();
  slider.fill = fillbar.get<ui::Image>();
  // The slider starts where the player left it; a new player starts with full sound.
  plat::PrefStore& store = menu::prefs(e);
  // The value is set silently, so restoring it does not pass for a change made by the player. The
  // fill bar is therefore set by hand on the next line. A missing key gives 1, while a stored 0
  // stays silent sound, which is why the key is tested and not the value.
  slider.set_value_silently(store.has_key(progress::Volume) ? store.get_float(progress::Volume) : 1.0f);
  fillbar.get<ui::Image>()->set_fill_amount(slider.value());
  m.cm.Music_bar = &vol;
  build_resolution_setting(e, p, at(ui::anchor::top_left, {60, -380}, {780, 220}, ui::anchor::top_left));
  build_quality_setting(e, p, at(ui::anchor::top_left, {60, -610}, {780, 220}, ui::anchor::top_left));
  Object& ok = button(e, p, "OK", at(ui::anchor::bottom_left, {60, 40}, {320, 140}), "OK", kPrimary, 48);
  on_click(ok, m.cm, "OK_Settings_");
  build_controls_settings(e, m.canvas, s, p);
}

void build_career(Menu& m) {
  plat::Engine& e = m.e;
  ControllerMenu& cm = m.cm;
  const auto& table = game_data(e).missions;
  // Levels are counted from 0 throughout this screen; only the printed number adds one.
  const int levels = static_cast<int>(table.career_levels());
  Object& s = node(e, m.canvas, "Career", fill());
  s.get<ui::Rect>()->in_safe_area = true;
  s.set_active(false);
  cm.careerLevel_ = &s;
  label(e, s, "Title", at(ui::anchor::top_left, {220, -60}, {800, 90}), "CAREER", 64, true, ui::Align::left);

  // The map strip: one button per page of five levels, the furthest unlocked map on show.
  Object& window = node(e, s, "MapWindow", at(ui::anchor::top, {0, -200}, {1700, 140}));
  Object& maps = node(e, window, "Maps", at(ui::anchor::center, {0, 0}, {1700, 140}));
  // All the maps fit the strip at once, so it does not scroll (no centring list): a strip
  // centred on one map would push the last ones off the screen. The map on show is framed.
  const int pages = std::min<int>(static_cast<int>(m.g.map_pages.size()), (levels + 4) / 5);
  std::vector<Object*> map_buttons;
  // The buttons are centred around the strip's middle at steps of 206. Five maps stand at -412,
  // -206, 0, 206 and 412; eight reach 721 to either side, and with half a button's 184 end at 813,
  // inside the strip's 850.
  for (int p = 0; p < pages; ++p) {
    Object& b = button(e, maps, "Map" + std::to_string(p),
                       at(ui::anchor::center, {(p - (pages - 1) / 2.0f) * 206.0f, 0}, {184, 140}),
                       upper(m.g.map_pages[static_cast<std::size_t>(p)]), kButton, 36);
    b.get<ui::Image>()->color = Color(0.5f, 0.5f, 0.5f);  // dim until the map is reached
    b.get<ui::Button>()->set_enabled(false);
    // A reached map turns white: its name must stay readable on it, and clear of the padlock.
    if (auto* name = b.find_child("Label")) {
      auto* l = name->get<ui::Label>();
      l->color = Color::hex(0x101820);
      l->shadow = false;
      name->get<ui::Rect>()->size = {-8, -16};
    }
    // Locked: the padlock stands in for the name, on a dark plate, so nothing shows through it.
    Object& lock = panel(e, b, "Lock", fill(), Color::hex(0x1A2430), kRadius);
    // The plate covers the button but lets the touch through, so whether a locked map reacts is
    // decided by the map's own button, which starts disabled.
    lock.get<ui::Image>()->raycast_target = false;
    icon(e, lock, "Icon", fill(30), "padlock", kSilver);
    b.add<Myindex>().myval = p;
    // This is the index of the map's first level: 0 for the first map, 10 for the third. It must
    // use the same five levels per page as the loop below.
    b.add<Myunlock>().num = p * 5;
    on_click(b, cm, "Maps_selected", true);
    on_click(b, *b.get<Myunlock>(), "MyUnlock__");
    map_buttons.push_back(&b);
  }

  Object& pages_root = node(e, s, "Pages", at(ui::anchor::center, {0, 36}, {1500, 260}));
  for (int p = 0; p < pages; ++p) {
    // The pages lie on top of one another in the same place, and All_Maps lists them in map order,
    // so the map's index also finds its page.
    Object& page = node(e, pages_root, "Page" + std::to_string(p), fill());
    page.add<Glow_Stores>();
    // The second condition cuts the last page short: with 23 levels, page 4 holds levels 20, 21
    // and 22 and then stops.
    for (int i = 0; i < 5 && p * 5 + i < levels; ++i) {
      const int level = p * 5 + i;
      Object& b = panel(e, page, "Level" + std::to_string(i), at(ui::anchor::center, {(i - 2) * 290.0f, 0}, {250, 250}),
                        kButton);
      // Made from a panel with a Button added, and not with button(), so that no caption becomes
      // the first child: that place belongs to the glow.
      b.add<ui::Button>();
      // Children: the glow first (the level's highlight), then the number, then the lock.
      Object& glow = panel(e, b, "Glow", fill(-8), Color::hex(0xFFB000, 0.45f), 30);
      glow.get<ui::Image>()->raycast_target = false;
      glow.set_active(false);
      label(e, b, "Number", fill(), std::to_string(level + 1), 96, true);
      Object& lock = panel(e, b, "Lock", fill(), Color::hex(0x0E141A));
      icon(e, lock, "Icon", fill(60), "padlock");
      // The lock covers the whole level button and takes its taps, so it needs a button of its
      // own. The handler is passed the level button b, which carries the level's index; the lock
      // itself has none.
      lock.add<ui::Button>().on_click.add(ui::Binding::call_with(cm, "Level_Unlock_Red", b));
      // The best points of a played level, under its number (after the lock: the order above holds).
      Object& best = label(e, b, "Best", at(ui::anchor::bottom, {0, 12}, {246, 40}), "", 25, true, ui::Align::center, kGold);
      best.add<CareerBestLabel>().level = level;
      b.add<Myindex>().myval = level;
      b.add<Careerlevelunlock>().activelevelsprite = &lock;
      on_click(b, cm, "Level_slelection_career", true);
    }
    // The page is filed once its levels are on it. The map button at the same position then
    // watches it, so the frame on the strip follows the page's visibility without the controller
    // moving it.
    cm.All_Maps.emplace_back(&page);
    // The map on show is framed on the strip.
    if (p < static_cast<int>(map_buttons.size())) {
      auto& mark = map_buttons[static_cast<std::size_t>(p)]->add<MarkWhileShown>();
      mark.watched = &page;
      mark.mark = &frame_mark(e, *map_buttons[static_cast<std::size_t>(p)]);
    }
  }

  // The backing for the two texts. They are children of the screen and not of this panel, so
  // moving it means moving them as well: they start at 70 and end at 1270, 30 inside the panel's
  // 40 to 1300.
  panel(e, s, "Texts", at(ui::anchor::bottom_left, {40, 40}, {1260, 250}));
  Object& mission = label(e, s, "Mission", at(ui::anchor::bottom_left, {70, 150}, {1200, 120}), "", 36, true,
                          ui::Align::top_left);
  mission.get<ui::Label>()->wrap = true;
  Object& bonus = label(e, s, "Bonus", at(ui::anchor::bottom_left, {70, 55}, {1200, 90}), "", 34, false,
                        ui::Align::top_left, kGold);
  bonus.get<ui::Label>()->wrap = true;
  cm.Missiontext = &mission;
  cm.BonusText = &bonus;

  Object& play = button(e, s, "Play", at(ui::anchor::bottom_right, {-40, 40}, {420, 150}), "PLAY", kPrimary, 60);
  on_click(play, cm, "career_");
  Object& back = button(e, s, "Back", at(ui::anchor::top_left, {40, -32}, {150, 150}), "", kButton);
  icon(e, back, "Icon", fill(30), "arrow_left");
  on_click(back, cm, "careerback");
}

// Centres of the four pages of the location strip, in the strip's own units.
constexpr float kStripPageCentre[] = {1345, 2567, 3730, 4896};

// A card's picture of its location: sky, ground and the landmarks that tell the places apart,
// from a few shapes each (fractions of the picture: centre x, bottom y, width, height, rounding).
struct Shape {
  // An rgb of 0 means "no colour of its own": the shape is then drawn in the picture's silhouette
  // colour. Pure black can therefore not be asked for here.
  float x, y, w, h, round;
  uint32_t rgb = 0;
};
struct Scenery {
  // The shapes are drawn in list order, so a later one covers an earlier one where they overlap.
  // Put a building before its windows and signs.
  uint32_t sky_top, sky_low, ground;
  std::vector<Shape> shapes;
};

Scenery scenery_of(const std::string& scene) {
  // The comparison is exact, so the name must be spelt as in the garage data and not as in the
  // card's title. Most shapes start at 0.3 because the ground is 0.3 of the picture high, which
  // stands them on its upper edge.
  if (scene == "India")
    return {0xE8925A, 0xF6C27A, 0xB0703A,
            {{0.3f, 0.3f, 0.22f, 0.3f, 0}, {0.3f, 0.5f, 0.2f, 0.2f, 1}, {0.3f, 0.66f, 0.03f, 0.1f, 0},
             {0.7f, 0.3f, 0.16f, 0.22f, 0}, {0.7f, 0.46f, 0.14f, 0.14f, 1}, {0.5f, 0.3f, 0.08f, 0.12f, 0.2f}}};
  if (scene == "Rome")
    return {0xF0B060, 0xF8D890, 0xB86A3A,
            {{0.5f, 0.3f, 0.56f, 0.34f, 0.1f}, {0.32f, 0.3f, 0.08f, 0.2f, 1}, {0.45f, 0.3f, 0.08f, 0.2f, 1},
             {0.58f, 0.3f, 0.08f, 0.2f, 1}, {0.71f, 0.3f, 0.08f, 0.2f, 1}, {0.12f, 0.3f, 0.04f, 0.32f, 0}}};
  if (scene == "Usa")
    return {0x58A8E8, 0xB8DCF0, 0xD89850,
            {{0.2f, 0.3f, 0.3f, 0.24f, 0.05f}, {0.62f, 0.3f, 0.42f, 0.16f, 0.05f}, {0.85f, 0.3f, 0.03f, 0.3f, 0},
             {0.85f, 0.58f, 0.16f, 0.08f, 0.3f}}};
  if (scene == "London")
    return {0x707C88, 0xA8B0B8, 0x303840,
            {{0.68f, 0.3f, 0.1f, 0.5f, 0}, {0.68f, 0.72f, 0.06f, 0.08f, 0.4f}, {0.25f, 0.3f, 0.36f, 0.18f, 0},
             {0.25f, 0.48f, 0.3f, 0.05f, 0}}};
  if (scene == "Japan")
    return {0x100828, 0x402060, 0x181828,
            {{0.22f, 0.3f, 0.14f, 0.5f, 0}, {0.42f, 0.3f, 0.12f, 0.36f, 0}, {0.72f, 0.3f, 0.16f, 0.58f, 0},
             {0.22f, 0.62f, 0.1f, 0.04f, 0.5f, 0xFF40A0}, {0.72f, 0.7f, 0.12f, 0.04f, 0.5f, 0x40E0FF},
             {0.42f, 0.52f, 0.08f, 0.03f, 0.5f, 0xFFD040}}};
  if (scene == "Dubai")
    return {0xD8E4EC, 0xF4ECD8, 0xE8D4A0,
            {{0.5f, 0.3f, 0.05f, 0.66f, 0.4f}, {0.3f, 0.3f, 0.1f, 0.34f, 0}, {0.72f, 0.3f, 0.12f, 0.28f, 0},
             {0.86f, 0.3f, 0.08f, 0.4f, 0}}};
  if (scene == "France")
    return {0x9ED0F0, 0xDCF0E0, 0x70A860,
            {{0.5f, 0.3f, 0.24f, 0.12f, 0.4f}, {0.5f, 0.4f, 0.14f, 0.16f, 0.2f}, {0.5f, 0.54f, 0.07f, 0.2f, 0.1f},
             {0.5f, 0.72f, 0.02f, 0.12f, 0}, {0.16f, 0.3f, 0.16f, 0.1f, 1}, {0.84f, 0.3f, 0.16f, 0.1f, 1}}};
  if (scene == "Ship")
    return {0xF07040, 0xF8C070, 0x204868,
            {{0.3f, 0.3f, 0.2f, 0.1f, 0, 0xC03020}, {0.3f, 0.4f, 0.2f, 0.1f, 0, 0x2060A0}, {0.52f, 0.3f, 0.2f, 0.1f, 0, 0x30A050},
             {0.78f, 0.3f, 0.03f, 0.5f, 0}, {0.7f, 0.76f, 0.3f, 0.03f, 0}}};
  // A place without a picture of its own gets grey sky and ground and no landmarks, so a new
  // location still has a usable card.
  return {0x505860, 0x707880, 0x303438, {}};
}

void location_picture(plat::Engine& e, Object& card, const std::string& scene) {
  // Paints from back to front: upper sky, sun or moon, landmarks, ground, road. The lower sky is
  // the picture panel itself, showing where nothing covers it. Changing the order would put the
  // ground behind the landmarks or the sky over them.
  const Scenery sc = scenery_of(scene);
  Object& pic = panel(e, card, "Picture", at(ui::anchor::top, {0, -20}, {540, 250}), Color::hex(sc.sky_low), 18);
  pic.get<ui::Image>()->raycast_target = false;
  // Turns fractions into canvas units, from a centre x to the left edge the rectangle needs.
  // India's first shape (0.3, 0.3, 0.22, 0.3) gets a left edge of 162 - 59.4 = 102.6, a bottom of
  // 75 and a size of 118.8 by 75. Rounding is a share of half the shorter side, so 1 gives fully
  // round ends.
  auto box = [&](const char* name, float x, float y, float w, float h, float round, Color c) {
    const float pw = 540, ph = 250;
    Object& o = panel(e, pic, name, at(ui::anchor::bottom_left, {x * pw - w * pw * 0.5f, y * ph}, {w * pw, h * ph}), c,
                      round * std::min(w * pw, h * ph) * 0.5f);
    o.get<ui::Image>()->raycast_target = false;
  };
  box("Sky", 0.5f, 0.55f, 1, 0.45f, 0, Color::hex(sc.sky_top));
  const bool night = scene == "Japan";
  // The height is scaled by 540 / 250 to make up for the picture's shape: 0.09 of the width and
  // about 0.194 of the height are both 48.6 units, so with full rounding the disc is a circle.
  box(night ? "Moon" : "Sun", 0.84f, 0.7f, 0.09f, 0.09f * 540 / 250, 1,
      night ? Color::hex(0xE8E8F0) : Color::hex(0xFFF0C0, 0.9f));
  // The night picture needs a nearly solid silhouette against its dark sky; by day a black at 0.55
  // lets the sky tint the landmarks.
  const Color silhouette = night ? Color::hex(0x080410) : Color::hex(0x000000, 0.55f);
  int n = 0;
  for (const Shape& sh : sc.shapes)
    box(("Mark" + std::to_string(n++)).c_str(), sh.x, sh.y, sh.w, sh.h, sh.round,
        sh.rgb ? Color::hex(sh.rgb) : silhouette);
  box("Ground", 0.5f, 0, 1, 0.3f, 0, Color::hex(sc.ground));
  box("Road", 0.5f, 0.08f, 1, 0.08f, 0, Color::hex(0x202428, 0.85f));
}

// Only the cards of the page at rest are shown: a neighbour page's card peeking in at the edge
// (or sliding under the arrows) is a card the player cannot use.
class QuickPlayCards : public plat::Component {
 public:
  // The two lists run side by side: slots[i] is the stored number of the place on cards[i]. Add to
  // both together, as build_quickplay does, since update reads slots by the card's index.
  std::vector<plat::ObjRef> cards;
  std::vector<int> slots;
  // Cards stand 310 to either side of their page's centre, which is well within 700. The nearest
  // card of the next page is at least 853 away: from 2567 to 3730 - 310 = 3420. A new page spacing
  // or card offset has to keep 700 between those two distances.
  float reach = 700;  // canvas units from the window's centre a shown card's centre may be
  void update() override {
    auto* wr = object().get<ui::Rect>();
    if (!wr) return;
    // The centre is measured in canvas units on each update, because the strip slides under a
    // window that stays put; the cards' distances to it change while a page turns.
    const float cx = wr->canvas_bounds().center().x;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      Object* card = cards[i].get();
      auto* r = card ? card->get<ui::Rect>() : nullptr;
      if (!r) continue;
      const bool near = std::fabs(r->canvas_bounds().center().x - cx) < reach;
      // The active flag is written only when it changes. A card out of reach then skips the rest,
      // and its lock and buttons are brought up to date once it is near again.
      if (card->active_self() != near) card->set_active(near);
      if (!near) continue;
      // A locked place shows its price where the mode buttons go; they come once it is open.
      const bool open = common::pref_int(engine(), progress::quick(slots[i])) == 1;
      // Not every card has both modes, so a missing button is passed over.
      for (const char* mode : {"Timed", "Free"})
        if (Object* b = card->find_child(mode)) b->set_active(open);
      // The mode buttons' own components show the open look from their next frame; this frame
      // must not show a price over them.
      if (open)
        for (const char* part : {"Lock", "Buy"})
          if (Object* o = card->find_child(part)) o->set_active(false);
      // The tick is switched on here but not off. It is built hidden, and a place that is still
      // locked leaves it as it was.
      if (open)
        if (Object* o = card->find_child("Open")) o->set_active(true);
    }
  }
};

void build_quickplay(Menu& m) {
  // Builds the location picker: a window with a long strip of cards behind it, moved a page at a
  // time. The cards go under the strip so that moving one object moves them all, and the arrows
  // stay outside it on the screen.
  plat::Engine& e = m.e;
  ControllerMenu& cm = m.cm;
  Object& s = node(e, m.canvas, "QuickPlay", fill());
  s.get<ui::Rect>()->in_safe_area = true;
  s.set_active(false);
  cm.Levelselection_ = &s;
  label(e, s, "Title", at(ui::anchor::top_left, {220, -60}, {800, 90}), "QUICK PLAY", 64, true, ui::Align::left);
  Object& window = node(e, s, "Window", at(ui::anchor::center, {0, -40}, {1920, 640}));
  // The strip is shifted left by the first page's centre, which brings that page to the middle of
  // the window: a card at 1345 - 310 = 1035 appears at -310. The movement target on the next line
  // is the same place, so the strip has nowhere to slide to at the start.
  Object& strip = node(e, window, "Strip", at(ui::anchor::center, {-kStripPageCentre[0], 0}, {100, 100}));
  strip.add<MoveEffect>().targrt_ = {-kStripPageCentre[0], 0, 0};
  auto& cards = window.add<QuickPlayCards>();
  for (std::size_t i = 0; i < m.g.quickplay.size(); ++i) {
    const QuickPlaySpot& q = m.g.quickplay[i];
    // Two cards make a page, so cards 0 and 1 go to page 0 and cards 6 and 7 to page 3. The index
    // stops at 3 because kStripPageCentre has four entries; eight places fill the strip.
    const int page = std::min<int>(static_cast<int>(i) / 2, 3);
    const float x = kStripPageCentre[page] + (i % 2 == 0 ? -310.0f : 310.0f);
    // The card is named by the place's slot and not by its position in the list. The slot is also
    // what the buttons carry and what the unlock is stored under, so the list can be reordered
    // without changing what a player owns.
    Object& card = panel(e, strip, "Card" + std::to_string(q.slot), at(ui::anchor::center, {x, 0}, {580, 620}), kModal);
    location_picture(e, card, q.scene);
    if (i == 0) cm.LevelsImg1 = &card;  // an image whose parent is the strip
    label(e, card, "Name", at(ui::anchor::top, {0, -280}, {540, 70}), upper(q.scene), 52, true);
    Object& lock = icon(e, card, "Lock", at(ui::anchor::top, {0, -85}, {120, 120}), "padlock");
    Object& open = icon(e, card, "Open", at(ui::anchor::top_right, {-30, -30}, {70, 70}), "check", kGreen);
    open.set_active(false);
    // The mode buttons need the Buy button, which is created after them. They are collected here
    // and given the lock, Buy and the tick once all three exist.
    std::vector<QuickPlayUnlock_*> buttons;
    for (int mode = 0; mode < 2; ++mode) {
      const bool free = mode == 1;
      // A place may offer one mode or both. With both, the buttons stand at -136 and 136; a single
      // one stands in the middle. Together the pair spans 272 + 246 = 518, so the 520-wide Buy
      // button covers it.
      if ((free && !q.free_drive) || (!free && !q.timed)) continue;
      Object& b = button(e, card, free ? "Free" : "Timed",
                         at(ui::anchor::bottom, {(q.timed && q.free_drive) ? (free ? 136.0f : -136.0f) : 0.0f, 30},
                            {246, 140}),
                         free ? "FREE DRIVE" : "TIMED", free ? kCyan : kButton, 36);
      b.add<Myindex>().myval = q.slot;
      auto& qp = b.add<QuickPlayUnlock_>();
      qp.Scene_Name = q.scene;
      qp.freestyleHa = free;
      on_click(b, qp, "QuickPlay_Redirect");
      buttons.push_back(&qp);
    }
    // Created last, so a locked card takes the tap here.
    Object& buy = button(e, card, "Buy", at(ui::anchor::bottom, {0, 30}, {520, 140}),
                         "UNLOCK " + money(ControllerMenu::kQuickPlayPrice), kPrimary, 44);
    buy.add<Myindex>().myval = q.slot;
    on_click(buy, cm, "Buy_Quickplay", true);
    // The pointers in buttons are still good here because the components belong to objects in the
    // scene; the vector only borrows them for this card.
    for (QuickPlayUnlock_* qp : buttons) qp->offall = {&lock, &buy, &open};
    cards.cards.emplace_back(&card);
    cards.slots.push_back(q.slot);
  }
  Object& prev = button(e, s, "Prev", at(ui::anchor::left, {20, -40}, {150, 180}), "", kButton);
  icon(e, prev, "Arrow", fill(24), "arrow_left");
  on_click(prev, cm, "Levels_previos");
  Object& next = button(e, s, "Next", at(ui::anchor::right, {-20, -40}, {150, 180}), "", kButton);
  icon(e, next, "Arrow", fill(24), "arrow_right");
  on_click(next, cm, "Levels_next");
  Object& back = button(e, s, "Back", at(ui::anchor::top_left, {40, -32}, {150, 150}), "", kButton);
  icon(e, back, "Icon", fill(30), "arrow_left");
  on_click(back, cm, "quickplayback");
}

void build_loading(Menu& m) {
  // An opaque full-screen sheet, built hidden and handed to the controller, which can put it up
  // before a scene change.
  Object& s = panel(m.e, m.canvas, "Loading", fill(), Color::hex(0x0A0E12), 0);
  label(m.e, s, "Text", at(ui::anchor::center, {0, 0}, {1000, 120}), "LOADING...", 72, true);
  s.set_active(false);
  m.cm.loadingscreen = &s;
}

// The claim pop-up names what was paid: the amount of the tile whose "TAP TO CLAIM" is up.
class ClaimAmount : public plat::Component {
 public:
  plat::ObjRef grid, amount;
  bool silver = true;
  // Runs when the pop-up is switched on, and looks for the tile whose "Today" banner is active.
  // The pop-up must therefore be opened while that banner is still up; with no such tile the label
  // keeps its previous text.
  void on_enable() override {
    Object* g = grid.get();
    auto* l = amount ? amount->get<ui::Label>() : nullptr;
    if (!g || !l) return;
    for (Object* tile : g->children()) {
      Object* today = tile->find_child("Today");
      auto* take = tile->get<Reward_take>();
      if (!today || !today->active_self() || !take) continue;
      // Reads the field that matches the pop-up's kind: 500 silver reads "+$500" and 5 gold reads
      // "+5".
      l->text = silver ? "+" + money(take->silvercoins) : "+" + std::to_string(take->GoldCoins);
      return;
    }
  }
};

void build_daily(Menu& m, Daily_Reward1& daily) {
  plat::Engine& e = m.e;
  Object& s = panel(e, m.canvas, "Daily", fill(), Color(0, 0, 0, 0.6f), 0);
  s.set_active(false);
  daily.Daily_Rewardscreen = &s;
  // Copies a field that build_main_screen fills, so that screen has to be built before this one.
  daily.mainmenu_ = m.cm.mainmenuscreen;

  Object& silver_pop = panel(e, s, "ClaimSilver", at(ui::anchor::center, {0, 40}, {900, 460}), kModal);
  icon(e, silver_pop, "Icon", at(ui::anchor::top, {0, -40}, {150, 150}), "silver");
  label(e, silver_pop, "Text", at(ui::anchor::bottom, {0, 150}, {840, 90}), "Silver coins collected!", 52, true);
  Object& silver_amount = label(e, silver_pop, "Amount", at(ui::anchor::bottom, {0, 40}, {840, 100}), "", 72, true,
                                ui::Align::center, kSilver);
  silver_pop.set_active(false);
  Object& gold_pop = panel(e, s, "ClaimGold", at(ui::anchor::center, {0, 40}, {900, 460}), kModal);
  icon(e, gold_pop, "Icon", at(ui::anchor::top, {0, -40}, {150, 150}), "gold");
  label(e, gold_pop, "Text", at(ui::anchor::bottom, {0, 150}, {840, 90}), "Gold coins collected!", 52, true, ui::Align::center,
        kGold);
  Object& gold_amount = label(e, gold_pop, "Amount", at(ui::anchor::bottom, {0, 40}, {840, 100}), "", 72, true,
                              ui::Align::center, kGold);
  gold_pop.set_active(false);
  daily.Claim_Silver = &silver_pop;
  daily.Claim_Gold = &gold_pop;

  // The calendar and its close button below it are one group centred in the safe area: on a
  // 16:9 or wider screen it fills the height, and on a taller one (4:3) the spare height goes
  // above and below the group instead of between the calendar and its button.
  Object& calendar = panel(e, s, "Calendar", at(ui::anchor::center, {0, 90}, {1560, 780}), kModal);
  calendar.get<ui::Rect>()->in_safe_area = true;
  label(e, calendar, "Title", at(ui::anchor::top, {0, -22}, {1400, 84}), "DAILY REWARD", 60, true);
  Object& grid = node(e, calendar, "Grid", at(ui::anchor::top, {0, -112}, {1460, 648}));
  for (std::size_t k = 0; k < m.g.daily.size(); ++k) {
    const DailyTile& t = m.g.daily[k];
    // Five tiles to a row: tile 7 is column 2, row 1, with its centre at x = 2 * 292 + 146 = 730
    // and y = -216 - 104 = -320. The grid's 1460 by 648 is five columns of 292 and three rows of
    // 216, room for 15 days.
    const int col = static_cast<int>(k % 5), row = static_cast<int>(k / 5);
    Object& tile = panel(e, grid, "Tile" + std::to_string(k),
                         at(ui::anchor::top_left, {col * 292.0f + 146, -row * 216.0f - 104}, {276, 200}, ui::anchor::center),
                         kButton);
    auto& b = tile.add<ui::Button>();
    // The pulse grows the tile by 6 percent and back. It is added switched off, so a tile rests
    // until its tween is enabled. The tile's pivot is its centre, so it swells evenly and does not
    // drift.
    auto& tween = tile.add<ui::TweenScale>();
    tween.from = {1, 1, 1};
    tween.to = {1.06f, 1.06f, 1};
    tween.duration = 0.45f;
    tween.loop = ui::Loop::ping_pong;
    tween.ease = ui::Ease::ease_in_out;
    tween.set_enabled(false);
    auto& take = tile.add<Reward_take>();
    // The flag and the amount go together: the next line writes to silvercoins or GoldCoins by the
    // same test. ClaimAmount later reads the field that matches its pop-up.
    take.Silver_Reward = t.silver;
    (t.silver ? take.silvercoins : take.GoldCoins) = t.amount;
    take.Silverclaim = &silver_pop;
    take.Goldclaim = &gold_pop;
    b.on_click.add(ui::Binding::call(take, "Collect_Reward"));
    // Children by position: 0 day, 1 coin, 2 amount, 3 highlight, 4 claimed mark, 5 "today".
    label(e, tile, "Day", at(ui::anchor::top, {0, -6}, {256, 50}), "Day " + std::to_string(k + 1), 34, true);
    icon(e, tile, "Coin", at(ui::anchor::center, {0, 2}, {64, 64}), t.silver ? "silver" : "gold");
    label(e, tile, "Amount", at(ui::anchor::bottom, {0, 6}, {256, 52}), t.silver ? money(t.amount) : std::to_string(t.amount),
          38, true, ui::Align::center, t.silver ? kSilver : kGold);
    Object& hi = panel(e, tile, "Highlight", fill(-6), Color::hex(0xFFB000, 0.35f), 30);
    hi.get<ui::Image>()->raycast_target = false;
    hi.set_active(false);
    Object& done = icon(e, tile, "Claimed", at(ui::anchor::top_right, {-6, -6}, {56, 56}), "check", kGreen);
    done.set_active(false);
    // Today's tile wears a banner over its day: inside the tile, so the next row cannot cut it.
    Object& today = panel(e, tile, "Today", at(ui::anchor::top, {0, 0}, {276, 60}), kPrimary, kRadius);
    // The banner lets the touch through to the tile, whose button collects the reward; otherwise a
    // tap on "TAP TO CLAIM" would be caught by the banner.
    today.get<ui::Image>()->raycast_target = false;
    auto& tl = today.add<ui::Label>();
    tl.text = "TAP TO CLAIM";
    tl.font_size = 34;
    tl.bold = true;
    tl.color = Color::hex(0x101820);
    tl.shadow = false;
    today.set_active(false);
    // Both lists are filled once per tile, so position k in either is day k + 1.
    daily.Highlited_sprite.emplace_back(&tile);
    daily.Reward_Text.emplace_back(&today);
  }
  // The amount finders are added last because they need the finished grid. The pop-ups are
  // inactive at this point, so on_enable first runs with its references in place.
  for (auto [pop, amount, silver] : {std::tuple{&silver_pop, &silver_amount, true}, std::tuple{&gold_pop, &gold_amount, false}}) {
    auto& c = pop->add<ClaimAmount>();
    c.grid = &grid;
    c.amount = amount;
    c.silver = silver;
  }
  // The sum places the button below the calendar: from its centre at 90 go down half its height
  // (390), a gap of 40 and half the button (70), to -410. The group then runs from 480 to -480,
  // even about the middle. A new calendar height changes this sum too.
  Object& back = button(e, s, "Back", at(ui::anchor::center, {0, 90 - 390 - 40 - 70}, {360, 140}), "CLOSE", kPrimary, 44);
  back.get<ui::Rect>()->in_safe_area = true;
  back.get<ui::Button>()->on_click.add(ui::Binding::call(daily, "Back_Btn"));
}

void build_rating(Menu& m, Object& prompt_holder) {
  plat::Engine& e = m.e;
  Object& s = panel(e, m.canvas, "Rate", fill(), Color(0, 0, 0, 0.6f), 0);
  s.set_active(false);
  Object& p = panel(e, s, "Panel", at(ui::anchor::center, {0, 0}, {1040, 620}), kModal);
  label(e, p, "Title", at(ui::anchor::top, {0, -40}, {840, 90}), "ENJOYING SLIPANGLE?", 56, true);
  label(e, p, "Ask", at(ui::anchor::top, {0, -130}, {900, 60}), "Tap a star to rate the game", 36, false,
        ui::Align::center, kSilver);
  Object& stars = node(e, p, "Stars", fill());
  // The star buttons and the two closing buttons report to this one component, which holds the
  // filled stars in order from 1 to 5.
  auto& rate = stars.add<Stars_rate>();
  for (int i = 0; i < 5; ++i) {
    // The buttons are named "1" to "5", and the handler is passed the one that was tapped, so one
    // method can tell the five apart.
    Object& b = button(e, stars, std::to_string(i + 1), at(ui::anchor::center, {(i - 2) * 168.0f, 10}, {144, 144}), "",
                       Color(1, 1, 1, 0.08f));
    // Each star is two pictures: a faint one that stays, and a gold one over it that starts
    // hidden. Rating shows or hides the gold ones.
    icon(e, b, "Empty", fill(10), "star", Color(1, 1, 1, 0.35f));
    Object& filled = icon(e, b, "Fill", fill(10), "star", kGold);
    filled.set_active(false);
    rate.allstars.emplace_back(&filled);
    b.get<ui::Button>()->on_click.add(ui::Binding::call_with_sender(rate, "stars_fill"));
  }
  Object& ok = button(e, stars, "OkThanks", at(ui::anchor::bottom, {0, 40}, {420, 140}), "THANKS!", kButton, 44);
  ok.get<ui::Button>()->on_click.add(ui::Binding::call(rate, "Okthanks_"));
  // "THANKS!" and "RATE IN THE STORE" share the same spot at the foot of the panel and both start
  // hidden, so that one of them can appear once a star is chosen.
  ok.set_active(false);
  Object& cont = button(e, stars, "Continue", at(ui::anchor::bottom, {0, 40}, {600, 140}), "RATE IN THE STORE", kPrimary, 40);
  cont.get<ui::Button>()->on_click.add(ui::Binding::call(rate, "Continue"));
  cont.set_active(false);
  rate.okthanks = &ok;
  rate._continue = &cont;

  // The component goes on the holder under the main menu and not on the Rate screen, which is
  // inactive and could not open itself. The holder's own active flag, set in build_menu_scene,
  // decides whether it runs.
  auto& popup = prompt_holder.add<Rate_popup>();
  popup.Rate_Screen = &s;
  Object& close = button(e, p, "Close", at(ui::anchor::top_right, {-20, -20}, {144, 144}), "", kButton);
  icon(e, close, "Icon", fill(30), "close");
  close.get<ui::Button>()->on_click.add(ui::Binding::call(popup, "Close_Btn"));
}

// --- the 3D garage ----------------------------------------------------------------------------------

constexpr float kShowroomScale = 0.55f;

// The driver turns to face whoever shops for the outfit (the camera, wherever the player has
// dragged it), and stands facing the front of the garage otherwise (its visor is its +z).
class FaceTheShopper : public plat::Component {
 public:
  // Empty until pose_shop fills it in. Until then, and whenever the shop is closed, the figure
  // faces front.
  plat::ObjRef shop;
  // Done late in the frame so that the figure turns to where the camera is after the frame's
  // ordinary updates, and does not trail one frame behind a drag.
  void late_update() override {
    Object* s = shop.get();
    Object* cam = engine().find_with_tag("MainCamera");
    if (!s || !s->active_in_hierarchy() || !cam) {
      // Turned to the garage's front, where the camera looks from.
      object().set_local_rotation(plat::Quat::euler(0, 180, 0));
      return;
    }
    // Only the horizontal direction counts, so the figure turns on its feet and does not lean
    // towards a higher camera. A camera along +z gives a yaw of 0 and one along +x gives 90.
    const Vec3 d = cam->position() - object().position();
    // Within 0.001 of straight above or below, the direction has no meaning, so the figure keeps
    // the heading it had.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    // The figure's front (its visor) is its +z.
    const float yaw = std::atan2(d.x, d.z) * plat::kRad2Deg;
    object().set_euler({0, yaw, 0});
  }
};

// The outfit screen exists only after the garage: hand it to the figure's pose once it does.
void pose_shop(ControllerMenu& cm) {
  // Follows the chain from the driver to its figure and then to the pose component, and does
  // nothing if a link is missing. The name "Figure" must match the one given in build_garage.
  Object* driver = cm.Driver.get();
  Object* figure = driver ? driver->find_child("Figure") : nullptr;
  if (auto* pose = figure ? figure->get<FaceTheShopper>() : nullptr) pose->shop = cm.Drivercustomscreen;
}

void build_garage(plat::Engine& e, ControllerMenu& cm, const GarageData& g, std::vector<std::string>& families) {
  // The showroom is built at a little over half size: the orbit camera's car view keeps a fixed
  // distance of 3, and a full-size car would fill the screen from there.
  const float k = kShowroomScale;
  build_showroom_stage(e, k);

  Object& stage = e.create("CarStage");
  // The height is scaled by k like the cars, so the camera's aim stays at the same place on the
  // body if the showroom scale changes.
  stage.set_position({-0.45f, 0.5f * k, -0.15f});  // left of the car: it stands right of centre
  cm.Car_ = &stage;

  // The cars face the camera, which looks at the stage from its front-left.
  Object& cars = e.create("Cars");
  cars.set_euler({0, 180, 0});
  cars.set_local_scale({k, k, k});
  const auto& cat = game_data(e).cars;
  for (std::size_t i = 0; i < g.cars.size(); ++i) {
    // The garage list and the vehicle catalogue are matched by position. A garage car beyond the
    // catalogue keeps default settings and the family "coupe"; one whose archetype is blank also
    // reads "coupe".
    std::string family = "coupe";
    plat::CarSettings settings;
    if (i < cat.cars.size()) {
      settings = cat.cars[i];
      if (!cat.cars[i].archetype.empty()) family = cat.cars[i].archetype;
    }
    families.push_back(family);
    Object& car = build_car(e, cars, static_cast<int>(i), settings, g);
    // The controller shows car 0 when it starts, after the first run's grants.
    car.set_active(false);
    // All_Cars, All_Car_prices and families each gain one entry per pass, so one car number serves
    // for all three.
    cm.All_Cars.emplace_back(&car);
    cm.All_Car_prices.push_back(g.cars[i].price);
  }

  // The driver stands to the car's left as the camera sees it, facing it (FaceTheShopper).
  // "Driver" is the pivot the outfit shop's camera aims at: its view looks 0.86 above the pivot
  // from close by, which for this smaller-than-life showroom figure would be its head. The pivot
  // sits under the floor so that aim lands on the chest, and the outfit (helmet to thighs) fills
  // the view above the shop's lists; the figure stands on the floor inside it.
  auto figure_mesh = plat::build_driver();
  // The aim lands 0.86 above the pivot, so a pivot at 0.6 * height - 0.86 puts it at 60 percent of
  // the figure's height. A mesh 1.8 tall becomes 0.99 here, which gives a pivot of -0.266 and an
  // aim of 0.594.
  const float height = figure_mesh->bounds().max.y * k;
  const float pivot_y = 0.6f * height - 0.86f;
  Object& driver = e.create("Driver");
  driver.set_position({-1.0f, pivot_y, 0.35f});
  Object& figure = e.create("Figure", &driver);
  // Cancels the pivot's offset, so the feet are back at floor height whatever pivot_y comes to.
  figure.set_local_position({0, -pivot_y, 0});
  figure.set_local_scale({k, k, k});
  // Five material slots are laid out at once. build_menu_scene later writes the helmet, suit and
  // gloves into this list by index and does not extend it, so the empty slots must be there.
  auto& dr = figure.add<plat::MeshRenderer>(figure_mesh);
  // Helmet, suit and gloves are the outfit shop's materials, put in once they exist.
  dr.materials = {material("garage_suit_base", "lit", Color::hex(0x20262E)), nullptr, nullptr, nullptr,
                  material("garage_dark", "lit", Color::hex(0x101214))};
  figure.add<FaceTheShopper>();
  cm.Driver = &driver;

  Object& cam = e.create("GarageCamera");
  // FaceTheShopper finds the camera by this tag; without it the figure would stay facing front in
  // the shop too.
  cam.tag = "MainCamera";
  cam.set_position({1.0f, 1.4f, -2.8f});
  cam.set_euler({16, -48, 0});  // three quarters from the front: the wheels and the side both show
  auto& camera = cam.add<plat::Camera>();
  camera.field_of_view = 55;
  camera.clear = plat::ClearMode::solid_color;
  camera.background = Color::hex(0x0C1014);
  camera.shadow_distance = 4.5f;  // the stage is small: a tight map, sharp shadows
  cam.add<plat::AudioListener>();
  auto& orbit = cam.add<CameraRotate>();
  // The camera circles the stage object. Equal smallest and largest distances fix it at 3, and the
  // starting turn of -48 and tilt of 16 already lie inside the limits below, so the view need not
  // jump when they first apply.
  orbit.targetObject = &stage;
  orbit.averageDistance = 3;
  orbit.minDistance = orbit.maxDistance = 3;
  orbit.XMinLimit = -180;
  orbit.XMaxLimit = -20;
  orbit.yMinLimit = 4;
  orbit.yMaxLimit = 35;
  orbit.rotateOnOff = 3;
  cm.Mycamera = &cam;
}

}  // namespace

void build_menu_scene(plat::Engine& e) {
  // Builds the whole menu in an order the steps depend on: the sounds, then the controller, then
  // the garage, which supplies the families and the driver, then the screens, and last the links
  // that need both sides.
  const GarageData& g = game_data(e).garage;
  // The sound set comes first because play_sound looks its clips up by name.
  synth::provide_sound_set();
  rewards::ensure_ad_objects(e);

  play_sound(e, "ButtonSound", "Button", sounds::kClick);
  play_sound(e, "UnlockSound", "Unlock", sounds::kUnlock);
  // The wheel sound is the click again at 0.7 of its pitch, which makes it lower without a clip of
  // its own.
  play_sound(e, "WheelSound", "Wheel", sounds::kClick, 0.7f);

  Object& main = e.create("Main");
  main.tag = "Main";
  auto& cm = main.add<ControllerMenu>();
  auto& tasks = main.add<missions::TasksAll>();
  // The controller, the missions and the daily reward live together on the "Main" object; the
  // missions are filled from the game's table here, before the career screen is built.
  missions::fill_tasks(tasks, game_data(e).missions);
  // After the controller: the calendar holds it back when a day's reward is offered.
  auto& daily = main.add<Daily_Reward1>();

  std::vector<std::string> families;
  build_garage(e, cm, g, families);

  Object& canvas = e.create("Canvas");
  ui::Rect::add(canvas, fill());
  canvas.add<ui::Canvas>().scale_mode = ui::Canvas::Scale::fit;
  Menu m{e, g, cm, canvas};
  // Later children of the canvas lie over earlier ones, so this is also the stacking order: the
  // daily and rating screens, built last, dim what is beneath them. build_daily and the rating
  // prompt also need the main screen to exist.
  build_top_bar(e, canvas);
  build_main_screen(m, families);
  build_car_modify(m);
  build_outfit(m);
  build_settings(m);
  build_career(m);
  build_quickplay(m);
  build_loading(m);
  build_daily(m, daily);
  // The rating prompt waits for a player who has finished a level: asking on the very first
  // start, before anything was played, would ask about nothing.
  Object& prompt = node(e, *cm.mainmenuscreen, "RatePrompt", fill());
  // At least one finished level is required. The value is read once, while the scene is built, so
  // a change takes effect the next time the menu is built.
  prompt.set_active(menu::prefs(e).get_int(progress::HighestLevel) >= 1);
  build_rating(m, prompt);

  pose_shop(cm);
  // The figure was made with empty slots for these three, because its materials come from
  // build_outfit. The indices name the parts of the driver mesh, and the whole step is skipped if
  // there is no figure to dress.
  if (auto* dr = cm.Driver ? cm.Driver->get_in_children<plat::MeshRenderer>() : nullptr) {
    dr->materials[plat::kDriverHelmet] = cm.Mathelmets;
    dr->materials[plat::kDriverJersey] = cm.MatSuits;
    dr->materials[plat::kDriverGloves] = cm.MatGloves;
  }
  // Fetches the first car's head-light material by the name build_car gave it, so the two
  // spellings must agree.
  cm.Head_lightmat = plat::Assets::get().find_material("garage_headlight_0");

  // The stage and the group of cars are found by name, since build_garage does not hand them back.
  // Without an object called "Stage" the photo component is simply not added.
  if (Object* stage = e.find("Stage")) {
    auto& photo = stage->add<StagePhoto>();
    photo.canvas = &canvas;
    photo.camera = cm.Mycamera;
    photo.driver = cm.Driver;
    photo.cars = e.find("Cars");
  }
}

// Stores the builder under the scene's name and builds nothing yet; build_menu_scene is passed as
// a function and not called here.
void register_menu_scene(plat::Engine& engine) { engine.register_scene(kMenuScene, build_menu_scene); }

}  // namespace content
