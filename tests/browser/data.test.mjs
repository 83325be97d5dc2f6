// A damaged content table in the browser: the game must not start on it, and the page must say
// which table is wrong and where, at once, instead of a black canvas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { PHONE, webDir, launchBrowser } from './game.mjs';

test('a malformed table stops the start with a page message naming it', { timeout: 180_000 }, async (t) => {
  const server = await serveFolder(webDir);
  t.after(() => server.close());
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await browser.newPage(PHONE);
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));

  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
  await page.locator('#go').waitFor({ state: 'visible', timeout: 90_000 });
  // The tables are mounted before the start tap runs main(): spoil the first mission record.
  const spoiled = await page.evaluate(() => {
    const FS = window.Module.FS;
    const text = FS.readFile('/data/missions.json', { encoding: 'utf8' });
    const at = text.indexOf('"timersec": 0', text.indexOf('"records"'));
    if (at < 0) return false;
    FS.writeFile('/data/missions.json', text.slice(0, at) + '"timersec": 75' + text.slice(at + 13));
    return true;
  });
  assert.ok(spoiled, 'the first record has no "timersec": 0 to spoil');

  const box = await page.locator('#go').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  const status = page.locator('#status.error');
  await status.waitFor({ state: 'visible', timeout: 10_000 });
  const message = await status.textContent();
  const shots = path.join(path.dirname(webDir), 'browser-shots');
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, 'bad-table.png') }).catch(() => {});
  assert.match(message, /missions\.json: record 0, field "timersec"/);
  assert.equal(await page.evaluate(() => window.slipangleTest?.frames?.() ?? 0), 0, 'a frame ran on a bad table');
  assert.deepEqual(errors, []);
});
