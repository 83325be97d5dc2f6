// The gameplay-sized scene both render benchmarks draw: a full location (Japan at night, the
// busiest skyline), a car with four smoking wheels, flares, a neon pool, a chase view and a
// driving HUD of a dozen panels with icons and labels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/camera.hpp"
#include "content/art/car_model.hpp"
#include "content/art/location_model.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/ui/ui.hpp"

namespace plat {

inline std::shared_ptr<Material> bench_mat(const char* name, const char* shader, uint32_t rgb) {
  return std::make_shared<Material>(name, shader, Color::hex(rgb));
}

inline void bench_gameplay_scene(Engine& e) {
  const std::vector<Vec2> course = sample_course(220);
  add_location(e, build_location(Location::japan, course, 12));
  const CarModel car = build_car(CarFamily::coupe, 0);
  Object& root = e.create("Car");
  // Course points are flat, so their y becomes world z. The course must have at least 24 points
  // for index 23 to exist.
  root.set_position({course[23].x, 0, course[23].y});
  root.set_euler({0, -90, 0});
  root.add<MeshRenderer>(car.body, nullptr).materials = {bench_mat("paint", "lit", 0xD02020), bench_mat("glass", "lit", 0x101418),
                                                          bench_mat("trim", "lit", 0x202020), bench_mat("head", "unlit", 0xFFFFFF),
                                                          bench_mat("tail", "unlit", 0xFF2020), bench_mat("chrome", "lit", 0xC0C0C0)};
  // The four wheels share these two material objects, while each smoke emitter below gets a
  // material of its own.
  const std::vector<std::shared_ptr<Material>> wm = {bench_mat("tyre", "lit", 0x111111), bench_mat("rim", "lit", 0xC0C0C0)};
  for (int i = 0; i < 4; ++i) {
    Object& w = e.create("Wheel", &root);
    w.set_local_position(car.wheels[i]);
    w.add<MeshRenderer>(car.wheel, nullptr).materials = wm;
    ParticleEmitter& smoke = w.add<ParticleEmitter>();
    smoke.material = std::make_shared<Material>("smoke", "transparent", Color(0.85f, 0.85f, 0.85f, 0.5f));
    smoke.rate = 60;
    smoke.lifetime = 2.5f;
    // 150 steps make 2.5 s, exactly one lifetime, so at 60 a second each wheel starts with about
    // 150 particles, some 600 in all. Emission goes off only afterwards; turned off earlier, there
    // would be no smoke to draw.
    for (int k = 0; k < 150; ++k) smoke.simulate(1.0f / 60.0f);
    smoke.emission = false;
  }
  for (int i = 0; i < 2; ++i) {
    e.create("HeadFlare", &root).add<LensFlare>().brightness = 0.4f;
    e.create("TailFlare", &root).add<LensFlare>().brightness = 0.2f;
  }
  Object& neon = e.create("Neon", &root);
  // Pitched 90 degrees so that the projector points down at the road.
  neon.set_local_euler({90, 0, 0});
  Projector& p = neon.add<Projector>();
  p.material = bench_mat("neon", "additive", 0xFF00FF);
  p.orthographic = true;
  Object& cam = e.create("Camera");
  cam.tag = "MainCamera";
  // The car's yaw of -90 degrees makes it face -x, so +7 on x is behind it. Change the yaw and
  // this offset together.
  cam.set_position(root.position() + Vec3{7, 2.4f, 0});
  // The position must be set first, as the view direction is worked out from it.
  cam.set_rotation(Quat::look_rotation(root.position() - cam.position()));
  cam.add<Camera>().far_clip = 1000;

  // The driving HUD: lap, clock, speed, score, popups, eight controls with icons, a rev gauge.
  Object& canvas = e.create("Canvas");
  canvas.add<ui::Canvas>();
  for (int i = 0; i < 12; ++i) {
    Object& o = e.create("Panel", &canvas);
    // Four columns by three rows: i % 4 picks the column and the whole-number i / 4 the row. Panel
    // 6 is in column 2, row 1, anchored at (0.5, 0.33). Both anchors are equal, so the size is the
    // fixed 220 by 120.
    ui::Rect::add(o, {.anchor_min = {float(i % 4) / 4, float(i / 4) / 3}, .anchor_max = {float(i % 4) / 4, float(i / 4) / 3},
                      .pivot = {0, 0}, .position = {20, 20}, .size = {220, 120}});
    auto& img = o.add<ui::Image>();
    img.color = ui_style::kPanel;
    img.corner_radius = 24;
    // Panels 0, 3, 6 and 9 are drawn as partly filled radial gauges, so the HUD mixes both kinds
    // of image.
    if (i % 3 == 0) {
      img.fill_method = ui::FillMethod::radial;
      img.set_fill_amount(0.6f);
    }
    Object& icon = e.create("Icon", &o);
    // With zero size, the spread of the anchors sets the extent: 0.3 of 220 by 0.6 of 120, or 66
    // by 72. The label starts at 0.4, where the icon ends.
    ui::Rect::add(icon, {.anchor_min = {0.1f, 0.2f}, .anchor_max = {0.4f, 0.8f}, .size = {0, 0}});
    icon.add<ui::Image>().sprite = i % 2 ? "steer_left" : "padlock";
    Object& text = e.create("Text", &o);
    ui::Rect::add(text, {.anchor_min = {0.4f, 0}, .anchor_max = {1, 1}, .size = {0, 0}});
    auto& l = text.add<ui::Label>();
    // The number differs for each panel, from 0 to 13574, so no two labels have the same text.
    l.text = "LAP 2/3 " + std::to_string(i * 1234);
    l.bold = true;
    l.font_size = 44;
    o.add<ui::Button>();
  }
}


}  // namespace plat
