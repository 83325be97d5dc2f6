// The application: one engine, its services, the scenes, and the loop that drives them.
//
// Headless, frames advance by a fixed frame time as fast as the machine allows, so a run with the
// same flags and script is repeatable and `--seconds` counts game time. Windowed builds hand the
// loop to the window backend, which calls frame() once per displayed frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/script.hpp"
#include "engine/core/core.hpp"

namespace content {
struct GameData;
}

namespace plat {

class PrefStore;
class Input;
class ScriptRunner;
class PhysicsWorld;
namespace ui { class UiSystem; }
}  // namespace plat
namespace replay { class Director; }
namespace plat {
class AddressOpener;
struct Screen;

class App {
 public:
  explicit App(AppOptions options);
  ~App();

  // Validates the options against the registered scenes and the script; opens the store;
  // loads the first scene. Returns 0 on success, else the exit code (message already printed).
  int start();
  // One frame. Returns false when the run is over.
  bool frame(float real_dt);
  // Saves, dumps what was asked; returns the exit code of the run.
  int finish();

  Engine& engine() { return *engine_; }
  PrefStore& prefs() { return *prefs_; }
  Input& input() { return *input_; }
  Screen& screen() { return *screen_; }
  replay::Director& director() { return *director_; }
  const AppOptions& options() const { return options_; }

 private:
  AppOptions options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<content::GameData> data_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<ui::UiSystem> ui_;
  std::unique_ptr<AddressOpener> opener_;
  std::unique_ptr<ScriptRunner> script_;
  std::unique_ptr<replay::Director> director_;
  bool record_written_ = false;
  bool write_recording(const std::vector<uint8_t>& bytes);
  // Declared after the engine so it goes first: the world must not outlive the engine.
  std::unique_ptr<PhysicsWorld> physics_;
  int exit_code_ = 0;
  bool started_ = false;
};

// The whole program: parse flags, run headless or windowed, return the exit code.
int app_main(int argc, char** argv);

}  // namespace plat
