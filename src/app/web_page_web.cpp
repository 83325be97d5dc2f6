// The browser side of web_page.hpp: local-storage mirror and IndexedDB sync of the store, page
// lifecycle listeners, and the read-only test hook. Only the Emscripten build compiles this.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/web_page.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/input/haptics.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/prefs.hpp"
#include "engine/ui/focus.hpp"
#include "game/driving/control_settings.hpp"
#include "game/driving/drive_controls.hpp"
#include "game/driving/myscript.hpp"
#include "engine/ui/automation.hpp"
#include "game/replay/director.hpp"
#include "game/replay/recording.hpp"

// The page's side, in JavaScript.

EM_JS(char*, slipangle_read_mirror, (const char* store_path), {
  var v = null;
  try { v = window.localStorage.getItem('slipangle-store:' + UTF8ToString(store_path)); } catch (e) {}
  if (v === null) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// "memory|width|height|renderer" of the device, for the default quality level.
EM_JS(char*, slipangle_device_info, (), {
  var gpu = String();
  try {
    var gl = GLctx;
    var ext = gl.getExtension('WEBGL_debug_renderer_info');
    gpu = String(ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER));
  } catch (e) {}
  var mem = 0, w = 0, h = 0;
  try { mem = Number(navigator.deviceMemory) || 0; w = screen.width | 0; h = screen.height | 0; } catch (e) {}
  var v = mem + '|' + w + '|' + h + '|' + gpu.replace(/[|]/g, ' ').slice(0, 200);
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

EM_JS(double, slipangle_file_time, (const char* store_path), {
  try { return FS.stat(UTF8ToString(store_path)).mtime.getTime(); } catch (e) { return 0; }
});

EM_JS(void, slipangle_page_install, (const char* store_path), {
  var path = UTF8ToString(store_path);
  var key = 'slipangle-store:' + path;
  var state = { busy: false, again: false };
  var store = {
    // The whole file into local storage, synchronously: it is there even if the tab closes
    // before the IndexedDB transaction below completes.
    mirror: function() {
      try {
        var text = FS.readFile(path, { encoding: 'utf8' });
        window.localStorage.setItem(key, JSON.stringify({ t: Date.now(), text: text }));
      } catch (e) {
        // A stale mirror must never win over a newer IndexedDB copy later.
        try { window.localStorage.removeItem(key); } catch (e2) {}
      }
    },
    // One sync at a time; a save during a sync gets one more sync after it.
    sync: function() {
      if (state.busy) { state.again = true; return; }
      state.busy = true;
      FS.syncfs(false, function(err) {
        state.busy = false;
        if (err) console.warn('slipangle: could not store progress in IndexedDB', err);
        else Module.slipangleStoreSyncs = (Module.slipangleStoreSyncs || 0) + 1;
        if (state.again) { state.again = false; store.sync(); }
      });
    },
    audio: function(on) {
      if (typeof AL === 'undefined' || !AL.contexts) return;
      for (var id in AL.contexts) {
        var c = AL.contexts[id];
        if (!c || !c.audioCtx) continue;
        var p = on ? c.audioCtx.resume() : c.audioCtx.suspend();
        if (p && p.catch) p.catch(function() {});
      }
    },
  };
  Module.slipangleStore = store;

  var hidden = function() { Module._slipangle_page_hidden(); };
  var shown = function() { Module._slipangle_page_shown(); };
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden') hidden(); else shown();
  });
  // A closed tab or a navigation away; a page put in the back-forward cache comes back
  // through pageshow.
  window.addEventListener('pagehide', hidden);
  window.addEventListener('pageshow', function(e) { if (e.persisted && document.visibilityState !== 'hidden') shown(); });

  // Read-only: what a player would see, for the browser tests and a curious person at the console.
  window.slipangleTest = Object.freeze({
    scene: function() { return Module.ccall('slipangle_test_scene', 'string', [], []); },
    prefs: function() { return JSON.parse(Module.ccall('slipangle_test_prefs', 'string', [], [])); },
    read: function(p) { return JSON.parse(Module.ccall('slipangle_test_read', 'string', ['string'], [String(p)])); },
    transform: function(p) { return JSON.parse(Module.ccall('slipangle_test_transform', 'string', ['string'], [String(p)])); },
    frames: function() { return Module.slipangleFrames || 0; },
    // The driving controls' state (steering and pedal values, where the steering comes from,
    // whether tilt is live) and the gamepad's menu focus (the focused object's path, or '').
    controls: function() { return JSON.parse(Module.ccall('slipangle_test_controls', 'string', [], [])); },
    frameMs: function() { return Module.slipangleFrameMs || 0; },
    hidden: function() { return !!Module.slipanglePageHidden; },
    storeSyncs: function() { return Module.slipangleStoreSyncs || 0; },
    // How many buzzes the game asked the phone for (a drift banked or lost).
    vibrations: function() { return Module.slipangleVibrations || 0; },
    // The tilt sensor as the page sees it: wanted by the game, asked, its state, readings so far.
    motion: function() {
      var m = Module.slipangleMotion || {};
      return { wanted: !!m.wanted, asked: !!m.asked, state: m.state || 'unknown', events: m.events || 0 };
    },
    // The "#run=" payload of the last finished run, the replay's state and the last notice shown.
    sharePayload: function() { return Module.ccall('slipangle_test_share_payload', 'string', [], []); },
    replay: function() { return JSON.parse(Module.ccall('slipangle_test_replay', 'string', [], [])); },
    notice: function() { return String(Module.slipangleNotice || ""); },
    // The state of each Web Audio context the game plays through ("running", "suspended").
    audio: function() {
      var out = [];
      if (typeof AL !== 'undefined' && AL.contexts)
        for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx.state);
      return out;
    },
  });
});

// The first connected pad: 4 axes then 17 button values into `out`; 0 when there is none.
// Pads in the standard layout come first; any other is read as if it were one.
EM_JS(int, slipangle_read_gamepad, (float* out), {
  var pads = [];
  try { pads = navigator.getGamepads ? navigator.getGamepads() : []; } catch (e) { pads = []; }
  var pick = null;
  for (var i = 0; pads && i < pads.length; i++) {
    var p = pads[i];
    if (!p || p.connected === false) continue;
    if (p.mapping === 'standard') { pick = p; break; }
    if (!pick) pick = p;
  }
  if (!pick) return 0;
  var base = out >> 2;
  for (var a = 0; a < 4; a++) HEAPF32[base + a] = (pick.axes && a < pick.axes.length) ? Number(pick.axes[a]) || 0 : 0;
  for (var b = 0; b < 17; b++) {
    var v = 0;
    if (pick.buttons && b < pick.buttons.length) {
      var x = pick.buttons[b];
      if (typeof x === 'object' && x !== null) v = x.value ? Number(x.value) : (x.pressed ? 1 : 0);
      else v = Number(x) || 0;
    }
    HEAPF32[base + 4 + b] = v;
  }
  return 1;
});

// Orientation readings go straight to the game; a browser that wants the player's leave first
// (DeviceOrientationEvent.requestPermission) is asked at the first tap after the game wants tilt.
EM_JS(void, slipangle_motion_install, (), {
  var motion = { wanted: false, asked: false, state: 'unknown', events: 0 };
  Module.slipangleMotion = motion;
  window.addEventListener('deviceorientation', function(e) {
    if (e.beta === null || e.gamma === null || e.beta === undefined || e.gamma === undefined) return;
    var angle = 0;
    if (screen.orientation && typeof screen.orientation.angle === 'number') angle = screen.orientation.angle;
    else if (typeof window.orientation === 'number') angle = window.orientation;
    motion.events++;
    motion.state = 'granted';
    Module._slipangle_device_orientation(Number(e.beta), Number(e.gamma), Number(angle));
  });
  var ask = function() {
    if (!motion.wanted || motion.asked) return;
    if (typeof DeviceOrientationEvent === 'undefined' || typeof DeviceOrientationEvent.requestPermission !== 'function') return;
    motion.asked = true;
    DeviceOrientationEvent.requestPermission().then(function(s) { motion.state = s; })
      .catch(function() { motion.state = 'denied'; });
  };
  window.addEventListener('touchend', ask, true);
  window.addEventListener('click', ask, true);
});

EM_JS(void, slipangle_motion_want, (int on), {
  if (Module.slipangleMotion) Module.slipangleMotion.wanted = !!on;
});

// The recording a shared link carries after "#run=", or null when the address has none. Longer
// than any recording can be is refused here, before it is copied.
EM_JS(char*, slipangle_read_run_fragment, (int max_chars), {
  var m = /^#run=([^&]*)/.exec(String(window.location.hash));
  if (!m) return 0;
  var v = m[1].length > max_chars ? '!' : m[1];
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

// A short message over the game, for a link that cannot be played or a link just copied.
EM_JS(void, slipangle_notice, (const char* text), {
  var t = UTF8ToString(text);
  Module.slipangleNotice = t;
  var el = document.getElementById('slipangle-notice');
  if (!el) {
    el = document.createElement('div');
    el.id = 'slipangle-notice';
    el.setAttribute('role', 'status');
    el.style.cssText = 'position:fixed;left:50%;top:12px;transform:translateX(-50%);max-width:90vw;padding:10px 18px;' +
      'border-radius:12px;background:rgba(16,24,32,0.92);color:#fff;font:600 14px sans-serif;z-index:10;' +
      'text-align:center;pointer-events:none';
    document.body.appendChild(el);
  }
  el.textContent = t;
  el.hidden = false;
  clearTimeout(Module.slipangleNoticeTimer);
  Module.slipangleNoticeTimer = setTimeout(function() { el.hidden = true; }, 6000);
});

EM_JS(void, slipangle_share_link, (const char* payload), {
  var link = location.origin + location.pathname + location.search + '#run=' + UTF8ToString(payload);
  Module.slipangleShareLink = link;
  var done = function(ok) {
    Module.ccall('slipangle_shared', null, ['number'], [ok ? 1 : 0]);
  };
  try {
    navigator.clipboard.writeText(link).then(function() { done(true); }, function() { done(false); });
  } catch (e) { done(false); }
});

namespace plat {

namespace {

struct Page {
  App* app = nullptr;
  bool hidden = false;
  bool loop_paused = false;
  std::string reply;  // what the last test-hook call returned (the page copies it at once)
  bool motion_wanted = false;
};
Page g_page;

// The page's local storage under one key, as one JSON object {"t": ms, "text": file}; "" when
// there is none or storage is off (private browsing may refuse it).
std::string read_mirror(const std::string& path) {
  char* s = slipangle_read_mirror(path.c_str());
  if (!s) return {};
  std::string out(s);
  std::free(s);
  return out;
}

// Opens the replay a shared link carries, if the address has one. Whatever is wrong with it is
// said on the page and changes nothing.
void open_run_fragment(App& app) {
  const std::size_t max_chars = replay::kMaxEncodedBytes / 3 * 4 + 4;
  char* raw = slipangle_read_run_fragment(static_cast<int>(max_chars));
  if (!raw) return;
  const std::string text(raw);
  std::free(raw);
  std::string problem;
  if (text == "!") {
    problem = "the recording is too large";
  } else if (auto bytes = replay::from_base64url(text); !bytes) {
    problem = "the link is damaged (it is not a recording)";
  } else if (replay::DecodeResult d = replay::decode(*bytes); !d.ok()) {
    problem = d.error;
  } else if (std::string why; !app.director().start_replay(*d.recording, false, &why)) {
    problem = why;
  } else {
    log_info("replay: playing the run of a shared link");
    return;
  }
  log_warn("replay: the shared link cannot be played: " + problem);
  slipangle_notice(("This link's run cannot be played: " + problem).c_str());
}

}  // namespace

namespace web {

void device_info(content::DeviceInfo& out) {
  char* raw = slipangle_device_info();
  if (!raw) return;
  const std::string v(raw);
  std::free(raw);
  const std::size_t a = v.find('|'), b = a == std::string::npos ? a : v.find('|', a + 1),
                    c = b == std::string::npos ? b : v.find('|', b + 1);
  if (c == std::string::npos) return;
  out.browser = true;
  out.memory_gb = std::strtof(v.substr(0, a).c_str(), nullptr);
  out.screen_width = std::atoi(v.substr(a + 1, b - a - 1).c_str());
  out.screen_height = std::atoi(v.substr(b + 1, c - b - 1).c_str());
  out.gpu = v.substr(c + 1);
}

void recover_store(const std::string& store_path) {
  StoreCopy file, mirror;
  file.exists = plat::read_text_file(store_path, file.text);
  if (file.exists) {
    file.time_ms = slipangle_file_time(store_path.c_str());
  }
  const std::string raw = read_mirror(store_path);
  if (!raw.empty()) {
    const auto j = nlohmann::json::parse(raw, nullptr, false);
    if (j.is_object() && j.contains("t") && j["t"].is_number() && j.contains("text") && j["text"].is_string()) {
      mirror.exists = true;
      mirror.time_ms = j["t"].get<double>();
      mirror.text = j["text"].get<std::string>();
    } else {
      log_warn("store: the page's copy of the last save is unreadable; ignored");
    }
  }
  if (choose_store_copy(file, mirror) != StoreChoice::use_mirror) return;
  std::FILE* out = std::fopen(store_path.c_str(), "wb");
  bool written = out && std::fwrite(mirror.text.data(), 1, mirror.text.size(), out) == mirror.text.size();
  if (out && std::fclose(out) != 0) written = false;
  if (written) log_info("store: brought back the last save, which had not reached IndexedDB");
  else log_error("store: could not write " + store_path + " from the page's copy");
}

// Phones that can vibrate do, through the page; the rest (and desktop browsers) ignore it.
class PageHaptics final : public Haptics {
 public:
  void vibrate(int ms) override {
    EM_ASM(
        {
          Module.slipangleVibrations = (Module.slipangleVibrations || 0) + 1;
          if (navigator.vibrate) navigator.vibrate($0);
        },
        ms);
  }
};

void poll_devices(App& app) {
  float v[4 + pad::button_count] = {};
  Gamepad g;
  g.connected = slipangle_read_gamepad(v) != 0;
  for (int i = 0; i < pad::axis_count; ++i) g.axes[static_cast<std::size_t>(i)] = v[i];
  for (int i = 0; i < pad::button_count; ++i) g.buttons[static_cast<std::size_t>(i)] = v[pad::axis_count + i];
  app.input().set_gamepad(g);
  const bool want = app.prefs().get_int(driving::ControlPreset) == static_cast<int>(driving::Preset::tilt);
  if (want != g_page.motion_wanted) {
    g_page.motion_wanted = want;
    slipangle_motion_want(want ? 1 : 0);
  }
}

void attach_page(App& app, const std::string& store_path) {
  g_page.app = &app;
  static PageHaptics haptics;
  app.engine().provide<Haptics>(&haptics);
  slipangle_motion_install();
  // Writes reach IndexedDB within a second (the store's own default suits a desktop disk).
  app.prefs().set_flush_interval(0.5);
  slipangle_page_install(store_path.c_str());
  app.prefs().set_on_saved([] { EM_ASM({ Module.slipangleStore.mirror(); Module.slipangleStore.sync(); }); });
  // Personal bests live in files beside the store, in the same IndexedDB-backed folder.
  app.director().bests().on_written = [] { EM_ASM({ Module.slipangleStore.sync(); }); };
  app.director().share = [](const replay::Recording& r) {
    slipangle_share_link(replay::to_base64url(replay::encode(r)).c_str());
  };
  open_run_fragment(app);
  // A link pasted into the address bar of the running game opens too.
  EM_ASM({ window.addEventListener('hashchange', function() { Module.ccall('slipangle_open_fragment', null, [], []); }); });
}

}  // namespace web

}  // namespace plat

using plat::g_page;

extern "C" {

EMSCRIPTEN_KEEPALIVE void slipangle_device_orientation(double beta, double gamma, double screen_angle) {
  if (!g_page.app) return;
  g_page.app->input().inject_tilt(
      plat::roll_from_orientation(static_cast<float>(beta), static_cast<float>(gamma), static_cast<float>(screen_angle)));
}

EMSCRIPTEN_KEEPALIVE void slipangle_page_hidden() {
  if (!g_page.app) return;
  plat::App& app = *g_page.app;
  if (!g_page.hidden) {
    g_page.hidden = true;
    // A finger on the accelerator when the phone locks never lifts as far as the game knows.
    app.input().reset();
    plat::pause_for_background(app.engine());
  }
  // pagehide after visibilitychange saves again: cheap, and nothing written in between is lost.
  app.prefs().save();
  EM_ASM({
    Module.slipanglePageHidden = true;
    Module.slipangleStore.sync();
    Module.slipangleStore.audio(false);
  });
  if (!g_page.loop_paused) {
    emscripten_pause_main_loop();
    g_page.loop_paused = true;
  }
}

EMSCRIPTEN_KEEPALIVE void slipangle_page_shown() {
  if (!g_page.app || !g_page.hidden) return;
  g_page.hidden = false;
  if (g_page.loop_paused) {
    emscripten_resume_main_loop();
    g_page.loop_paused = false;
  }
  EM_ASM({
    Module.slipanglePageHidden = false;
    Module.slipangleStore.audio(true);
  });
}

EMSCRIPTEN_KEEPALIVE void slipangle_open_fragment() {
  if (g_page.app) plat::open_run_fragment(*g_page.app);
}

EMSCRIPTEN_KEEPALIVE void slipangle_shared(int copied) {
  slipangle_notice(copied ? "Link to this run copied" : "Share this run: the link is in the address below");
}

// The share link of the last finished run ("" when there is none), as the SHARE button makes it.
EMSCRIPTEN_KEEPALIVE const char* slipangle_test_share_payload() {
  auto* d = g_page.app ? &g_page.app->director() : nullptr;
  g_page.reply = d && d->last_run() ? replay::to_base64url(replay::encode(d->last_run()->recording)) : std::string();
  return g_page.reply.c_str();
}

// The replay's state: {"replaying", "done", "matched", "divergence", "progress", "ghost"}.
EMSCRIPTEN_KEEPALIVE const char* slipangle_test_replay() {
  nlohmann::json j;
  auto* d = g_page.app ? &g_page.app->director() : nullptr;
  j["replaying"] = d && d->replaying();
  j["done"] = d && d->replay_done();
  j["matched"] = d && d->replay_matched();
  j["divergence"] = d ? d->divergence() : std::string();
  j["progress"] = d ? d->progress() : 0.0f;
  j["ghost"] = d && d->ghost() != nullptr;
  g_page.reply = j.dump();
  return g_page.reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* slipangle_test_scene() {
  g_page.reply = g_page.app ? g_page.app->engine().scene_name() : std::string();
  return g_page.reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* slipangle_test_prefs() {
  g_page.reply = g_page.app ? g_page.app->prefs().to_json_line() : std::string("{}");
  return g_page.reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* slipangle_test_read(const char* path) {
  if (!g_page.app || !path) {
    g_page.reply = "{\"found\":false}";
  } else {
    g_page.reply = plat::ui::automation_read(g_page.app->engine(), path);
  }
  return g_page.reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* slipangle_test_controls() {
  nlohmann::json j;
  if (g_page.app) {
    plat::Engine& e = g_page.app->engine();
    if (myscript* ms = myscript::myscript_ref.get()) {
      j["steer"] = std::clamp(ms->AccelRat, -1.0f, 1.0f);
      j["pedal"] = std::clamp(ms->SteerRat, -1.0f, 1.0f);
      j["handbrake"] = ms->HandBrake_Down;
    }
    if (auto* dc = e.find_component<driving::DriveControls>()) {
      static const char* kSources[] = {"none", "buttons", "tilt", "slider", "gamepad"};
      j["source"] = kSources[static_cast<int>(dc->source())];
      j["tilt_live"] = dc->tilt_live();
    }
    std::string path;
    if (auto* nav = e.service<plat::ui::FocusNavigator>())
      for (plat::Object* o = nav->focused() ? &nav->focused()->object() : nullptr; o; o = o->parent())
        path = path.empty() ? o->name : o->name + "/" + path;
    j["focus"] = path;
  }
  g_page.reply = j.dump();
  return g_page.reply.c_str();
}

// Where an object is in the world: {"found", "position": [x, y, z], "euler": [x, y, z] (degrees)}.
EMSCRIPTEN_KEEPALIVE const char* slipangle_test_transform(const char* path) {
  nlohmann::json j;
  plat::Object* o = g_page.app && path ? g_page.app->engine().find_path(path) : nullptr;
  j["found"] = o != nullptr;
  if (o) {
    const plat::Vec3 p = o->position(), r = o->euler();
    j["position"] = {p.x, p.y, p.z};
    j["euler"] = {r.x, r.y, r.z};
  }
  g_page.reply = j.dump();
  return g_page.reply.c_str();
}

}  // extern "C"
