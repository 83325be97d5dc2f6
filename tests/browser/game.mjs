// What the browser tests share: the browser (Debian's Chromium, never a downloaded one), a
// landscape phone, the start tap, and reading and touching the game the way a player does.
//
// The game exposes a read-only hook on the page, window.slipangleTest: the scene, the store's
// keys and what one object shows (active, text, fill, screen rectangle). Touches are real touch
// events at a widget's rectangle, so they take the whole road a finger takes: the browser,
// Emscripten's touch callbacks, the window, the input service and hit testing.
//
// SLIPANGLE_WEB_DIR   folder to serve (default: build/web/site of this checkout)
// SLIPANGLE_CHROMIUM  browser to drive (default: chromium on PATH, then /usr/bin/chromium)
import { accessSync, constants } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '..', '..');
export const webDir = path.resolve(process.env.SLIPANGLE_WEB_DIR || path.join(repo, 'build', 'web', 'site'));

// A landscape phone: 844 x 390 CSS px.
export const PHONE = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

export function findChromium() {
  if (process.env.SLIPANGLE_CHROMIUM) return process.env.SLIPANGLE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return '/usr/bin/chromium';
}

// WebGL2 on a machine without a GPU comes from SwiftShader. Background services are off: they
// only make network calls that a closed network refuses, and slow the start.
export const BROWSER_ARGS = [
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--ignore-gpu-blocklist',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
  '--disable-default-apps',
  '--disable-extensions',
  // A game in a background tab of a test browser still gets its frames.
  '--disable-renderer-backgrounding',
  '--disable-background-timer-throttling',
];

export function launchBrowser() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: BROWSER_ARGS });
}

// Collects what must never happen on the page: uncaught errors, console errors, failed
// requests. `report()` gives them with the last console lines, for a failure message.
export function watchPage(page) {
  const problems = [];
  const log = [];
  page.on('pageerror', (err) => problems.push(`page error: ${err.message}`));
  page.on('console', (msg) => {
    log.push(`[${msg.type()}] ${msg.text()}`);
    // The browser asks for /favicon.ico on its own; the game never does.
    const browserOwn = /\/favicon\.ico$/.test(msg.location()?.url || '');
    if (msg.type() === 'error' && !browserOwn) problems.push(`console error: ${msg.text()}`);
  });
  page.on('requestfailed', (req) => problems.push(`request failed: ${req.url()} ${req.failure()?.errorText}`));
  page.on('response', (res) => {
    if (res.status() >= 400) problems.push(`HTTP ${res.status()}: ${res.url()}`);
  });
  return { problems, report: () => [...problems, '--- page console ---', ...log.slice(-40)].join('\n') };
}

// Opens the game and taps "TAP TO START". Resolves once the first frame has run, with the
// times (ms) from navigation to the start screen and from the tap to the first frame.
export async function startGame(page, url, { reload = false } = {}) {
  const t0 = Date.now();
  if (reload) await page.reload({ waitUntil: 'load' });
  else await page.goto(url, { waitUntil: 'load' });
  await page.locator('#go').waitFor({ state: 'visible', timeout: 90_000 });
  const ready = Date.now() - t0;
  const box = await page.locator('#go').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  const t1 = Date.now();
  await page.waitForFunction(() => (window.slipangleTest?.frames() ?? 0) > 0, null, { timeout: 60_000 });
  return { ready, firstFrame: Date.now() - t1 };
}

export const scene = (page) => page.evaluate(() => window.slipangleTest.scene());
export const prefs = (page) => page.evaluate(() => window.slipangleTest.prefs());
export const read = (page, objectPath) => page.evaluate((p) => window.slipangleTest.read(p), objectPath);

// Waits (polling the page) until fn(page) gives something truthy; returns it, or null on timeout.
export async function until(page, fn, timeoutMs, everyMs = 250) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn(page);
    if (v) return v;
    if (Date.now() > end) return null;
    await page.waitForTimeout(everyMs);
  }
}

export function waitScene(page, name, timeoutMs = 60_000) {
  return until(page, async (p) => (await scene(p)) === name, timeoutMs);
}

// Waits until the object at `objectPath` is shown (active in the hierarchy); its reading, or null.
export function waitShown(page, objectPath, timeoutMs = 20_000) {
  return until(page, async (p) => {
    const r = await read(p, objectPath);
    return r.found && r.active ? r : null;
  }, timeoutMs);
}

// The centre of a widget in the page's CSS pixels. The game reports rectangles in drawing-buffer
// pixels with the origin at the bottom-left.
export async function widgetPoint(page, objectPath) {
  return page.evaluate((p) => {
    const r = window.slipangleTest.read(p);
    if (!r.found || !r.active || !r.rect) return null;
    const c = document.getElementById('canvas');
    const box = c.getBoundingClientRect();
    const [x, y, w, h] = r.rect;
    return {
      x: box.left + ((x + w / 2) * box.width) / c.width,
      y: box.top + ((c.height - (y + h / 2)) * box.height) / c.height,
    };
  }, objectPath);
}

// A finger tap on a widget; throws when the widget is not on screen.
export async function tap(page, objectPath) {
  const at = await widgetPoint(page, objectPath);
  if (!at) throw new Error(`'${objectPath}' is not on screen: ${JSON.stringify(await read(page, objectPath))}`);
  await page.touchscreen.tap(at.x, at.y);
  // The game reads touches once per frame: let a frame or two pass before the next tap.
  await waitFrames(page, 2);
}

export async function waitFrames(page, n) {
  const start = await page.evaluate(() => window.slipangleTest.frames());
  await page.waitForFunction((s) => window.slipangleTest.frames() >= s, start + n, { timeout: 30_000 });
}

// Several fingers at once, held until lifted (Playwright's own touchscreen only taps).
export async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const down = new Map();
  const send = (type) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: [...down.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 6, radiusY: 6, force: 1 })),
    });
  return {
    async press(id, objectPath) {
      const at = await widgetPoint(page, objectPath);
      if (!at) throw new Error(`'${objectPath}' is not on screen`);
      down.set(id, at);
      await send('touchStart');
    },
    // Puts a finger down at a page point (CSS px), or moves one that is down.
    async at(id, x, y) {
      const isNew = !down.has(id);
      down.set(id, { x, y });
      await send(isNew ? 'touchStart' : 'touchMove');
    },
    async lift(id) {
      down.delete(id);
      await send('touchEnd');
    },
    async liftAll() {
      down.clear();
      await send('touchEnd');
    },
  };
}

// The page as the system shows or hides it (another app, the lock button). Headless Chromium
// never hides a page by itself, so the page is told, as a phone would tell it.
export async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// A phone with screen cut-outs: the page's env(safe-area-inset-*) become these CSS px. False
// when this browser cannot pretend so.
export async function cutOuts(page, insets) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, bottom: 0, left: 0, right: 0, ...insets } });
    return true;
  } catch {
    return false;
  }
}

// The widgets at these paths that reach into the cut-outs (CSS px from the edges), as messages.
export async function intoCutOuts(page, paths, insets) {
  return page.evaluate(({ paths, insets }) => {
    const c = document.getElementById('canvas');
    const box = c.getBoundingClientRect();
    const k = box.width / c.width;  // CSS px per drawing px
    const out = [];
    for (const p of paths) {
      const r = window.slipangleTest.read(p);
      if (!r.found || !r.active || !r.rect) continue;
      const [x, y, w, h] = r.rect.map((v) => v * k);
      const left = x, right = box.width - (x + w), bottom = y, top = box.height - (y + h);
      for (const [side, gap] of Object.entries({ left, right, top, bottom }))
        if (gap < (insets[side] || 0) - 0.5) out.push(`${p} is ${gap.toFixed(1)} px from the ${side} edge`);
    }
    return out;
  }, { paths, insets });
}

// A store file as the game writes it, for a returning player's saved progress.
export function storeFile(ints) {
  return JSON.stringify({ format: 'slipangle-prefs', version: 1, int: ints, float: {} }, null, 2) + '\n';
}
