// Tyre marks and tyre smoke: what sliding wheels leave behind, as data for the renderer.
//
// Design note
// - TyreMarks is one scene component (the game's object tagged "Skid" carries it) holding the
//   ribbons of every car: a fixed ring of points, each knowing the point it continues from, so a
//   renderer draws quads between consecutive points of a strip. Marks fade over `fade_time` and the
//   oldest points are reused when the ring is full: memory is bounded for any length of play.
// - Cars lay marks through a TyreMarkTrail per wheel (the Vehicle keeps four): while a wheel
//   slides, a point every `min_spacing` metres; when it stops sliding, the strip ends.
// - Switching TyreMarks off (as the game does when a drift ends) stops new marks; the marks
//   already on the road stay and fade, as the player expects.
// - TyreSmoke sits on a car's smoke object and puffs smoke from the contact patch of every sliding
//   wheel into the ParticleEmitter on the same object (added and set up for smoke if missing).
//   Switching it off stops new smoke; the puffs in the air linger and fade on their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/ribbons.hpp"
#include "engine/vehicle/vehicle_model.hpp"

namespace plat {

class ParticleEmitter;
class Vehicle;

struct TyreMarkPoint {
  Vec3 position{};      // on the ground, lifted by ground_offset (m)
  Vec3 normal{0, 1, 0}; // ground normal, unit
  Vec3 side{1, 0, 0};   // across the mark, unit
  float width = 0.2f;   // (m)
  float strength = 1;   // darkness when laid, 0..1
  double time = 0;      // game time when laid (s)
  uint32_t serial = 0;  // 0: unused slot
  uint32_t previous = 0;  // serial of the point this one continues from; 0 starts a strip
};

class TyreMarks : public RibbonSource {
 public:
  int capacity = 4096;        // points kept; the oldest are reused
  float fade_time = 90.0f;    // a mark is gone this long after it was laid (s)
  float min_spacing = 0.3f;   // distance between the points of a strip (m)
  float ground_offset = 0.02f; // lift above the road against z-fighting (m)

  // Adds a point continuing `previous` (a serial, 0 for a new strip) and returns its serial.
  uint32_t add_point(const Vec3& position, const Vec3& normal, const Vec3& side, float width, float strength,
                     uint32_t previous);
  // Every slot of the ring; unused ones have serial 0.
  const std::vector<TyreMarkPoint>& points() const { return points_; }
  // The point a point continues from, or null when it starts a strip or was reused since.
  const TyreMarkPoint* previous_of(const TyreMarkPoint& p) const;
  const TyreMarkPoint* find(uint32_t serial) const;
  // Opacity now: strength fading linearly to 0 over fade_time.
  float alpha(const TyreMarkPoint& p) const;
  int live_points() const;
  void clear();
  // A quad between every point and the one it continues from.
  void ribbon_quads(std::vector<RibbonQuad>& out) const override;

  void on_enable() override;
  void on_disable() override;
  // The first enabled TyreMarks of the engine's scene, or null.
  static TyreMarks* active(const Engine& e);

 private:
  std::vector<TyreMarkPoint> points_;
  uint32_t next_serial_ = 1;
};

// One wheel's strip being laid.
class TyreMarkTrail {
 public:
  // Skid at or above which a mark is laid (0..1, WheelState::skid).
  static constexpr float kThreshold = 0.05f;
  // Called every physics step with the wheel's state; `marks` may be null (no marks in the scene,
  // or switched off), which ends the strip.
  void update(TyreMarks* marks, const WheelState& wheel, const Vec3& wheel_forward, float width);
  void end() { last_ = 0; }

 private:
  uint32_t last_ = 0;
  Vec3 last_pos_{};
};

class TyreSmoke : public Component {
 public:
  float rate = 40.0f;        // puffs per second from a wheel sliding flat out (1/s)
  float min_skid = 0.15f;    // sliding below this makes no smoke (0..1)
  float rise_speed = 0.6f;   // (m/s)

  void awake() override;
  void fixed_update() override;
  ParticleEmitter* emitter() const;

 private:
  Ref<ParticleEmitter> emitter_;
  std::array<float, 4> owed_{};  // fraction of a puff carried from the last step, per wheel
};

}  // namespace plat
