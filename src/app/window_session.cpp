#include "app/window_session.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/app.hpp"
#include "content/art/sound_set.hpp"
#include "content/scenes/display_settings.hpp"
#include "engine/backend/glfw/loop.hpp"
#include "engine/backend/glfw/window.hpp"
#if defined(SLIPANGLE_HAS_OPENAL)
#include "engine/backend/openal/openal_backend.hpp"
#endif
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/backend/gl/gl_renderer.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/render/ui_paint.hpp"
#include "engine/ui/ui.hpp"

namespace plat {

std::unique_ptr<WindowSession> WindowSession::create(const AppOptions& options, int& code) {
  std::unique_ptr<WindowSession> s(new WindowSession());
  s->options_ = options;
  WindowConfig cfg;
  s->window_ = Window::create(cfg);
  if (!s->window_) {
    std::fprintf(stderr, "slipangle: no window could be opened (try --headless)\n");
    code = 1;
    return nullptr;
  }
  s->renderer_ = GlRenderer::create(*s->window_);
  if (!s->renderer_) {
    std::fprintf(stderr, "slipangle: the GL renderer could not start (try --headless)\n");
    code = 1;
    return nullptr;
  }
  s->ui_frame_ = std::make_unique<UiFrame>();
  // Sound when a device exists; otherwise the game plays silent (the backend logs one line).
#if defined(SLIPANGLE_HAS_OPENAL)
  s->audio_ = std::make_shared<OpenAlAudio>();
#endif
  content::synth::register_clips();
  s->app_ = std::make_unique<App>(options);
  code = s->app_->start();
  if (code != 0) return nullptr;
  s->app_->screen() = Screen{s->window_->framebuffer_width(), s->window_->framebuffer_height()};
  s->app_->engine().provide<ui::SafeInsets>(&s->insets_);
  s->renderer_->set_ui(s->ui_frame_.get());
  return s;
}

WindowSession::~WindowSession() {
  // The engine's components may hold GL-side caches keyed by the renderer: the app goes first.
  app_.reset();
  audio_.reset();
  renderer_.reset();
  window_.reset();
}

void WindowSession::feed_events() {
  Input& in = app_->input();
  for (const WindowEvent& ev : window_->events()) {
    switch (ev.kind) {
      case WindowEvent::Kind::pointer_down:
      case WindowEvent::Kind::pointer_move:
      case WindowEvent::Kind::pointer_up:
      case WindowEvent::Kind::pointer_cancel:
        if (ev.pointer == kMousePointer) {
          // The mouse is a finger: its left button presses widgets like a touch does.
          in.inject_mouse_position(ev.x, ev.y);
          if (ev.kind == WindowEvent::Kind::pointer_down) in.inject_mouse_button(mouse::left, true);
          if (ev.kind == WindowEvent::Kind::pointer_up || ev.kind == WindowEvent::Kind::pointer_cancel)
            in.inject_mouse_button(mouse::left, false);
        } else {
          const TouchPhase phase = ev.kind == WindowEvent::Kind::pointer_down   ? TouchPhase::began
                                   : ev.kind == WindowEvent::Kind::pointer_move ? TouchPhase::moved
                                   : ev.kind == WindowEvent::Kind::pointer_up   ? TouchPhase::ended
                                                                                : TouchPhase::canceled;
          in.inject_touch(ev.pointer, phase, ev.x, ev.y);
        }
        break;
      case WindowEvent::Kind::key_down: in.inject_key(ev.key, true); break;
      case WindowEvent::Kind::key_up: in.inject_key(ev.key, false); break;
      case WindowEvent::Kind::scroll: in.inject_scroll(ev.scroll); break;
      case WindowEvent::Kind::resized:
        app_->screen() = Screen{window_->framebuffer_width(), window_->framebuffer_height()};
        break;
      case WindowEvent::Kind::focus_lost:
        // Nothing stays held when the window loses the keyboard and mouse.
        in.reset();
        on_background();
        break;
    }
  }
}

void WindowSession::on_background() { app_->prefs().save(); }

// A gamepad drives through the keyboard's keys: left stick or d-pad steers, right trigger or A
// accelerates, left trigger or B brakes, X is the handbrake, Start pauses.
void WindowSession::feed_gamepad() {
  const GamepadState& g = window_->gamepad();
  bool now[6] = {};
  if (g.connected) {
    now[0] = g.axes[0] < -0.35f || g.buttons[GamepadState::dpad_left];
    now[1] = g.axes[0] > 0.35f || g.buttons[GamepadState::dpad_right];
    now[2] = g.axes[5] > 0.3f || g.buttons[GamepadState::a];
    now[3] = g.axes[4] > 0.3f || g.buttons[GamepadState::b];
    now[4] = g.buttons[GamepadState::x];
    now[5] = g.buttons[GamepadState::start];
  }
  static constexpr int kKeys[6] = {key::left, key::right, key::up, key::down, key::space, key::escape};
  for (int i = 0; i < 6; ++i)
    if (now[i] != pad_[i]) {
      pad_[i] = now[i];
      app_->input().inject_key(kKeys[i], now[i]);
    }
}

bool WindowSession::frame(float real_dt) {
  if (finished_) return false;
  window_->set_resolution_scale(content::resolution_scale_from(app_->prefs().get_float(content::kResolutionScaleKey)));
  window_->poll_events();
  if (window_->should_close()) return false;
  feed_events();
  feed_gamepad();
  const SafeInsets wi = window_->safe_insets();
  insets_ = ui::SafeInsets{wi.left, wi.right, wi.top, wi.bottom};
  // A screenshot run is a record of frame N: same frame times as headless, so it is repeatable.
  const float dt = options_.screenshot_path.empty() ? real_dt : 1.0f / 60.0f;
  const bool go_on = app_->frame(dt);
  // A screenshot run only needs its last frame drawn (the last few, so fading effects settle);
  // on a software renderer that turns minutes into seconds.
  const bool shot = !options_.screenshot_path.empty();
  if (shot && go_on && !near_last_frame()) return true;
  ui_frame_->clear();
  paint_ui(app_->engine(), *ui_frame_);
  renderer_->draw(app_->engine());
  if (!go_on && shot) {
    if (!renderer_->screenshot(options_.screenshot_path)) code_ = 1;
  }
  window_->swap();
  return go_on;
}

int WindowSession::finish() {
  if (finished_) return code_;
  finished_ = true;
  const int rc = app_->finish();
  return code_ ? code_ : rc;
}

bool WindowSession::near_last_frame() const {
  const Time& t = app_->engine().time();
  if (options_.frames) return static_cast<long>(t.frame_count) + 30 >= *options_.frames;
  if (options_.seconds) return t.time + 0.5 >= *options_.seconds;
  return true;  // a script's end cannot be foreseen: draw every frame
}

bool display_available() {
#if defined(__EMSCRIPTEN__)
  return true;
#else
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
#endif
}

int run_windowed_session(const AppOptions& options) {
  int code = 0;
  auto session = WindowSession::create(options, code);
  if (!session) return code;
  WindowSession* s = session.get();
  run_main_loop([s](float dt) { return s->frame(dt); });
  return s->finish();
}

}  // namespace plat
