/*
 * Works out the sky's colours and sun for the time of day. Colours come from gradients that wrap
 * round midnight, grouped by name in a profile; the sun's direction and strength come from the
 * hour alone plus the sky's settings. Sky::refresh() puts both into state_, on awake and on each
 * update while the clock runs. With the clock stopped, a change to the time, profile or a key
 * shows only after another refresh().
 */
#include "engine/render/sky.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/live_list.hpp"

namespace plat {

Color Gradient::evaluate(float t) const {
  if (keys.empty()) return Color::black();
  if (keys.size() == 1) return keys.front().color;
  // Wraps t into one day: 1.25 becomes 0.25 and -0.25 becomes 0.75.
  t -= std::floor(t);
  // Sorting a copy lets keys be listed in any order and leaves their indices, which set_key()
  // uses, unchanged.
  std::vector<ColorKey> k = keys;
  for (ColorKey& key : k) key.time -= std::floor(key.time);
  std::stable_sort(k.begin(), k.end(), [](const ColorKey& a, const ColorKey& b) { return a.time < b.time; });
  // The keys either side of t, wrapping through midnight.
  auto it = std::upper_bound(k.begin(), k.end(), t, [](float v, const ColorKey& key) { return v < key.time; });
  ColorKey before, after;
  // Before the first key, the last one is borrowed from the previous day. With keys at 0.2 and
  // 0.8, t = 0.1 lies between -0.2 and 0.2, so f is 0.75.
  if (it == k.begin()) {
    before = k.back();
    before.time -= 1.0f;
    after = k.front();
  } else if (it == k.end()) {
    // After the last key, the first is borrowed from the next day: at t = 0.9 the same keys give
    // 0.8 and 1.2, so f is 0.25.
    before = k.back();
    after = k.front();
    after.time += 1.0f;
  } else {
    before = *(it - 1);
    after = *it;
  }
  const float span = after.time - before.time;
  // Keys at almost the same time would divide by nearly zero; the earlier colour is used instead.
  const float f = span > 1e-6f ? (t - before.time) / span : 0.0f;
  return lerp(before.color, after.color, f);
}

Gradient* SkyProfile::group(std::string_view n) {
  auto it = groups.find(n);
  return it == groups.end() ? nullptr : &it->second;
}

const Gradient* SkyProfile::group(std::string_view n) const {
  auto it = groups.find(n);
  return it == groups.end() ? nullptr : &it->second;
}

// Each call builds a new profile, so recolouring one leaves the others alone. In every group, key
// indices 0 to 3 are midnight, dawn, noon and dusk.
std::shared_ptr<SkyProfile> SkyProfile::standard() {
  auto p = std::make_shared<SkyProfile>();
  p->name = "standard";
  auto g = [&](std::string_view name, std::vector<ColorKey> keys) { p->groups[std::string(name)].keys = std::move(keys); };
  // Times: 0 midnight, 0.25 dawn (6 h), 0.5 noon, 0.75 dusk (18 h).
  g(kUpper, {{0.0f, Color::hex(0x060B1E)}, {0.25f, Color::hex(0x3A4E86)}, {0.5f, Color::hex(0x2F6FD0)},
             {0.75f, Color::hex(0x34407A)}});
  g(kMiddle, {{0.0f, Color::hex(0x0C1530)}, {0.25f, Color::hex(0xC88A7A)}, {0.5f, Color::hex(0x7FB2EC)},
              {0.75f, Color::hex(0xD07A5A)}});
  g(kLower, {{0.0f, Color::hex(0x10182A)}, {0.25f, Color::hex(0xF0A050)}, {0.5f, Color::hex(0xC8DCF0)},
             {0.75f, Color::hex(0xF08040)}});
  g(kSun, {{0.0f, Color::hex(0x203050)}, {0.25f, Color::hex(0xFFB070)}, {0.5f, Color::hex(0xFFF4E0)},
           {0.75f, Color::hex(0xFF9050)}});
  g(kAmbient, {{0.0f, Color::hex(0x141C30)}, {0.25f, Color::hex(0x6A6070)}, {0.5f, Color::hex(0x8090A8)},
               {0.75f, Color::hex(0x705860)}});
  g(kFog, {{0.0f, Color::hex(0x0C1424)}, {0.25f, Color::hex(0xC09080)}, {0.5f, Color::hex(0xB8CCE0)},
           {0.75f, Color::hex(0xC08060)}});
  return p;
}

// One key per group makes evaluate() return the same colour at every hour. The sun still moves,
// and set_key() accepts index 0 only.
std::shared_ptr<SkyProfile> SkyProfile::fixed(const Color& upper, const Color& middle, const Color& lower,
                                              const Color& sun, const Color& ambient, const Color& fog) {
  auto p = std::make_shared<SkyProfile>();
  p->name = "fixed";
  p->groups[std::string(kUpper)].keys = {{0, upper}};
  p->groups[std::string(kMiddle)].keys = {{0, middle}};
  p->groups[std::string(kLower)].keys = {{0, lower}};
  p->groups[std::string(kSun)].keys = {{0, sun}};
  p->groups[std::string(kAmbient)].keys = {{0, ambient}};
  p->groups[std::string(kFog)].keys = {{0, fog}};
  return p;
}

Sky* Sky::current(const Engine& e) {
  const auto skies = LiveList<Sky>::in(e);
  // With several live skies, the first in the list is used and the rest are ignored.
  return skies.empty() ? nullptr : skies.front();
}

bool Sky::set_key(std::string_view group, int index, const Color& c) {
  Gradient* g = profile ? profile->group(group) : nullptr;
  if (!g) {
    log_warn("sky on " + object().name + ": no colour group \"" + std::string(group) + "\"");
    return false;
  }
  if (index < 0 || index >= static_cast<int>(g->keys.size())) {
    log_warn("sky on " + object().name + ": colour group \"" + std::string(group) + "\" has no keyframe " +
             std::to_string(index));
    return false;
  }
  // Changes the profile's gradient only; state_ keeps the old colour until the next refresh().
  g->keys[static_cast<std::size_t>(index)].color = c;
  return true;
}

void Sky::refresh() {
  // NaN or infinity would pass through fmod as NaN and spoil every colour and the sun, so noon
  // replaces it.
  if (!std::isfinite(time_of_day)) time_of_day = 12;
  time_of_day = std::fmod(time_of_day, 24.0f);
  // fmod keeps the sign, so -1 needs a day added to become 23.
  if (time_of_day < 0) time_of_day += 24.0f;
  const float t = time_of_day / 24.0f;
  SkyState s;
  s.time_of_day = time_of_day;
  auto eval = [&](std::string_view name, const Color& fallback) {
    const Gradient* g = profile ? profile->group(name) : nullptr;
    // An empty group also takes the fallback, since evaluate() would return black for it.
    return g && !g->keys.empty() ? g->evaluate(t) : fallback;
  };
  s.upper = eval(SkyProfile::kUpper, Color::hex(0x2F6FD0));
  s.middle = eval(SkyProfile::kMiddle, Color::hex(0x7FB2EC));
  s.lower = eval(SkyProfile::kLower, Color::hex(0xC8DCF0));
  s.sun_color = eval(SkyProfile::kSun, Color::white());
  s.ambient = eval(SkyProfile::kAmbient, Color::hex(0x808890));
  // Fog falls back to the lower sky colour, so s.lower must be set first.
  s.fog = eval(SkyProfile::kFog, s.lower);
  s.fog_density = profile ? profile->fog_density : 0.0f;

  // The sun climbs from the horizon at 6 h to its highest at noon and sets at 18 h; below the
  // horizon it gives no light, and the moonless night keeps only the ambient light.
  const float arc = (time_of_day - 6.0f) / 12.0f * kPi;  // 0 at sunrise, pi at sunset
  // 0 at 6 h, 1 at noon, 0 at 18 h and -1 at midnight.
  const float height = std::sin(arc);
  const float elev_max = std::clamp(sun_max_elevation, 1.0f, 90.0f) * kDeg2Rad;
  const Vec3 toward_rise{std::cos(arc), 0, 0};
  // The noon direction. At 6 h the sum is +X, at noon this vector, at 18 h -X; sun_heading then
  // turns the whole path about the vertical.
  const Vec3 up_tilted{0, std::sin(elev_max), -std::cos(elev_max)};
  const Vec3 dir = (toward_rise + up_tilted * height).normalized();
  s.sun_direction = (Quat::euler(0, sun_heading, 0) * dir).normalized();
  const float sun_intensity = profile ? profile->sun_intensity : 1.0f;
  // Light ramps up to full at a height of one third. At 7 h the height is about 0.26, giving about
  // 78% of the intensity.
  s.sun_intensity = height > 0 ? sun_intensity * std::min(1.0f, height * 3.0f) : 0.0f;
  state_ = s;
}

void Sky::awake() { refresh(); }

void Sky::update() {
  if (hours_per_second != 0) {
    time_of_day += hours_per_second * engine().time().delta_time;
    refresh();
  }
}

void Sky::on_enable() { LiveList<Sky>::add(this); }
void Sky::on_disable() { LiveList<Sky>::remove(this); }

}  // namespace plat
