/*
 * Plays a parsed list of script commands against a running engine, a slice per frame. Each call of
 * step() first deals with what earlier commands left pending (lifts, a drag, a wait) and then
 * feeds further commands to run() until one of them needs frames to pass. Commands act through
 * injected input, the preference store or direct calls on objects, and those that ask for state
 * print one JSON line on stdout. A failure leaves its message in error_ and makes step() return
 * false.
 */
#include "app/automation.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/core/screen.hpp"
#include "engine/ui/ui_draw.hpp"
#include "engine/ui/automation.hpp"

namespace plat {

using json = nlohmann::json;
using Kind = ScriptCommand::Kind;

ScriptRunner::ScriptRunner(Engine& engine, Input& input, PrefStore& prefs, std::vector<ScriptCommand> commands)
    : engine_(engine), input_(input), prefs_(prefs), commands_(std::move(commands)) {}

// Returns false so that run() can end with "return fail(...)", which step() hands on to its
// caller.
bool ScriptRunner::fail(const ScriptCommand& c, const std::string& msg) {
  error_ = "script line " + std::to_string(c.line) + ": " + msg;
  return false;
}

bool ScriptRunner::step() {
  // Lift what was tapped on the previous frame: a tap is a press on one frame, a release on the next.
  for (const auto& path : releases_) ui::automation_release(engine_, path);
  releases_.clear();
  for (int code : key_releases_) input_.inject_key(code, false);
  key_releases_.clear();
  // Sent ahead of the drag and wait branches because those return early; placed after them, the
  // sensor would fall silent during a wait.
  if (tilt_on_) input_.inject_tilt(tilt_);

  if (drag_frames_left_ > 0) {
    // The fraction belongs to the move about to be sent, so the last one lands on the end point:
    // with drag_total_ 10 the first pass gives 1 - 9/10 = 0.1 and the tenth 1 - 0/10 = 1.
    const float t = 1.0f - static_cast<float>(drag_frames_left_ - 1) / static_cast<float>(drag_total_);
    const float x = drag_[0] + (drag_[2] - drag_[0]) * t, y = drag_[1] + (drag_[3] - drag_[1]) * t;
    --drag_frames_left_;
    ui::automation_touch(engine_, drag_id_, drag_frames_left_ == 0 ? TouchPhase::ended : TouchPhase::moved, x, y);
    return true;
  }
  // With {"wait_frames": 2} the two steps after the command are used up here and the next command
  // runs on the third. A count of 0 is no wait at all, so the script goes on within the same step.
  if (wait_frames_ > 0) {
    --wait_frames_;
    return true;
  }
  if (wait_until_ >= 0) {
    // The small tolerance absorbs rounding in summed frame times, which could otherwise cost the
    // wait an extra frame.
    if (clock() + 1e-9 < wait_until_) return true;
    wait_until_ = -1;
  }
  if (!wait_scene_.empty()) {
    // The scene is compared before the deadline, so one that arrives late but is there now still
    // counts.
    if (engine_.scene_name() != wait_scene_) {
      if (clock() > wait_scene_deadline_) {
        error_ = "script: scene '" + wait_scene_ + "' not reached in time (now in '" + engine_.scene_name() + "')";
        return false;
      }
      return true;
    }
    wait_scene_.clear();
  }
  // Run commands until one needs frames to pass.
  while (next_ < commands_.size()) {
    // c refers into commands_, so nothing that run() sets off may append to that vector while c is
    // in use.
    const ScriptCommand& c = commands_[next_++];
    if (!run(c)) return false;
    // A tap, key, touch, drag or running wait ends the step; after a press, set or get the next
    // command runs in the same frame.
    if (waiting() || drag_frames_left_ > 0 || !releases_.empty() || !key_releases_.empty()) break;
  }
  return true;
}

bool ScriptRunner::run(const ScriptCommand& c) {
  switch (c.kind) {
    case Kind::tap:
      if (!ui::automation_press(engine_, c.text)) return fail(c, "no widget to tap at '" + c.text + "'");
      releases_.push_back(c.text);
      return true;
    case Kind::press:
      if (!ui::automation_press(engine_, c.text)) return fail(c, "no widget to press at '" + c.text + "'");
      return true;
    case Kind::release:
      if (!ui::automation_release(engine_, c.text)) return fail(c, "'" + c.text + "' is not held");
      return true;
    case Kind::touch:
      // The lift comes on the next frame, like a finger, and with the same finger.
      drag_id_ = kTouchFinger;
      ui::automation_touch(engine_, drag_id_, TouchPhase::began, c.numbers[0], c.numbers[1]);
      drag_[0] = drag_[2] = c.numbers[0];
      drag_[1] = drag_[3] = c.numbers[1];
      // A touch is a drag of one frame that goes nowhere: the next step gets t = 1 - 0/1 = 1 and
      // sends the ended phase at the starting point.
      drag_total_ = drag_frames_left_ = 1;
      return true;
    case Kind::touch_down:
      ui::automation_touch(engine_, c.id, TouchPhase::began, c.numbers[0], c.numbers[1]);
      return true;
    case Kind::touch_up:
      ui::automation_touch_up(engine_, c.id);
      return true;
    case Kind::drag:
      drag_id_ = kDragFinger;
      ui::automation_touch(engine_, drag_id_, TouchPhase::began, c.numbers[0], c.numbers[1]);
      for (int i = 0; i < 4; ++i) drag_[i] = c.numbers[static_cast<std::size_t>(i)];
      drag_total_ = drag_frames_left_ = c.frames;
      return true;
    case Kind::key_down: input_.inject_key(static_cast<int>(c.amount), true); return true;
    case Kind::key_up: input_.inject_key(static_cast<int>(c.amount), false); return true;
    case Kind::key:
      input_.inject_key(static_cast<int>(c.amount), true);
      key_releases_.push_back(static_cast<int>(c.amount));  // held for one frame
      return true;
    case Kind::wait_frames: wait_frames_ = static_cast<long>(c.amount); return true;
    case Kind::wait_seconds: wait_until_ = clock() + c.amount; return true;
    case Kind::wait_scene:
      if (!engine_.has_scene(c.text)) return fail(c, "no scene named '" + c.text + "'");
      wait_scene_ = c.text;
      wait_scene_deadline_ = clock() + c.amount;
      return true;
    case Kind::set:
      if (c.value_is_float) prefs_.set_float(c.text, static_cast<float>(c.amount));
      else prefs_.set_int(c.text, static_cast<int>(std::llround(c.amount)));
      return true;
    case Kind::get: {
      json j{{"get", c.text}};
      if (prefs_.is_float(c.text)) j["value"] = prefs_.get_float(c.text);
      else j["value"] = prefs_.get_int(c.text);
      // The replace handler writes a substitute character for invalid UTF-8, where the default
      // handler would throw.
      std::printf("%s\n", j.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
      // Flushed at once, so a program reading through a pipe has the answer before the next
      // command runs.
      std::fflush(stdout);
      return true;
    }
    case Kind::read:
      std::printf("%s\n", read_json(engine_, c.text).c_str());
      std::fflush(stdout);
      return true;
    case Kind::call: {
      // The text is tried as a path first; find() is the fallback when that gives null.
      Object* o = engine_.find_path(c.text);
      if (!o) o = engine_.find(c.text);
      if (!o) return fail(c, "no object '" + c.text + "'");
      for (const auto& comp : o->components())
        if (comp->has_op(c.op)) {
          // The first component that offers the operation gets the call, and the loop is left at
          // once, so the component list is not walked further after an operation that may have
          // changed it.
          comp->call(c.op, o);
          return true;
        }
      return fail(c, "no operation '" + c.op + "' on '" + c.text + "'");
    }
    case Kind::widgets:
      std::printf("%s\n", widgets_json(engine_).c_str());
      std::fflush(stdout);
      return true;
    case Kind::dump:
      std::printf("%s\n", dump_json(engine_, prefs_, c.paths).c_str());
      std::fflush(stdout);
      return true;
    case Kind::tilt:
      tilt_on_ = !c.off;
      tilt_ = static_cast<float>(c.amount);
      if (tilt_on_) input_.inject_tilt(tilt_);  // the first reading arrives with the line
      return true;
    case Kind::gamepad: {
      // Built anew for each line, so nothing carries over from the previous gamepad command. The
      // loops stop at the shorter of the two sizes.
      Gamepad g;
      g.connected = !c.off;
      for (std::size_t i = 0; i < c.numbers.size() && i < g.axes.size(); ++i) g.axes[i] = c.numbers[i];
      for (std::size_t i = 0; i < c.buttons.size() && i < g.buttons.size(); ++i) g.buttons[i] = c.buttons[i];
      input_.set_gamepad(g);
      return true;
    }
  }
  return fail(c, "unknown command");
}

std::string ScriptRunner::read_json(Engine& engine, const std::string& path) {
  return ui::automation_read(engine, path);
}

std::string ScriptRunner::widgets_json(Engine& engine) {
  json list = json::array();
  for (const WidgetReport& w : report_widgets(engine)) {
    json j{{"path", w.path}, {"rect", {w.rect.x, w.rect.y, w.rect.w, w.rect.h}}, {"tap", w.tap}};
    if (w.has_text) {
      j["text"] = w.text;
      // Rounds to tenths of a pixel: 23.96 becomes 239.6, then 240, then 24.
      j["text_px"] = std::round(w.text_px * 10.0f) / 10.0f;
      if (w.caption) j["caption"] = true;
    }
    list.push_back(std::move(j));
  }
  const Screen s = Screen::of(engine);
  return json{{"widgets", std::move(list)}, {"screen", {s.width, s.height}}}.dump();
}

std::string ScriptRunner::dump_json(Engine& engine, PrefStore& prefs, const std::vector<std::string>& paths) {
  json j;
  j["scene"] = engine.scene_name();
  j["frame"] = engine.time().frame_count;
  j["time"] = engine.time().time;
  // Parsed back so that the keys nest as a JSON object instead of one quoted string.
  j["prefs"] = json::parse(prefs.to_json_line());
  if (!paths.empty()) {
    json objs = json::object();
    for (const auto& p : paths) objs[p] = json::parse(read_json(engine, p));
    j["objects"] = objs;
  }
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace plat
