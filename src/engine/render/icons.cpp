/*
 * Draws a fixed set of icons as signed distance functions and bakes them into one texture atlas.
 * Small shape functions return a distance that is negative inside, and the icon functions combine
 * them by minimum and maximum. The table in defs() pairs each name with its function, and its
 * order fixes which cell an icon gets. The first call of IconAtlas::get() runs the constructor,
 * which samples every function once per texel of its cell and records the cell's uv. After that
 * find() only looks up cells, while distance() evaluates the function directly and never touches
 * the texture.
 */
#include "engine/render/icons.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace plat {

namespace {

// --- distance primitives, negative inside, on the icon's unit square (y up) ---------------------

struct P {
  float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
[[maybe_unused]] P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator*(P a, float k) { return {a.x * k, a.y * k}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float len(P a) { return std::sqrt(dot(a, a)); }

float circle(P p, P c, float r) { return len(p - c) - r; }

// A rectangle of half size (hx, hy) centred on c, corners rounded by r.
float box(P p, P c, float hx, float hy, float r = 0) {
  const float qx = std::fabs(p.x - c.x) - hx + r, qy = std::fabs(p.y - c.y) - hy + r;
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A capsule: the segment a..b thickened by t.
float seg(P p, P a, P b, float t) {
  const P pa = p - a, ba = b - a;
  // h is the nearest point's place along the segment, held to 0..1 so the ends come out round. The
  // 1e-9 floor avoids 0/0 when a and b coincide, which then gives a disc of radius t.
  const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-9f), 0.0f, 1.0f);
  return len(pa - ba * h) - t;
}

// A closed polygon (either winding), by the even-odd rule.
float poly(P p, std::initializer_list<P> pts) {
  const P* v = pts.begin();
  const int n = static_cast<int>(pts.size());
  float d = dot(p - v[0], p - v[0]);
  float s = 1;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    const P e = v[j] - v[i], w = p - v[i];
    const P b = w - e * std::clamp(dot(w, e) / std::max(dot(e, e), 1e-9f), 0.0f, 1.0f);
    d = std::min(d, dot(b, b));
    // The test is >= at one end and < at the other, so a corner level with p counts for one of its
    // two edges and not for both; counting it twice would turn the sign wrong.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Turns the sample point by -deg, which makes the shape drawn with it appear turned by +deg,
// counter-clockwise. With 90, the point (0, 0.3) becomes (0.3, 0), so a tip drawn on the right
// shows at the top.
P rot(P p, float deg) {
  const float a = deg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  return {c * p.x + s * p.y, -s * p.x + c * p.y};
}

float join(float a, float b) { return std::min(a, b); }
// Subtraction by maximum keeps the outline exact, but further away the value can be smaller than
// the true distance.
float cut(float a, float b) { return std::max(a, -b); }
float ring(float d, float t) { return std::fabs(d) - t; }

// A five-pointed star of outer radius ro and inner radius ri.
float star(P p, float ro, float ri, float turn = 0) {
  P v[10];
  for (int i = 0; i < 10; ++i) {
    // Corners are 36 degrees apart starting at 90, so with no turn the first outer point is
    // straight up.
    const float a = (90.0f + turn + 36.0f * i) * 3.14159265f / 180.0f;
    const float r = i % 2 == 0 ? ro : ri;
    v[i] = {r * std::cos(a), r * std::sin(a)};
  }
  return poly(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

float chevron(P p, float dir_deg) {
  const P q = rot(p, dir_deg);  // drawn pointing right, then turned
  return join(seg(q, {-0.25f, 0.55f}, {0.3f, 0}, 0.16f), seg(q, {-0.25f, -0.55f}, {0.3f, 0}, 0.16f));
}

float steer_arrow(P p, bool right) {
  // Mirroring x leaves distances unchanged, so both directions share one drawing.
  const P q{right ? p.x : -p.x, p.y};
  // A broad arrow head with a short shaft, corners softened.
  const float head = poly(q, {{0.85f, 0}, {0.0f, 0.78f}, {0.0f, -0.78f}}) - 0.06f;
  const float shaft = box(q, {-0.4f, 0}, 0.42f, 0.26f, 0.08f);
  return join(head, shaft);
}

float gear(P p) {
  float d = circle(p, {0, 0}, 0.62f);
  // Eight teeth, 45 degrees apart. Each reaches from 0.54 to 0.94 off the centre, so it overlaps
  // the 0.62 disc and leaves no seam.
  for (int i = 0; i < 8; ++i) d = join(d, box(rot(p, 22.5f * 2 * i), {0, 0.74f}, 0.15f, 0.2f, 0.05f));
  return cut(d, circle(p, {0, 0}, 0.27f));
}

float padlock(P p) {
  // The box removes the ring below y = 0.28, its centre line, leaving a half arch. The legs carry
  // it on down into the body, which tops out at y = 0.12.
  const float shackle = cut(ring(circle(p, {0, 0.28f}, 0.4f), 0.11f), box(p, {0, -0.3f}, 1, 0.58f));
  const float legs = join(box(p, {-0.4f, 0.12f}, 0.11f, 0.18f), box(p, {0.4f, 0.12f}, 0.11f, 0.18f));
  const float body = box(p, {0, -0.38f}, 0.68f, 0.5f, 0.12f);
  const float hole = join(circle(p, {0, -0.3f}, 0.13f), box(p, {0, -0.52f}, 0.055f, 0.17f, 0.04f));
  return join(join(shackle, legs), cut(body, hole));
}

float camera(P p) {
  const float body = box(p, {0, -0.1f}, 0.88f, 0.56f, 0.14f);
  const float top = box(p, {-0.3f, 0.52f}, 0.3f, 0.14f, 0.06f);
  const float lens = circle(p, {0.05f, -0.1f}, 0.36f);
  const float glass = circle(p, {0.05f, -0.1f}, 0.22f);
  // The glass is joined after the lens is cut, which leaves an empty ring from 0.22 to 0.36 around
  // it; the other order would erase the glass.
  return join(cut(join(body, top), lens), glass);
}

float video(P p) {
  const float screen = box(p, {0, 0}, 0.92f, 0.66f, 0.2f);
  const float play = poly(p, {{-0.24f, 0.38f}, {-0.24f, -0.38f}, {0.42f, 0}}) - 0.03f;
  return cut(screen, play);
}

float coin(P p) {
  const float disc = circle(p, {0, 0}, 0.92f);
  const float groove = ring(circle(p, {0, 0}, 0.7f), 0.05f);
  return cut(disc, groove);
}

float accelerator(P p) {
  float d = box(p, {0, 0}, 0.44f, 0.92f, 0.16f);
  for (int i = -2; i <= 2; ++i) d = cut(d, box(p, {0, i * 0.3f}, 0.26f, 0.045f, 0.04f));
  return d;
}

float brake(P p) {
  float d = box(p, {0, 0}, 0.86f, 0.5f, 0.16f);
  for (int i = -2; i <= 2; ++i) d = cut(d, box(p, {i * 0.3f, 0}, 0.045f, 0.3f, 0.04f));
  return d;
}

float handbrake(P p) {
  const float lever = seg(p, {-0.45f, -0.55f}, {0.45f, 0.6f}, 0.13f);
  const float grip = seg(p, {0.25f, 0.34f}, {0.55f, 0.73f}, 0.2f);
  const float base = box(p, {-0.3f, -0.72f}, 0.55f, 0.16f, 0.08f);
  const float button = circle(p, {0.62f, 0.82f}, 0.1f);
  return join(join(join(lever, grip), base), button);
}

float car(P p) {
  // Seen from above, nose up: body, glass cut out, wheels at the corners.
  const float body = box(p, {0, 0}, 0.42f, 0.88f, 0.3f);
  const float screen = box(p, {0, 0.22f}, 0.3f, 0.14f, 0.06f);
  const float rear = box(p, {0, -0.5f}, 0.28f, 0.1f, 0.05f);
  // Starts at the largest float so that the first join simply takes the first wheel.
  float wheels = std::numeric_limits<float>::max();
  for (float sx : {-0.48f, 0.48f})
    for (float sy : {-0.52f, 0.52f}) wheels = join(wheels, box(p, {sx, sy}, 0.1f, 0.18f, 0.05f));
  return join(cut(cut(body, screen), rear), wheels);
}

float burst(P p) {
  P v[16];
  for (int i = 0; i < 16; ++i) {
    const float a = (11.25f + 22.5f * i) * 3.14159265f / 180.0f;
    const float r = i % 2 == 0 ? 0.95f : 0.52f;
    v[i] = {r * std::cos(a), r * std::sin(a)};
  }
  return poly(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]});
}

float home(P p) {
  const float roof = poly(p, {{0, 0.9f}, {0.92f, 0.05f}, {-0.92f, 0.05f}}) - 0.03f;
  const float walls = box(p, {0, -0.4f}, 0.62f, 0.5f, 0.06f);
  // The door reaches down to y = -0.92, just past the walls' -0.9, so it opens through the bottom
  // edge without a sliver of wall below it.
  const float door = box(p, {0, -0.6f}, 0.17f, 0.32f, 0.06f);
  return cut(join(roof, walls), door);
}

float retry(P p) {
  // Three quarters of a ring with an arrow head at its open end.
  const float r = ring(circle(p, {0, 0}, 0.62f), 0.14f);
  // A wedge from the centre, between about 8 and 84 degrees, wide enough to clear the ring there.
  // The head is joined after the cut, because it lies in that gap.
  const float gap = poly(p, {{0, 0}, {1, 0.15f}, {1, 1}, {0.1f, 1}});
  const float head = poly(p, {{0.3f, 0.98f}, {0.3f, 0.28f}, {0.82f, 0.63f}});
  return join(cut(r, gap), head);
}

float headlight(P p) {
  const float lamp = cut(circle(p, {-0.28f, 0}, 0.55f), box(p, {-0.95f, 0}, 0.45f, 1));
  float beams = std::numeric_limits<float>::max();
  for (int i = -1; i <= 1; ++i) beams = join(beams, seg(p, {0.42f, i * 0.42f}, {0.88f, i * 0.42f - 0.08f}, 0.09f));
  return join(lamp, beams);
}

float helmet(P p) {
  const float shell = join(circle(p, {0, 0.05f}, 0.8f), box(p, {0.1f, -0.45f}, 0.7f, 0.3f, 0.2f));
  const float shield = box(p, {0.35f, -0.05f}, 0.5f, 0.2f, 0.15f);
  return cut(cut(shell, box(p, {0, -0.95f}, 1, 0.2f)), shield);
}

// Wheel rims: a tyre, a rim and a style of spokes that tells the options apart at a glance.
float wheel(P p, int style) {
  const float tyre = ring(circle(p, {0, 0}, 0.81f), 0.12f);
  // For styles 0 to 9 this comes to style + 3: style 7 gives 3 + 2 + 5 = 10 spokes.
  const int spokes = 3 + style % 5 * 1 + (style >= 5 ? 5 : 0);  // 3..7, then 8..12
  const float hub = circle(p, {0, 0}, 0.16f + 0.02f * (style % 3));
  const float rim = ring(circle(p, {0, 0}, 0.56f), 0.045f);
  const float thick = style >= 5 ? 0.065f : 0.09f;
  float d = join(join(tyre, hub), rim);
  for (int i = 0; i < spokes; ++i) {
    const P q = rot(p, 360.0f / spokes * i);
    // Applies to styles 5, 7 and 9 only. Both bars start within the hub and spread from 0.04 to
    // 0.1 either side of the arm's axis.
    if (style % 2 == 1 && style >= 5) {
      // Split spokes: two thin bars per arm.
      d = join(d, seg(q, {-0.04f, 0.16f}, {-0.1f, 0.6f}, thick * 0.6f));
      d = join(d, seg(q, {0.04f, 0.16f}, {0.1f, 0.6f}, thick * 0.6f));
    } else {
      d = join(d, seg(q, {0, 0.14f}, {0, 0.6f}, thick));
    }
  }
  return d;
}

struct Def {
  const char* name;
  std::function<float(P)> sdf;
};

// Built on first use and never changed afterwards, so references and pointers into it stay valid.
const std::vector<Def>& defs() {
  static const std::vector<Def> list = [] {
    std::vector<Def> d = {
        {"steer_left", [](P p) { return steer_arrow(p, false); }},
        {"steer_right", [](P p) { return steer_arrow(p, true); }},
        {"arrow_left", [](P p) { return chevron(p, 180); }},
        {"arrow_right", [](P p) { return chevron(p, 0); }},
        {"arrow_up", [](P p) { return chevron(p, 90); }},
        {"arrow_down", [](P p) { return chevron(p, -90); }},
        {"accelerator", accelerator},
        {"brake", brake},
        {"handbrake", handbrake},
        {"pause", [](P p) { return join(box(p, {-0.32f, 0}, 0.17f, 0.72f, 0.07f), box(p, {0.32f, 0}, 0.17f, 0.72f, 0.07f)); }},
        {"camera", camera},
        {"gear", gear},
        {"video", video},
        {"play", [](P p) { return poly(p, {{-0.55f, 0.8f}, {-0.55f, -0.8f}, {0.8f, 0}}) - 0.06f; }},
        {"coin", coin},
        {"padlock", padlock},
        {"star", [](P p) { return star(p, 0.95f, 0.42f) - 0.03f; }},
        {"check", [](P p) { return join(seg(p, {-0.62f, 0.02f}, {-0.18f, -0.45f}, 0.15f), seg(p, {-0.18f, -0.45f}, {0.66f, 0.55f}, 0.15f)); }},
        {"close", [](P p) { return join(seg(p, {-0.55f, -0.55f}, {0.55f, 0.55f}, 0.15f), seg(p, {-0.55f, 0.55f}, {0.55f, -0.55f}, 0.15f)); }},
        {"dot", [](P p) { return circle(p, {0, 0}, 0.5f); }},
        {"circle", [](P p) { return circle(p, {0, 0}, 0.95f); }},
        {"car", car},
        {"car_right", [](P p) { return car(rot(p, -90)); }},
        {"burst", burst},
        {"home", home},
        {"retry", retry},
        {"headlight", headlight},
        {"helmet", helmet},
    };
    static const char* wheels[] = {"wheel0", "wheel1", "wheel2", "wheel3", "wheel4",
                                   "wheel5", "wheel6", "wheel7", "wheel8", "wheel9"};
    // The lambda must capture i by value, since it is called long after the loop has ended.
    for (int i = 0; i < 10; ++i) d.push_back({wheels[i], [i](P p) { return wheel(p, i); }});
    return d;
  }();
  return list;
}

// Both find() and def_of() go through this, so an alias means the same icon in the atlas and in
// distance(). Other names pass unchanged.
std::string_view canonical(std::string_view name) {
  if (name == "pedal") return "accelerator";
  if (name == "settings") return "gear";
  if (name == "cross") return "close";
  return name;
}

const Def* def_of(std::string_view name) {
  name = canonical(name);
  for (const Def& d : defs())
    if (name == d.name) return &d;
  return nullptr;
}

}  // namespace

const IconAtlas& IconAtlas::get() {
  static const IconAtlas atlas;
  return atlas;
}

IconAtlas::IconAtlas() {
  const auto& list = defs();
  const int n = static_cast<int>(list.size());
  // Rows round up: the 38 icons in 8 columns need (38 + 7) / 8 = 5 rows, an atlas of 896 by 560
  // px.
  const int cols = 8, rows = (n + cols - 1) / cols;
  auto tex = std::make_shared<Texture>();
  tex->name = "ui_icons";
  tex->width = cols * kCellPx;
  tex->height = rows * kCellPx;
  tex->pixels.assign(static_cast<std::size_t>(tex->width) * tex->height * 4, 0);
  tex->filter = TextureFilter::bilinear;
  tex->wrap = TextureWrap::clamp;
  tex->mipmaps = false;
  // (112 - 20) / 2 = 46 px per unit. The margin of 10 px exceeds the 8 px spread, so an outline
  // inside the unit square fades to 0 before the cell's edge and does not bleed into its neighbour
  // under bilinear filtering.
  const float half = (kCellPx - 2.0f * kMarginPx) * 0.5f;  // atlas px per unit
  for (int i = 0; i < n; ++i) {
    const int cx = (i % cols) * kCellPx, cy = (i / cols) * kCellPx;
    for (int y = 0; y < kCellPx; ++y)
      for (int x = 0; x < kCellPx; ++x) {
        // Samples at texel centres, with y growing with the row, so row 0 is the bottom of the
        // icon. The outermost centres lie at about 1.21 units, beyond the unit square.
        const P p{(x + 0.5f - kCellPx * 0.5f) / half, (y + 0.5f - kCellPx * 0.5f) / half};
        const float d_px = list[static_cast<std::size_t>(i)].sdf(p) * half;
        // On the outline this is 0.5, stored as 128; 8 px inside gives 255, and 4 px outside gives
        // 0.25, stored as 64.
        const float v = std::clamp(0.5f - d_px / (2.0f * kSpreadPx), 0.0f, 1.0f);
        const std::size_t at = (static_cast<std::size_t>(cy + y) * tex->width + (cx + x)) * 4;
        // Colour is white even where alpha is 0, so filtering between texels changes only the
        // distance.
        tex->pixels[at] = tex->pixels[at + 1] = tex->pixels[at + 2] = 255;
        tex->pixels[at + 3] = static_cast<uint8_t>(std::lround(v * 255.0f));
      }
    IconCell c;
    // The uv cover the whole cell with its margin, so on a quad that shows the cell the unit
    // square takes up only 92/112, about 82 %, of the side.
    c.u0 = static_cast<float>(cx) / tex->width;
    c.u1 = static_cast<float>(cx + kCellPx) / tex->width;
    c.v0 = static_cast<float>(cy) / tex->height;
    c.v1 = static_cast<float>(cy + kCellPx) / tex->height;
    cells_.emplace_back(list[static_cast<std::size_t>(i)].name, c);
  }
  texture_ = std::move(tex);
}

// The returned pointer stays valid as long as the atlas, since cells_ is filled only in the
// constructor.
const IconCell* IconAtlas::find(std::string_view name) const {
  name = canonical(name);
  for (const auto& [n, c] : cells_)
    if (n == name) return &c;
  return nullptr;
}

// The value is neither clamped nor scaled to pixels, unlike what the atlas stores.
float IconAtlas::distance(std::string_view name, float x, float y) {
  const Def* d = def_of(name);
  return d ? d->sdf({x, y}) : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace plat
