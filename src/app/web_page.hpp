// The browser page around the game: what happens when the page is hidden or closed, how the
// store survives a tab closed before IndexedDB finished writing, and a read-only hook through
// which the browser tests see what a player sees.
//
// Design note
// - The page can be hidden (another app, the lock button), frozen or closed at any moment, and a
//   hidden page gets no more animation frames. When it goes, the game releases held touches,
//   pauses a level the way its pause button would, saves the store, starts the IndexedDB sync,
//   stops its loop and suspends its sound; coming back restarts the loop and the sound, and the
//   player finds the level's pause panel.
// - IndexedDB writes are asynchronous: a tab closed right after a purchase may never finish one.
//   Every save is therefore also mirrored, synchronously, into the page's local storage, and at
//   the next start the newer of the two copies wins (`choose_store_copy`).
// - The pieces that decide something (which copy wins, whether a level can be paused) are plain
//   functions built into both builds, so the native suite tests them; the Emscripten glue lives
//   in web_page_web.cpp.
#pragma once

#include <string>

namespace plat {

class App;
class Engine;

// One saved copy of the store, as the browser keeps it.
struct StoreCopy {
  bool exists = false;
  double time_ms = 0;  // when it was written (ms since the epoch)
  std::string text;
};

enum class StoreChoice { keep_file, use_mirror };

// The store file read back from IndexedDB against the local-storage mirror of the latest save.
// The mirror wins only when it holds something else, is newer and is a whole store file (a
// mirror cut short never replaces a good file).
StoreChoice choose_store_copy(const StoreCopy& file, const StoreCopy& mirror);

// What the pause button of a running level would do, done for a page that goes to the
// background: presses the pause button when a player could press it now (shown, responsive and
// not covered). False in the menu, on a paused level, or while a results panel or an ad covers it.
bool pause_for_background(Engine& engine);

namespace web {

// Call after IndexedDB has been read back into the store's folder and before the store opens:
// brings back a save that the mirror holds and IndexedDB missed. No-op outside the browser.
void recover_store(const std::string& store_path);

// Hands the running game to the page: store syncing (a save reaches IndexedDB within a second),
// the hide/show/close listeners and the test hook `window.slipangleTest`. No-op outside the
// browser.
void attach_page(App& app, const std::string& store_path);

// Once a frame, before the game samples its input: the first gamepad (the browser's standard
// layout) and whether the game wants the tilt sensor (a browser that asks the player first asks
// at their next tap). The orientation readings themselves arrive as the page gets them.
// No-op outside the browser.
void poll_devices(App& app);

}  // namespace web

}  // namespace plat
