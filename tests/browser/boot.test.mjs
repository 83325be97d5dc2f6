// Boots the web build in headless Chromium and watches it run: the page must load, the start
// tap must start the game, frames must keep coming (the main loop publishes a frame count), and
// nothing may land on the page as an uncaught error, a console error or a failed request. It
// does not care which scene runs first, only that the game is alive in a real browser with WebGL2.
//
// SLIPANGLE_BOOT_SECONDS  how long to watch the running game (default 5)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { PHONE, webDir, launchBrowser, watchPage, startGame } from './game.mjs';

const watchSeconds = Number(process.env.SLIPANGLE_BOOT_SECONDS || 5);

test('web build boots and keeps running frames without page errors', { timeout: 180_000 }, async (t) => {
  assert.ok(existsSync(path.join(webDir, 'slipangle.js')), `no web build in ${webDir}`);
  assert.ok(existsSync(path.join(webDir, 'index.html')), `no index.html in ${webDir}`);

  const server = await serveFolder(webDir);
  t.after(() => server.close());
  const url = `http://127.0.0.1:${server.address().port}/`;

  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await browser.newPage(PHONE);
  const { problems, report } = watchPage(page);

  try {
    await startGame(page, url);
  } catch (err) {
    const webgl2 = await page.evaluate(() => !!document.createElement('canvas').getContext('webgl2')).catch(() => false);
    assert.ok(webgl2, 'this browser offers no WebGL2 (SwiftShader flags not honoured?)');
    assert.fail(`no frame ran after the start tap: ${err.message}\n${report()}`);
  }
  // The content tables are packed into the build and mounted before main runs.
  const dataFiles = await page.evaluate(() => window.Module.FS.readdir('/data').filter((n) => !n.startsWith('.')));
  assert.ok(dataFiles.length > 0, 'no content tables under /data in the browser');

  const before = await page.evaluate(() => window.slipangleTest.frames());
  await page.waitForTimeout(watchSeconds * 1000);
  const after = await page.evaluate(() => window.slipangleTest.frames());
  await page.screenshot({ path: path.join(path.dirname(webDir), 'boot.png') }).catch(() => {});

  const ran = after - before;
  console.log(`frames in ${watchSeconds} s: ${ran}`);
  // Two frames a second is far below any playable rate, but proves the loop is alive even on a
  // loaded two-core machine rendering through software.
  assert.ok(ran >= 2 * watchSeconds, `only ${ran} frames in ${watchSeconds} s\n${report()}`);
  assert.deepEqual(problems, [], report());
});
