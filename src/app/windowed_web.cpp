#include <emscripten.h>

#include <memory>

#include "app/app.hpp"
#include "engine/backend/glfw/loop.hpp"
#include "app/web_page.hpp"
#include "app/window_session.hpp"
#include "app/windowed.hpp"
#include "engine/prefs/prefs.hpp"

namespace plat {

namespace {
std::unique_ptr<WindowSession> g_session;
AppOptions g_options;
}  // namespace

bool window_available() { return true; }

int run_windowed(const AppOptions& options) {
  g_options = options;
  // The store lives in IndexedDB: mount it and read it back before the first scene, so the
  // game never starts on an empty store and then overwrites the player's progress.
  EM_ASM({
    try { FS.mkdir('/persist'); } catch (e) {}
    FS.mount(IDBFS, {}, '/persist');
    FS.syncfs(true, function(err) {
      if (err) console.warn('slipangle: could not read saved progress', err);
      Module.ccall('slipangle_store_ready', null, [], []);
    });
  });
  return 0;
}

}  // namespace plat

extern "C" EMSCRIPTEN_KEEPALIVE void slipangle_store_ready() {
  using namespace plat;
  const std::string store = g_options.prefs_path.empty() ? PrefStore::default_path() : g_options.prefs_path;
  web::recover_store(store);
  int code = 0;
  g_session = WindowSession::create(g_options, code);
  if (!g_session) {
    // The reason is already on the error stream (a bad content table names its file, entry and
    // field): the page shows it at once instead of waiting for frames that will never come.
    EM_ASM({
      if (Module.slipangleStartFailed) Module.slipangleStartFailed();
    });
    return;
  }
  // Every save goes on to IndexedDB; the browser may close the tab at any moment after it.
  web::attach_page(g_session->app(), store);
  run_main_loop([](float dt) {
    if (!g_session->frame(dt)) {
      g_session->finish();
      return false;
    }
    return true;
  });
}
