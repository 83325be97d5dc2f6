// A game run in a window (desktop) or on the page's canvas (browser): the App plus a window,
// the GL renderer and the window's events fed to the input service.
#pragma once

#include <memory>

#include "app/options.hpp"
#include "engine/ui/ui.hpp"

namespace plat {

class App;
class Window;
class GlRenderer;
class OpenAlAudio;
struct UiFrame;

class WindowSession {
 public:
  // Null (with a message on stderr) when the window or the renderer cannot be made; `code`
  // then holds the exit code.
  static std::unique_ptr<WindowSession> create(const AppOptions& options, int& code);
  ~WindowSession();

  // One displayed frame. False when the run is over (window closed, frames or seconds done).
  bool frame(float real_dt);
  // Saves and returns the exit code.
  int finish();
  // The page or window went to the background: make progress durable now.
  void on_background();

  App& app() { return *app_; }

 private:
  WindowSession() = default;
  void feed_events();
  void feed_gamepad();
  bool near_last_frame() const;

  std::unique_ptr<Window> window_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<UiFrame> ui_frame_;
  std::shared_ptr<OpenAlAudio> audio_;  // shared_ptr: the type may be absent from a silent build
  std::unique_ptr<App> app_;
  AppOptions options_;
  ui::SafeInsets insets_;  // the engine's service: controls keep out of cut-outs
  bool finished_ = false;
  int code_ = 0;
};

// Registered by the binary when it is built with a window backend (see main.cpp).
int run_windowed_session(const AppOptions& options);
bool display_available();

}  // namespace plat
