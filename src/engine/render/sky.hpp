// The sky and time of day: a profile of colour groups over the day, and the colours, sun and
// fog they give at the current hour, which the renderer uses for the sky dome, the sun light,
// the ambient light and the fog.
//
// Design note
// - A colour group is a gradient over one day: keyframes at times 0..1 (0 is midnight, 0.5 is
//   noon), blended linearly and wrapping round midnight. A group of one keyframe is one colour
//   all day, which is how a scene that recolours its sky at run time sets it up.
// - Changing a key does not change what is drawn until refresh(): the current colours are
//   computed there (and whenever the time of day moves), so a caller can change several groups
//   and show them together.
// - Group names used by the renderer are the constants below; a profile may hold others.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {

struct ColorKey {
  float time = 0;  // 0..1 of the day
  Color color{};
};

struct Gradient {
  std::vector<ColorKey> keys{};  // any order; evaluated by time
  Color evaluate(float day_time) const;
};

struct SkyProfile {
  static constexpr std::string_view kUpper = "SkyUpperColorKey";    // the zenith
  static constexpr std::string_view kMiddle = "SkyMiddleColorKey";  // above the horizon
  static constexpr std::string_view kLower = "SkyLowerColorKey";    // the horizon and below
  static constexpr std::string_view kSun = "SunColorKey";           // sun light colour
  static constexpr std::string_view kAmbient = "AmbientColorKey";   // light from the sky
  static constexpr std::string_view kFog = "FogColorKey";

  std::string name;
  std::map<std::string, Gradient, std::less<>> groups;
  float fog_density = 0.004f;  // 1/m, exponential fog
  float sun_intensity = 1.0f;  // at the highest sun

  // A day cycle that reads well anywhere: night blue, orange dawn and dusk, clear blue noon.
  static std::shared_ptr<SkyProfile> standard();
  // Every group one colour all day.
  static std::shared_ptr<SkyProfile> fixed(const Color& upper, const Color& middle, const Color& lower,
                                           const Color& sun, const Color& ambient, const Color& fog);
  Gradient* group(std::string_view name);
  const Gradient* group(std::string_view name) const;
};

// What the sky looks like now.
struct SkyState {
  Color upper, middle, lower;
  Color sun_color;
  Vec3 sun_direction{0, 1, 0};  // unit, from the ground toward the sun
  float sun_intensity = 1;      // 0 at night
  Color ambient;
  Color fog;
  float fog_density = 0;        // 1/m
  float time_of_day = 12;       // hours
};

class Sky : public Component {
 public:
  std::shared_ptr<SkyProfile> profile = SkyProfile::standard();
  float time_of_day = 12;       // hours, 0..24
  float hours_per_second = 0;   // of game time; 0: the hour stands still
  float sun_heading = 30;       // degrees about +Y of the sunrise direction from +X
  float sun_max_elevation = 60; // degrees above the horizon at noon

  // The first live sky of the engine, or null.
  static Sky* current(const Engine& e);

  SkyProfile* current_profile() { return profile.get(); }
  // Sets keyframe `index` of a colour group of the current profile. An unknown group or an
  // index outside its keys changes nothing and is logged; returns whether it was set.
  bool set_key(std::string_view group, int index, const Color& c);
  // Recomputes the current colours for the current time of day.
  void refresh();
  const SkyState& state() const { return state_; }

  void awake() override;
  void update() override;
  void on_enable() final;
  void on_disable() final;

 private:
  SkyState state_;
};

}  // namespace plat
