/*
 * Runs small visual components in a real engine and checks what they leave on emitters, flares,
 * materials, sprites and transforms. Scene registers a builder function and loads it at once, so
 * the pointers a test captures are filled before its first frame. Tests then advance time by whole
 * frames and read the results, which makes frame counts and frame lengths part of what they
 * expect. Several also keep the shared material at hand, to show that a component changes only its
 * renderer's own copy.
 */
#include "game/presentation/effects.hpp"

#include <gtest/gtest.h>

#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/sky.hpp"
#include "engine/ui/ui.hpp"

using namespace plat;
using plat::ui::Image;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A scene built by a function, loaded at once, so components go through their whole lifecycle.
struct Scene {
  Engine engine;
  // The builder runs inside this constructor. Fields set there are in place before the components'
  // first frame, and locals captured by reference must be declared before the Scene.
  explicit Scene(std::function<void(Engine&)> build) {
    engine.register_scene("S", std::move(build));
    engine.load_scene_now("S");
  }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.tick(dt);
  }
};

// --- ExhaustFire -------------------------------------------------------------------------------

struct Exhaust {
  ExhaustFire* fire = nullptr;
  std::vector<ParticleEmitter*> emitters;
};

// The emitters are created before ExhaustFire is added, so they already exist when it counts them.
// They start switched off, so that emission seen later can only come from a burst.
Exhaust make_exhaust(Engine& e) {
  Exhaust x;
  Object& root = e.create("Exhaust");
  for (const char* name : {"Left", "Right"}) {
    auto& em = e.create(name, &root).add<ParticleEmitter>();
    em.emission = false;
    x.emitters.push_back(&em);
  }
  x.fire = &root.add<ExhaustFire>();
  return x;
}

TEST(ExhaustFire, ABurstFlamesEveryEmitterForAThirdOfASecond) {
  Exhaust x;
  Scene s([&](Engine& e) { x = make_exhaust(e); });
  EXPECT_EQ(x.fire->exhaustCount, 2);
  x.fire->DoFlameAnimation();
  s.frames(1);
  for (auto* em : x.emitters) EXPECT_TRUE(em->emission);
  // 0.3 s of frame time, then the frame that sees it past 0.3 switches off.
  s.frames(16);
  EXPECT_TRUE(x.fire->burning());
  s.frames(4);
  for (auto* em : x.emitters) EXPECT_FALSE(em->emission);
  EXPECT_EQ(x.fire->flameTime, 0);
}

TEST(ExhaustFire, OverlappingBurstsShareTheClockAndFlameOnce) {
  Exhaust x;
  Scene s([&](Engine& e) { x = make_exhaust(e); });
  x.fire->DoFlameAnimation();
  s.frames(6);
  x.fire->DoFlameAnimation();  // 0.1 s later
  // Both add their frame time now, so the first ends well before 0.3 s of its own.
  int frames_to_first_off = 0;
  // The cap of 60 frames ends the loop if the flame fails to go out, so the test fails instead of
  // hanging.
  while (x.fire->burning() && frames_to_first_off < 60) {
    s.frames(1);
    ++frames_to_first_off;
  }
  // Six frames alone give 0.1 s. Two bursts then add 2/60 s a frame, so the remaining 0.2 s takes
  // about 6 frames: some 12 in all, against 18 or 19 for a single burst.
  EXPECT_LT(frames_to_first_off + 6, 19);
  // The second burst counts a further 0.3 s on its own and switches off again, without a new
  // flame in between.
  int off_frames = 0;
  // Thirty frames are half a second, enough for the 0.3 s that the second burst still counts.
  for (int i = 0; i < 30; ++i) {
    s.frames(1);
    EXPECT_FALSE(x.fire->burning());
    if (x.fire->flameTime == 0) ++off_frames;
  }
  EXPECT_GE(off_frames, 1);  // the second burst has finished and reset the clock
}

TEST(ExhaustFire, NoEmittersNoFlames) {
  ExhaustFire* fire = nullptr;
  Scene s([&](Engine& e) { fire = &e.create("Bare").add<ExhaustFire>(); });
  fire->DoFlameAnimation();
  s.frames(30);
  EXPECT_EQ(fire->exhaustCount, 0);
  EXPECT_FALSE(fire->burning());
}

// --- flarescript -------------------------------------------------------------------------------

struct FlareScene {
  Camera* cam = nullptr;
  Object* flare_obj = nullptr;
  LensFlare* flare = nullptr;
  flarescript* script = nullptr;
  std::unique_ptr<PhysicsWorld> world;
  std::unique_ptr<Scene> scene;

  // The physics world needs the engine, so it is made inside the builder, before the collider is
  // added. The optional wall stands at z = 5, halfway between the camera at the origin and the
  // flare at z = 10.
  explicit FlareScene(bool wall_between) {
    scene = std::make_unique<Scene>([&](Engine& e) {
      world = std::make_unique<PhysicsWorld>(&e);
      Object& c = e.create("Camera");
      c.tag = "MainCamera";
      cam = &c.add<Camera>();
      flare_obj = &e.create("Flare");
      // Neither 0 nor 1, so the layers checked later must have been written by the script.
      flare_obj->layer = 5;
      flare = &flare_obj->add<LensFlare>();
      script = &flare_obj->add<flarescript>();
      flare_obj->set_position({0, 0, 10});
      if (wall_between) {
        Object& wall = e.create("Wall");
        wall.set_position({0, 0, 5});
        wall.add<BoxCollider>().size = {4, 4, 0.5f};
      }
    });
  }
  // Without these resets, reverse declaration order would destroy scene, and the engine in it,
  // before world.
  ~FlareScene() {
    world.reset();  // the world goes before its engine
    scene.reset();
  }
  // Puts the flare at a viewport point, 10 m in front of the camera.
  void place(float vx, float vy) { flare_obj->set_position(cam->viewport_to_world({vx, vy, 10})); }
};

TEST(flarescript, ShinesOnScreenAndJustBeyondItsEdgeDarkFurtherOut) {
  FlareScene f(false);
  struct Case {
    float vx, vy;
    bool lit;
  };
  for (Case k : {Case{0.5f, 0.5f, true}, Case{1.1f, 0.5f, true}, Case{1.21f, 0.5f, false},
                 Case{0.5f, -0.19f, true}, Case{0.5f, -0.21f, false}, Case{-0.3f, 0.5f, false}}) {
    SCOPED_TRACE(testing::Message() << k.vx << ", " << k.vy);
    f.place(k.vx, k.vy);
    f.scene->frames(1);
    if (k.lit) {
      // Depth along the view direction, not the straight distance, which would be longer away from
      // the centre. At a depth of 10 the brightness is 0.1.
      const float d = dot(f.flare_obj->position() - f.cam->object().position(), f.cam->object().forward());
      EXPECT_NEAR(f.flare->brightness, 1.0f / d, 1e-4f);
    } else {
      EXPECT_EQ(f.flare->brightness, 0);
    }
  }
}

TEST(flarescript, HiddenBehindAWallItStaysDarkAndCountsNothing) {
  FlareScene f(true);
  f.place(0.5f, 0.5f);
  // More than the 20 clear frames that would lead to layer 1, so staying on layer 0 shows that
  // blocked frames do not count.
  f.scene->frames(30);
  EXPECT_EQ(f.flare->brightness, 0);
  EXPECT_EQ(f.script->count, 0);
  EXPECT_EQ(f.flare_obj->layer, 0);
}

TEST(flarescript, MovesToLayerOneAfterTwentyClearFramesAndCountsToFifty) {
  FlareScene f(false);
  f.place(0.5f, 0.5f);
  f.scene->frames(1);
  EXPECT_EQ(f.script->count, 1);
  f.scene->frames(19);
  EXPECT_EQ(f.script->count, 20);
  EXPECT_EQ(f.flare_obj->layer, 0);
  // The count of 20 is not enough by itself: frame 21 makes the move.
  f.scene->frames(1);
  EXPECT_EQ(f.flare_obj->layer, 1);
  // 81 frames have now run, but the count stops at 50.
  f.scene->frames(60);
  EXPECT_EQ(f.script->count, 50);
}

TEST(flarescript, BehindTheCameraIsDark) {
  FlareScene f(false);
  // No wall stands in the way and the projected point lies on the screen, so only a check of the
  // depth's sign can keep this flare dark.
  f.flare_obj->set_position({0, 0, -10});  // mirrors onto the middle of the screen
  f.scene->frames(1);
  EXPECT_EQ(f.flare->brightness, 0);
  EXPECT_EQ(f.script->count, 0);
}

// --- TextureChange and Change_tex --------------------------------------------------------------

TEST(TextureChange, ThreeTexturesShowInTurnEveryTenthOfASecond) {
  TextureChange* tc = nullptr;
  MeshRenderer* r = nullptr;
  auto shared = std::make_shared<Material>("Sign");
  std::vector<std::shared_ptr<Texture>> tex;
  for (int i = 0; i < 3; ++i) tex.push_back(Texture::solid("t" + std::to_string(i), Color::white()));
  Scene s([&](Engine& e) {
    Object& sign = e.create("Sign");
    r = &sign.add<MeshRenderer>(nullptr, shared);
    tc = &e.create("Changer").add<TextureChange>();
    tc->myTextures = tex;
    tc->mainobject = &sign;
  });
  s.frames(1);  // first active: the first texture at once
  // The highest index, not the number of textures: three textures give 2.
  EXPECT_EQ(tc->maxTextures, 2);
  std::vector<int> shown;
  auto current = [&] {
    for (int i = 0; i < 3; ++i)
      if (r->material()->main_texture == tex[static_cast<std::size_t>(i)]) return i;
    return -1;
  };
  shown.push_back(current());
  for (int step = 0; step < 4; ++step) {
    // Six frames of exactly 1/60 s could add up to slightly under 0.1 s through rounding; the
    // extra microsecond a frame puts each step past the interval.
    s.frames(6, 1.0f / 60.0f + 1e-6f);  // a little over 0.1 s
    shown.push_back(current());
  }
  // Index 2 is followed by 0, so five samples cover one full round and the start of the next.
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_EQ(shared->main_texture, nullptr) << "the shared material changed too";
}

TEST(TextureChange, AnEmptyListDoesNothingAndSaysSo) {
  Log::get().clear();
  TextureChange* tc = nullptr;
  Scene s([&](Engine& e) {
    tc = &e.create("Changer").add<TextureChange>();
    tc->myTextures.clear();
  });
  // A third of a second covers several texture intervals, so the later steps meet the empty list
  // as well as the first.
  s.frames(20);
  EXPECT_TRUE(Log::get().contains("has no textures"));
}

TEST(Change_tex, BlinksEveryPointSixSecondsWhileEnabled) {
  auto on = std::make_shared<Material>("On"), off = std::make_shared<Material>("Off");
  Change_tex* blink = nullptr;
  MeshRenderer* r = nullptr;
  Scene s([&](Engine& e) {
    Object& o = e.create("Blinker");
    r = &o.add<MeshRenderer>();
    blink = &o.add<Change_tex>();
    blink->maton = on;
    blink->matoff = off;
  });
  EXPECT_EQ(r->material(), on);
  s.frames(37);  // 0.617 s
  EXPECT_EQ(r->material(), off);
  // 73 frames in all, about 1.217 s, which is past the second change at 1.2 s.
  s.frames(36);
  EXPECT_EQ(r->material(), on);
  blink->set_enabled(false);
  s.frames(80);
  EXPECT_EQ(r->material(), on);  // stopped where it was
  blink->set_enabled(true);      // starts over, on
  EXPECT_EQ(r->material(), on);
  s.frames(37);
  EXPECT_EQ(r->material(), off);
}

// --- the rest ----------------------------------------------------------------------------------

TEST(MoveEffect, ThreeHundredUnitsAwayArrivesInThreeFrames) {
  MoveEffect* m = nullptr;
  Scene s([&](Engine& e) { m = &e.create("Panel").add<MoveEffect>(); });
  m->targrt_ = {-300, 0, 0};
  s.frames(1);
  EXPECT_NEAR(m->object().local_position().x, -105, 1e-3f);
  s.frames(1);
  EXPECT_NEAR(m->object().local_position().x, -210, 1e-3f);
  // The step is 105 units, but only 90 remain after -210. The last step is cut short to land on
  // -300 instead of running on to -315.
  s.frames(1);
  EXPECT_EQ(m->object().local_position(), m->targrt_);
  // Frame rate does not matter: the step is per frame.
  m->targrt_ = {0, 0, 0};
  s.frames(3, 0.1f);
  EXPECT_EQ(m->object().local_position(), m->targrt_);
}

TEST(ModifySkyAtRuntime, HueTurnsWithTimeSinceTheSceneLoaded) {
  Sky* sky = nullptr;
  Scene s([&](Engine& e) {
    Object& o = e.create("Sky");
    sky = &o.add<Sky>();
    sky->profile = SkyProfile::fixed(Color::black(), Color::black(), Color::black(), Color::white(),
                                     Color::white(), Color::white());
    o.add<ModifySkyAtRuntime>();  // 0.15 turns a second
  });
  s.frames(120);  // 2 s: hue 0.3
  // The expected hue uses the engine's own clock rather than an exact 2 s, so both sides carry the
  // same rounding.
  const Color want = hsv_to_rgb(std::fmod(s.engine.time().time_since_scene_load() * 0.15f, 1.0f), 0.8f, 0.8f);
  for (Color got : {sky->state().upper, sky->state().middle}) {
    EXPECT_NEAR(got.r, want.r, 1e-4f);
    EXPECT_NEAR(got.g, want.g, 1e-4f);
    EXPECT_NEAR(got.b, want.b, 1e-4f);
  }
  EXPECT_EQ(sky->state().lower, Color::black());  // the horizon is left alone
}

TEST(Offset_, ScrollsItsOwnCopyOfTheMaterialEachFrame) {
  auto shared = std::make_shared<Material>("Belt");
  MeshRenderer* r = nullptr;
  Scene s([&](Engine& e) {
    Object& o = e.create("Belt");
    r = &o.add<MeshRenderer>(nullptr, shared);
    o.add<Offset_>().Speed = 0.25f;
  });
  // Four steps of 0.25 give -1, with no wrapping back to 0. Scaled by the 2 s of frame time, the
  // offset would be only -0.5.
  s.frames(4, 0.5f);  // per frame, whatever the frame time
  EXPECT_NEAR(r->material()->main_texture_offset.x, -1.0f, 1e-6f);
  EXPECT_EQ(shared->main_texture_offset.x, 0);
}

TEST(noscript, PaintsItsOwnMaterialGreen) {
  auto shared = std::make_shared<Material>("Paint");
  MeshRenderer* r = nullptr;
  Scene s([&](Engine& e) {
    Object& o = e.create("Box");
    r = &o.add<MeshRenderer>(nullptr, shared);
    o.add<noscript>();
  });
  s.frames(1);
  EXPECT_EQ(r->material()->get_color("_Color"), Color(0, 1, 0, 1));
  EXPECT_EQ(r->material()->shader, "_Color");
  // The shared material must still be white, or other objects using it would turn green too.
  EXPECT_EQ(shared->color, Color::white());
}

TEST(CameraFacingBillBoard, FacesTheWayTheCameraLooksAndShowsItsFirstChild) {
  Object* board = nullptr;
  Object* child = nullptr;
  Object* cam = nullptr;
  Scene s([&](Engine& e) {
    cam = &e.create("Camera");
    cam->tag = "MainCamera";
    cam->add<Camera>();
    cam->set_euler({20, 130, 0});
    board = &e.create("Board");
    board->set_position({5, 1, 3});
    child = &e.create("Text", board);
    child->set_active(false);
    board->add<CameraFacingBillBoard>();
  });
  s.frames(1);
  EXPECT_TRUE(child->active_self());
  // The board takes on the camera's orientation and does not turn towards its position. From (5,
  // 1, 3) those two directions differ, so matching both forward and up tells them apart.
  EXPECT_LT(angle_between(board->forward(), cam->forward()), 0.01f);
  EXPECT_LT(angle_between(board->up(), cam->up()), 0.01f);
}

TEST(PhotoChange, ShowsItsSpriteWhenEnabled) {
  Image* img = nullptr;
  PhotoChange* pc = nullptr;
  Scene s([&](Engine& e) {
    Object& o = e.create("Photo");
    img = &o.add<Image>();
    pc = &o.add<PhotoChange>();
    pc->SpriteName_ = "helmet_3";
  });
  // No frame has run yet: the sprite is set as the component is enabled during the load, after the
  // builder has filled in SpriteName_.
  EXPECT_EQ(img->sprite, "helmet_3");
  img->sprite = "other";
  pc->set_enabled(false);
  pc->set_enabled(true);
  EXPECT_EQ(img->sprite, "helmet_3");
}

}  // namespace
