#include "app/app.hpp"

#include "engine/physics/physics.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "content/art/sound_set.hpp"
#include "content/data/game_data.hpp"
#include "content/scenes/desktop_controls.hpp"
#include "content/scenes/scenes.hpp"
#include "game/driving/telemetry.hpp"
#include "game/rewards/ads.hpp"
#include "app/automation.hpp"
#include "app/windowed.hpp"
#include "content/scenes/message_scene.hpp"
#include "engine/audio/clips.hpp"
#include "engine/core/paths.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/open_address.hpp"
#include "engine/ui/focus.hpp"
#include "engine/ui/ui.hpp"
#include "engine/prefs/atomic_file.hpp"
#include "engine/render/picture.hpp"
#include "game/replay/director.hpp"
#include "game/replay/recording.hpp"

#include <filesystem>

namespace plat {

namespace {

void print_error(const std::string& msg) { std::fprintf(stderr, "slipangle: %s\n", msg.c_str()); }

}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {}
App::~App() {
  if (engine_) engine_->provide<driving::DriveTelemetry>(nullptr);
  // The physics world and the widget router refer to the engine: they go first. The world lets
  // go of its colliders, so the engine's teardown no longer reaches into it.
  physics_.reset();
  director_.reset();
  focus_.reset();
  ui_.reset();
  engine_.reset();
}

int App::start() {
  // Everything that can refuse the run is checked before anything is written.
  std::vector<ScriptCommand> commands;
  if (!options_.script_path.empty()) {
    std::string text;
    std::error_code ec;
    if (std::filesystem::is_directory(options_.script_path, ec)) {
      print_error("script '" + options_.script_path + "' is a folder, not a file of commands");
      return 2;
    }
    if (!read_text_file(options_.script_path, text)) {
      print_error("cannot read script '" + options_.script_path + "'");
      return 2;
    }
    ScriptParse parsed = parse_script(text);
    if (!parsed.ok()) {
      print_error("script '" + options_.script_path + "' " + parsed.error);
      return 2;
    }
    commands = std::move(parsed.commands);
  }
  std::optional<replay::Recording> to_play;
  if (!options_.replay_path.empty()) {
    bool too_large = false;
    auto bytes = read_small_file(options_.replay_path, replay::kMaxEncodedBytes, &too_large);
    if (!bytes) {
      print_error("cannot play '" + options_.replay_path + "': " +
                  (too_large ? std::string("the recording is too large") : std::string("the file cannot be read")));
      return 2;
    }
    replay::DecodeResult decoded = replay::decode(*bytes);
    if (!decoded.ok()) {
      print_error("cannot play '" + options_.replay_path + "': " + decoded.error);
      return 2;
    }
    to_play = std::move(decoded.recording);
  }

  if (!options_.telemetry_path.empty()) {
    telemetry_ = std::make_unique<driving::TelemetryCsv>();
    std::string error;
    if (!telemetry_->open(options_.telemetry_path, error)) {
      print_error(error);
      return 2;
    }
  }

  engine_ = std::make_unique<Engine>();
  // The game's sounds as recipes: each is made the first time something plays or asks for it.
  // A headless run sounds nothing through its silent backend, so it makes no samples at all:
  // its clips last just as long without them.
  content::synth::provide_sound_set(&Clips::of(*engine_));
  Clips::of(*engine_).set_synthesis(!options_.headless);
  // Nor does it draw: the scenery is placed without its vertices.
  Picture::of(*engine_).drawn = !options_.headless;
  physics_ = std::make_unique<PhysicsWorld>(engine_.get());
  input_ = std::make_unique<Input>();
  prefs_ = std::make_unique<PrefStore>();
  engine_->set_input(input_.get());
  engine_->provide<Input>(input_.get());
  engine_->provide<PrefStore>(prefs_.get());
  screen_ = std::make_unique<Screen>();
  if (options_.screen_width > 0 && options_.screen_height > 0)
    *screen_ = Screen{options_.screen_width, options_.screen_height};
  engine_->provide<Screen>(screen_.get());
  if (options_.safe_area) {
    const auto& a = *options_.safe_area;  // left, top, right, bottom
    insets_ = std::make_unique<ui::SafeInsets>(ui::SafeInsets{.left = a[0], .right = a[2], .top = a[1], .bottom = a[3]});
    engine_->provide<ui::SafeInsets>(insets_.get());
  }
  ui_ = std::make_unique<ui::UiSystem>(*engine_, *input_);
  focus_ = std::make_unique<ui::FocusNavigator>(*engine_, *input_, *ui_);
  // Headless runs record addresses instead of opening a browser on the machine running them.
  if (options_.headless) opener_ = std::make_unique<RecordingAddressOpener>();
  else opener_ = std::make_unique<SystemAddressOpener>();
  engine_->provide<AddressOpener>(opener_.get());
  if (telemetry_) engine_->provide<driving::DriveTelemetry>(telemetry_.get());
  engine_->time().fixed_delta_time = static_cast<float>(1.0 / options_.fixed_step_hz);

  // Every content table is read and checked before the first scene: a bad one stops the start
  // with the message that names where it is wrong.
  data_ = std::make_unique<content::GameData>();
  if (std::string error; !content::load_game_data(*data_, error)) {
    print_error(error);
    return 2;
  }
  engine_->provide<content::GameData>(data_.get());
  engine_->provide<rewards::GameSettings>(&data_->settings);

  content::register_all_scenes(*engine_);
  const std::string first = options_.scene.empty() ? std::string(content::kFirstScene) : options_.scene;
  if (!engine_->has_scene(first)) {
    std::string known;
    for (const auto& n : engine_->scene_names()) known += (known.empty() ? "" : ", ") + n;
    print_error("unknown scene '" + first + "' (scenes: " + known + ")");
    return 2;
  }

  const std::string path = options_.prefs_path.empty() ? PrefStore::default_path() : options_.prefs_path;
  prefs_->open(path);
  if (!prefs_->refusal().empty()) {
    if (options_.headless) {
      print_error(prefs_->refusal());
      return 2;
    }
    // In a window the player gets the reason on screen instead of a game that cannot keep progress.
    print_error(prefs_->refusal());
    std::string reason = prefs_->refusal();
    if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    content::register_message_scene(*engine_, kStoreRefusedScene, "Your saved progress cannot be opened",
                                    reason + ". Move it away or pass another file with --prefs, then start again.");
    started_ = true;
    refused_ = true;
    engine_->load_scene_now(kStoreRefusedScene);
    return 0;
  }
  for (const auto& s : options_.sets) {
    if (std::holds_alternative<float>(s.value)) prefs_->set_float(s.key, std::get<float>(s.value));
    else prefs_->set_int(s.key, std::get<int>(s.value));
  }
  // Scene changes are a natural moment to make progress durable.
  engine_->on_scene_loaded([this](const std::string&) { prefs_->save(); });

  // Recordings and personal bests live in their own files beside the store.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  director_ = std::make_unique<replay::Director>(*engine_, *input_, *prefs_,
                                                 (folder.empty() ? std::string(".") : folder.string()) + "/runs");
  engine_->provide<replay::Director>(director_.get());
  if (!options_.record_path.empty())
    director_->on_run_finished = [this](const replay::Recording& r) { write_recording(replay::encode(r)); };
  if (to_play) {
    std::string why;
    director_->lockstep = options_.headless;
    if (!director_->start_replay(*to_play, true, &why)) {
      print_error("cannot play '" + options_.replay_path + "': " + why);
      return 2;
    }
  }

  script_ = std::make_unique<ScriptRunner>(*engine_, *input_, *prefs_, std::move(commands));
  if (options_.bot) content::enable_bot(*engine_);
  else if (!options_.headless) content::use_desktop_controls(*engine_);
  started_ = true;
  // The ad objects live for the whole run, whichever scene it starts in.
  rewards::ensure_ad_objects(*engine_);
  // A replay loads its own scene at its first frame.
  if (!to_play) engine_->load_scene_now(first);
  return 0;
}

bool App::frame(float real_dt) {
  if (!started_) return false;
  if (refused_) {
    engine_->tick(real_dt);
    return !options_.frames || static_cast<long>(engine_->time().frame_count) < *options_.frames;
  }
  if (script_->has_commands()) {
    if (!script_->step()) {
      print_error(script_->error());
      exit_code_ = 1;
      return false;
    }
  }
  director_->frame(real_dt);
  prefs_->maybe_flush(engine_->time().real_time);

  const Time& t = engine_->time();
  // A replay without a run length ends with its recording (headless; a window stays open).
  if (!options_.replay_path.empty() && !options_.frames && !options_.seconds && director_->replay_done() &&
      options_.headless)
    return false;
  if (options_.frames && static_cast<long>(t.frame_count) >= *options_.frames) return false;
  // Time under an ad counts: a run bounded in seconds ends even if nobody closes the ad.
  if (options_.seconds && t.time + t.suspended_time + 1e-9 >= *options_.seconds) return false;
  // A script without a run length ends the run when it is done (an empty one at once).
  if (!options_.frames && !options_.seconds && !options_.script_path.empty() && script_->finished()) return false;
  return true;
}

bool App::write_recording(const std::vector<uint8_t>& bytes) {
  std::string error;
  if (!write_file_atomically(options_.record_path, bytes, true, &error)) {
    print_error("cannot write the recording: " + error);
    exit_code_ = 1;
    return false;
  }
  record_written_ = true;
  return true;
}

int App::finish() {
  if (!started_ || refused_) return exit_code_;
  // A run cut short by the run length is still worth its recording.
  if (!options_.record_path.empty() && !record_written_) {
    if (auto r = director_->unfinished()) write_recording(replay::encode(*r));
    else if (director_->last_run()) write_recording(replay::encode(director_->last_run()->recording));
  }
  if (!options_.replay_path.empty()) {
    if (!director_->divergence().empty()) {
      print_error("replay of '" + options_.replay_path + "': " + director_->divergence());
      exit_code_ = 1;
    } else if (!director_->replay_done()) {
      print_error("replay of '" + options_.replay_path + "' stopped before its end");
    }
  }
  if (!prefs_->save() && prefs_->dirty()) {
    // The run's progress is not on disk: say so and fail the run rather than report success.
    print_error("the preferences could not be saved to " + prefs_->path() + ": " + prefs_->save_error());
    if (exit_code_ == 0) exit_code_ = 1;
  }
  if (telemetry_) telemetry_->close();
  if (options_.dump_prefs) {
    std::fputs((prefs_->to_json_line() + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  return exit_code_;
}

int app_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = parse_options(args);
  if (!parsed.ok()) {
    print_error(parsed.error);
    std::fputs(usage_text().c_str(), stderr);
    return 2;
  }
  AppOptions opts = parsed.options;
  if (opts.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (opts.version) {
    std::printf("slipangle %s\n", SLIPANGLE_VERSION);
    return 0;
  }
  Log::get().set_echo(true);
  Log::get().set_echo_level(opts.log_level);
  // Without a display the game runs headless; a windowed backend takes over when one exists.
  if (!opts.headless && !window_available()) opts.headless = true;
  if (!opts.headless) return run_windowed(opts);
  if (opts.headless && !opts.screenshot_path.empty()) {
    print_error("--screenshot needs a window to draw in, and this run is headless" +
                std::string(window_available() ? "" : " (no display was found)") + "; no picture would be written");
    return 2;
  }
  // A headless run with nothing to bound it plays a short while, so it can never hang a pipeline.
  if (!opts.frames && !opts.seconds && opts.script_path.empty() && opts.replay_path.empty()) opts.seconds = 60.0;

  App app(opts);
  if (int rc = app.start(); rc != 0) return rc;
  const float dt = static_cast<float>(1.0 / opts.frame_hz);
  while (app.frame(dt)) {
  }
  return app.finish();
}

}  // namespace plat
