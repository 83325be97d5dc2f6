/*
 * Records runs in the location scenes, keeps the best ones and plays recordings back. A recording
 * holds the starting preferences, the frame times and one control byte per step. frame() drives
 * both modes: on_step() either captures the controls or puts recorded ones back, and after_tick()
 * picks up the totals once the run is paid. A finished capture is offered to the bests. A replay
 * runs the same scene on a sandbox store, and check_replay_end() compares its totals with the
 * recorded ones before anything reaches the player's store.
 */
#include "game/replay/director.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/input/input.hpp"
#include "engine/prefs/atomic_file.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/ui.hpp"
#include "game/driving/myscript.hpp"
#include "game/driving/vehicle_input.hpp"
#include "game/missions/driftchecker.hpp"
#include "game/missions/level_manager.hpp"
#include "game/missions/mission_table.hpp"
#include "game/missions/race.hpp"
#include "game/missions/scene_setup.hpp"
#include "game/progress/keys.hpp"

namespace replay {

namespace {

// Adds the time of its scope to `total` when `on`.
class ScopeTimer {
 public:
  // The clock is not read at all when `on` is false. `total` is held by reference and must outlive
  // the timer.
  ScopeTimer(bool on, double& total) : on_(on), total_(total) {
    if (on_) t0_ = std::chrono::steady_clock::now();
  }
  ~ScopeTimer() {
    if (on_) total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
  }

 private:
  bool on_;
  double& total_;
  std::chrono::steady_clock::time_point t0_;
};

constexpr char kBestMagic[4] = {'S', 'L', 'P', 'G'};
// Samples are taken at step 0 and then every kGhostStride steps, hence the one extra.
constexpr std::size_t kMaxGhost = kMaxSteps / kGhostStride + 1;

bool is_location(const std::string& scene) {
  for (const char* n : missions::kLocations)
    if (scene == n) return true;
  return false;
}

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  // Lowest byte first, by shifts, so the files do not depend on the machine's byte order:
  // 0x01020304 is written as 04 03 02 01.
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
// The caller must already know that four bytes exist at `at`.
uint32_t get_u32(std::span<const uint8_t> b, std::size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b[at + k]) << (8 * k);
  return v;
}

float yaw_of(const plat::Quat& q) {
  // Measured from +z toward +x, so a car facing +x has a yaw of 90 degrees.
  const plat::Vec3 f = q * plat::Vec3::forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}

Pose pose_of(const plat::Object& car) {
  const plat::Vec3 p = car.position();
  const plat::Quat q = car.rotation();
  return {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
}

std::string totals_text(const Totals& t) {
  return std::to_string(t.points) + " points (drift " + std::to_string(t.drift) + ", edge " + std::to_string(t.edge) +
         "), $" + std::to_string(t.silver) + ", " + std::to_string(t.gold) + " gold" + (t.completed ? "" : ", failed");
}

}  // namespace

// --- best files ------------------------------------------------------------------------------

std::vector<uint8_t> encode_best(const BestRun& best) {
  // Layout: magic, recording size, recording, ghost count, four floats per ghost sample, checksum.
  // decode_best() reads the same order, so the two must change together.
  std::vector<uint8_t> out(kBestMagic, kBestMagic + 4);
  const std::vector<uint8_t> rec = encode(best.recording);
  put_u32(out, static_cast<uint32_t>(rec.size()));
  out.insert(out.end(), rec.begin(), rec.end());
  put_u32(out, static_cast<uint32_t>(best.ghost.size()));
  for (const GhostSample& g : best.ghost)
    for (float f : {g.x, g.y, g.z, g.yaw}) put_u32(out, float_bits(f));
  // The checksum is computed before it is appended, so it covers all the bytes in front of it.
  put_u32(out, crc32(out));
  return out;
}

std::optional<BestRun> decode_best(std::span<const uint8_t> b) {
  // 16 bytes is the least possible: magic, recording size, ghost count and checksum at 4 each. The
  // subtractions below rely on it.
  if (b.size() < 16 || std::memcmp(b.data(), kBestMagic, 4) != 0) return std::nullopt;
  if (get_u32(b, b.size() - 4) != crc32(b.subspan(0, b.size() - 4))) return std::nullopt;
  const std::size_t rec_size = get_u32(b, 4);
  // Comparing with size - 16 leaves room for the ghost count and the checksum after the recording.
  if (rec_size > b.size() - 16) return std::nullopt;
  DecodeResult r = decode(b.subspan(8, rec_size));
  if (!r.ok()) return std::nullopt;
  std::size_t at = 8 + rec_size;
  const std::size_t n = get_u32(b, at);
  at += 4;
  // The count is bounded before it is multiplied, and the samples must then fill the rest exactly:
  // 10 samples need 160 bytes before the checksum.
  if (n > kMaxGhost || (b.size() - 4 - at) != n * 16) return std::nullopt;
  BestRun best;
  best.recording = std::move(*r.recording);
  best.ghost.resize(n);
  for (GhostSample& g : best.ghost) {
    for (float* f : {&g.x, &g.y, &g.z, &g.yaw}) {
      *f = bits_float(get_u32(b, at));
      at += 4;
      // One infinite or NaN coordinate rejects the whole file.
      if (!std::isfinite(*f)) return std::nullopt;
    }
  }
  return best;
}

std::string Bests::name_for(const Start& s) {
  // The car is not part of the name, so runs with different cars compete for the same best.
  return s.career ? "career-" + std::to_string(s.level) : "quick-" + s.scene;
}

std::string Bests::path_for(const Start& s) const {
  // With no folder the path is empty, and bests then live only in memory.
  return folder_.empty() ? std::string() : folder_ + "/best-" + name_for(s) + ".slpr";
}

const BestRun* Bests::load(const std::string& name, const std::string& path) {
  // The result points into the cache entry, and offer() overwrites that entry's run in place, so
  // callers that need it for longer should copy it.
  for (const Entry& e : cache_)
    if (e.name == name) return e.run ? &*e.run : nullptr;
  Entry e{name, std::nullopt};
  if (!path.empty()) {
    auto bytes = plat::read_file_or_backup(path, [](const std::vector<uint8_t>& b) { return decode_best(b).has_value(); });
    if (bytes) e.run = decode_best(*bytes);
    else if (std::error_code ec; std::filesystem::exists(path, ec) || std::filesystem::exists(path + ".bak", ec))
      plat::log_warn("personal best " + path + " cannot be read; it is ignored");
  }
  // A missing or unreadable file is cached as an entry without a run, so the disk is tried once
  // per name.
  cache_.push_back(std::move(e));
  return cache_.back().run ? &*cache_.back().run : nullptr;
}

const BestRun* Bests::find(const Start& s) { return load(name_for(s), path_for(s)); }

const BestRun* Bests::find_career(int32_t level) {
  Start s;
  s.career = true;
  s.level = level;
  return find(s);
}

bool Bests::offer(const BestRun& run) {
  const Recording& r = run.recording;
  // Unfinished runs and free drives do not count as bests.
  if (!r.totals || r.start.freestyle) return false;
  const BestRun* old = find(r.start);
  // A tie keeps the older run.
  if (old && old->recording.totals && old->recording.totals->points >= r.totals->points) return false;
  // find() above has made sure that an entry with this name exists. The comparison has to come
  // first, since `old` points into the entry replaced here.
  for (Entry& e : cache_)
    if (e.name == name_for(r.start)) e.run = run;
  const std::string path = path_for(r.start);
  if (path.empty()) return true;
  std::string error;
  if (!plat::write_file_atomically(path, encode_best(run), true, &error)) {
    plat::log_error("cannot keep the personal best: " + error);
    // Still a new best: the cache already has it, and only the on_written call is left out.
    return true;
  }
  if (on_written) on_written();
  return true;
}

// --- the director ----------------------------------------------------------------------------

struct Director::Replay {
  Recording rec;
  // Whether a matching replay hands its changes on to the player's store.
  bool pays = false;
  // The store the game sees during the replay, filled from the recorded preferences, so the
  // player's own progress is not touched while it runs.
  std::unique_ptr<plat::PrefStore> sandbox;
  std::size_t frame = 0;  // recorded frames ticked
  std::size_t step = 0;   // control bytes used
  std::size_t event = 0;
  double owed = 0;        // recorded seconds the display is owed
  // start_replay() only sets this; the scene is loaded by the next frame().
  bool pending_load = true;
  // Set just while restart_replay_scene() loads. It tells on_scene_loaded() that the change is the
  // replay's own, and it holds back the recorded presses.
  bool loading = false;
  bool done = false;
  bool checked = false;
  // Unlike `checked`, this is not cleared by a restart, so scrubbing back and reaching the end
  // again does not pay twice.
  bool merged = false;
  std::optional<Totals> seen;  // what the replay paid, when it did
  // Target frame of a scrub, kept over several frame() calls until it is reached.
  std::optional<std::size_t> seek_to;
  // The scene to go to, acted on at the start of the next frame() so that the replay is not
  // destroyed in the middle of a tick.
  std::optional<std::string> leave_to;
  std::string divergence;
  std::vector<GhostSample> ghost;
  // The game's own fixed step, put back when the replay ends.
  float app_fixed_step = 1.0f / 60.0f;
  float orbit = 0;
};

Director::Director(plat::Engine& engine, plat::Input& input, plat::PrefStore& store, std::string bests_folder)
    : engine_(engine), input_(input), store_(store), bests_(std::move(bests_folder)) {
  engine_.on_scene_loaded([this](const std::string& name) { on_scene_loaded(name); });
  input_.add_sampled_listener(this, [this] { sampled(); });
}

Director::~Director() {
  input_.remove_sampled_listener(this);
  // The sandbox is destroyed with the replay, so the engine must be given the player's store again
  // if it still uses the sandbox.
  if (replay_ && engine_.service<plat::PrefStore>() == replay_->sandbox.get()) engine_.provide<plat::PrefStore>(&store_);
}

std::optional<Recording> Director::unfinished() const {
  // Looks at the captured data and not at capturing_, so a run that was left for the menu still
  // counts until the next capture begins.
  if (capture_.frame_ticks.empty() || capture_.totals || replay_) return std::nullopt;
  return capture_;
}

void Director::mark(EventKind kind) {
  // frame() adds the frame time before ticking, so a press during the third frame is stored as 3.
  // replay_tick() also counts up before ticking, and the two numbers agree in sampled().
  if (capturing_) capture_.events.push_back({static_cast<uint32_t>(capture_.frame_ticks.size()), kind});
}

void Director::frame(float real_dt) {
  if (!replay_) {
    float dt = real_dt;
    if (capturing_) {
      ScopeTimer timer(profile, recorder_seconds);
      const uint16_t t = seconds_to_ticks(real_dt);
      // The live game ticks with the rounded time too. Ticking with real_dt would let the run
      // drift away from what the replay later computes.
      dt = ticks_to_seconds(t);
      capture_.frame_ticks.push_back(t);
    }
    engine_.tick(dt);
    ScopeTimer timer(profile && capturing_, recorder_seconds);
    after_tick();
    return;
  }
  Replay& r = *replay_;
  if (r.leave_to) {
    const std::string to = *r.leave_to;
    // The player's store and the clock settings go back before the load, so the next scene starts
    // with them.
    engine_.provide<plat::PrefStore>(&store_);
    engine_.time().fixed_delta_time = r.app_fixed_step;
    engine_.time().time_scale = 1;
    last_ = BestRun{r.rec, r.ghost};
    // Cleared before the load so that on_scene_loaded() treats the new scene as ordinary play and
    // may begin a capture. The run has to be copied to last_ before this.
    replay_.reset();
    engine_.load_scene_now(to);
    return;
  }
  if (r.pending_load) restart_replay_scene();
  const std::size_t total = r.rec.frame_ticks.size();
  if (r.seek_to) {
    // Scrubbing runs the recorded frames as fast as a frame budget allows, drawing in between.
    if (*r.seek_to < r.frame) restart_replay_scene();
    const std::size_t target = std::min(*r.seek_to, total);
    // At most 240 frames per call, so a jump of 1000 frames is spread over five calls.
    for (int n = 0; n < 240 && r.frame < target; ++n) replay_tick();
    if (r.frame >= target) r.seek_to.reset();
    // Time owed from before the jump is dropped, or playback would rush ahead afterwards.
    r.owed = 0;
  } else if (r.done) {
    // The recording is over: the results finish their show on the display's own clock.
    engine_.tick(real_dt);
  } else if (lockstep) {
    // One recorded frame per call, whatever real time has passed.
    if (r.frame < total) replay_tick();
  } else if (paused) {
    // No engine tick runs in this call, so the input frame is begun by hand.
    input_.begin_frame();
  } else {
    // At speed 2 a display frame of 0.016 s adds 0.032 s. The cap of half a second keeps a long
    // stall from being made up in one burst.
    r.owed = std::min(r.owed + static_cast<double>(real_dt) * speed, 0.5);
    int ticked = 0;
    while (r.frame < total && ticked < 16) {
      const double dt = ticks_to_seconds(r.rec.frame_ticks[r.frame]);
      // The tiny margin lets a frame run when rounding leaves the sum a hair short of its length.
      if (r.owed + 1e-9 < dt) break;
      r.owed -= dt;
      replay_tick();
      ++ticked;
    }
    if (!ticked) input_.begin_frame();
  }
}

void Director::replay_tick() {
  Replay& r = *replay_;
  const float dt = ticks_to_seconds(r.rec.frame_ticks[r.frame]);
  ++r.frame;
  engine_.tick(dt);
  // The tick may have loaded another scene, and on_scene_loaded() then destroys the replay; `r`
  // must not be used after that.
  if (!replay_) return;
  after_tick();
  if (replay_ && r.frame >= r.rec.frame_ticks.size() && !r.done) check_replay_end();
}

void Director::sampled() {
  if (!replay_ || replay_->loading) return;
  Replay& r = *replay_;
  // Presses happen where the widget toolkit routes touches: right after the input is sampled.
  while (r.event < r.rec.events.size() && r.rec.events[r.event].frame <= r.frame) {
    const Event e = r.rec.events[r.event++];
    // An event whose frame has already passed is used up without being pressed.
    if (e.frame != r.frame) continue;
    switch (e.kind) {
      case EventKind::pause:
        if (auto* p = engine_.find_component<pause_ScreenScript>()) p->PauseBtn();
        break;
      case EventKind::resume:
        if (auto* p = engine_.find_component<pause_ScreenScript>()) p->ResumeBtn();
        break;
      case EventKind::continue_gold:
        if (auto* c = engine_.find_component<Timer_Script>()) c->Continue_withGoldCoins();
        break;
      case EventKind::continue_video:
        if (auto* d = engine_.find_component<driftchecker>()) d->Continue_with_watchavideo();
        break;
    }
  }
}

void Director::on_scene_loaded(const std::string& name) {
  if (replay_) {
    if (replay_->loading) {
      if (auto* ms = myscript::myscript_ref.get()) ms->before_step = [this](myscript& m) { on_step(m); };
      // The viewer watches: the game's own buttons take no touches (the replay panel does).
      std::vector<plat::Object*> stack = engine_.roots();
      while (!stack.empty()) {
        plat::Object* o = stack.back();
        stack.pop_back();
        // Its children are not pushed either, so the whole panel keeps its touches.
        if (o->name == "ReplayPanel") continue;
        for (plat::ui::Button* b : o->get_all<plat::ui::Button>()) b->raycast_target = false;
        for (plat::ui::Slider* s : o->get_all<plat::ui::Slider>()) s->raycast_target = false;
        for (plat::Object* c : o->children()) stack.push_back(c);
      }
      return;
    }
    // Something else changed the scene: the replay is over, the player's store comes back.
    plat::log_warn("replay: left for scene " + name);
    engine_.provide<plat::PrefStore>(&store_);
    engine_.time().fixed_delta_time = replay_->app_fixed_step;
    replay_.reset();
  }
  // Cleared for any new scene; begin_capture() sets it again only when the scene has its controls.
  capturing_ = false;
  ghost_.reset();
  if (is_location(name)) begin_capture(name);
}

void Director::begin_capture(const std::string& scene) {
  capture_ = Recording{};
  capture_ghost_.clear();
  camera_pressed_ = false;
  Start& s = capture_.start;
  s.scene = scene;
  s.level = store_.get_int(progress::SelLevel);
  s.car = store_.get_int(progress::SelCar);
  s.career = store_.get_int(progress::DriftCheck) == 1;
  s.freestyle = store_.get_int(progress::freestyle) == 1;
  s.fixed_step = engine_.time().fixed_delta_time;
  s.load_time = engine_.time().scene_load_time;
  // The stored values are copied because the replay fills its sandbox from them, and the scene
  // then starts from the same progress. Keys longer than 64 characters are left out.
  for (const std::string& k : store_.keys()) {
    if (k.size() > 64) continue;
    if (store_.is_float(k)) s.prefs.push_back({k, store_.get_float(k)});
    else s.prefs.push_back({k, store_.get_int(k)});
  }
  // Only the start fields are replaced by 0; the copied preferences above keep the stored value.
  if (s.level < 0 || s.level > 999) s.level = 0;
  if (s.car < 0 || s.car > 999) s.car = 0;
  myscript* ms = myscript::myscript_ref.get();
  if (!ms) return;  // a scene without controls records nothing
  ms->before_step = [this](myscript& m) { on_step(m); };
  capturing_ = true;
  // A run chosen by race_replay() goes before the stored best, once and only in its own scene.
  if (race_next_ && race_next_->recording.start.scene == scene) {
    ghost_ = std::move(race_next_);
    race_next_.reset();
  } else if (const BestRun* b = bests_.find(s)) {
    ghost_ = *b;
  }
}

plat::Object* Director::car() {
  plat::Object* c = car_.get();
  // The tag search runs only when the remembered car is gone or inactive, as this is called at
  // every step.
  if (!c || !c->active_in_hierarchy()) {
    c = engine_.find_with_tag("CAR");
    car_ = c;
    // Looked up with the car: both live exactly as long as it does.
    car_input_ = c ? c->get<VehicleStandardInput>() : nullptr;
    car_results_ = c ? c->get<Level_Manager>() : nullptr;
  }
  return c;
}

void Director::on_step(myscript& ms) {
  plat::Object* car = this->car();
  auto* input = car ? car_input_ : nullptr;
  if (replay_) {
    Replay& r = *replay_;
    // Past the end of the recorded controls everything reads as released.
    const uint8_t bits = r.step < r.rec.controls.size() ? r.rec.controls[r.step] : 0;
    // Tested before the step count goes up, just as the capture tests its size before adding a
    // byte, so both ghosts are sampled at the same steps.
    if (r.step % kGhostStride == 0 && car) {
      const plat::Vec3 p = car->position();
      r.ghost.push_back({p.x, p.y, p.z, yaw_of(car->rotation())});
    }
    ++r.step;
    // The field names run crosswise to the bits: the Accel pair carries steering and the Steer
    // pair carries accelerator and brake. The capture below uses the same pairing, and the two
    // must stay alike.
    ms.Down_Accel = bits & kSteerPositive;
    ms.Up_Accel = bits & kSteerNegative;
    ms.Down_Steer = bits & kAccelerator;
    ms.Up_Steer = bits & kBrake;
    ms.HandBrake_Down = (bits & kHandbrake) ? 1.0f : 0.0f;
    ms._HandBreakVal = bits & kHandbrakeLever;
    if (input) input->m_doReset = bits & kReset;
    return;
  }
  if (!capturing_) return;
  ScopeTimer timer(profile, recorder_seconds);
  uint8_t bits = 0;
  if (ms.Down_Accel) bits |= kSteerPositive;
  if (ms.Up_Accel) bits |= kSteerNegative;
  if (ms.Down_Steer) bits |= kAccelerator;
  if (ms.Up_Steer) bits |= kBrake;
  // A handbrake value of 0.7 is recorded as held and becomes 1 for the live game below; 0.3
  // becomes 0.
  if (ms.HandBrake_Down > 0.5f) bits |= kHandbrake;
  if (ms._HandBreakVal) bits |= kHandbrakeLever;
  if (input && input->m_doReset) bits |= kReset;
  // A camera press is noted in one step only, and the replay branch above does not act on this
  // bit.
  if (camera_pressed_) bits |= kCamera;
  camera_pressed_ = false;
  // The replay puts exactly this back: a handbrake command is either held or not.
  ms.HandBrake_Down = (bits & kHandbrake) ? 1.0f : 0.0f;
  if (capture_.controls.size() % kGhostStride == 0 && car) {
    const plat::Vec3 p = car->position();
    capture_ghost_.push_back({p.x, p.y, p.z, yaw_of(car->rotation())});
  }
  // Added last, because the number of bytes so far serves as the step number above.
  capture_.controls.push_back(bits);
}

void Director::after_tick() {
  if (!capturing_ && !replay_) return;
  plat::Object* car = this->car();
  auto* lm = car ? car_results_ : nullptr;
  // Nothing is collected until the level manager has paid the run out.
  if (!lm || !lm->run_paid) return;
  auto* in = car_input_;
  Totals t;
  t.completed = lm->run_completed;
  t.drift = in ? in->_totaldriftscore : 0;
  t.edge = in ? in->_totaledgedriftscore : 0;
  t.points = lm->paid.points;
  t.silver = lm->paid.silver;
  t.gold = lm->paid.gold;
  t.pose = pose_of(*car);
  if (replay_) {
    // Only the first tick after the payout counts; later ticks would raise the step count and move
    // the pose.
    if (!replay_->seen) {
      t.steps = static_cast<uint32_t>(replay_->step);
      replay_->seen = t;
    }
    return;
  }
  if (!capturing_ || capture_.totals) return;
  // Steps recorded up to the payout, which a replay has to match exactly.
  t.steps = static_cast<uint32_t>(capture_.controls.size());
  capture_.totals = t;
  finish_capture();
}

void Director::finish_capture() {
  // Stops on_step() from adding control bytes after the totals were taken.
  capturing_ = false;
  BestRun run{capture_, capture_ghost_};
  // Offered before the run is moved away into last_.
  bests_.offer(run);
  last_ = std::move(run);
  if (on_run_finished) on_run_finished(capture_);
}

bool Director::start_replay(const Recording& rec, bool pays, std::string* error) {
  if (!engine_.has_scene(rec.start.scene)) {
    if (error) *error = "this game has no scene '" + rec.start.scene + "'";
    return false;
  }
  capturing_ = false;
  // During a replay the engine runs at the recording's step, so the game's own step is taken over
  // from the replay being replaced.
  const float app_step = replay_ ? replay_->app_fixed_step : engine_.time().fixed_delta_time;
  replay_ = std::make_unique<Replay>();
  replay_->rec = rec;
  replay_->pays = pays;
  replay_->app_fixed_step = app_step;
  replay_->sandbox = std::make_unique<plat::PrefStore>();
  speed = 1.0f;
  paused = false;
  camera = ReplayCamera::chase;
  return true;
}

void Director::restart_replay_scene() {
  Replay& r = *replay_;
  r.pending_load = false;
  // The sandbox is filled and provided, and the clock set, before the scene loads, so that
  // whatever the scene reads while starting matches the recorded start.
  r.sandbox->clear();
  for (const PrefValue& p : r.rec.start.prefs) {
    if (std::holds_alternative<float>(p.value)) r.sandbox->set_float(p.key, std::get<float>(p.value));
    else r.sandbox->set_int(p.key, std::get<int32_t>(p.value));
  }
  engine_.provide<plat::PrefStore>(r.sandbox.get());
  plat::Time& t = engine_.time();
  t.fixed_delta_time = r.rec.start.fixed_step;
  t.time = r.rec.start.load_time;
  t.time_scale = 1;
  // All three positions go back to the beginning together, since frames, control bytes and events
  // are counted separately.
  r.frame = r.step = r.event = 0;
  r.owed = 0;
  r.done = r.checked = false;
  r.seen.reset();
  r.divergence.clear();
  r.ghost.clear();
  r.loading = true;
  engine_.load_scene_now(r.rec.start.scene);
  r.loading = false;
}

void Director::check_replay_end() {
  Replay& r = *replay_;
  r.done = true;
  if (r.checked) return;
  r.checked = true;
  if (r.rec.totals) {
    const Totals& want = *r.rec.totals;
    if (!r.seen) {
      r.divergence = "this replay did not reach its results; its recording says " + totals_text(want);
    } else if (!(*r.seen == want)) {
      // With pose and steps made equal, this comparison tells differing scores from a car that
      // merely ended elsewhere or took another number of steps.
      Totals scores = *r.seen;
      scores.pose = want.pose;
      scores.steps = want.steps;
      if (!(scores == want)) {
        r.divergence = "this replay came out differently from its recording: " + totals_text(*r.seen) + " instead of " +
                       totals_text(want);
      } else {
        auto at = [](const Pose& p) {
          return "(" + plat::float_to_text(p.px) + ", " + plat::float_to_text(p.py) + ", " + plat::float_to_text(p.pz) + ")";
        };
        r.divergence = "this replay came out differently from its recording: the same scores, but the car ended at " +
                       at(r.seen->pose) + " instead of " + at(want.pose) + " after " + std::to_string(r.seen->steps) +
                       " steps instead of " + std::to_string(want.steps);
      }
    }
  }
  if (!r.divergence.empty()) plat::log_warn("replay: " + r.divergence);
  // Only a replay that matched its recording pays.
  if (r.pays && r.divergence.empty() && !r.merged) {
    r.merged = true;
    // What the run changed lands in the player's store: coins as what was earned, the rest as set.
    for (const std::string& k : r.sandbox->keys()) {
      const PrefValue* before = nullptr;
      for (const PrefValue& p : r.rec.start.prefs)
        if (p.key == k) before = &p;
      if (r.sandbox->is_float(k)) {
        const float v = r.sandbox->get_float(k);
        if (!before || !std::holds_alternative<float>(before->value) || std::get<float>(before->value) != v)
          store_.set_float(k, v);
        continue;
      }
      const int32_t v = r.sandbox->get_int(k);
      // A key that was absent at the start, or held another type, counts as 0.
      const int32_t was = before && std::holds_alternative<int32_t>(before->value) ? std::get<int32_t>(before->value) : 0;
      // A value the run left alone is skipped; writing it would put back an old setting the player
      // may have changed since the recording.
      if (before && std::holds_alternative<int32_t>(before->value) && was == v) continue;
      // Balances are moved by the difference: a run that went from 500 to 800 turns a present
      // balance of 1000 into 1300, where a plain copy would leave 800.
      if (k == progress::TCoins || k == progress::TotalGold) store_.set_int(k, store_.get_int(k) + (v - was));
      else store_.set_int(k, v);
    }
  }
  // Only a matching replay with totals may become the last run, with the ghost it sampled on the
  // way.
  if (r.rec.totals && r.divergence.empty() && !r.ghost.empty()) last_ = BestRun{r.rec, r.ghost};
}

void Director::end_replay(const std::string& scene) {
  // Only notes the wish; the next frame() restores the store and loads the scene. An empty name
  // leads to the main menu.
  if (replay_) replay_->leave_to = scene.empty() ? std::string("MainMenu") : scene;
}

bool Director::race_replay() {
  if (!replay_ || !replay_matched() || replay_->ghost.empty()) return false;
  const Start& st = replay_->rec.start;
  race_next_ = BestRun{replay_->rec, replay_->ghost};
  // Written to the player's own store, because the scene loads after the sandbox is gone. The car
  // is not written, so the player races in the one selected at present.
  store_.set_int(progress::SelLevel, st.level);
  store_.set_int(progress::DriftCheck, st.career ? 1 : 0);
  store_.set_int(progress::freestyle, st.freestyle ? 1 : 0);
  end_replay(st.scene);
  return true;
}

bool Director::replay_done() const { return replay_ && replay_->done; }
// Returns a reference, so a member stands in when there is no replay.
const std::string& Director::divergence() const { return replay_ ? replay_->divergence : no_divergence_; }
// False until the end has been checked. A recording without totals has nothing to compare and
// counts as matched.
bool Director::replay_matched() const { return replay_ && replay_->checked && replay_->divergence.empty(); }
// The pointer is good only as long as this replay lives.
const Recording* Director::replay_recording() const { return replay_ ? &replay_->rec : nullptr; }

float Director::progress() const {
  // An empty recording would otherwise divide by zero.
  if (!replay_ || replay_->rec.frame_ticks.empty()) return 0;
  return static_cast<float>(replay_->frame) / static_cast<float>(replay_->rec.frame_ticks.size());
}

void Director::seek(float fraction) {
  if (!replay_) return;
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  // Half of 600 frames gives frame 300. The work happens in frame(), where a target behind the
  // present frame restarts the scene, because the run can only be computed forward.
  replay_->seek_to = static_cast<std::size_t>(std::lround(f * static_cast<float>(replay_->rec.frame_ticks.size())));
}

}  // namespace replay
