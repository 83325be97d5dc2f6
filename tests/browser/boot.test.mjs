// Boots the web build in headless Chromium and watches it run: the page must load, frames must
// keep coming (the main loop publishes Module.slipangleFrames), and nothing may land on the page
// as an uncaught error, a console error or a failed request. It does not care which scene runs
// first, only that the game is alive in a real browser with WebGL2.
//
// SLIPANGLE_WEB_DIR   folder to serve (default: build/web/site of this checkout)
// SLIPANGLE_CHROMIUM  browser to drive (default: chromium on PATH, then /usr/bin/chromium)
// SLIPANGLE_BOOT_SECONDS  how long to watch the running game (default 5)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, accessSync, constants } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../../scripts/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');
const webDir = path.resolve(process.env.SLIPANGLE_WEB_DIR || path.join(repo, 'build', 'web', 'site'));
const watchSeconds = Number(process.env.SLIPANGLE_BOOT_SECONDS || 5);

function findChromium() {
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
const BROWSER_ARGS = [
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
];

test('web build boots and keeps running frames without page errors', { timeout: 180_000 }, async (t) => {
  assert.ok(existsSync(path.join(webDir, 'slipangle.js')), `no web build in ${webDir}`);
  assert.ok(existsSync(path.join(webDir, 'index.html')), `no index.html in ${webDir}`);

  const server = await serveFolder(webDir);
  t.after(() => server.close());
  const url = `http://127.0.0.1:${server.address().port}/`;

  const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: BROWSER_ARGS });
  t.after(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });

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
  const report = () => [...problems, '--- page console ---', ...log.slice(-40)].join('\n');

  await page.goto(url, { waitUntil: 'load' });
  const webgl2 = await page.evaluate(() => !!document.createElement('canvas').getContext('webgl2'));
  assert.ok(webgl2, 'this browser offers no WebGL2 (SwiftShader flags not honoured?)');

  try {
    await page.waitForFunction(() => (window.Module?.slipangleFrames ?? 0) > 0, null, { timeout: 60_000 });
  } catch {
    assert.fail(`no frame ran within 60 s\n${report()}`);
  }
  // The content tables are packed into the build and mounted before main runs.
  const dataFiles = await page.evaluate(() => window.Module.FS.readdir('/data').filter((n) => !n.startsWith('.')));
  assert.ok(dataFiles.length > 0, 'no content tables under /data in the browser');

  const before = await page.evaluate(() => window.Module.slipangleFrames);
  await page.waitForTimeout(watchSeconds * 1000);
  const after = await page.evaluate(() => window.Module.slipangleFrames);
  await page.screenshot({ path: path.join(path.dirname(webDir), 'boot.png') }).catch(() => {});

  const ran = after - before;
  console.log(`frames in ${watchSeconds} s: ${ran}`);
  // Two frames a second is far below any playable rate, but proves the loop is alive even on a
  // loaded two-core machine rendering through software.
  assert.ok(ran >= 2 * watchSeconds, `only ${ran} frames in ${watchSeconds} s\n${report()}`);
  assert.deepEqual(problems, [], report());
});
