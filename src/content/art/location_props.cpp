// Street furniture and near landmarks of the eight locations. Every prop is built in its own
// frame: the origin on the ground at its middle, +X along the road, +Z toward the road.
#include <cmath>

#include "content/art/location_parts.hpp"
#include "engine/math/elementary.hpp"

namespace plat::location_parts {

namespace {

// Short local name for the palette; the literals are 0xRRGGBB, so 0xC8141E is mostly red.
Color hex(uint32_t rgb) { return Color::hex(rgb); }

// A post of radius r from the ground to h.
void post(MeshBuilder& b, Vec3 at, float r, float h, int seg = 6) { b.cylinder(at, r, h, seg, false); }

// A ring of tube radius `tube` round +Y at `radius`, `seg` segments round.
void ring(MeshBuilder& b, Vec3 at, float radius, float tube, int seg) {
  // The tube's section is a hexagon given as seven points. The last point repeats the first so the
  // lathe closes the tube. With radius 5.8 and tube 0.12 the section runs between 5.68 and 5.92 m
  // from the axis.
  std::vector<Vec2> profile;
  for (int k = 0; k <= 6; ++k) {
    // Starts at the bottom of the tube (-90 degrees) and goes round by the outer side, the same
    // bottom, outside, top order as the other lathe profiles here. k = 3 lands on the top.
    const float t = -kPi * 0.5f + 2 * kPi * float(k) / 6.0f;
    profile.push_back({radius + tube * plat::cos(t), tube * plat::sin(t)});
  }
  b.lathe(profile, seg, at);
}

// --- common furniture --------------------------------------------------------------------------

void bench(MeshBuilder& b, const Color& wood, const Color& iron) {
  // Slot and colour are state of the builder and hold until the next call, so each change of
  // material comes before the boxes it covers. Boxes are placed by their centre: the legs at y 0.3
  // and 0.6 tall stand on the ground. The backrest lies at negative z, so a sitter faces the road.
  b.slot(kPlain).color(wood);
  b.box({0, 0.45f, 0.05f}, {1.8f, 0.07f, 0.45f});
  b.box({0, 0.75f, -0.2f}, {1.8f, 0.3f, 0.05f});
  b.slot(kMetal).color(iron);
  for (float x : {-0.75f, 0.75f}) b.box({x, 0.3f, 0}, {0.07f, 0.6f, 0.5f});
}

// Scatters n cones over a patch 3.2 m along the road and 1 m deep, without testing them against
// each other. Two numbers are drawn per cone, and braces fix their order as x before z, so the
// same generator state gives the same patch.
void cones(MeshBuilder& b, Rng& r, int n) {
  for (int i = 0; i < n; ++i) {
    const Vec3 at{r.range(-1.6f, 1.6f), 0, r.range(-0.5f, 0.5f)};
    b.slot(kPlain).color(hex(0x202020));
    b.box(at + Vec3{0, 0.02f, 0}, {0.42f, 0.04f, 0.42f});
    b.color(hex(0xFF6A10));
    b.frustum(at + Vec3{0, 0.04f, 0}, 0.17f, 0.03f, 0.7f, 6, false);
    b.color(hex(0xF4F4F4));
    b.frustum(at + Vec3{0, 0.36f, 0}, 0.1f, 0.075f, 0.14f, 6, false);
  }
}

// A row of stacks three tyres high, with the middle tyre in the band colour.
void tyre_stacks(MeshBuilder& b, int n, const Color& band) {
  for (int i = 0; i < n; ++i) {
    // Centres the row on the origin whatever n is: for n = 5 the stacks stand at -1.44, -0.72, 0,
    // 0.72 and 1.44. The 0.72 m step leaves 2 cm between tyres 0.7 m across.
    const float x = (float(i) - float(n - 1) * 0.5f) * 0.72f;
    for (int k = 0; k < 3; ++k) {
      b.slot(kPlain).color(k == 1 ? band : hex(0x18181A));
      // A cylinder is placed by its base, so a 0.26 m step leaves 1 cm between tyres. The last
      // argument is true just for the top one, since the lower two are covered by the tyre above.
      b.cylinder({x, float(k) * 0.26f, 0}, 0.35f, 0.25f, 8, k == 2);
    }
  }
}

// Plastic barriers filled with water, alternating two colours.
void water_barriers(MeshBuilder& b, int n, const Color& a, const Color& c) {
  // Same centring as the tyre stacks. Five barriers sit at -2.5 to 2.5 m and end at 3.1 m either
  // way, which fits the half length of 3.2 that pick_item gives them.
  for (int i = 0; i < n; ++i) {
    b.slot(kPlain).color(i % 2 ? c : a);
    b.tapered_box({(float(i) - float(n - 1) * 0.5f) * 1.25f, 0, 0}, {1.2f, 0.8f, 0.5f}, 0.95f, 0.45f);
  }
}

// A board of chevrons pointing the way the course turns (+1 right, -1 left as seen from the road).
// At night the marks shine back in the head-lights (they glow).
void chevron_board(MeshBuilder& b, float turn, const Color& board, const Color& mark, bool night) {
  // The posts stand 5 cm behind the board's middle so that they do not show through its front.
  b.slot(kMetal).color(hex(0x6A6E74));
  for (float x : {-1.0f, 1.0f}) post(b, {x, 0, -0.05f}, 0.05f, 2.4f);
  b.slot(kPlain).color(board);
  b.box({0, 1.9f, 0}, {2.6f, 0.8f, 0.06f});
  // The whole set of marks goes into the glowing slot at night, while the board itself stays plain
  // so that the contrast remains.
  b.slot(night ? kGlow : kPlain).color(mark);
  for (int i = 0; i < 3; ++i) {
    // Seen from the road (looking along -Z), local +X is on the driver's left.
    const float x = (float(i) - 1.0f) * 0.75f * -turn;
    // A chevron is two bars leaning opposite ways that meet in a tip at the board's mid height.
    // For turn = 1 the upper bar is rolled by -45 degrees and the lower by +45, which puts the tip
    // toward local -X, the driver's right. turn = -1 swaps the angles and so flips the tip.
    for (float s : {-1.0f, 1.0f}) {
      b.push(Vec3{x, 1.9f + s * 0.15f, 0.04f}, Quat::euler(0, 0, -s * 45.0f * turn));
      b.box({0, 0, 0}, {0.12f, 0.42f, 0.03f});
      b.pop();
    }
  }
}

// --- India ---------------------------------------------------------------------------------------

void rickshaw(MeshBuilder& b, Vec3 at, float yaw_deg) {
  // Built with its front toward +X. The wheels push their own frames inside this one, so the
  // pushes and pops must stay paired or whatever is drawn next ends up in the wrong place.
  b.push(at, Quat::euler(0, yaw_deg, 0));
  b.slot(kPlain).color(hex(0x2E8A3E));
  b.box({0, 0.55f, 0}, {2.3f, 0.55f, 1.25f});
  b.color(hex(0xF2C21C));
  b.box({0.35f, 1.0f, 0}, {1.5f, 0.35f, 1.2f});
  b.color(hex(0xE8B814));
  b.tapered_box({-0.05f, 1.2f, 0}, {2.0f, 0.75f, 1.35f}, 0.92f, 0.9f);
  b.color(hex(0x1A1A1A));
  b.box({-0.05f, 1.97f, 0}, {1.9f, 0.06f, 1.25f});
  b.color(hex(0x2A3440));
  b.box({0.95f, 1.35f, 0}, {0.05f, 0.5f, 1.0f});  // windscreen
  b.color(hex(0x141414));
  // One wheel in front and two behind. The hub height equals the wheel radius, 0.26, so the tyres
  // touch the ground.
  for (const Vec3& w : {Vec3{1.05f, 0.26f, 0}, Vec3{-0.75f, 0.26f, 0.62f}, Vec3{-0.75f, 0.26f, -0.62f}}) {
    b.push(w, Quat::euler(90, 0, 0));
    // A cylinder grows along +Y from its base. Turned 90 degrees about X it lies across the
    // vehicle, and starting at -0.07 puts half of its 0.14 m width on each side of the hub.
    b.cylinder({0, -0.07f, 0}, 0.26f, 0.14f, 8);
    b.pop();
  }
  b.pop();
}

void rickshaw_stand(MeshBuilder& b) {
  // Parks three side by side at x = -1.7, 0 and 1.7, each swung 65 degrees, with the stand's sign
  // past the last one.
  for (int i = 0; i < 3; ++i) rickshaw(b, {(float(i) - 1.0f) * 1.7f, 0, 0}, 65);
  b.slot(kMetal).color(hex(0x3A3E44));
  post(b, {3.0f, 0, 0.6f}, 0.05f, 2.6f);
  b.slot(kPlain).color(hex(0xF2C21C));
  b.box({3.0f, 2.4f, 0.6f}, {0.9f, 0.5f, 0.05f});
}

// Takes five numbers from the generator, four for the fruit and one for the cloth. Changing that
// count shifts the choice of every prop placed after this stall.
void market_stall(MeshBuilder& b, Rng& r) {
  const Color cloth[] = {hex(0xE04030), hex(0x30A050), hex(0xF0B020), hex(0x3060C0), hex(0xD040A0)};
  b.slot(kPlain).color(hex(0x6A4A30));
  // The posts on the road side are 2.2 m and the rear ones 2.6 m, to follow the slope of the cloth
  // above.
  for (float x : {-1.4f, 1.4f})
    for (float z : {-0.8f, 0.8f}) post(b, {x, 0, z}, 0.05f, z > 0 ? 2.2f : 2.6f);
  b.box({0, 0.85f, 0}, {2.6f, 0.1f, 1.4f});
  const Color fruit[] = {hex(0xF08020), hex(0xD02020), hex(0x70B030), hex(0xF0D040)};
  for (int i = 0; i < 4; ++i) {
    b.color(fruit[r.pick(4)]);
    b.box({-0.9f + float(i) * 0.6f, 1.0f, 0.2f}, {0.5f, 0.2f, 0.7f});
  }
  b.color(cloth[r.pick(5)]);
  // A tilt of 12 degrees lowers the edge toward the road. Over the front posts the cloth is at
  // about 2.30 m and over the rear ones at about 2.64 m, just above both, so a change to the posts
  // needs a matching change here.
  b.push(Vec3{0, 2.45f, 0.1f}, Quat::euler(12, 0, 0));
  b.box({0, 0, 0}, {3.1f, 0.06f, 2.1f});
  b.pop();
}

// A triumphal gate of sandstone with a white dome over it and little domed kiosks at its corners.
void domed_gate(MeshBuilder& b) {
  b.slot(kPlain).color(hex(0xD8A070));
  // Outline of the gate as one polygon: up the left side, over the top, down the right and back
  // along the inside of the opening, so the arch is part of the outline and not a hole.
  std::vector<Vec2> face = {{-11, 0}, {-11, 20}, {11, 20}, {11, 0}, {5, 0}, {5, 10}};
  // Runs from 1 to 11 because the ends of the arc, (5, 10) and (-5, 10), are given as explicit
  // points; including 0 and 12 would double them. At k = 6 the crown is at 10 + 5 = 15 m, leaving
  // 5 m of stone above it.
  for (int k = 1; k < 12; ++k) {
    const float a = kPi * float(k) / 12.0f;
    face.push_back({5 * plat::cos(a), 10 + 5 * plat::sin(a)});
  }
  face.push_back({-5, 10});
  face.push_back({-5, 0});
  // Turns the extruded shape so that its 22 m face runs along X, under the slab of 23 by 7 m that
  // is drawn without a turn.
  b.push(Vec3{0, 0, 0}, Quat::euler(0, 90, 0));
  b.extrude_profile(face, 3.0f);
  b.pop();
  b.color(hex(0xC08860));
  b.box({0, 20.5f, 0}, {23, 1.0f, 7});
  b.color(hex(0xF4ECE0));
  // The drum fills 21 to 24 m, and the dome of radius 4.4 starts where it ends, slightly wider to
  // form a lip. The spire begins at 28.3, just under the dome's top at 28.4, so no gap shows.
  b.cylinder({0, 21, 0}, 4.2f, 3, 14);
  b.sphere({0, 24, 0}, 4.4f, 14, 6, true);
  b.frustum({0, 28.3f, 0}, 0.5f, 0.0f, 3, 6);
  for (float x : {-9.5f, 9.5f})
    for (float z : {-2.2f, 2.2f}) {
      // Set again for each kiosk, because the white of the previous dome is still the current
      // colour.
      b.color(hex(0xD8A070));
      for (float dx : {-0.7f, 0.7f}) b.box({x + dx, 22.5f, z}, {0.3f, 3.0f, 0.3f});
      b.color(hex(0xF4ECE0));
      b.sphere({x, 24.2f, z}, 1.3f, 8, 4, true);
    }
}

// --- Rome ----------------------------------------------------------------------------------------

void cypress(MeshBuilder& b, Vec3 at, float h) {
  b.slot(kPlain).color(hex(0x5A4030));
  post(b, at, 0.15f, 0.8f);
  b.slot(kLeaves).color(hex(0x2E5A2C));
  // Girth is fixed and only the heights scale with h: a 10 m tree is widest, 0.95 m, at 3 m. h has
  // to stay above about 3.4 m, or the third point would drop below the second and fold the
  // profile; the calls here use 7 to 10. The foliage starts at 0.5 m and hides the top of the 0.8
  // m trunk.
  b.lathe({{0, 0.5f}, {0.7f, 1.0f}, {0.95f, h * 0.3f}, {0.8f, h * 0.65f}, {0.35f, h * 0.92f}, {0, h}}, 8, at);
}

void column(MeshBuilder& b, Vec3 at, float h, bool broken) {
  b.slot(kPlain).color(hex(0xE8DCC4));
  b.box(at + Vec3{0, 0.2f, 0}, {1.3f, 0.4f, 1.3f});
  // A whole shaft is h - 0.8 long, leaving 0.4 m each for base and capital: for h = 6 it runs from
  // 0.4 to 5.6. A broken one is 55 percent of h, here 3.3 m, and gets no capital.
  b.cylinder(at + Vec3{0, 0.4f, 0}, 0.45f, broken ? h * 0.55f : h - 0.8f, 10, true);
  if (!broken) b.box(at + Vec3{0, h - 0.2f, 0}, {1.2f, 0.4f, 1.2f});
}

void columns(MeshBuilder& b) {
  // The column at x = 2.4 is the broken one, so the lintel below has to leave it out.
  for (int i = 0; i < 3; ++i) column(b, {(float(i) - 1.0f) * 2.4f, 0, 0}, 6, i == 2);
  b.slot(kPlain).color(hex(0xE0D2B8));
  // Spans x from -3.3 to 0.9 over the two whole columns at -2.4 and 0, with its underside at 6.0,
  // exactly the top of their capitals.
  b.box({-1.2f, 6.3f, 0}, {4.2f, 0.6f, 1.3f});
  b.box({2.6f, 0.25f, 0.8f}, {1.6f, 0.5f, 0.9f});  // a fallen drum
}

void fountain(MeshBuilder& b) {
  b.slot(kPlain).color(hex(0xD8CCB4));
  // The profile goes up the outside, over the rim and down to an inner floor at 0.45 m. The water
  // starts on that floor and has the same 1.95 m radius, its surface 12 cm under the rim.
  b.lathe({{0, 0}, {2.3f, 0}, {2.3f, 0.6f}, {2.0f, 0.65f}, {1.95f, 0.45f}, {0, 0.45f}}, 16);
  b.lathe({{0.45f, 0.45f}, {0.3f, 1.2f}, {0.3f, 1.6f}, {1.0f, 1.8f}, {1.05f, 2.0f}, {0.9f, 2.0f}, {0, 1.9f}}, 12);
  b.slot(kWater).color(Color::white());
  b.cylinder({0, 0.45f, 0}, 1.95f, 0.08f, 16);
  b.frustum({0, 1.9f, 0}, 0.1f, 0.03f, 0.9f, 6);
  b.frustum({0, 0.5f, 0}, 0.9f, 0.5f, 0.25f, 10, false);
}

// A round arena: three tiers of arcades on a solid inner wall, one side broken down.
void arena(MeshBuilder& b, Vec3 at, float r) {
  const int n = 36;
  const float tier = 10;
  b.slot(kPlain).color(hex(0xB8A080));
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * float(i) / n, a1 = 2 * kPi * float(i + 1) / n;
    // Nine of every twelve segments have three tiers and the other three have two, so the wall
    // drops in three places of 30 degrees each: segments 9 to 11, 21 to 23 and 33 to 35. The loop
    // for the piers repeats this test and must stay the same, or the arcades and the inner wall
    // would differ in height.
    const int tiers = (i % 12 < 9) ? 3 : 2;
    const float h = tier * float(tiers) - 1;
    const float ri = r * 0.9f;
    const Vec3 p0 = at + Vec3{plat::cos(a0) * ri, 0, plat::sin(a0) * ri}, p1 = at + Vec3{plat::cos(a1) * ri, 0, plat::sin(a1) * ri};
    // The same quad is given twice with opposite winding, so the wall can be seen from inside the
    // arena as well as from outside. It stands at 0.9 r, behind the piers, and closes the view
    // through the arches.
    b.quad(p1, p1 + Vec3{0, h, 0}, p0 + Vec3{0, h, 0}, p0);
    b.quad(p0, p0 + Vec3{0, h, 0}, p1 + Vec3{0, h, 0}, p1);
  }
  for (int i = 0; i < n; ++i) {
    // Piers stand at the boundary between segments (am) and bands over the middle (a), so each
    // band reaches from one pier to the next.
    const float a = 2 * kPi * (float(i) + 0.5f) / n, am = 2 * kPi * float(i) / n;
    const int tiers = (i % 12 < 9) ? 3 : 2;
    // Arc length of one segment, about 6.28 m for r = 36. The bands add 0.2 m so that straight
    // pieces overlap at the corners.
    const float seg = 2 * kPi * r / n;
    b.color(hex(0xE0CCA4));
    // A pier between two arches, and the bands over the arches, tier by tier.
    b.push(at + Vec3{plat::cos(am) * r, 0, plat::sin(am) * r}, Quat::look_rotation(Vec3{plat::cos(am), 0, plat::sin(am)}));
    b.box({0, tier * float(tiers) * 0.5f, 0}, {1.6f, tier * float(tiers), 1.6f});
    b.pop();
    b.push(at + Vec3{plat::cos(a) * r, 0, plat::sin(a) * r}, Quat::look_rotation(Vec3{plat::cos(a), 0, plat::sin(a)}));
    // Each band is 2.4 m high with its top flush with its tier: tier 0 covers 7.6 to 10 m. What
    // stays open below it, between two piers, reads as the arch.
    for (int t = 0; t < tiers; ++t) b.box({0, tier * float(t + 1) - 1.2f, 0}, {seg + 0.2f, 2.4f, 1.8f});
    b.pop();
  }
}

// --- Usa -----------------------------------------------------------------------------------------

void water_tower(MeshBuilder& b) {
  b.slot(kMetal).color(hex(0x8A9096));
  for (float x : {-3.5f, 3.5f})
    for (float z : {-3.5f, 3.5f}) {
      // The feet are splayed to 1.25 times the spacing of the tops: 4.375 m out at the ground, 3.5
      // m at a height of 18 m.
      const Vec3 foot{x * 1.25f, 0, z * 1.25f}, top{x, 18, z};
      const Vec3 d = top - foot;
      // A box stretched along local Z is aimed from foot to top. The legs are nearly vertical, so
      // +Z is passed as the up hint; +Y would be almost parallel to the direction and leave the
      // roll badly defined.
      b.push((foot + top) * 0.5f, Quat::look_rotation(d.normalized(), Vec3{0, 0, 1}));
      b.box({0, 0, 0}, {0.5f, 0.5f, d.length()});
      b.pop();
    }
  // The braces use the same 4.0 m at both heights. The leaning legs are at about 4.08 m at the
  // lower level and 3.79 m at the upper, close enough for the 0.5 m thick legs to meet them.
  for (float y : {6.0f, 12.0f}) {
    b.box({0, y, -4.0f}, {8.6f, 0.25f, 0.25f});
    b.box({0, y, 4.0f}, {8.6f, 0.25f, 0.25f});
    b.box({-4.0f, y, 0}, {0.25f, 0.25f, 8.6f});
    b.box({4.0f, y, 0}, {0.25f, 0.25f, 8.6f});
  }
  b.cylinder({0, 0, 0}, 0.6f, 18, 8, false);
  b.color(hex(0xE4E8E4));
  b.lathe({{0, 17.6f}, {3.5f, 18.0f}, {5.4f, 19.2f}, {5.5f, 25.0f}, {5.2f, 26.0f}, {2.5f, 28.3f}, {0, 29.0f}}, 16);
  b.color(hex(0xC83A2A));
  // The stripe is only about 0.1 m wider than the tank, so it needs the same 16 sides. With other
  // facets the tank's corners, at about 5.47 m, could come through the flats of the stripe at
  // about 5.45 m.
  b.cylinder({0, 22.0f, 0}, 5.56f, 1.2f, 16, false);
  b.color(hex(0x5A5E62));
  ring(b, {0, 19.4f, 0}, 5.8f, 0.12f, 16);
}

void billboard(MeshBuilder& b, Rng& r) {
  const Color bg[] = {hex(0xF2E6C8), hex(0x2A5AA8), hex(0xD83A2A), hex(0x2E2E30), hex(0xF0C020)};
  const Color ink[] = {hex(0xD83A2A), hex(0xF2F2F2), hex(0xF2E6C8), hex(0xF0C020), hex(0x1E3A7A)};
  // One draw picks background and ink together, as the two tables are matched by index. Separate
  // draws could give red on red.
  const int k = r.pick(5);
  b.slot(kMetal).color(hex(0x5A5E62));
  for (float x : {-2.6f, 2.6f}) b.box({x, 2.6f, -0.2f}, {0.3f, 5.2f, 0.3f});
  b.box({0, 4.6f, 0.25f}, {8.4f, 0.12f, 0.8f});  // catwalk
  b.slot(kPlain).color(hex(0xE8E8E4));
  b.box({0, 6.3f, -0.05f}, {8.4f, 3.4f, 0.2f});
  b.color(bg[k]);
  // Panel, poster and lettering step outward: their front faces are at z = 0.05, 0.08 and 0.12, so
  // no two of them share a plane and flicker.
  b.box({0, 6.3f, 0.06f}, {8.0f, 3.0f, 0.04f});
  b.color(ink[k]);
  b.box({-1.2f, 6.8f, 0.1f}, {4.6f, 0.8f, 0.04f});
  b.box({-1.9f, 5.8f, 0.1f}, {3.2f, 0.4f, 0.04f});
  b.sphere({2.4f, 6.3f, 0.09f}, 1.1f, 10, 4, true);
}

void hydrant(MeshBuilder& b, Vec3 at) {
  b.slot(kPlain).color(hex(0xD8281E));
  b.lathe({{0.17f, 0}, {0.13f, 0.1f}, {0.13f, 0.55f}, {0.17f, 0.58f}, {0, 0.8f}}, 6, at);
  b.box(at + Vec3{0, 0.42f, 0}, {0.42f, 0.1f, 0.1f});
  b.box(at + Vec3{0, 0.4f, 0.12f}, {0.12f, 0.14f, 0.14f});
}

void traffic_light(MeshBuilder& b) {
  b.slot(kMetal).color(hex(0x4A4E52));
  post(b, {0, 0, 0}, 0.12f, 5.6f, 8);
  // The arm runs toward the road at 5.5 m height and carries the signal head at its end, 2.7 m
  // from the post.
  b.box({0, 5.5f, 1.4f}, {0.14f, 0.14f, 2.9f});
  b.slot(kPlain).color(hex(0xE8B818));
  b.box({0, 4.85f, 2.7f}, {0.42f, 1.2f, 0.32f});
  // Only the top lamp has a bright colour. The other two are dark shades, so they look unlit
  // although all three use the glowing slot.
  const Color lamp[] = {hex(0xFF3020), hex(0x4A3A10), hex(0x104A20)};
  b.slot(kGlow);
  for (int i = 0; i < 3; ++i) {
    b.color(lamp[i]);
    b.box({0, 5.2f - float(i) * 0.36f, 2.87f}, {0.24f, 0.24f, 0.04f});
  }
  b.box({0, 5.2f, 2.53f}, {0.24f, 0.24f, 0.04f});
}

// --- London --------------------------------------------------------------------------------------

void phone_box(MeshBuilder& b) {
  const Color red = hex(0xC8141E);
  b.slot(kPlain).color(red);
  b.box({0, 0.05f, 0}, {1.1f, 0.1f, 1.1f});
  b.box({0, 1.3f, 0}, {0.96f, 2.4f, 0.96f});
  b.tapered_box({0, 2.5f, 0}, {1.08f, 0.3f, 1.08f}, 0.75f, 0.75f);
  b.color(hex(0x30363E));
  // Two crossed boxes put panes on all four sides. Each is 0.98 m in one direction against the
  // body's 0.96, so it shows by 1 cm on two opposite faces; the bars at 1.0 m stand out 1 cm more.
  b.box({0, 1.35f, 0}, {0.8f, 1.5f, 0.98f});
  b.box({0, 1.35f, 0}, {0.98f, 1.5f, 0.8f});
  b.color(red);
  for (float y : {0.95f, 1.35f, 1.75f}) {
    b.box({0, y, 0}, {0.82f, 0.05f, 1.0f});
    b.box({0, y, 0}, {1.0f, 0.05f, 0.82f});
  }
  b.slot(kGlow).color(hex(0xF4F0E0));
  b.box({0, 2.25f, 0}, {0.7f, 0.16f, 1.0f});
  b.box({0, 2.25f, 0}, {1.0f, 0.16f, 0.7f});
}

void bus_shelter(MeshBuilder& b) {
  b.slot(kMetal).color(hex(0x202428));
  for (float x : {-2.0f, 2.0f})
    for (float z : {-0.6f, 0.6f}) b.box({x, 1.2f, z}, {0.08f, 2.4f, 0.08f});
  b.box({0, 2.45f, 0}, {4.4f, 0.1f, 1.6f});
  b.slot(kGlass).color(hex(0x9AB0C0));
  b.box({0, 1.3f, -0.62f}, {4.0f, 1.9f, 0.03f});
  b.slot(kPlain).color(hex(0xC8141E));
  b.box({2.4f, 2.0f, 0.6f}, {0.06f, 0.8f, 0.5f});  // the stop's sign
  post(b, {2.4f, 0, 0.6f}, 0.04f, 1.6f);
  // The bench draws round the current origin, so it is moved back 0.2 m here. Its backrest then
  // comes to z = -0.4, in front of the rear glass at -0.62.
  b.push(Vec3{0, 0, -0.2f});
  bench(b, hex(0x5A4030), hex(0x202428));
  b.pop();
}

// A red double-decker at the kerb of a side street, along +X.
void bus(MeshBuilder& b) {
  b.slot(kPlain).color(hex(0xC8141E));
  b.box({0, 2.35f, 0}, {10.8f, 3.9f, 2.5f});
  b.color(hex(0x1E242C));
  // One pass per deck. The first box shows 2 cm beyond the body along both sides and the second 2
  // cm beyond both ends, which gives windows all round without cutting the body.
  for (float y : {1.95f, 3.5f}) {
    b.box({0, y, 0}, {10.2f, 0.85f, 2.54f});
    b.box({0, y, 0}, {10.84f, 0.85f, 2.1f});
  }
  b.color(hex(0xF0F0E8));
  b.box({0, 2.75f, 0}, {10.82f, 0.12f, 2.52f});
  b.color(hex(0x141414));
  for (float x : {-3.6f, 3.4f})
    for (float z : {-1.05f, 1.05f}) {
      b.push(Vec3{x, 0.5f, z}, Quat::euler(90, 0, 0));
      b.cylinder({0, -0.17f, 0}, 0.5f, 0.34f, 10);
      b.pop();
    }
}

void bollards(MeshBuilder& b, int n) {
  for (int i = 0; i < n; ++i) {
    const Vec3 at{(float(i) - float(n - 1) * 0.5f) * 1.4f, 0, 0};
    b.slot(kMetal).color(hex(0x16181A));
    b.lathe({{0.15f, 0}, {0.11f, 0.2f}, {0.11f, 0.86f}, {0.08f, 0.98f}, {0, 1.02f}}, 6, at);
    b.slot(kPlain).color(hex(0xC8A040));
    // The band is 8 mm wider than the post and has the same six sides, so its faces lie parallel
    // to those under it.
    b.cylinder(at + Vec3{0, 0.7f, 0}, 0.118f, 0.06f, 6, false);
  }
}

// --- Japan ---------------------------------------------------------------------------------------

void torii(MeshBuilder& b, float s, bool night) {
  // s scales every dimension, base at the ground. At night the red parts glow and so take a darker
  // red; the black lintel and footings stay plain.
  const Color red = night ? hex(0xA02810) : hex(0xE0401C);
  b.slot(night ? kGlow : kPlain).color(red);
  for (float x : {-3.5f * s, 3.5f * s}) b.frustum({x, 0, 0}, 0.42f * s, 0.34f * s, 7.2f * s, 10);
  b.box({0, 5.6f * s, 0}, {9.0f * s, 0.5f * s, 0.45f * s});
  b.box({0, 6.9f * s, 0}, {9.6f * s, 0.55f * s, 0.7f * s});
  b.slot(kPlain).color(hex(0x181818));
  b.tapered_box({0, 7.15f * s, 0}, {10.8f * s, 0.45f * s, 0.9f * s}, 1.08f, 1.0f);
  for (float x : {-3.5f * s, 3.5f * s}) b.box({x, 0.3f * s, 0}, {1.0f * s, 0.6f * s, 1.0f * s});
}

// A string of paper lanterns between two posts.
void lantern_string(MeshBuilder& b, bool night) {
  b.slot(kPlain).color(hex(0x3A2A22));
  for (float x : {-3.0f, 3.0f}) post(b, {x, 0, 0}, 0.07f, 3.6f);
  b.box({0, 3.4f, 0}, {6.0f, 0.03f, 0.03f});
  for (int i = 0; i < 5; ++i) {
    const float x = -2.2f + float(i) * 1.1f;
    // Set inside the loop because the black cap of the previous lantern left the plain slot
    // active.
    b.slot(kGlow).color(i % 2 ? hex(0xFFE8C0) : (night ? hex(0xFF4A30) : hex(0xE03A24)));
    b.push(Vec3{x, 3.0f, 0}, Quat{}, Vec3{1, 1.3f, 1});
    b.sphere({0, 0, 0}, 0.24f, 6, 4);
    b.pop();
    b.slot(kPlain).color(hex(0x181818));
    b.cylinder({x, 2.66f, 0}, 0.13f, 0.05f, 6);
  }
}

void vending_machines(MeshBuilder& b, Rng& r) {
  const Color body[] = {hex(0xE8E8EC), hex(0xC82028), hex(0x2050A8)};
  const Color can[] = {hex(0xFF4040), hex(0x40C0FF), hex(0xFFD040), hex(0x60E060), hex(0xFFFFFF)};
  // Each machine draws one body colour and twelve cans, so a pair uses 26 numbers.
  for (int m = 0; m < 2; ++m) {
    const float x = (float(m) - 0.5f) * 1.05f;
    b.slot(kPlain).color(body[r.pick(3)]);
    b.box({x, 0.95f, 0}, {1.0f, 1.9f, 0.8f});
    b.slot(kGlow).color(hex(0xD8ECFF));
    b.box({x, 1.35f, 0.41f}, {0.82f, 0.85f, 0.02f});
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 4; ++c) {
        b.color(can[r.pick(5)]);
        b.box({x - 0.3f + float(c) * 0.2f, 1.1f + float(row) * 0.26f, 0.43f}, {0.1f, 0.16f, 0.02f});
      }
    b.slot(kPlain).color(hex(0x202226));
    b.box({x, 0.35f, 0.41f}, {0.6f, 0.14f, 0.03f});
  }
}

void neon_pole(MeshBuilder& b, Rng& r) {
  const Color neon[] = {hex(0xFF3080), hex(0x30E0FF), hex(0xFFD020), hex(0x80FF40), hex(0xC040FF)};
  b.slot(kMetal).color(hex(0x303238));
  post(b, {0, 0, 0}, 0.1f, 6.8f);
  b.slot(kPlain).color(hex(0x101014));
  b.box({0, 4.6f, 0.05f}, {1.1f, 4.2f, 0.3f});
  b.slot(kGlow).color(neon[r.pick(5)]);
  b.box({0, 4.6f, 0.22f}, {0.9f, 4.0f, 0.04f});
  // A second, independent draw: it may repeat the first colour, and then the blocks blend into the
  // panel behind them.
  b.color(neon[r.pick(5)]);
  for (int i = 0; i < 4; ++i) b.box({0, 3.2f + float(i) * 0.95f, 0.26f}, {0.6f, 0.5f, 0.04f});
}

// --- Dubai ---------------------------------------------------------------------------------------

void dune(MeshBuilder& b, Vec3 at, float w, float h, float yaw_deg, const Color& sand) {
  b.slot(kPlain).color(sand);
  // A unit dome is stretched by the frame's scale, so w is half the length, not the whole, and the
  // depth is 0.55 of it. It is sunk by 15 percent of h, which buries the rim and leaves 0.85 h
  // showing: about 8.5 m for h = 10.
  b.push(at + Vec3{0, -h * 0.15f, 0}, Quat::euler(0, yaw_deg, 0), Vec3{w, h, w * 0.55f});
  b.sphere({0, 0, 0}, 1.0f, 12, 5, true);
  b.pop();
}

// --- France --------------------------------------------------------------------------------------

void parasol_table(MeshBuilder& b, Vec3 at, const Color& stripe) {
  b.slot(kMetal).color(hex(0x2A2C2E));
  b.frustum(at, 0.25f, 0.04f, 0.1f, 6, false);
  b.cylinder(at + Vec3{0, 0.72f, 0}, 0.35f, 0.05f, 8);
  post(b, at, 0.025f, 2.4f, 4);
  b.slot(kPlain).color(hex(0xB07A40));
  for (int c = 0; c < 3; ++c) {
    const float a = 2 * kPi * float(c) / 3.0f;
    b.box(at + Vec3{plat::cos(a) * 0.6f, 0.25f, plat::sin(a) * 0.6f}, {0.38f, 0.5f, 0.38f});
  }
  // The canopy in alternating panels.
  b.slot(kPlain);
  // Has to be even: the colours alternate by i, and an odd count would put two equal panels side
  // by side where the circle closes.
  const int n = 8;
  const Vec3 top = at + Vec3{0, 2.55f, 0};
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * kPi * float(i) / n, a1 = 2 * kPi * float(i + 1) / n;
    const Vec3 p0 = at + Vec3{plat::cos(a0) * 1.5f, 2.05f, plat::sin(a0) * 1.5f};
    const Vec3 p1 = at + Vec3{plat::cos(a1) * 1.5f, 2.05f, plat::sin(a1) * 1.5f};
    b.color(i % 2 ? Color::hex(0xF4F0E8) : stripe);
    // Each panel is given in both windings, so the canopy is also visible from underneath.
    b.tri(top, p1, p0);
    b.tri(top, p0, p1);
  }
}

void cafe(MeshBuilder& b, Rng& r) {
  const Color stripe[] = {hex(0xC82030), hex(0x2A5A9A), hex(0x2E7A40)};
  // Drawn once so that the three tables of one café share a colour.
  const Color s = stripe[r.pick(3)];
  for (int i = 0; i < 3; ++i) parasol_table(b, {(float(i) - 1.0f) * 3.3f, 0, r.range(-0.3f, 0.3f)}, s);  // three tables a café
}

void planter(MeshBuilder& b) {
  b.slot(kPlain).color(hex(0xD8CCB0));
  b.box({0, 0.35f, 0}, {1.0f, 0.7f, 1.0f});
  b.slot(kLeaves).color(hex(0x3A7A30));
  // The ball reaches down to 0.55 m, below the box's top at 0.7, so it looks planted and not
  // balanced on the edge.
  b.sphere({0, 1.15f, 0}, 0.6f, 7, 4);
}

// --- Ship ----------------------------------------------------------------------------------------

void mooring_bollards(MeshBuilder& b) {
  b.slot(kMetal).color(hex(0x1E2022));
  b.box({0, 0.08f, 0}, {1.8f, 0.16f, 0.7f});
  for (float x : {-0.5f, 0.5f}) b.lathe({{0.26f, 0.1f}, {0.22f, 0.3f}, {0.22f, 0.55f}, {0.34f, 0.62f}, {0.34f, 0.7f}, {0, 0.7f}}, 8, {x, 0, 0});
}

void life_ring_post(MeshBuilder& b) {
  b.slot(kMetal).color(hex(0xD8D8D0));
  b.box({0, 0.75f, -0.08f}, {0.1f, 1.5f, 0.1f});
  // The ring stands up facing the road: its axis turned from +Y to +Z.
  b.push(Vec3{0, 1.05f, 0.02f}, Quat::euler(90, 0, 0));
  b.slot(kPlain).color(hex(0xF05A18));
  ring(b, {0, 0, 0}, 0.3f, 0.075f, 12);
  b.color(hex(0xF4F4F0));
  // White bands at 45, 135, 225 and 315 degrees. They are placed in the ring's own flat frame,
  // inside the push that stands it up, with local Z along the tube.
  for (int q = 0; q < 4; ++q) {
    const float a = (float(q) + 0.5f) * kPi * 0.5f;
    b.push(Vec3{plat::cos(a) * 0.3f, 0, plat::sin(a) * 0.3f}, Quat::look_rotation(Vec3{-plat::sin(a), 0, plat::cos(a)}));
    // 0.17 m thick against the tube's 0.15 m, so a band wraps the tube, and 0.1 m long along it.
    b.box({0, 0, 0}, {0.17f, 0.17f, 0.1f});
    b.pop();
  }
  b.pop();
}

void crates(MeshBuilder& b, Rng& r) {
  const Color c[] = {hex(0x8A6A40), hex(0x2A6AB0), hex(0xC03A28)};
  for (int i = 0; i < 3; ++i) {
    b.slot(kPlain).color(c[r.pick(3)]);
    // Used for the height of the centre too, so a crate of any size stands on the ground. The
    // largest, 1.3 m, still fits the 1.4 m spacing.
    const float s = r.range(0.9f, 1.3f);
    b.box({(float(i) - 1.0f) * 1.4f, s * 0.5f, r.range(-0.3f, 0.3f)}, {s, s, s});
  }
  b.box({-0.7f, 1.55f, 0}, {0.9f, 0.9f, 0.9f});
}

// The ship's bridge and funnel, standing over the stern of the deck.
void bridge(MeshBuilder& b) {
  b.slot(kPlain).color(hex(0xF0F0EC));
  b.box({0, 6, 0}, {32, 12, 14});
  b.box({0, 15, 0}, {26, 6, 12});
  b.box({0, 20, 0}, {20, 4, 10});
  b.color(hex(0x283440));
  // The size of a window band follows the block it belongs to: y above 19 the top one, above 14
  // the middle one, otherwise the base. Each is 0.1 m larger than its block and so stands out 5
  // cm; y = 15.5 gives 26.1 by 12.1 round the 26 by 12 block.
  for (float y : {4.0f, 8.5f, 15.5f, 20.5f}) b.box({0, y, 0}, {y > 14 ? (y > 19 ? 20.1f : 26.1f) : 32.1f, 1.2f, y > 19 ? 10.1f : (y > 14 ? 12.1f : 14.1f)});
  b.color(hex(0xC03A28));
  b.tapered_box({0, 22, -2}, {6, 10, 5}, 0.85f, 0.85f);
  b.color(hex(0x1A1A1A));
  b.box({0, 32.5f, -2}, {5.2f, 1.2f, 4.3f});
  b.slot(kMetal).color(hex(0xD8D8D0));
  post(b, {6, 22, 0}, 0.2f, 9);
  b.box({6, 29, 0}, {4, 0.2f, 0.2f});
}

// --- placing -------------------------------------------------------------------------------------

// One prop between the wall and the first row of houses: what it is and how much room it needs.
struct Item {
  // Means something only together with the location: kind 0 is a rickshaw stand in India and a
  // phone box in London. pick_item and build_item must keep the same numbering.
  int kind;
  float reach;  // half its depth (toward the road), m
  float half_len;  // half its length along the road, m
};

// One draw decides the kind. The limits are cumulative, so a share is the difference between
// neighbours. The sizes are typed in by hand and have to be updated when a prop's shape changes,
// since dress_streets spaces and clears props by them alone.
Item pick_item(Location l, Rng& r) {
  const float x = r.next();
  switch (l) {
    // Shares of 30, 30, 25 and 15 percent: x = 0.7 falls between 0.6 and 0.85 and gives kind 2,
    // the pair of palms.
    case Location::india: return x < 0.3f ? Item{0, 1.0f, 4.2f} : x < 0.6f ? Item{1, 1.2f, 1.7f} : x < 0.85f ? Item{2, 1.0f, 2.5f} : Item{3, 0.4f, 1.0f};
    case Location::rome: return x < 0.35f ? Item{0, 1.0f, 3.0f} : x < 0.6f ? Item{1, 1.0f, 3.6f} : x < 0.8f ? Item{2, 2.4f, 2.4f} : Item{3, 0.4f, 1.0f};
    case Location::usa: return x < 0.3f ? Item{0, 0.6f, 4.3f} : x < 0.55f ? Item{1, 0.3f, 0.3f} : x < 0.75f ? Item{2, 0.4f, 0.4f} : x < 0.9f ? Item{3, 0.6f, 2.0f} : Item{4, 0.4f, 1.2f};
    // The bus (kind 2) is the long one: half length 5.5 for its 10.84 m, and just 12 percent of
    // the picks.
    case Location::london: return x < 0.3f ? Item{0, 0.6f, 0.6f} : x < 0.5f ? Item{1, 0.9f, 2.6f} : x < 0.62f ? Item{2, 1.3f, 5.5f} : x < 0.85f ? Item{3, 0.2f, 3.0f} : Item{4, 0.4f, 1.0f};
    case Location::japan: return x < 0.35f ? Item{0, 0.2f, 3.1f} : x < 0.6f ? Item{1, 0.5f, 1.1f} : x < 0.85f ? Item{2, 0.3f, 0.6f} : Item{3, 0.6f, 4.8f};
    case Location::dubai: return x < 0.4f ? Item{0, 2.0f, 2.0f} : x < 0.6f ? Item{1, 2.0f, 4.0f} : x < 0.8f ? Item{2, 0.3f, 3.2f} : Item{3, 2.4f, 5.0f};
    case Location::france: return x < 0.45f ? Item{0, 1.6f, 5.0f} : x < 0.75f ? Item{1, 0.4f, 1.0f} : Item{2, 0.6f, 0.6f};
    case Location::ship:
    default: return x < 0.3f ? Item{0, 0.4f, 0.9f} : x < 0.55f ? Item{1, 0.2f, 0.4f} : x < 0.75f ? Item{2, 0.5f, 2.0f} : x < 0.9f ? Item{3, 0.7f, 2.2f} : Item{4, 0.4f, 1.8f};
  }
}

// Draws the prop into the current frame, so the caller has to push position and heading first. In
// each case the last branch is a plain else: a new kind added to pick_item without a branch here
// would be drawn as that last prop.
void build_item(Location l, MeshBuilder& b, const Item& it, Rng& r, bool night) {
  switch (l) {
    case Location::india:
      if (it.kind == 0) rickshaw_stand(b);
      else if (it.kind == 1) market_stall(b, r);
      else if (it.kind == 2) {
        palm(b, {-1.2f, 0, 0}, r.range(6, 8));
        palm(b, {1.4f, 0, 0.3f}, r.range(7, 9));
      } else bench(b, hex(0x8A5A30), hex(0x2A2C30));
      break;
    case Location::rome:
      if (it.kind == 0) {
        cypress(b, {-1.6f, 0, 0}, r.range(7, 10));
        cypress(b, {1.6f, 0, 0}, r.range(7, 10));
      } else if (it.kind == 1) columns(b);
      else if (it.kind == 2) fountain(b);
      else bench(b, hex(0xD8CCB4), hex(0xB8AC94));
      break;
    case Location::usa:
      if (it.kind == 0) billboard(b, r);
      else if (it.kind == 1) hydrant(b, {0, 0, 0});
      else if (it.kind == 2) traffic_light(b);
      else if (it.kind == 3) tyre_stacks(b, 5, hex(0xF0C818));
      else cones(b, r, 4);
      break;
    case Location::london:
      if (it.kind == 0) phone_box(b);
      else if (it.kind == 1) bus_shelter(b);
      else if (it.kind == 2) bus(b);
      else if (it.kind == 3) bollards(b, 5);
      else bench(b, hex(0x4A3A2A), hex(0x16181A));
      break;
    case Location::japan:
      if (it.kind == 0) lantern_string(b, night);
      else if (it.kind == 1) vending_machines(b, r);
      else if (it.kind == 2) neon_pole(b, r);
      else torii(b, 0.8f, night);
      break;
    case Location::dubai:
      if (it.kind == 0) palm(b, {0, 0, 0}, r.range(7, 10));
      else if (it.kind == 1) {
        palm(b, {-2.2f, 0, 0}, r.range(7, 9));
        palm(b, {2.2f, 0, 0.4f}, r.range(8, 10));
      } else if (it.kind == 2) water_barriers(b, 5, hex(0x2060D0), hex(0xF4F4F4));
      else dune(b, {0, 0, 0}, 4.6f, r.range(1.2f, 2.0f), 90, hex(0xE8CC98));
      break;
    case Location::france:
      if (it.kind == 0) cafe(b, r);
      else if (it.kind == 1) bench(b, hex(0x2E4A36), hex(0x1E2A22));
      else planter(b);
      break;
    case Location::ship:
    default:
      if (it.kind == 0) mooring_bollards(b);
      else if (it.kind == 1) life_ring_post(b);
      else if (it.kind == 2) cones(b, r, 4);
      else if (it.kind == 3) crates(b, r);
      else tyre_stacks(b, 4, hex(0xF0C818));
      break;
  }
}

}  // namespace

// Keeps a pointer to the line, not a copy, so the line must outlive the grid and keep its points
// unchanged. Cells are at least 1 m, which avoids a division by zero and limits how many there
// are.
CourseGrid::CourseGrid(const std::vector<Vec2>& line, bool closed, float reach, float cell)
    : line_(&line), reach_(reach), cell_(std::max(cell, 1.0f)) {
  const std::size_t n = line.size();
  // A closed line has one segment more, from the last point back to the first; an open one stops a
  // point earlier. An empty line files nothing.
  for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
    const Vec2 a = line[i], b = line[(i + 1) % n];
    // The segment's bounding box grown by reach: a point within reach of the segment lies in one
    // of these cells. floor is needed because a plain cast rounds toward zero and would merge the
    // cells on both sides of the axis. With cells of 8 m and reach 4, x from 10 to 20 gives
    // floor(6 / 8) = 0 to floor(24 / 8) = 3.
    const int x0 = int(std::floor((std::min(a.x, b.x) - reach) / cell_)), x1 = int(std::floor((std::max(a.x, b.x) + reach) / cell_));
    const int z0 = int(std::floor((std::min(a.y, b.y) - reach) / cell_)), z1 = int(std::floor((std::max(a.y, b.y) + reach) / cell_));
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) cells_[key(x, z)].push_back(uint32_t(i));
  }
}

float CourseGrid::distance(Vec2 p) const {
  const auto it = cells_.find(key(int(std::floor(p.x / cell_)), int(std::floor(p.y / cell_))));
  // No segment was filed here, so the course is at least reach away. The answer only says "far";
  // it is no measured distance.
  if (it == cells_.end()) return reach_ + 1.0f;
  // Starting at reach + 1 caps the result there, even when the filed segments are farther off.
  // PropSite::clear therefore asks the grid only when the distance it needs is within reach.
  float best = reach_ + 1.0f;
  const std::size_t n = line_->size();
  for (uint32_t i : it->second) best = std::min(best, seg_dist(p, (*line_)[i], (*line_)[(i + 1) % n]));
  return best;
}

void palm(MeshBuilder& b, Vec3 at, float h) {
  b.slot(kPlain).color(hex(0x8A6A48));
  b.frustum(at, 0.22f, 0.14f, h, 6, false);
  b.slot(kLeaves).color(hex(0x3A7A2A));
  // Six fronds, 60 degrees apart. Each box starts at the trunk (z from 0 to 2.6) and is pitched
  // down 25 degrees, so its tip hangs about 1.1 m below the crown.
  for (int i = 0; i < 6; ++i) {
    b.push(at + Vec3{0, h, 0}, Quat::euler(25, float(i) * 60.0f, 0));
    b.box({0, 0, 1.3f}, {0.5f, 0.06f, 2.6f});
    b.pop();
  }
}

void street_lamp(Location l, MeshBuilder& b, Vec3 at, Quat yaw, bool night) {
  // One frame for all styles, popped after the switch; a case has to leave by break, as a return
  // would skip the pop.
  b.push(at, yaw);
  const Color light = night ? hex(0xFFE0A0) : hex(0xE8E4D8);
  switch (l) {
    case Location::france:
      // A boulevard lamp: a fluted post and two lanterns on a scrolled bar.
      b.slot(kMetal).color(hex(0x24302A));
      b.frustum({0, 0, 0}, 0.22f, 0.1f, 0.6f, 6, false);
      b.cylinder({0, 0.6f, 0}, 0.07f, 3.7f, 6, false);
      // The bar runs along Z, so one lantern hangs toward the road and the other away from it.
      b.box({0, 4.1f, 0}, {0.08f, 0.08f, 1.6f});
      for (float z : {-0.75f, 0.75f}) {
        b.slot(kMetal).color(hex(0x24302A));
        b.slot(kGlow).color(light);
        b.lathe({{0.12f, 4.15f}, {0.2f, 4.45f}, {0.14f, 4.75f}, {0, 4.8f}}, 6, {0, 0, z});
      }
      break;
    case Location::london:
      // A cast-iron post with one lantern on top.
      b.slot(kMetal).color(hex(0x16181A));
      b.frustum({0, 0, 0}, 0.2f, 0.09f, 0.7f, 6, false);
      b.cylinder({0, 0.7f, 0}, 0.07f, 4.0f, 6, false);
      b.slot(kGlow).color(light);
      // The parts are stacked by hand: the post ends at 4.7, the lantern spans 4.72 to 5.27 and
      // the roof starts at 5.27. Four sides give the lantern its square shape.
      b.frustum({0, 4.72f, 0}, 0.14f, 0.24f, 0.55f, 4, false);
      b.slot(kMetal).color(hex(0x16181A));
      b.frustum({0, 5.27f, 0}, 0.3f, 0.02f, 0.3f, 4);
      break;
    default:
      b.slot(kMetal).color(hex(0x3A3E44));
      b.cylinder({0, 0, 0}, 0.09f, 6.0f, 6, false);
      b.box({0, 6.0f, 0.6f}, {0.12f, 0.12f, 1.4f});
      b.slot(kGlow).color(light);
      // Sits just under the arm near its end, so the light is 1.2 m nearer the road than the post.
      b.box({0, 5.9f, 1.2f}, {0.3f, 0.1f, 0.5f});
      break;
  }
  b.pop();
}

// Where a ray from the course's middle at `deg` first leaves the course `clearance` metres
// behind, coming in from outside: a spot just off the course that a driver passes.
Vec2 near_spot(const PropSite& s, float deg, float clearance) {
  const Vec2 dir{plat::cos(deg * kDeg2Rad), plat::sin(deg * kDeg2Rad)};
  // radius reaches every point of the course from the middle, so this start is at least wall_off +
  // clearance + 10 from it and the walk begins on clear ground.
  float r = s.radius + s.wall_off + clearance + 10;
  Vec2 best = s.mid + dir * r;
  // Walks inward in 4 m steps and keeps the last clear spot, so the result is at most about 4 m
  // farther out than it could be. It stops at the first blocked step and so does not look for gaps
  // nearer the middle.
  for (; r > 0; r -= 4) {
    const Vec2 p = s.mid + dir * r;
    if (!s.clear(p, clearance, 0)) break;
    best = p;
  }
  return best;
}

// The way the course leaves the start line, over its first 30 m (a finely sampled centre line
// may turn a little in its first metres).
Vec2 start_dir(const std::vector<Vec2>& c) {
  // Needs at least two points; both callers check that before calling.
  std::size_t k = 1;
  while (k + 1 < c.size() && (c[k] - c[0]).length() < 30.0f) ++k;
  const Vec2 d = c[k] - c[0];
  // Points that all but coincide give no direction, so +Z is used instead of dividing by nearly
  // zero.
  return d.length() > 1e-3f ? d / d.length() : Vec2{0, 1};
}

Vec2 ahead_spot(const PropSite& s, float clearance, float aside, float from) {
  const std::vector<Vec2>& c = *s.centre;
  if (c.size() < 2) return s.mid;
  const Vec2 dir = start_dir(c);
  // Right of travel in this ground plane: heading +Z, (0, 1), gives (1, 0), which is +X.
  // dress_streets uses the same rule.
  const Vec2 right{dir.y, -dir.x};
  // Tries every 8 m from `from` up to 1200 m. Only the distance to the course counts, so on a loop
  // the spot found may lie inside it.
  for (float d = from; d < 1200; d += 8) {
    const Vec2 p = c[0] + dir * d + right * aside;
    if (s.clear(p, clearance, 0)) return p;
  }
  // Nothing was clear straight ahead: falls back to the edge of the course in about the same
  // direction, and `aside` and `from` no longer apply.
  return near_spot(s, start_bearing(s), clearance);
}

float start_bearing(const PropSite& s) {
  const std::vector<Vec2>& c = *s.centre;
  if (c.size() < 2) return 0;
  const Vec2 dir = start_dir(c);
  // The bearing is taken from the course's middle to a point 140 m ahead of the start, as
  // near_spot walks its rays from that middle; the driver's own heading would point elsewhere.
  // With the middle at (0, 0), a start at (0, -50) and heading +X, the point is (140, -50) and the
  // bearing about -20 degrees.
  const Vec2 p = c[0] + dir * 140.0f;
  return plat::atan2(p.y - s.mid.y, p.x - s.mid.x) * kRad2Deg;
}

void dress_streets(Location l, MeshBuilder& b, const PropSite& s, bool night, uint32_t seed) {
  const std::vector<Vec2>& c = *s.centre;
  const std::size_t n = c.size();
  if (n < 3) return;
  // Seed and location together set the sequence, so places differ under the same seed. The order
  // of draws is part of the result: one more draw changes the props after it.
  Rng r{seed * 747796405u + uint32_t(l) * 2891336453u + 7u};
  // What is already there, per side, as (along, half length): nothing may overlap along the road.
  float last_end[2] = {-1e9f, -1e9f};
  float along = 0;
  const std::size_t segs = s.closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const Vec2 a = c[i], nx = c[(i + 1) % n];
    const Vec2 d = nx - a;
    const float len = d.length();
    // Taken before len is added, because the spacing tests below measure from the segment's start.
    // Segments too short for a direction still count toward the length.
    const float at = along;  // from the start to this segment's first point, m
    along += len;
    if (len < 1e-3f) continue;
    const Vec2 t = d / len;
    const Vec2 rn{t.y, -t.x};
    // How the course turns here: the heading some 12 m on against this one's, per metre (the
    // centre line may be sampled finely, so neighbouring segments alone say little).
    float turn = 0;
    {
      std::size_t j = i + 1;
      float ahead = 0;
      // On a closed course j may pass the last point, hence the modulo on each read, and the limit
      // i + n ends the walk after one lap if the course is very short.
      while (ahead < 12.0f && (s.closed ? j < i + n : j + 1 < n)) {
        ahead += (c[(j + 1) % n] - c[j % n]).length();
        ++j;
      }
      const Vec2 d2 = c[(j + 1) % n] - c[j % n];
      // The cross product of the two headings is the sine of the angle between them; divided by
      // the metres walked it is roughly 1 / radius. Turning from +Z (0, 1) to +X (1, 0) gives -1,
      // so a right-hand bend is negative.
      if (ahead > 1.0f && d2.length() > 1e-3f) turn = (t.x * d2.y - t.y * d2.x) / d2.length() / ahead;
    }
    for (int side = 0; side < 2; ++side) {
      // Side 0 is the left of travel and side 1 the right; sg carries that sign into the offset
      // along rn.
      const float sg = side ? 1.0f : -1.0f;
      // Chevron boards on the outside of a bend, where the driver looks.
      const bool bend = std::fabs(turn) > 1.0f / 55.0f;  // tighter than a 55 m radius
      const bool outside = bend && ((turn < 0) == (side == 0));  // a right-hand bend's outside is on the left
      // The outside of a bend is kept for the boards, a board every 9 m or so.
      if (outside && at - last_end[side] < 7.5f) continue;
      if (outside) {
        // 1 m behind the wall's outer face. The test that follows asks for 0.7 m, so beside its
        // own straight piece a board passes, and it fails where another part of the course comes
        // close.
        const Vec2 p = a + rn * (sg * (s.wall_off + s.wall_half + 1.0f));
        if (s.clear(p, 0.2f, 0.5f)) {
          b.push(Vec3{p.x, 0, p.y}, yaw_to(rn * -sg));
          const bool right_hand = turn < 0;  // toward the right of travel
          // Facing the road from the outside, a right-hand bend goes to the driver's right.
          chevron_board(b, right_hand ? 1.0f : -1.0f, l == Location::japan ? hex(0x181818) : hex(0xF4F4F4),
                        l == Location::japan ? hex(0xFFD020) : hex(0xD82020), night);
          b.pop();
          // 1.4 m covers half of the 2.6 m board. With the 7.5 m asked for above, the next board
          // stands about 8.9 m further on.
          last_end[side] = at + 1.4f;
        }
        // Taken whether or not the board fitted, so no furniture fills the outside of a bend.
        continue;
      }
      // The draw happens only once the 6 m gap is there. The 45 percent chance to pass applies per
      // segment, so a finer sampled line fills its free stretches sooner.
      if (at - last_end[side] < 6.0f || r.next() < 0.45f) continue;
      const Item it = pick_item(l, r);
      // The prop begins at this segment's start, so its middle lies half a length further along.
      const float at_along = at + it.half_len;
      // Adding reach sets the side nearest the road 0.9 m behind the wall, however deep the prop
      // is.
      const Vec2 p = a + t * it.half_len + rn * (sg * (s.wall_off + s.wall_half + 0.9f + it.reach));
      // Both ends and the middle must keep clear of the course (bends bring it close).
      if (!s.clear(p, it.reach, 0.5f) || !s.clear(p + t * it.half_len, it.reach, 0.5f) ||
          !s.clear(p - t * it.half_len, it.reach, 0.5f))
        continue;
      b.push(Vec3{p.x, 0, p.y}, yaw_to(rn * -sg));
      build_item(l, b, it, r, night);
      b.pop();
      // From the prop's far end, 4 to 14 m are added, and the test above wants 6 more. A prop of
      // half length 2.5 started at 100 ends at 105, so the next can begin between 115 and 125. A
      // prop that did not fit leaves this as it was, and the next segment tries again.
      last_end[side] = at_along + it.half_len + r.range(4, 14);
    }
  }
}

void near_landmarks(Location l, MeshBuilder& b, const PropSite& s, bool night, uint32_t seed) {
  const std::vector<Vec2>& c = *s.centre;
  if (c.size() < 3) return;
  // Other constants than in dress_streets, so the landmarks have a sequence of their own and do
  // not move when the street furniture changes.
  Rng r{seed * 2246822519u + uint32_t(l) * 3266489917u + 11u};
  const float ahead = start_bearing(s);
  // Turns local +Z toward the middle of the course's extent, not toward the nearest piece of road.
  auto face_course = [&](Vec2 p) { return Quat::look_rotation(Vec3{s.mid.x - p.x, 0, s.mid.y - p.y}); };
  // Runs `make` in a frame at p, so a landmark can be drawn round its own origin and the push is
  // matched by its pop.
  auto place_at = [&](Vec2 p, auto&& make) {
    b.push(Vec3{p.x, 0, p.y}, face_course(p));
    make();
    b.pop();
  };
  // Here deg is an absolute bearing from the course's middle; the calls below add `ahead` to count
  // from the first view.
  auto place = [&](float deg, float clearance, auto&& make) { place_at(near_spot(s, deg, clearance), make); };
  // Past the first row of houses (they stand up to about 30 m behind the walls).
  const float behind = 30;
  switch (l) {
    case Location::india:
      // The extra 12 m make room for the gate's 11.5 m half width, so that it ends behind the row
      // of houses.
      place_at(ahead_spot(s, behind + 12, 0), [&] { domed_gate(b); });
      place(ahead + 150, behind + 12, [&] { domed_gate(b); });
      break;
    case Location::rome:
      // The arena's radius is 36 m, so the clearance grows by 40 to keep its near side beyond the
      // houses.
      place_at(ahead_spot(s, behind + 40, 0), [&] { arena(b, {0, 0, 0}, 36); });
      for (int i = 0; i < 3; ++i) place(ahead + 100 + float(i) * 80, behind + 4, [&] {
          fountain(b);
          cypress(b, {-5, 0, 0}, 10);
          cypress(b, {5, 0, 0}, 10);
        });
      break;
    case Location::usa:
      // An aside of -20 puts the tower to the left of the line ahead, so it does not block the
      // view straight down the course.
      place_at(ahead_spot(s, behind + 6, -20), [&] { water_tower(b); });
      for (int i = 0; i < 2; ++i) place(ahead + 120 + float(i) * 110, behind, [&] {
          // Scales the street billboard by 1.6 about its foot, which makes it 13.4 m wide while it
          // still stands on the ground.
          b.push(Vec3{0, 0, 0}, Quat{}, Vec3{1.6f, 1.6f, 1.6f});
          billboard(b, r);
          b.pop();
        });
      break;
    case Location::japan:
      {
        // A shrine's gate beside the start straight, facing the road.
        // Walked along the course itself: its first stretch may bend.
        float arc = 0, next = 40;
        // Looks for a place between 40 and 400 m from the start; if none is clear, there is no
        // gate here.
        for (std::size_t i = 0; i + 1 < c.size() && arc < 400; ++i) {
          const Vec2 d = c[i + 1] - c[i];
          arc += d.length();
          if (arc < next || d.length() < 1e-3f) continue;
          // After a place that fails, the next try comes at least 5 m further on.
          next = arc + 5;
          const Vec2 t = d / d.length(), right{t.y, -t.x};
          const Vec2 p = c[i] + right * (s.wall_off + s.wall_half + 2.5f);
          // The gate stands along the road and is about 20 m wide, so points 8 m to either side
          // are tested as well as the middle; a bend could bring the course into one end.
          if (!s.clear(p, 1.0f) || !s.clear(p + t * 8.0f, 1.0f) || !s.clear(p - t * 8.0f, 1.0f)) continue;
          b.push(Vec3{p.x, 0, p.y}, yaw_to(-right));
          torii(b, 1.9f, night);
          b.pop();
          break;
        }
      }
      for (int i = 0; i < 2; ++i) place(ahead + 130 + float(i) * 100, behind + 2, [&] { torii(b, 1.4f, night); });
      break;
    case Location::dubai:
      // Dunes in a ring beyond the streets.
      for (int i = 0; i < 14; ++i) {
        const float w = r.range(22, 40);
        // Fourteen bearings about 25.7 degrees apart, each moved by up to 8. The dune's own half
        // length w is part of the clearance, so even one turned end-on to the course stays beyond
        // the houses.
        const Vec2 p = near_spot(s, float(i) * 360.0f / 14.0f + r.range(-8, 8), behind + w + r.range(0, 30));
        // near_spot gives a place in the world, so the dune is drawn directly, without the frame
        // that turns other landmarks to the course.
        dune(b, {p.x, 0, p.y}, w, r.range(6, 12), r.range(0, 180), i % 2 ? hex(0xE4C890) : hex(0xDCBC80));
      }
      break;
    case Location::london:
    case Location::france:
      break;  // their towers are the skyline's own, brought in by the location builder
    case Location::ship:
      // The bridge is 32 by 14 m, so its corners are about 17.5 m from its middle; a clearance of
      // 24 leaves some 6.5 m to the walls.
      place_at(ahead_spot(s, 24, 0), [&] { bridge(b); });
      break;
  }
}

}  // namespace plat::location_parts
