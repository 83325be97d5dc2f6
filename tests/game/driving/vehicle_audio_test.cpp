// The car's sound component on a real car: its rules, what it asks the sound service for, and
// (where OpenAL Soft can write a wave file) what comes out.
#include "game/driving/vehicle_audio.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/driving/gauges.hpp"
#include "game/missions/level_manager.hpp"
#include "engine/audio/audio.hpp"
#include "content/art/sound_set.hpp"
#include "game/common/sounds.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/particles.hpp"
#include "engine/vehicle/vehicle.hpp"
#include "game/presentation/effects.hpp"
#include "support/wave_device.hpp"

using namespace plat;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// --- the rules on their own --------------------------------------------------------------------

TEST(SkidMuteRule, FollowsBrakeChangesAndGears) {
  // temp is the brake value of the call before, so a row with brake different from temp is a
  // change. brakes_on tells whether the rule itself had unmuted the skid.
  struct Case {
    const char* what;
    float brake, temp;
    int gear;
    bool brakes_on, muted;
    bool want_muted, want_brakes_on;
  };
  const Case cases[] = {
      {"brake changed: audible", 0.5f, 0, 1, false, true, false, true},
      {"second gear up: audible", 0.3f, 0.3f, 2, false, true, false, true},
      {"brake let go after the rule unmuted it: muted", 0, 0, 1, true, false, true, false},
      {"first gear, brake unchanged and held: muted stays muted", 0.4f, 0.4f, 1, false, true, true, false},
      {"first gear, brake unchanged and held: audible stays audible", 0.4f, 0.4f, 1, false, false, false, false},
      {"neutral, brake unchanged: muted", 0.4f, 0.4f, 0, false, false, true, false},
      {"reverse, brake unchanged: muted", 0.4f, 0.4f, -1, false, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Both are passed by reference and updated by the rule, so each case works on copies and the
    // table stays as written.
    float temp = k.temp;
    bool on = k.brakes_on;
    EXPECT_EQ(driving::skid_mute_step(k.brake, k.gear, temp, on, k.muted), k.want_muted);
    EXPECT_EQ(on, k.want_brakes_on);
    // When the two are equal, a stored brake could not be told from an untouched one, so only
    // changes are checked.
    if (k.brake != k.temp) {
      EXPECT_EQ(temp, k.brake);
    }
  }
}

TEST(TurboDumpRule, ASharpLiftOrAnUpshiftAfterHoldingTheThrottle) {
  struct Case {
    const char* what;
    float throttle_before, throttle;
    int gear_before, gear;
    float rpm;
    double held_for;  // s since the throttle was last below 0.2
    bool fires;
  };
  // The fall in throttle is measured per second: from 1 to 0.75 in a sixtieth is 15, too slow.
  // From 1 to 0.5 is 30, fast enough, but the pedal is then still too far down. From 1 to 0 is 60
  // and fires.
  const Case cases[] = {
      {"sharp lift at high revs", 1, 0, 3, 3, 6000, 2, true},
      {"lift slower than 20 a second", 1, 0.75f, 3, 3, 6000, 2, false},
      {"lift only to half throttle", 1, 0.5f, 3, 3, 6000, 2, false},
      {"upshift", 1, 1, 2, 3, 6000, 2, true},
      {"neutral into first is no upshift", 1, 1, 0, 1, 6000, 2, false},
      {"reverse into first is no upshift", 1, 1, -1, 1, 6000, 2, false},
      {"downshift", 1, 1, 3, 2, 6000, 2, false},
      {"below the dump's engine speed", 1, 0, 3, 3, 3000, 2, false},
      {"throttle not held long enough", 1, 0, 3, 3, 6000, 0.3, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    driving::TurboDumpRule r;
    const double now = 10;
    r.last_throttle = k.throttle_before;
    r.last_gear = k.gear_before;
    // Holding time is worked out from the moment of the last lift, so 2 s held means a lift at 8
    // with the clock at 10.
    r.last_lift = now - k.held_for;
    EXPECT_EQ(r.step(true, k.throttle, k.gear, k.rpm, kFrame, now), k.fires);
    // Gear and throttle are stored whether or not the rule fires. If they were not, the next frame
    // would compare with old values and see the same lift or upshift again.
    EXPECT_EQ(r.last_gear, k.gear);
    EXPECT_EQ(r.last_throttle, k.throttle);
  }
}

TEST(TurboDumpRule, WaitsItsIntervalNeedsAClipAndStandsStillWhenPaused) {
  driving::TurboDumpRule r;
  r.last_throttle = 1;
  r.last_gear = 3;
  r.dumped(9.5);  // 0.5 s ago, under the 0.8 s interval
  EXPECT_FALSE(r.step(true, 0, 3, 6000, kFrame, 10));
  // The call before stored a throttle of 0, so 1 is put back to make the next one a sharp lift
  // again. The later times, 20 and 30, are past the interval, which leaves the clip or the frame
  // time as the only thing to stop a dump.
  r.last_throttle = 1;
  EXPECT_FALSE(r.step(false, 0, 3, 6000, kFrame, 20)) << "no clip, no dump";
  r.last_throttle = 1;
  EXPECT_FALSE(r.step(true, 0, 3, 6000, 0, 30)) << "a frame of no time has no rate of change";
  // The lift time is noted only while a dump could fire, and the check uses the value before.
  r = {};
  r.last_throttle = 1;
  r.last_gear = 3;
  // A throttle of 0.1 is both the sharp lift, 0.9 in a sixtieth or 54 a second, and a new moment
  // below 0.2. Were that moment stored before the check, the holding time would be 0 and no lift
  // this deep could fire.
  EXPECT_TRUE(r.step(true, 0.1f, 3, 6000, kFrame, 40));
  EXPECT_EQ(r.last_lift, 40);
}

TEST(RevCounterFeed, NeedleAnglesSpanTheRevRange) {
  EXPECT_FLOAT_EQ(driving::rev_fraction(900, 900, 7200), 0);
  EXPECT_FLOAT_EQ(driving::rev_fraction(7200, 900, 7200), 1);
  // Halfway between idle and maximum: (4050 - 900) / (7200 - 900) = 0.5.
  EXPECT_FLOAT_EQ(driving::rev_fraction(4050, 900, 7200), 0.5f);
  EXPECT_FLOAT_EQ(driving::rev_fraction(5000, 7000, 7000), 0) << "a degenerate range reads idle, not NaN";
}

// --- on a car ----------------------------------------------------------------------------------

struct CarStage {
  // Declared before world, which keeps a pointer to it, so the engine is destroyed after the
  // world.
  Engine engine;
  std::unique_ptr<PhysicsWorld> world;
  Object* car = nullptr;
  Vehicle* v = nullptr;
  VehicleAudio1* audio = nullptr;
  RPMMeterScript* meter = nullptr;

  CarStage() {
    // The log is shared by the whole process. Tests below count its lines, so each stage starts it
    // empty.
    Log::get().clear();
    // The clips must be in place before the scene loads and the sound component is fitted with
    // them.
    content::synth::provide_sound_set();
    // This backend records what it is asked to play, and the tests read those events in place of
    // real sound.
    Audio::of(engine).silent_backend().clear();
    world = std::make_unique<PhysicsWorld>(&engine);
    engine.register_scene("S", [this](Engine& e) {
      Object& ground = e.create("Ground");
      ground.tag = "ground";
      // The box is 1 m high and centred half a metre down, so its top is at height 0.
      ground.set_position({0, -0.5f, 0});
      ground.add<BoxCollider>().size = {2000, 1, 2000};
      car = &build_car_object(e, CarSettings{}, "Car", {0, 0, 0});
      // Holds the list of dump sounds, Fire_Sounds, from which the sound component picks its clip.
      car->add<Level_Manager>();
      audio = &fit_car_sound(*car);
      // The listener hangs on the car and moves with it, so the car's speed does not carry it away
      // from the sounds.
      Object& ears = e.create("Ears", car);
      ears.set_local_position({0, 0.5f, -2});
      ears.add<AudioListener>();
      meter = &e.create("Meter").add<RPMMeterScript>();
    });
    engine.load_scene_now("S");
    v = car->get<Vehicle>();
  }

  // The throttle is written again before each tick, so a frame works with the value asked for even
  // if something changed it in the last one.
  void frames(int n, float throttle) {
    for (int i = 0; i < n; ++i) {
      v->throttle = throttle;
      engine.tick(kFrame);
    }
  }
  // Full throttle until the engine is high in its range and the last dump is well past.
  bool rev_up() {
    for (int i = 0; i < 60 * 12; ++i) {
      frames(1, 1);
      // Leaves every condition for a dump met. Upshifts on the way can dump too, so 1.2 s must
      // have passed since the last one, more than the 0.8 s interval, and the frame count means
      // the throttle has been held for over 1.5 s. Callers can then cause a dump with a single
      // frame at throttle 0.
      if (v->engine_rpm() > 5000 && engine.time().time - audio->last_dump_time() > 1.2 && i > 90) return true;
    }
    // Twelve seconds without reaching that state. Callers assert on the result, since their later
    // checks would mean nothing.
    return false;
  }
  std::vector<ExhaustFire*> exhausts() const { return car->get_all_in_children<ExhaustFire>(true); }
};

TEST(VehicleAudio1, FitsACarWithExhaustsClipsAndTheLevelsDumpSounds) {
  CarStage s;
  EXPECT_EQ(s.exhausts().size(), 2u);
  EXPECT_EQ(s.audio->exhaustFire.size(), 2u);
  EXPECT_EQ(s.audio->wheelsRpmChangeRateLimit, 120);
  ASSERT_TRUE(s.audio->hardImpactAudioClip);
  EXPECT_EQ(s.audio->hardImpactAudioClip->name, sounds::kImpactHard);
  EXPECT_EQ(s.car->get<Level_Manager>()->Fire_Sounds.size(), 3u);
  EXPECT_TRUE(s.v->process_contacts);
  s.frames(2, 0);
  // The engine is three looping layers: 0 is heard when coasting, 1 under load and 2 at high revs.
  // They play all the time and are mixed by volume.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.audio->engine_source(i));
    EXPECT_TRUE(s.audio->engine_source(i)->is_playing());
    EXPECT_TRUE(s.audio->engine_source(i)->loop);
  }
  EXPECT_TRUE(s.audio->skid_source()->is_playing());
}

TEST(VehicleAudio1, EnginePitchAndLoadFollowTheEngine) {
  CarStage s;
  s.frames(30, 0);
  const float idle_pitch = s.audio->engine_source(1)->pitch;
  EXPECT_NEAR(s.audio->engine_sound_rpm(), s.v->engine_rpm(), 50);
  // Pitch is engine speed over the reference speed, so a layer plays at its natural pitch when the
  // two are equal.
  EXPECT_NEAR(idle_pitch, s.v->engine_rpm() / s.audio->engineReferenceRpm, 0.02f);
  const float idle_coast = s.audio->engine_source(0)->volume, idle_drive = s.audio->engine_source(1)->volume;
  EXPECT_GT(idle_coast, idle_drive) << "throttle shut: the coasting layer leads";
  ASSERT_TRUE(s.rev_up());
  // Pitch follows engine speed in proportion, so more than 5000 rpm must lift it to over four
  // times its idle value.
  EXPECT_GT(s.audio->engine_source(1)->pitch, idle_pitch * 4);
  EXPECT_GT(s.audio->engine_load(), 0.95f);
  EXPECT_GT(s.audio->engine_source(1)->volume, s.audio->engine_source(0)->volume) << "on load: the drive layer";
  EXPECT_GT(s.audio->engine_source(2)->volume, 0.05f) << "high revs bring in the top end";
}

TEST(VehicleAudio1, ASharpLiftAtHighRevsDumpsAtEveryExhaustAndFlamesThem) {
  CarStage s;
  ASSERT_TRUE(s.rev_up());
  // Drops the dumps made by upshifts while revving up, so those counted below belong to this lift.
  // The log is not cleared, so its count is taken as a base instead.
  Audio::of(s.engine).silent_backend().clear();
  const std::size_t logged = Log::get().count("turbo exhaust");
  s.frames(1, 0);
  // One line for the dump as a whole, although a sound is played at each of the two exhausts.
  EXPECT_EQ(Log::get().count("turbo exhaust"), logged + 1);
  const auto& events = Audio::of(s.engine).silent_backend().events();
  std::vector<const NullAudioBackend::Event*> dumps;
  for (const auto& e : events)
    if (e.kind == NullAudioBackend::Kind::one_shot) dumps.push_back(&e);
  ASSERT_EQ(dumps.size(), 2u) << "one at each exhaust";
  const auto ex = s.exhausts();
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    EXPECT_TRUE(dumps[i]->clip == sounds::kTurboDump1 || dumps[i]->clip == sounds::kTurboDump2 ||
                dumps[i]->clip == sounds::kTurboDump3)
        << dumps[i]->clip;
    // The sounds come in the order of the exhausts, so the same index pairs a sound with its
    // place.
    EXPECT_LT(distance(dumps[i]->params.position, ex[i]->object().position()), 0.01f);
    EXPECT_FLOAT_EQ(dumps[i]->params.pitch, 1);
  }
  // The field is overwritten for each exhaust in turn and ends with the position of the last.
  EXPECT_EQ(s.audio->exhaustPos, ex.back()->object().position());
  s.frames(1, 0);
  for (ExhaustFire* f : ex) EXPECT_TRUE(f->burning());
  // The flames are lit by the dump and go out by themselves within half a second.
  s.frames(30, 0);
  for (ExhaustFire* f : ex) EXPECT_FALSE(f->burning());
  // Lifting again at once: within the dump interval and without a held throttle, nothing.
  Audio::of(s.engine).silent_backend().clear();
  // The next lift comes 35 frames, or 0.58 s, after the dump, inside the 0.8 s interval, and the
  // throttle has been down for a few frames only.
  s.frames(3, 1);
  s.frames(1, 0);
  EXPECT_EQ(Audio::of(s.engine).silent_backend().count(NullAudioBackend::Kind::one_shot), 0u);
}

TEST(VehicleAudio1, WithoutTheLevelsDumpSoundsOrExhaustsThereIsNoDump) {
  CarStage s;
  // Emptied once the scene has loaded, and it still takes effect, so the clip is chosen from the
  // list while driving and not when the sound is fitted.
  s.car->get<Level_Manager>()->Fire_Sounds.clear();
  ASSERT_TRUE(s.rev_up());
  Audio::of(s.engine).silent_backend().clear();
  // The same lift that gives two sounds in the test above, now without a clip to play.
  s.frames(1, 0);
  EXPECT_EQ(Audio::of(s.engine).silent_backend().count(NullAudioBackend::Kind::one_shot), 0u);
  EXPECT_EQ(s.audio->turboDumpClip, nullptr);
}

TEST(VehicleAudio1, AShortDumpListIsReportedAndItsLastClipStandsIn) {
  CarStage s;
  // One name where three are expected. The missing places take the last clip there is, so any
  // choice gives this one.
  s.car->get<Level_Manager>()->Fire_Sounds = {std::string(sounds::kTurboDump2)};
  s.frames(60, 1);
  EXPECT_TRUE(Log::get().contains("fewer than 3"));
  // Sixty frames have run, so a count of 1 shows that the shortage is reported once and not on
  // each frame.
  EXPECT_EQ(Log::get().count("fewer than 3"), 1u);
  ASSERT_TRUE(s.audio->turboDumpClip);
  EXPECT_EQ(s.audio->turboDumpClip->name, sounds::kTurboDump2);
}

TEST(VehicleAudio1, SilentWhilePausedOrSwitchedOff) {
  CarStage s;
  ASSERT_TRUE(s.rev_up());
  EXPECT_GT(s.audio->engine_source(1)->volume, 0.1f);
  s.engine.time().time_scale = 0;
  s.frames(1, 1);
  // A pause works through volume, and one frame is enough to silence the loops.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.audio->engine_source(i)->volume, 0);
  EXPECT_EQ(s.audio->skid_source()->volume, 0);
  s.engine.time().time_scale = 1;
  s.frames(2, 1);
  EXPECT_GT(s.audio->engine_source(1)->volume, 0.1f);
  s.audio->set_enabled(false);
  // Checked without a tick in between: switching the component off stops its sources at once,
  // where a pause only turns them down.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.audio->engine_source(i)->is_playing());
  s.audio->set_enabled(true);
  // Enabling is followed by one frame before the loops are expected to play again.
  s.frames(1, 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.audio->engine_source(i)->is_playing());
}

TEST(VehicleAudio1, FeedsTheRevCounterEveryFrame) {
  CarStage s;
  s.frames(2, 0);
  ASSERT_EQ(RPMMeterScript::rmp.get(), s.meter);
  ASSERT_TRUE(s.rev_up());
  // The vehicle is read after the tick, so the test sees the engine speed that the component
  // turned into angles. Half the rev range would give -136 and -125 degrees.
  const float r = driving::rev_fraction(s.v->engine_rpm(), s.v->idle_rpm(), s.v->max_rpm());
  const Quat want_rpm = Quat::euler(0, 0, -272 * r), want_boost = Quat::euler(0, 0, -250 * r);
  EXPECT_LT(angle_between(s.meter->rpmvalue, want_rpm), 0.01f);
  EXPECT_LT(angle_between(s.meter->boostvalue, want_boost), 0.01f);
}

TEST(VehicleAudio1, ImpactsSoundHarderTheFasterTheHit) {
  CarStage s;
  // One frame lets the component start before an impact is handed to it.
  s.frames(1, 0);
  auto& silent = Audio::of(s.engine).silent_backend();
  struct Case {
    float speed;
    bool hard;
    std::string_view clip;  // empty: no sound
  };
  const Case cases[] = {{0.4f, true, ""}, {4, false, sounds::kImpactSoft}, {4, true, sounds::kImpactHard},
                        {25, true, sounds::kImpactHard}};
  float last_volume = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    silent.clear();
    // With no random spread the volumes can be compared exactly from one hit to the next.
    s.audio->randomVolume = s.audio->randomPitch = 0;
    // Passes a made-up impact straight in: velocity, contact point and whether the surface was
    // hard. No collision is needed.
    s.audio->DoImpactAudio(driving::Impact{{0, 0, -k.speed}, {1, 0.5f, 2}, k.hard});
    if (k.clip.empty()) {
      EXPECT_EQ(silent.count(NullAudioBackend::Kind::one_shot), 0u);
      continue;
    }
    const auto* e = silent.last(NullAudioBackend::Kind::one_shot);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->clip, k.clip);
    EXPECT_EQ(e->params.position, Vec3(1, 0.5f, 2));
    // Equal is allowed because two cases share a speed of 4 and differ only in surface. Silent
    // cases are skipped above and do not touch the last volume.
    EXPECT_GE(e->params.volume, last_volume);
    last_volume = e->params.volume;
  }
  // At 25 the volume has reached its ceiling and does not grow with speed any more.
  EXPECT_FLOAT_EQ(last_volume, s.audio->maxVolume) << "beyond maxSpeed: the loudest";
}

TEST(VehicleAudio1, SkidGrowsWithTheSlideAndItsAngle) {
  CarStage s;
  s.frames(10, 0);
  EXPECT_LT(s.audio->skid_source()->volume, 0.01f) << "standing still: no skid";
  while (s.v->speed() < 20 && s.engine.time().time < 20) s.frames(1, 1);
  EXPECT_LT(s.audio->skid_ratio(), 0.3f) << "rolling straight: little skid";
  // Handbrake and full lock at speed: the tail steps out.
  float loudest = 0, most_ratio = 0;
  for (int i = 0; i < 90; ++i) {
    // Steering and handbrake are set again before each tick, as frames does for the throttle, to
    // hold the slide for a second and a half.
    s.v->steering = 1;
    s.v->handbrake = 1;
    s.frames(1, 0.6f);
    // The peak over the whole slide is kept, since the car may slow or straighten before the last
    // frame.
    most_ratio = std::max(most_ratio, s.audio->skid_ratio());
    loudest = std::max(loudest, s.audio->skid_source()->volume);
    // The slip angle is signed, so its size is used. With skidMaxVolume at 1, a 30 degree angle
    // allows a volume of 0.3; past 100 degrees the limit stays at 1.
    const float cap = s.audio->skidMaxVolume * std::fabs(s.v->body_slip_angle()) * 0.01f;
    EXPECT_LE(s.audio->skid_source()->volume, std::min(1.0f, cap) + 1e-5f) << "louder than the angle allows";
  }
  EXPECT_GT(most_ratio, 0.5f);
  EXPECT_GT(loudest, 0.05f);
}

TEST(VehicleAudio1, HittingAWallSoundsOncePerImpactAndOnlyWhileEnabled) {
  CarStage s;
  Object& wall = s.engine.create("Wall");
  // The wall is 1 m thick, so the face the car meets is at z 24.5.
  wall.set_position({0, 1, 25});
  wall.add<BoxCollider>().size = {30, 2, 1};
  s.audio->randomVolume = s.audio->randomPitch = 0;
  s.audio->set_enabled(false);
  s.audio->set_enabled(true);  // a second enabling must not hear each impact twice
  auto& silent = Audio::of(s.engine).silent_backend();
  silent.clear();
  // Counts hard and soft clips together, because the test is about how often a hit is heard and
  // not which clip it gets.
  auto impact_sounds = [&] {
    return silent.count(NullAudioBackend::Kind::one_shot, sounds::kImpactHard) +
           silent.count(NullAudioBackend::Kind::one_shot, sounds::kImpactSoft);
  };
  std::size_t heard = 0;
  int impacts = 0;
  // A second listener counts the impacts on its own, leaving out those too slow to make a sound,
  // so the two counts can be compared.
  const int token = s.v->subscribe_impact([&](const Impact& i) {
    if (i.speed() > s.audio->minSpeed) ++impacts;
  });
  // Stops on the frame with the first sound, so both counts cover the same frames. The six seconds
  // only keep a car that misses the wall from looping for ever.
  for (int i = 0; i < 60 * 6 && heard == 0; ++i) {
    s.frames(1, 1);
    heard = impact_sounds();
  }
  ASSERT_GT(heard, 0u) << "the car never reached the wall";
  EXPECT_EQ(static_cast<int>(heard), impacts);
  // Switched off, the sound component hears nothing.
  s.audio->set_enabled(false);
  silent.clear();
  // Back to 9.5 m before the wall's face, with the vehicle reset, so that two seconds of full
  // throttle bring a second hit.
  s.car->set_position({0, 0.5f, 15});
  s.v->reset();
  impacts = 0;
  s.frames(120, 1);
  // Proves that there was something to hear; without it, silence could just mean that the car
  // missed.
  EXPECT_GT(impacts, 0) << "the car should have hit the wall again";
  EXPECT_EQ(impact_sounds(), 0u);
  // The listener refers to a local variable that is destroyed before the stage, so it must be
  // removed first.
  s.v->unsubscribe_impact(token);
}

// --- heard through OpenAL ----------------------------------------------------------------------

#if SLIPANGLE_HAS_OPENAL

// Restarts the car's looping sources on whichever backend is installed now.
void restart_sources(VehicleAudio1& a) {
  // Loops are started once and then only adjusted, so a backend installed later would not hear of
  // them. One-shot sounds need no such help, as each is a new request.
  for (int i = 0; i < 3; ++i) a.engine_source(i)->play();
  a.skid_source()->play();
}

TEST(VehicleAudioHeard, TheEnginesPitchRisesWithEngineSpeed) {
  CarStage s;
  s.frames(30, 1);  // just pulling away
  const float low_rpm = s.audio->engine_sound_rpm();
  // One frame runs after the sources start, so pitch and volume keep one value during the 0.3 s
  // recorded.
  auto take = [&] {
    return audio_test::WaveDevice::record(0.3f, [&](OpenAlBackend& b) {
      Audio::of(s.engine).use_backend(&b);
      restart_sources(*s.audio);
      s.frames(1, 1);
    });
  };
  auto low = take();
  // Must come before the skip, which leaves the test, so that the engine does not keep using the
  // recording's backend. It also lets rev_up run on the engine's own.
  Audio::of(s.engine).use_backend(nullptr);
  SKIP_WITHOUT_WAVE_DEVICE(low);
  ASSERT_TRUE(s.rev_up());
  const float high_rpm = s.audio->engine_sound_rpm();
  auto high = take();
  Audio::of(s.engine).use_backend(nullptr);
  ASSERT_TRUE(high);
  // Makes sure that the engine speeds are far enough apart for a 1.3 times rise in crossings to be
  // a fair demand.
  ASSERT_GT(high_rpm, low_rpm * 1.4f);
  // Counted from where sound begins, which leaves out the start-up delay and the first 0.06 s and
  // compares equal lengths of 0.21 s.
  const auto lo = audio_test::slice(*low, low->sounding + 0.06f, low->sounding + 0.27f);
  const auto hi = audio_test::slice(*high, high->sounding + 0.06f, high->sounding + 0.27f);
  // Both takes must really contain sound, since a crossing rate taken from near silence says
  // nothing about pitch.
  ASSERT_GT(audio_test::rms(lo), 0.01f);
  ASSERT_GT(audio_test::rms(hi), 0.01f);
  const float lo_rate = audio_test::crossings_per_second(lo, low->sample_rate, 0.01f);
  const float hi_rate = audio_test::crossings_per_second(hi, high->sample_rate, 0.01f);
  EXPECT_GT(hi_rate, lo_rate * 1.3f) << "at " << low_rpm << " and " << high_rpm << " rpm";
}

TEST(VehicleAudioHeard, ATurboDumpSoundsOnASharpLift) {
  CarStage s;
  s.audio->engineVolume = 0;  // only the dump may be heard
  s.audio->skidMaxVolume = 0;
  ASSERT_TRUE(s.rev_up());
  // A recording with the throttle still down, to show that the muted loops leave silence and that
  // the later burst is the dump.
  auto held = audio_test::WaveDevice::record(0.35f, [&](OpenAlBackend& b) {
    Audio::of(s.engine).use_backend(&b);
    s.frames(1, 1);
  });
  Audio::of(s.engine).use_backend(nullptr);
  SKIP_WITHOUT_WAVE_DEVICE(held);
  // Counted after the first recording, so just the lift can add the one line expected.
  const std::size_t dumps = Log::get().count("turbo exhaust");
  auto lifted = audio_test::WaveDevice::record(0.35f, [&](OpenAlBackend& b) {
    Audio::of(s.engine).use_backend(&b);
    // The lift happens with the recording backend in place, so the dump's one-shot sounds go to
    // it.
    s.frames(1, 0);
  });
  Audio::of(s.engine).use_backend(nullptr);
  ASSERT_TRUE(lifted);
  EXPECT_EQ(Log::get().count("turbo exhaust"), dumps + 1);
  // The limit for silence is under a sixth of the level asked of the burst below, so a leaking
  // loop could not pass for a dump.
  EXPECT_LT(audio_test::rms(audio_test::slice(*held, 0, held->sounding + 0.33f)), 0.003f);
  const auto burst = audio_test::slice(*lifted, 0, lifted->sounding + 0.33f);
  EXPECT_GT(audio_test::rms(burst), 0.02f);
  // A hiss or crackle, not a hum: well above the engine's firing frequency.
  EXPECT_GT(audio_test::crossings_per_second(burst, lifted->sample_rate, 0.01f), 400);
}

#endif  // SLIPANGLE_HAS_OPENAL

}  // namespace
