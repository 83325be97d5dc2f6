#include "content/scenes/gameplay_scenes.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/bot/bot.hpp"
#include "content/scenes/car_dress.hpp"
#include "content/scenes/hud.hpp"
#include "content/scenes/replay_view.hpp"
#include "content/scenes/menu_scene.hpp"
#include "content/art/car_look.hpp"
#include "content/art/models.hpp"
#include "content/data/game_data.hpp"
#include "content/data/track.hpp"
#include "engine/math/elementary.hpp"
#include "game/driving/edge.hpp"
#include "game/driving/gauges.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/reset_car_script.hpp"
#include "game/driving/vehicle_audio.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "game/missions/scene_setup.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/clips.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/picture.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_builder.hpp"
#include "content/art/car_model.hpp"
#include "content/art/location_model.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"
#include "engine/ui/ui.hpp"
#include "engine/vehicle/car_settings.hpp"
#include "engine/vehicle/chase_camera.hpp"
#include "engine/vehicle/tyre_effects.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"
#include "game/replay/run_marks.hpp"

namespace content {

namespace {

using plat::Color;
using plat::Object;
using plat::Quat;
using plat::Vec3;

// Where things sit across the course, from the centre line's edge outward (m).
constexpr float kFlagWidth = 0.5f;    // edge volume just outside the road edge
constexpr std::size_t kWallStride = 3;  // wall points (3 m apart) per wall collider
constexpr float kMarkerGap = 9.0f;    // road edge to the way markers, beyond the walls
constexpr float kSegment = 6.0f;      // length of one kerb or wall piece
constexpr float kMarkerSegment = 18.0f;  // length of one way marker (the world checks every static volume each step)

std::shared_ptr<plat::AudioClip> clip(const std::string& name, float length) {
  auto& clips = plat::Clips::get();
  if (auto c = clips.find(name)) return c;
  return clips.add(plat::AudioClip::named(name, length));
}

plat::MeshRenderer& renderer(Object& o, std::shared_ptr<plat::Mesh> mesh, std::vector<std::shared_ptr<plat::Material>> mats) {
  auto& r = o.add<plat::MeshRenderer>();
  r.mesh = std::move(mesh);
  r.materials = std::move(mats);
  return r;
}

// A static box volume placed along the course at `s`, `across` metres to the right of the centre.
// The volumes are top-level objects: the physics world reads every static pose each step, and a
// pose without parents is the cheapest to read.
Object& course_box(plat::Engine& e, Object* /*group*/, const std::string& name, const TrackPath& path, float s,
                   float across, float y, const Vec3& size, bool trigger, int layer, const std::string& tag) {
  Object& o = e.create(name);
  o.set_position(path.position(s) + path.right(s) * across + Vec3{0, y, 0});
  o.set_rotation(Quat::euler(0, path.heading(s), 0));
  o.layer = layer;
  o.tag = tag;
  auto& box = o.add<plat::BoxCollider>();
  box.size = size;
  box.is_trigger = trigger;
  return o;
}

// Runs of samples along the lap where `pred(s)` holds, as (from, to) distances.
template <class P>
std::vector<std::pair<float, float>> runs(const TrackPath& path, P pred) {
  std::vector<std::pair<float, float>> out;
  const float step = kSampleSpacing;
  const int n = static_cast<int>(path.length() / step);
  int first_false = 0;
  while (first_false < n && pred(first_false * step)) ++first_false;
  if (first_false == n) return {{0, path.length()}};
  bool in = false;
  float from = 0;
  for (int k = 0; k <= n; ++k) {
    const int i = (first_false + k) % n;
    const bool on = k < n && pred(i * step);
    if (on && !in) {
      in = true;
      from = (first_false + k) * step;
    } else if (!on && in) {
      in = false;
      out.push_back({from, (first_false + k) * step});
    }
  }
  return out;
}

struct Course {
  std::shared_ptr<TrackDef> def;
  std::shared_ptr<TrackPath> path;
  Object* finish = nullptr;
  Object* first_checkpoint = nullptr;
};

Course build_course(plat::Engine& e, const TrackDef& def_in) {
  Course c;
  c.def = std::make_shared<TrackDef>(def_in);
  c.path = std::make_shared<TrackPath>(*c.def);
  const TrackDef& def = *c.def;
  const TrackPath& path = *c.path;
  const float half = def.width * 0.5f;
  const std::string p = def.scene + "/";

  Object& course = e.create("Course");
  auto& info = course.add<CourseInfo>();
  info.def = c.def;
  info.path = c.path;

  // What the player sees: the render package's build of this location around the course, so
  // the colliders below stand exactly where the road edges and walls are drawn.
  std::vector<plat::Vec2> centre;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const Vec3 q = path.position(static_cast<float>(i) * path.length() / static_cast<float>(path.size()));
    centre.push_back({q.x, q.z});
  }
  // A run that draws nothing (headless) skips the scenery's vertices: the kit's walls, edges and
  // object paths come out the same.
  const plat::LocationKit kit = plat::build_location(plat::location_from_name(def.scene), centre, def.width, true, 1,
                                                     plat::Picture::drawn_in(e));
  plat::add_location(e, kit, &course);

  // Ground: one big static box, the surface the wheels and the roof sensor know as "ground".
  Object& ground = e.create("GroundCollider", &course);
  ground.tag = "ground";
  auto& gbox = ground.add<plat::BoxCollider>();
  gbox.size = {3000, 1, 3000};
  gbox.center = {0, -0.5f, 0};

  // Edge volumes on the kerbs of the corners: thin strips just outside both road edges.
  const auto corners = runs(path, [&](float s) { return std::fabs(path.curvature(s)) > def.kerb_curvature; });
  for (auto [from, to] : corners)
    for (float s = from - 4; s < to + 4; s += kSegment)
      for (float side : {-1.0f, 1.0f})
        course_box(e, nullptr, "Kerb", path, s + kSegment * 0.5f, side * (half + kFlagWidth * 0.5f), 0.6f,
                   {kFlagWidth, 1.2f, kSegment + 0.2f}, true, kEdgeLayer, "EdgeFlag");

  // The walls as drawn, each piece with an edge volume along its face.
  const auto& pieces = kit.wall_pieces;
  for (std::size_t i = 0; i < pieces.size();) {
    // Up to kWallStride pieces that join end to end make one collider (fewer static volumes).
    std::size_t j = i;
    while (j + 1 < pieces.size() && j + 1 < i + kWallStride && distance(pieces[j].b, pieces[j + 1].a) < 0.05f) ++j;
    {
      const Vec3 a0 = pieces[i].a, a1 = pieces[j].b;
      i = j + 1;
      const Vec3 mid = (a0 + a1) * 0.5f;
      const Vec3 d = a1 - a0;
      const float len = std::sqrt(d.x * d.x + d.z * d.z);
      if (len < 0.5f) continue;
      const float yaw = plat::atan2(d.x, d.z) * plat::kRad2Deg;
      Object& wall = e.create("Wall");
      wall.set_position(mid + Vec3{0, kit.wall_height * 0.5f, 0});
      wall.set_rotation(Quat::euler(0, yaw, 0));
      wall.add<plat::BoxCollider>().size = {kit.wall_thickness, kit.wall_height, len + 0.4f};
      // The face toward the road: toward the centre line.
      const Vec3 c = path.position(path.nearest(mid));
      Vec3 in{c.x - mid.x, 0, c.z - mid.z};
      in = in.normalized();
      Object& flag = e.create("WallEdge");
      flag.set_position(mid + in * (kit.wall_thickness * 0.5f + kFlagWidth * 0.5f) + Vec3{0, 0.6f, 0});
      flag.set_rotation(Quat::euler(0, yaw, 0));
      flag.layer = kEdgeLayer;
      flag.tag = "EdgeFlag";
      auto& box = flag.add<plat::BoxCollider>();
      box.size = {kFlagWidth, 1.2f, len + 0.2f};
      box.is_trigger = true;
    }
  }
  const float wall_off = half + 1.0f + 2.5f;  // where the render package draws the walls

  // Way markers: "Right" along the driver's right going the right way, "Left" along the left.
  Object& markers = e.create("WayMarkers", &course);
  const int marker_count = std::max(8, static_cast<int>(std::round(path.length() / kMarkerSegment)));
  const float marker_len = path.length() / static_cast<float>(marker_count);
  for (int m = 0; m < marker_count; ++m) {
    const float s = (static_cast<float>(m) + 0.5f) * marker_len;
    for (float side : {-1.0f, 1.0f})
      course_box(e, &markers, side > 0 ? "Right" : "Left", path, s, side * (half + kMarkerGap), 2.0f,
                 {0.4f, 4.0f, marker_len + 1.0f}, true, kWayLayer, side > 0 ? "Right" : "Left");
  }

  // The checkpoint chain, one lap long, ending at the finish line on the start line.
  const int n = std::max(3, def.checkpoints);
  std::vector<Object*> chain;
  for (int k = 1; k < n; ++k) {
    const float s = path.length() * static_cast<float>(k) / static_cast<float>(n);
    Object& cp = course_box(e, &course, "Checkpoint" + std::to_string(k), path, s, 0, 2.5f,
                            {2 * wall_off, 5, 2}, true, kCheckpointLayer, "Untagged");
    cp.add<CheckpointScript>();
    chain.push_back(&cp);
  }
  Object& finish = course_box(e, &course, "FinishLine", path, 0, 0, 2.5f, {2 * wall_off, 5, 2}, true,
                              kCheckpointLayer, "Untagged");
  auto& line = finish.add<Level_Cmpt>();
  auto& cheer = finish.add<plat::AudioSource>();
  cheer.clip = clip("finish", 1.5f);
  for (std::size_t k = 0; k < chain.size(); ++k)
    chain[k]->get<CheckpointScript>()->nextnode = k + 1 < chain.size() ? chain[k + 1] : &finish;
  line.NextNode = chain.front();

  // The finish gantry: shown on the last lap, waving when the run is completed.
  Object& gantry = e.create("FinishGantry", &course);
  gantry.set_position(path.position(0));
  gantry.set_rotation(Quat::euler(0, path.heading(0), 0));
  {
    plat::MeshBuilder b(2);
    b.slot(0);
    b.box({-half - 1.2f, 3, 0}, {0.5f, 6, 0.5f});
    b.box({half + 1.2f, 3, 0}, {0.5f, 6, 0.5f});
    b.slot(1);
    b.color(def.look.accent);
    b.box({0, 5.8f, 0}, {def.width + 3, 0.9f, 0.3f});
    renderer(gantry, b.build("gantry"), {material(p + "gantry", Color::hex(0x303030)), material(p + "banner", Color::white())});
  }
  Object& flag = e.create("FinishFlag", &gantry);
  {
    plat::MeshBuilder b(1);
    for (int i = 0; i < 8; ++i) {
      b.color(i % 2 ? Color::black() : Color::white());
      b.box({-def.width * 0.5f + def.width * (i + 0.5f) / 8.0f, 4.9f, 0}, {def.width / 8.0f, 0.8f, 0.1f});
    }
    renderer(flag, b.build("chequered"), {material(p + "flag", Color::white())});
  }
  auto& wave = flag.add<plat::Animator>();
  wave.add_state({.name = "Wave", .length = 1.0f, .loop = true});
  wave.set_enabled(false);
  line.FinishRace = &flag;
  // Hidden until the last lap: the finish line shows it then.
  flag.set_active(false);
  // The start markers disappear from the camera in free driving (there is no start to mark).
  Object& start_marks = e.create("StartMarks", &course);
  start_marks.add<CheckForFreestyle>();
  {
    plat::MeshBuilder b(1);
    b.color(Color::white());
    for (int i = 0; i < 8; ++i) {
      const float x = -half + def.width * (i + 0.5f) / 8.0f;
      b.quad({x - 0.3f, 0.05f, -0.5f}, {x - 0.3f, 0.05f, 0.5f}, {x + 0.3f, 0.05f, 0.5f}, {x + 0.3f, 0.05f, -0.5f});
    }
    start_marks.set_position(path.position(0));
    start_marks.set_rotation(Quat::euler(0, path.heading(0), 0));
    renderer(start_marks, b.build("startline"), {material(p + "paint", Color::white())});
  }

  for (std::size_t k = 1; k < chain.size(); ++k) chain[k]->set_active(false);
  finish.set_active(false);
  c.finish = &finish;
  c.first_checkpoint = chain.front();
  return c;
}

struct CarParts {
  Object* root = nullptr;
  Object* camera_target = nullptr;
};

CarParts build_car(plat::Engine& e, const plat::CarSettings& settings, int index, const TrackPath& path) {
  const float spawn_s = path.length() - 14.0f;
  const Vec3 spawn = path.position(spawn_s) + Vec3{0, 0.3f, 0};
  const std::string name = "Car" + std::to_string(index);
  Object& car = plat::build_car_object(e, settings, name, spawn, path.heading(spawn_s), nullptr, [&](plat::Vehicle& v) {
    ResetCarScript::install(v);
    v.wheel_ray_mask = 1u << 0;  // the tyres stand on the ground and the course, not on volumes
  });
  car.tag = "CAR";
  const Vec3 hull = settings.body.hull_size;
  const float hx = hull.x * 0.5f, hz = hull.z * 0.5f;

  // The body is drawn to the car's own wheelbase, track, wheels and ride height, in the paint
  // the garage shows it in; its meshes are built when the car is first shown.
  auto& dress = car.add<CarDress>();
  dress.index = index;
  dress.settings = settings;
  const float ground = -settings.body.ride_height;
  Object& body = e.create("Body", &car);
  body.set_local_position({0, ground, 0});
  auto& body_look = renderer(body, nullptr, car_body_materials(index));
  Object& shadow = e.create("Shadow", &car);
  shadow.set_local_position({0, ground, 0});
  auto& shadow_look = renderer(shadow, nullptr, {plat::car_shadow_material()});
  dress.then([body = plat::Ref<plat::MeshRenderer>(&body_look), shadow = plat::Ref<plat::MeshRenderer>(&shadow_look)](
                 const plat::CarModel& model) {
    if (body) body->mesh = model.body;
    if (shadow) shadow->mesh = model.shadow;
  });
  auto* vehicle = car.get<plat::Vehicle>();
  const char* wheel_names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  const auto wheel_mats = car_wheel_materials(index);
  for (int w = 0; w < 4; ++w) {
    Object& wheel = e.create(wheel_names[w], &car);
    wheel.tag = "Wheel";
    Object& rim = e.create("Rim", &wheel);
    // The rim's face looks out on both sides.
    if (w % 2 == 0) rim.set_local_rotation(Quat::euler(0, 180, 0));
    auto& rim_look = renderer(rim, nullptr, wheel_mats);
    dress.then([rim = plat::Ref<plat::MeshRenderer>(&rim_look), front = w < 2](const plat::CarModel& model) {
      if (rim) rim->mesh = front ? model.wheel : model.rear_wheel;
    });
    vehicle->wheel_visuals[static_cast<std::size_t>(w)] = &wheel;
  }

  // Corner volumes (they stand a little proud of the body, so a corner touches an edge before the
  // paint does) and the two edge points the edge ray starts from.
  Object& colliders = e.create("Colliders", &car);
  const struct {
    const char* name;
    float x, z;
    bool left;
  } corners[] = {{"Edge Collider FL", -1, 1, true}, {"Edge Collider RL", -1, -1, true},
                 {"Edge Collider FR", 1, 1, false}, {"Edge Collider RR", 1, -1, false}};
  for (const auto& c : corners) {
    Object& corner = e.create(c.name, &colliders);
    corner.set_local_position({c.x * (hx + 0.15f), 0.5f, c.z * (hz - 0.35f)});
    Object& vol = e.create("Collider", &corner);
    vol.layer = kCarEdgeLayer;
    auto& box = vol.add<plat::BoxCollider>();
    box.size = {0.5f, 0.5f, 0.5f};
    box.is_trigger = true;
    vol.add<EdgeOnCar>().iamleft = c.left;
  }
  Object& ep_left = e.create("Edge Point Left", &colliders);
  ep_left.set_local_position({-(hx - 0.3f), 0.5f, 0});
  Object& ep_right = e.create("Edge Point Right", &colliders);
  ep_right.set_local_position({hx - 0.3f, 0.5f, 0});
  Object& from_ray = e.create("From_Ray", &car);
  from_ray.set_local_position({0, 0.8f, 0});

  // Driver, in the left seat under the roof, with a neck that turns; a low cabin seats a
  // smaller figure rather than putting the helmet through the roof.
  Object& driver = e.create("Driver", &car);
  dress.then([driver = plat::ObjRef(&driver), ground](const plat::CarModel& model) {
    if (!driver) return;
    driver->set_local_position(model.seat + Vec3{0, ground, 0});
    const float head_room = model.roof_height - 0.06f - model.seat.y;
    const float fit = std::clamp(head_room / kSeatedDriverHeight, 0.6f, 1.0f);
    driver->set_local_scale({fit, fit, fit});
  });
  renderer(driver, driver_body_mesh(), {material("driver/suit", Color::white())});
  driver.add<plat::Animator>().add_state({.name = "Steer", .length = 1});
  Object& neck = e.create("Neck", &driver);
  neck.set_local_position({0, 0.6f, 0});
  renderer(neck, driver_head_mesh(), {material("driver/helmet", Color::white())});

  Object& smoke = e.create("Smoke", &car);
  smoke.add<plat::TyreSmoke>();

  Object& target = e.create("CameraTarget", &car);
  target.set_local_position({0, 0.2f, 0.6f});

  auto& line = car.add<plat::LineRenderer>();
  line.start_color = Color::hex(0x20D0FF);
  line.end_color = Color::hex(0x20D0FF, 0.2f);
  line.set_position_count(2);

  auto& dc = car.add<DriverController>();
  dc.Driver_Main = &driver;
  dc.Neck_Bone = &neck;
  auto& mc = car.add<Manger_Changes>();
  mc.Car_Smoke_Gob = &smoke;
  auto& edges = car.add<EdgeOnCarManager>();
  edges.layerMask = 1u << kEdgeLayer;
  edges.wayfinder = 1u << kWayLayer;
  edges.From_Ray = &from_ray;
  auto& input = car.add<VehicleStandardInput>();
  input.set_enabled(false);  // the start countdown hands the car over
  auto& audio = car.add<VehicleAudio1>();
  audio.hardImpactAudioClip = clip("impact_hard", 0.4f);
  audio.softImpactAudioClip = clip("impact_soft", 0.3f);
  car.add<Level_Manager>();
  car.set_active(false);  // the scene set-up keeps only the selected car
  return {&car, &target};
}

void wire_car(Object& car, const Hud& h, Object* camera, Object* text3d, Object* left3d, Object* right3d) {
  auto& mc = *car.get<Manger_Changes>();
  mc.maindriftscore = h.running;
  mc.MainScoreAnimDrift = h.banked;
  mc.MainScoreAnimDrift_multiplier = h.multiplier;
  mc.DriftScoreMain_Anim_ui = h.lost;
  mc.TotalScore = h.total;
  mc.Edge_Totalscore = h.edge_total;
  auto& em = *car.get<EdgeOnCarManager>();
  em._Text3d = text3d;
  em.Left_edge_ui = left3d;
  em.Right_edge_ui = right3d;
  em.Dummy_Left_edge_ui = h.edge_banked_left;
  em.Dummy_Right_edge_ui = h.edge_banked_right;
  em.Dummy_Left_edge_ui_Loss = h.edge_lost_left;
  em.Dummy_Right_edge_ui_Loss = h.edge_lost_right;
  em.WrongwatUi = h.wrong_way;
  auto& lm = *car.get<Level_Manager>();
  lm.Canvas_ = h.driving;
  lm.levecmp = h.results;
  lm.camera_ref = camera;
  lm.Ready_ui = h.ready;
  lm.Go_ui = h.go;
  lm.Level_Fail_ui = h.failed_caption;
  lm.LevelCmpltText = h.completed_caption;
  lm.RaceFineshedscore = h.points[0];
  lm.driftscore = h.points[1];
  lm.timescore = h.points[2];
  lm.edgedriftscore = h.points[3];
  lm.missionprize = h.points[4];
  lm.bonusprize = h.points[5];
  lm.RaceFineshedscore1 = h.coins[0];
  lm.driftscore1 = h.coins[1];
  lm.timescore1 = h.coins[2];
  lm.edgedriftscore1 = h.coins[3];
  lm.missionprize1 = h.coins[4];
  lm.bonusprize1 = h.coins[5];
  lm.totalscore_ui = h.total_points;
  lm._Goldcoins = h.gold;
  lm._silvercoins = h.silver;
  lm.Timeup_ui = h.timeup;
  lm.Fire_Sounds = {"turbo_1", "turbo_2", "turbo_3"};
}

void bind(Object* button, plat::Component& c, const char* op) {
  if (button)
    if (auto* b = button->get<plat::ui::Button>()) b->on_click.add(plat::ui::Binding::call(c, op));
}

}  // namespace

void build_gameplay_scene(plat::Engine& e, const char* scene) {
  const GameData& data = game_data(e);
  const TrackDef* def = data.track(scene);
  if (!def) {
    plat::log_error(std::string("gameplay scene ") + scene + ": no course, nothing to drive");
    return;
  }
  if (auto* world = dynamic_cast<plat::PhysicsWorld*>(e.physics())) {
    // Way markers are only ever found by the way ray; the corner volumes only meet the edges.
    for (int l = 0; l < plat::kLayerCount; ++l) {
      world->set_layer_collision(kWayLayer, l, false);
      world->set_layer_collision(kCarEdgeLayer, l, l == kEdgeLayer);
      world->set_layer_collision(kEdgeLayer, l, l == kCarEdgeLayer || l == 0);
    }
  }
  Course course = build_course(e, *def);

  // Camera: a follow rig with the camera on it.
  Object& cam = e.create("Main Camera");
  cam.tag = "MainCamera";
  auto& camera = cam.add<plat::Camera>();
  camera.field_of_view = 56;
  camera.culling_mask &= ~(1u << kFreestyleLayer);
  cam.add<plat::ChaseCamera>();
  cam.add<plat::AudioListener>();

  // Named scene objects the components look for.
  Object& beep = e.create("Beep");
  beep.add<plat::AudioSource>().clip = clip("beep", 0.2f);
  Object& count = e.create("CountSound");
  count.tag = "Count";
  auto& counting = count.add<plat::AudioSource>();
  counting.clip = clip("counting", 0.5f);
  counting.loop = true;
  counting.play_on_awake = true;
  counting.set_enabled(false);
  Object& skid = e.create("TyreMarks");
  skid.tag = "Skid";
  // Over the drawn asphalt (2 cm above the ground the tyres touch) and its painted lines (3 cm):
  // level with them the marks would flicker in and out of the road in steps.
  skid.add<plat::TyreMarks>().ground_offset = 0.04f;
  // The world-space driving helpers ("Car"), hidden with the failed level's results.
  Object& world_ui = e.create("Car");
  Object& text3d = e.create("EdgeScore", &world_ui);
  Object& left3d = e.create("Left", &text3d);
  left3d.add<plat::TextMesh>().color = Color::hex(0x20D0FF);
  left3d.get<plat::TextMesh>()->face_camera = true;
  Object& right3d = e.create("Right", &text3d);
  right3d.add<plat::TextMesh>().color = Color::hex(0x20D0FF);
  right3d.get<plat::TextMesh>()->face_camera = true;
  text3d.set_active(false);

  Object& controls_obj = e.create("Controls");
  auto& controls = controls_obj.add<myscript>();
  const Hud hud = build_hud(e, controls);

  // Clock, laps and the car in play.
  Object& race = e.create("RaceManager");
  race.tag = "RaceManager";
  auto& clock = race.add<Timer_Script>();
  clock.Minutes_UI = hud.minutes;
  clock.seconds_U = hud.seconds;
  clock.Millisec_U = hud.millis;
  clock.Speed_ui = hud.speed;
  auto& laps = race.add<RaceManager>();
  laps.Totallaps = hud.laps;
  laps.LevelFailText = hud.level_failed;
  auto& assets = race.add<Store_car_assets>();
  Object& stopwatch_obj = e.create("Stopwatch");
  auto& stopwatch = stopwatch_obj.add<Timer_Script1>();
  stopwatch.Minutes_UI = hud.minutes;
  stopwatch.seconds_U = hud.seconds;
  stopwatch.Millisec_U = hud.millis;
  stopwatch.Speed_ui = hud.speed;

  // Every car of the game.
  const auto& catalogue = data.cars;
  std::vector<CarParts> parts;
  for (std::size_t i = 0; i < catalogue.cars.size(); ++i) {
    parts.push_back(build_car(e, catalogue.cars[i], static_cast<int>(i), *course.path));
    wire_car(*parts.back().root, hud, &cam, &text3d, &left3d, &right3d);
  }
  {
    std::vector<Object*> roots;
    for (const CarParts& c : parts) roots.push_back(c.root);
    dress_for_play(e, assets, roots, catalogue.cars);
  }

  // The evaluator with its table and texts, the scene set-up and pause.
  Object& eval = e.create("Missions");
  const missions::MissionTable& table = data.missions;
  auto& tasks = eval.add<missions::TasksAll>();
  missions::fill_tasks(tasks, table);
  auto& dc = eval.add<driftchecker>();
  dc.dmaker = table.records;
  dc.This_Is_shipScene = std::string(scene) == "Ship";
  dc.RaceManger_ref = &race;
  dc.continousDriftUI = hud.mission_panel;
  dc.Tempfilledbar = hud.current_bar;
  dc.Driftfillbar = hud.mission_bar;
  dc.missiontext = hud.mission_text;
  dc.bonustext = hud.bonus_text;
  dc.Loading_ = hud.loading;
  dc.freestyleenable = {hud.free_caption};
  dc.freestyledisable = {hud.laps_group};
  eval.add<Check_DriftCheck>().missionfailed_ = hud.failed_caption;
  auto& gsm = eval.add<GamePlay_scriptManager>();
  gsm._camera_Main = &cam;
  for (const CarParts& c : parts) {
    gsm.All_cars.push_back(c.root);
    gsm.All_car_checkpoints.push_back(c.camera_target);
  }
  if (auto* prefs = e.service<plat::PrefStore>(); prefs && !parts.empty())
    assets.PresentCar = parts[static_cast<std::size_t>(progress::read_index(*prefs, progress::SelCar, static_cast<int32_t>(parts.size())))].root;
  auto& pause = eval.add<pause_ScreenScript>();
  pause.canvas_ref = hud.driving;
  pause.pausescreen = hud.pause_panel;
  eval.add<Gameplay_Redirect>();

  // Buttons that are not the driving controls.
  bind(hud.pause, pause, "PauseBtn");
  bind(hud.resume, pause, "ResumeBtn");
  bind(hud.pause_restart, dc, "Restart_");
  bind(hud.pause_home, dc, "Home");
  bind(hud.camera, gsm, "camerachange");
  bind(hud.home, dc, "Home");
  bind(hud.restart, dc, "Restart_");
  bind(hud.next, dc, "NextMission");
  bind(hud.double_coins, dc, "DoubleCoins_levelScore");
  bind(hud.timeup_gold, clock, "Continue_withGoldCoins");
  bind(hud.timeup_video, dc, "Continue_with_watchavideo");
  // The run recorder hears of the presses that change a run but are not driving controls.
  auto& marks = eval.add<replay::RunMarks>();
  bind(hud.pause, marks, "pause");
  bind(hud.resume, marks, "resume");
  bind(hud.camera, marks, "camera");
  bind(hud.timeup_gold, marks, "continue_gold");
  bind(hud.timeup_video, marks, "continue_video");
  auto& offer = hud.timeup->add<Ui_Timeup>();
  offer._FillAmount = hud.timeup_fill;
  offer.continue_noText = hud.timeup_later;
  course.finish->get<Level_Cmpt>()->Racecmpui = hud.race_complete;

  // The ghost of the run being raced wears its car's body in translucent light blue.
  build_replay_ui(e, hud, [](Object& ghost, int index) {
    const auto& catalogue = game_data(ghost.engine()).cars;
    if (catalogue.cars.empty()) return;
    const std::size_t i = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(catalogue.cars.size()) - 1));
    const plat::CarSettings& settings = catalogue.cars[i];
    // The car's own body, drawn to its driving dimensions like the car in play.
    const plat::CarModel& model = car_model(static_cast<int>(i), settings);
    plat::Engine& eng = ghost.engine();
    Object& look = eng.create("Look", &ghost);
    look.set_local_position({0, -settings.body.ride_height, 0});
    auto glass = material("ghost/body", Color::hex(0x9FE8FF, 0.38f), "transparent");
    renderer(look, model.body, std::vector<std::shared_ptr<plat::Material>>(plat::kCarSlotCount, glass));
  });
}

void register_gameplay_scenes(plat::Engine& engine) {
  for (const char* scene : missions::kLocations)
    engine.register_scene(scene, [scene](plat::Engine& e) { build_gameplay_scene(e, scene); });
}

}  // namespace content
