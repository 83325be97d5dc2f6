// The garage's side of a car in play: the tables and parts that carry its applied neon,
// head-lights and wheel camber into a level.
#include "content/data/game_data.hpp"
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
    head.set_local_position({0, hull.y * 0.4f, hull.z * 0.5f});
    head.set_local_euler({12, 0, 0});
    auto& hp = head.add<plat::Projector>();
    hp.material = plat::Assets::get().make_material("play_headlight_" + id, "additive", plat::Color::white());
    hp.field_of_view = 40;
    hp.far_clip = 14;
    head.add<StoreMyDummy>().Headlightprojector = true;
    for (int side = 0; side < 2; ++side) {
      plat::Object& f = e.create(side == 0 ? "FlareL" : "FlareR", car);
      f.set_local_position({(side == 0 ? -0.33f : 0.33f) * hull.x, hull.y * 0.4f, hull.z * 0.5f + 0.02f});
      f.add<plat::LensFlare>().brightness = 0.8f;
      f.add<StoreMyDummy>().AllHeadlights = true;
    }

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
