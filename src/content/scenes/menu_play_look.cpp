// The garage's side of a car in play: the tables and parts that carry its applied neon,
// head-lights and wheel camber into a level.
#include "content/art/car_look.hpp"
#include "content/data/game_data.hpp"
#include "content/scenes/car_dress.hpp"
#include "content/scenes/menu_scene.hpp"
#include "game/menu/car_look.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/renderers.hpp"
#include "engine/vehicle/car_settings.hpp"

namespace content {

void dress_for_play(plat::Engine& e, Store_car_assets& assets, const std::vector<plat::Object*>& cars,
                    const std::vector<plat::CarSettings>& settings) {
  const GarageData& g = game_data(e).garage;
  assets.Allneonlightcolors.clear();
  for (const auto& c : g.colors) assets.Allneonlightcolors.push_back(c.color);
  assets.values_tirerot.clear();
  for (const auto& w : g.wheels) assets.values_tirerot.push_back(w.camber);

  for (std::size_t i = 0; i < cars.size() && i < settings.size(); ++i) {
    plat::Object* car = cars[i];
    if (!car) continue;
    const plat::Vec3 hull = settings[i].body.hull_size;
    const std::string id = std::to_string(i);
    // The car's frame sits at ride height: the model's ground is below it.
    const plat::Vec3 ground{0, -settings[i].body.ride_height, 0};

    plat::Object& neon = e.create("Neon", car);
    neon.set_local_position({0, 0.25f, 0});
    neon.set_local_euler({90, 0, 0});
    auto& np = neon.add<plat::Projector>();
    np.material = plat::Assets::get().make_material("play_neon_" + id, "additive", plat::Color::white());
    np.orthographic = true;
    np.orthographic_size = hull.z * 0.6f;
    np.aspect = hull.x / hull.z;
    np.far_clip = 1.2f;
    neon.add<StoreMyDummy>().I_am_neon = true;

    plat::Object& head = e.create("HeadLight", car);
    head.set_local_euler({12, 0, 0});
    auto& hp = head.add<plat::Projector>();
    hp.material = plat::Assets::get().make_material("play_headlight_" + id, "additive", plat::Color::white());
    hp.field_of_view = 40;
    hp.far_clip = 14;
    head.add<StoreMyDummy>().Headlightprojector = true;
    plat::ObjRef flares[2];
    for (int side = 0; side < 2; ++side) {
      plat::Object& f = e.create(side == 0 ? "FlareL" : "FlareR", car);
      flares[side] = &f;
      auto& flare = f.add<plat::LensFlare>();
      flare.brightness = 0.8f;
      flare.cone = 80;  // a head-lamp glares ahead, not at a camera behind the car
      f.add<StoreMyDummy>().AllHeadlights = true;
    }
    // The lamps sit where the drawn body has them, known once it is built.
    CarDress::when_dressed(*car, static_cast<int>(i), settings[i],
                           [head = plat::ObjRef(&head), fl = flares[0], fr = flares[1], ground](const plat::CarModel& model) {
                             if (head) head->set_local_position((model.head_lights[0] + model.head_lights[1]) * 0.5f + ground);
                             if (fl) fl->set_local_position(model.head_lights[0] + ground);
                             if (fr) fr->set_local_position(model.head_lights[1] + ground);
                           });

    // The vehicle turns the wheels; the camber goes on a joint between each wheel and its rim.
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int w = 0; w < 4; ++w) {
      plat::Object* wheel = car->find_child(names[w]);
      if (!wheel) continue;
      plat::Object& joint = e.create("Camber", wheel);
      for (plat::Object* part : std::vector<plat::Object*>(wheel->children()))
        if (part != &joint) part->set_parent(&joint, false);
      auto& d = joint.add<StoreMyDummy>();
      d.IAm_fl = w == 0;
      d.Iam_fr = w == 1;
      d.Iam_rl = w == 2;
      d.Iam_rr = w == 3;
    }
  }
}

}  // namespace content
