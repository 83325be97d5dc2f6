#include "content/art/car_model.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/elementary.hpp"
#include "engine/render/mesh_builder.hpp"

namespace plat {

namespace {

// Proportions of a family. Heights are above the ground; z positions are from the body's
// middle, + toward the nose.
struct Shape {
  float length, width, wheelbase, axle_shift, wheel_r, wheel_w, clearance;
  float nose_y, hood_y, cowl_y, deck_y, tail_y, roof_y;
  float z_ws, z_rf, z_rr, z_rw;  // windshield base, roof front, roof rear, rear window base
  float glass_taper;             // how much narrower the roof is than the beltline, each side
};

Shape shape_of(CarFamily f) {
  switch (f) {
    case CarFamily::hatch:
      return {4.05f, 1.80f, 2.52f, 0.02f, 0.32f, 0.23f, 0.16f, 0.62f, 0.80f, 0.93f, 1.00f, 0.98f, 1.44f,
              0.80f, 0.22f, -1.62f, -1.98f, 0.17f};
    case CarFamily::muscle:
      return {4.80f, 1.96f, 2.80f, 0.10f, 0.35f, 0.27f, 0.18f, 0.70f, 0.86f, 0.93f, 0.96f, 0.96f, 1.34f,
              0.62f, 0.05f, -0.95f, -1.55f, 0.16f};
    case CarFamily::sedan:
      return {4.76f, 1.86f, 2.82f, 0.0f, 0.33f, 0.24f, 0.17f, 0.64f, 0.79f, 0.91f, 0.97f, 0.95f, 1.45f,
              1.05f, 0.45f, -0.90f, -1.50f, 0.15f};
    case CarFamily::supercar:
      return {4.50f, 2.02f, 2.66f, -0.12f, 0.35f, 0.29f, 0.11f, 0.44f, 0.60f, 0.72f, 0.90f, 0.92f, 1.13f,
              0.95f, 0.12f, -0.72f, -1.62f, 0.22f};
    case CarFamily::coupe:
    default:
      return {4.42f, 1.88f, 2.62f, 0.0f, 0.34f, 0.25f, 0.16f, 0.58f, 0.73f, 0.86f, 0.92f, 0.90f, 1.31f,
              0.92f, 0.18f, -0.78f, -1.45f, 0.18f};
  }
}

// Linear interpolation through (z, y) points sorted by z.
float y_at(const std::vector<Vec2>& line, float z) {
  if (line.empty()) return 0;
  if (z <= line.front().x) return line.front().y;
  for (std::size_t i = 1; i < line.size(); ++i)
    if (z <= line[i].x) {
      const float t = (z - line[i - 1].x) / std::max(line[i].x - line[i - 1].x, 1e-6f);
      return line[i - 1].y + (line[i].y - line[i - 1].y) * t;
    }
  return line.back().y;
}

void arch(std::vector<Vec2>& p, float axle_z, float wheel_r, float clearance) {
  const float ra = wheel_r + 0.05f;
  p.push_back({axle_z + ra, clearance});
  const int steps = 9;
  for (int i = 0; i <= steps; ++i) {
    const float a = kPi * float(i) / float(steps);  // from the front edge over the top to the rear
    p.push_back({axle_z + ra * plat::cos(a), std::max(wheel_r + ra * plat::sin(a) * 0.92f, clearance + 0.01f)});
  }
  p.push_back({axle_z - ra, clearance});
}

}  // namespace

CarModel build_car(CarFamily family, uint32_t variant) {
  const Shape s = shape_of(family);
  const float hl = s.length * 0.5f, hw = s.width * 0.5f;
  const float zf = s.wheelbase * 0.5f + s.axle_shift, zr = -s.wheelbase * 0.5f + s.axle_shift;
  const uint32_t v = variant;

  CarModel out;
  out.family = family;
  out.length = s.length;
  out.width = s.width;
  out.height = s.roof_y + 0.03f;
  out.wheelbase = s.wheelbase;
  out.wheel_radius = s.wheel_r;
  out.wheel_width = s.wheel_w;
  out.track = s.width - s.wheel_w - 0.06f;
  const float wx = out.track * 0.5f;
  out.wheels[0] = {-wx, s.wheel_r, zf};
  out.wheels[1] = {wx, s.wheel_r, zf};
  out.wheels[2] = {-wx, s.wheel_r, zr};
  out.wheels[3] = {wx, s.wheel_r, zr};

  MeshBuilder b(6);

  // --- The lower body: side profile, clockwise seen from +x (+z to the right), arches cut in.
  std::vector<Vec2> p;
  const float cl = s.clearance;
  p.push_back({-hl + 0.06f, cl});
  p.push_back({-hl, cl + 0.14f});
  p.push_back({-hl + 0.01f, s.tail_y - 0.08f});
  p.push_back({-hl + 0.10f, s.tail_y});
  p.push_back({s.z_rw, s.deck_y});
  p.push_back({s.z_ws, s.cowl_y});
  p.push_back({hl - 0.30f, s.hood_y});
  p.push_back({hl - 0.06f, s.nose_y});
  p.push_back({hl, s.nose_y - 0.12f});
  p.push_back({hl - 0.02f, cl + 0.08f});
  p.push_back({hl - 0.14f, cl});
  arch(p, zf, s.wheel_r, cl);
  arch(p, zr, s.wheel_r, cl);
  b.slot(kCarPaint).color(Color::white());
  b.extrude_profile(p, hw, hw - 0.05f);

  // --- The greenhouse: glass, narrower toward the roof.
  const float g_bot = hw - 0.07f, g_top = hw - 0.07f - s.glass_taper;
  const std::vector<Vec2> top_line = {{s.z_rw, s.deck_y}, {s.z_rr, s.roof_y}, {s.z_rf, s.roof_y}, {s.z_ws, s.cowl_y}};
  const std::vector<Vec2> belt_line = {{s.z_rw, s.deck_y}, {s.z_ws, s.cowl_y}};
  std::vector<Vec2> glass = {{s.z_rw, s.deck_y - 0.02f}, {s.z_rr, s.roof_y}, {s.z_rf, s.roof_y}, {s.z_ws, s.cowl_y - 0.02f}};
  b.slot(kCarGlass);
  b.extrude_profile(glass, g_bot, g_top);

  // Roof panel and pillars in paint, a hair proud of the glass so they read as the body.
  const float roof_hw = g_top + 0.015f;
  b.slot(kCarPaint);
  b.extrude_profile({{s.z_rr + 0.02f, s.roof_y - 0.03f}, {s.z_rr + 0.10f, s.roof_y + 0.03f},
                     {s.z_rf - 0.08f, s.roof_y + 0.03f}, {s.z_rf - 0.01f, s.roof_y - 0.03f}},
                    roof_hw, roof_hw);
  auto pillar = [&](float z0, float z1) {
    const float yb0 = y_at(belt_line, z0) - 0.01f, yb1 = y_at(belt_line, z1) - 0.01f;
    const float yt0 = y_at(top_line, z0) + 0.005f, yt1 = y_at(top_line, z1) + 0.005f;
    const float ylo = std::min(yb0, yb1), yhi = std::max(yt0, yt1);
    const float span = s.roof_y - s.deck_y;
    auto glass_hw = [&](float y) { return lerp(g_bot, g_top, span > 0 ? (y - s.deck_y) / span : 0.0f); };
    b.extrude_profile({{z0, yb0}, {z0, yt0}, {z1, yt1}, {z1, yb1}}, glass_hw(ylo) + 0.012f, glass_hw(yhi) + 0.012f);
  };
  const float zb = (s.z_rf + s.z_rr) * 0.5f + (family == CarFamily::hatch ? 0.2f : 0.0f);
  pillar(zb - 0.06f, zb + 0.06f);                           // B pillar
  pillar(s.z_rf - 0.06f, std::min(s.z_rf + 0.18f, s.z_ws)); // A pillar root at the roof
  if (family == CarFamily::sedan || family == CarFamily::hatch) pillar(s.z_rr - 0.15f, s.z_rr + 0.08f);

  // --- Trim: grille, rear diffuser, side skirts, mirrors.
  b.slot(kCarTrim).color(Color::white());
  b.box({0, cl + 0.16f, hl - 0.015f}, {s.width * 0.46f, 0.16f, 0.06f});          // grille
  b.box({0, cl + 0.08f, -hl + 0.03f}, {s.width * 0.7f, 0.12f, 0.08f});           // diffuser
  for (float side : {-1.0f, 1.0f}) {
    b.box({side * (hw - 0.01f), cl + 0.05f, (zf + zr) * 0.5f}, {0.05f, 0.1f, (zf - zr) - 2 * (s.wheel_r + 0.08f)});
    b.box({side * (hw + 0.06f), s.cowl_y + 0.08f, s.z_ws - 0.12f}, {0.12f, 0.08f, 0.14f});  // mirror
  }

  // --- Lights.
  b.slot(kCarHeadLights);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    const Vec3 c{side * (hw - 0.30f), s.nose_y - 0.06f, hl - 0.05f};
    b.box(c, {0.40f, 0.09f, 0.12f});
    out.head_lights[i] = c + Vec3{0, 0, 0.07f};
  }
  b.slot(kCarTailLights);
  const bool light_bar = family == CarFamily::supercar || (v % 3 == 2);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    const Vec3 c{side * (hw - 0.28f), s.tail_y - 0.13f, -hl + 0.02f};
    b.box(c, {0.44f, 0.11f, 0.08f});
    out.tail_lights[i] = c - Vec3{0, 0, 0.05f};
  }
  if (light_bar) b.box({0, s.tail_y - 0.13f, -hl + 0.015f}, {s.width - 0.9f, 0.04f, 0.05f});

  // --- Exhausts.
  b.slot(kCarChrome);
  const int pipes = family == CarFamily::hatch ? 1 : 2;
  for (int i = 0; i < 2; ++i) {
    const float side = pipes == 1 ? 0.45f : (i == 0 ? -0.42f : 0.42f);
    const Vec3 end{side * hw, cl + 0.1f, -hl - 0.04f};
    out.exhausts[i] = end;
    if (pipes == 1 && i == 1) continue;
    b.push(Vec3{end.x, end.y, end.z}, Quat::euler(90, 0, 0));  // the pipe's axis along -z
    b.cylinder({0, -0.02f, 0}, 0.045f, 0.2f, 10);
    b.pop();
  }

  // --- Variant details.
  const bool wing = family == CarFamily::supercar ? (v % 2 == 0) : (family == CarFamily::coupe && v % 2 == 1);
  if (wing) {
    b.slot(kCarTrim);
    for (float side : {-0.55f, 0.55f}) b.box({side * hw, s.tail_y + 0.09f, -hl + 0.32f}, {0.05f, 0.18f, 0.12f});
    b.slot(kCarPaint);
    b.extrude_profile({{-hl + 0.12f, s.tail_y + 0.17f}, {-hl + 0.16f, s.tail_y + 0.23f}, {-hl + 0.48f, s.tail_y + 0.20f},
                       {-hl + 0.46f, s.tail_y + 0.17f}},
                      hw - 0.04f, hw - 0.04f);
  } else if (family != CarFamily::hatch && family != CarFamily::sedan) {
    b.slot(kCarPaint);  // a small lip on the deck
    b.box({0, s.deck_y + 0.015f, -hl + 0.2f}, {s.width - 0.3f, 0.04f, 0.12f});
  }
  if (family == CarFamily::muscle || (family == CarFamily::hatch && v % 2 == 1)) {
    b.slot(kCarTrim);
    b.tapered_box({0, y_at({{s.z_ws, s.cowl_y}, {hl - 0.3f, s.hood_y}}, zf) - 0.02f, zf - 0.1f}, {0.55f, 0.09f, 0.7f}, 0.85f, 0.8f);
  }

  out.underglow = {0, cl + 0.05f, 0};
  out.body = b.build("car body");
  MeshBuilder sh;
  const float sx = hw + 0.25f, sz = hl + 0.35f;
  sh.quad_uv({-sx, 0.03f, -sz}, {-sx, 0.03f, sz}, {sx, 0.03f, sz}, {sx, 0.03f, -sz}, {0, 0}, {0, 1}, {1, 1}, {1, 0});
  out.shadow = sh.build("car shadow");
  out.wheel = build_wheel(s.wheel_r, s.wheel_w, v);
  return out;
}

std::shared_ptr<Material> car_shadow_material() {
  static const std::shared_ptr<Material> m = [] {
    auto mat = std::make_shared<Material>("car shadow", "transparent", Color(0, 0, 0, 1));
    auto tex = Texture::generated("car shadow", "softbox", 64, 64, {Color(0, 0, 0, 0.75f)});
    tex->wrap = TextureWrap::clamp;
    mat->main_texture = tex;
    mat->set_float("_Cull", 0);
    return mat;
  }();
  return m;
}

std::shared_ptr<Mesh> build_wheel(float radius, float width, uint32_t style) {
  radius = std::max(radius, 0.05f);
  width = std::max(width, 0.02f);
  MeshBuilder b(2);
  const float hw = width * 0.5f;
  const float rim_r = radius * 0.66f;
  const float bevel = std::min(radius * 0.12f, hw * 0.5f);
  // Built about +Y, then laid on its side so the axle runs along X with the face toward +X.
  b.push(Vec3{}, Quat::euler(0, 0, -90));

  b.slot(kWheelTyre).color(Color::white());
  b.lathe({{rim_r, -hw}, {radius - bevel, -hw}, {radius, -hw + bevel}, {radius, hw - bevel}, {radius - bevel, hw},
           {rim_r, hw}},
          28);
  // The dark inside of the wheel, seen between the spokes.
  b.lathe({{rim_r, hw - 0.06f}, {0.0f, hw - 0.06f}}, 20);

  b.slot(kWheelRim);
  const float face = hw - 0.015f;
  // The rim's lip, a bright ring inside the tyre.
  b.lathe({{rim_r, face + 0.005f}, {rim_r * 0.9f, face}, {rim_r * 0.86f, face - 0.03f}}, 24);
  const uint32_t kind = style % 5;
  if (kind == 2) {
    // A solid dish with a raised centre.
    b.lathe({{rim_r * 0.86f, face - 0.03f}, {rim_r * 0.55f, face - 0.01f}, {rim_r * 0.3f, face + 0.01f},
             {0.0f, face + 0.015f}},
            24);
  } else {
    const int spokes = kind == 0 ? 5 : kind == 1 ? 10 : kind == 3 ? 6 : 12;
    const float sw = kind == 1 ? rim_r * 0.09f : kind == 3 ? rim_r * 0.28f : kind == 4 ? rim_r * 0.07f : rim_r * 0.18f;
    for (int i = 0; i < spokes; ++i) {
      const float a = 360.0f * float(i) / float(spokes);
      // Cross-laced mesh spokes lean alternately.
      const float lean = kind == 4 ? (i % 2 ? 20.0f : -20.0f) : 0.0f;
      b.push(Vec3{}, Quat::euler(0, a, 0) * Quat::euler(0, lean, 0));
      b.box({rim_r * 0.5f, face - 0.01f, 0}, {rim_r * 0.78f, 0.03f, sw});
      b.pop();
    }
    b.cylinder({0, face - 0.03f, 0}, rim_r * 0.24f, 0.045f, 14);  // hub
  }
  b.pop();
  return b.build("wheel");
}

std::shared_ptr<Mesh> build_driver() {
  MeshBuilder b(5);
  b.color(Color::white());
  // Boots and legs.
  for (float side : {-1.0f, 1.0f}) {
    b.slot(kDriverDark);
    b.box({side * 0.11f, 0.06f, 0.04f}, {0.12f, 0.12f, 0.28f});
    b.slot(kDriverSuit);
    b.frustum({side * 0.11f, 0.11f, 0}, 0.07f, 0.09f, 0.82f, 10);
  }
  b.box({0, 0.93f, 0}, {0.36f, 0.16f, 0.22f});  // hips
  // Torso in the jersey, wider at the shoulders.
  b.slot(kDriverJersey);
  b.tapered_box({0, 0.96f, 0}, {0.42f, 0.5f, 0.25f}, 1.12f, 1.0f);
  b.sphere({-0.235f, 1.4f, 0}, 0.075f, 10, 5);
  b.sphere({0.235f, 1.4f, 0}, 0.075f, 10, 5);
  // Arms hang a little away from the body.
  for (float side : {-1.0f, 1.0f}) {
    b.push(Vec3{side * 0.25f, 1.42f, 0}, Quat::euler(0, 0, side * -8.0f));
    b.slot(kDriverJersey);
    b.frustum({0, -0.56f, 0}, 0.048f, 0.06f, 0.56f, 10);
    b.slot(kDriverGloves);
    b.sphere({0, -0.62f, 0}, 0.062f, 10, 6);
    b.pop();
  }
  // Neck and the helmet with its dark visor.
  b.slot(kDriverSuit);
  b.cylinder({0, 1.45f, 0}, 0.055f, 0.09f, 10);
  b.slot(kDriverHelmet);
  b.sphere({0, 1.65f, 0}, 0.155f, 16, 8);
  b.frustum({0, 1.5f, 0}, 0.13f, 0.155f, 0.12f, 16, false);
  b.slot(kDriverDark);
  b.push(Vec3{0, 1.66f, 0.1f}, Quat::euler(-8, 0, 0));
  b.tapered_box({0, -0.045f, 0}, {0.24f, 0.09f, 0.1f}, 0.9f, 0.8f);
  b.pop();
  return b.build("driver");
}

}  // namespace plat
