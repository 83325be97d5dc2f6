// Updating an installed game: a new build replaces the cached one whole, on the start screen,
// and a server caught half-way through a deploy (files of two builds) changes nothing.
// Runs on a copy of the built site, re-stamped the way the build stamps it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { stampServiceWorker } from '../../web/tools/stamp_sw.mjs';
import { PHONE, repo, webDir, launchBrowser, until } from './game.mjs';

const template = path.join(repo, 'web', 'sw.js');

// The page's own view of its offline copy: the caches and the worker in charge.
const offlineState = (page) =>
  page.evaluate(async () => ({
    caches: (await caches.keys()).filter((k) => k.startsWith('slipangle-')),
    controlled: !!navigator.serviceWorker.controller,
    build: document.documentElement.dataset.build || '',
  }));

function markBuild(site, name) {
  const file = path.join(site, 'index.html');
  const html = readFileSync(file, 'utf8').replace(/<html lang="en"[^>]*>/, `<html lang="en" data-build="${name}">`);
  writeFileSync(file, html);
  return stampServiceWorker(site, template);
}

test('a new build takes over whole on the start screen; a half-deployed one never does', { timeout: 120_000 }, async (t) => {
  assert.ok(existsSync(path.join(webDir, 'sw.js')), `no stamped service worker in ${webDir}`);
  const site = mkdtempSync(path.join(tmpdir(), 'slipangle-site-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  cpSync(webDir, site, { recursive: true });
  const v1 = markBuild(site, 'one');

  const server = await serveFolder(site);
  t.after(() => server.close());
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await (await browser.newContext(PHONE)).newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));

  await page.goto(url, { waitUntil: 'load' });
  const first = await until(page, async (p) => {
    const s = await offlineState(p);
    return s.controlled && s.caches.length === 1 ? s : null;
  }, 30_000);
  assert.ok(first, `the first build never went offline: ${JSON.stringify(await offlineState(page))}`);
  assert.deepEqual(first.caches, [`slipangle-${v1}`]);

  // Build two on the server. The next start finds it, fetches it whole, takes over before the
  // player taps, and the page reloads once onto it.
  const v2 = markBuild(site, 'two');
  await page.reload({ waitUntil: 'load' });
  const second = await until(page, async (p) => {
    const s = await offlineState(p).catch(() => null);
    return s && s.build === 'two' && s.caches.length === 1 ? s : null;
  }, 60_000, 500);
  assert.ok(second, `build two never took over: ${JSON.stringify(await offlineState(page))}`);
  assert.deepEqual(second.caches, [`slipangle-${v2}`], 'the old cache was not removed');

  // Half-way through deploying build three: its worker is up, but one file is still build two's.
  const data = path.join(site, 'slipangle.data');
  const oldData = readFileSync(data);
  writeFileSync(data, Buffer.concat([oldData, Buffer.from('build three')]));
  markBuild(site, 'three');
  writeFileSync(data, oldData);
  await page.reload({ waitUntil: 'load' });
  await page.waitForTimeout(3000);
  const third = await offlineState(page);
  assert.equal(third.build, 'two', 'a mix of two builds was served');
  assert.deepEqual(third.caches, [`slipangle-${v2}`], 'a half-fetched build was kept');
  // And the start screen still comes up, from build two's cache.
  await page.locator('#go').waitFor({ state: 'visible', timeout: 60_000 });
  assert.deepEqual(errors, []);
});
