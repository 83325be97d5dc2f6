// The small effects that make cars and scenes feel alive: exhaust flame bursts, lens flares that
// fade when hidden, texture and material blinkers, the hue-cycling sky, billboards, a panel mover
// and a scrolling texture. Each sits on its own scene object and works on what that object
// carries (renderer, lens flare, particle emitters, sprite).
//
// Design note
// - Timed steps are scheduled calls of the component's own operations or waiting routines, so a
//   paused game (time scale 0) freezes them and a destroyed object takes them with it.
// - Materials changed per object (texture offsets, the "_Color" tint, a blinker's texture) are the
//   renderer's private copy, so one scrolling sign does not scroll every sign that shares its
//   material. Change_tex swaps whole materials, which are shared on purpose.
// - Tables indexed by a counter (TextureChange's textures) are checked at the point of use: an
//   empty table does nothing, and says so once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/math/math.hpp"
#include "engine/render/assets.hpp"

namespace plat {
class Camera;
class ParticleEmitter;
}  // namespace plat

// Flame bursts from an exhaust: every particle emitter on the object and below it.
class ExhaustFire : public plat::Component {
 public:
  ExhaustFire();

  std::vector<plat::Ref<plat::ParticleEmitter>> flames;        // collected at creation
  std::vector<plat::Ref<plat::ParticleEmitter>> subEmissions;  // their emission switches, when first active
  float flameTime = 0;   // s into the current burst, shared by overlapping bursts
  int exhaustCount = 0;  // number of emitters
  static constexpr float kBurstSeconds = 0.3f;

  // Starts one burst: emission on until flameTime passes 0.3 s, then off.
  void DoFlameAnimation();
  bool burning() const;

  void awake() override;
  void start() override;

 private:
  void set_emission(bool on);
};

// A lens flare that shines only while its light source is on screen and in plain view.
class flarescript : public plat::Component {
 public:
  float coord1 = 1.2f;   // viewport bounds: dark beyond these
  float coord2 = -0.2f;
  float strength = 1;    // brightness at 1 m
  int count = 0;         // frames seen unobstructed, up to 50
  static constexpr float kMinRay = 0.01f, kMaxRay = 20.0f;  // m

  void start() override;
  void update() override;
};

// Cycles the main texture of `mainobject`'s material through `myTextures`, one every 0.1 s.
class TextureChange : public plat::Component {
 public:
  TextureChange();

  std::vector<std::shared_ptr<plat::Texture>> myTextures = std::vector<std::shared_ptr<plat::Texture>>(5);
  int maxTextures = 0;  // last index
  int arrayPos = 0;
  plat::ObjRef mainobject;
  static constexpr float kInterval = 0.1f;  // s

  void start() override;
  void Step();
};

// A blinker: its object's material alternates between `maton` and `matoff` every 0.6 s while
// enabled, starting on.
class Change_tex : public plat::Component {
 public:
  Change_tex();

  std::shared_ptr<plat::Material> maton, matoff;
  static constexpr float kInterval = 0.6f;  // s

  void on_enable() override;
  void on_disable() override;
  void Off_();
  void ON_();
};

// Shows a named sprite on its sprite widget whenever it is enabled.
class PhotoChange : public plat::Component {
 public:
  std::string SpriteName_;
  void on_enable() override;
};

// Turns the sky's hue round: `speed` turns per second since the scene loaded.
class ModifySkyAtRuntime : public plat::Component {
 public:
  float speed = 0.15f;
  void update() override;
};

// Paints its object green through a material property.
class noscript : public plat::Component {
 public:
  void start() override;
};

// Faces the same way as the camera, so a flat sprite always shows its front.
class CameraFacingBillBoard : public plat::Component {
 public:
  plat::Ref<plat::Camera> m_Camera;
  void awake() override;
  void late_update() override;
};

// Slides its object's local position toward `targrt_`, at most 105 units a frame (not scaled by
// time, so it arrives in the same number of frames however fast they come).
class MoveEffect : public plat::Component {
 public:
  plat::Vec3 targrt_{};
  static constexpr float kStep = 105;
  void update() override;
};

// Scrolls its material's main texture by `Speed` a frame (not scaled by time).
class Offset_ : public plat::Component {
 public:
  float Speed = 0;
  void update() override;
};
