// A run shared as a link: the bot finishes career level 0, its share link opens in a fresh page
// (another player's phone) straight into the replay, the replay plays to the recorded result,
// and racing it starts a new attempt with the run as a translucent ghost.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { PHONE, webDir, launchBrowser, watchPage, startGame, scene, read, until, waitScene, waitShown, tap } from './game.mjs';

const shots = path.join(path.dirname(webDir), 'browser-shots');
let server, url, browser;

before(async () => {
  assert.ok(existsSync(path.join(webDir, 'slipangle.js')), `no web build in ${webDir}`);
  mkdirSync(shots, { recursive: true });
  server = await serveFolder(webDir);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const shot = (page, name) => page.screenshot({ path: path.join(shots, `${name}.png`) }).catch(() => {});
const replayState = (page) => page.evaluate(() => window.slipangleTest.replay());

async function openCareerLevel0(page) {
  if (!(await waitScene(page, 'MainMenu', 60_000))) throw new Error(`no menu (in '${await scene(page)}')`);
  if ((await read(page, 'Canvas/Daily')).active) {
    await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
    await tap(page, 'Canvas/Daily/Back');
  }
  await waitShown(page, 'Canvas/MainMenu/Career', 10_000);
  await tap(page, 'Canvas/MainMenu/Career');
  await waitShown(page, 'Canvas/Career/Pages/Page0/Level0', 10_000);
  await tap(page, 'Canvas/Career/Pages/Page0/Level0');
  await tap(page, 'Canvas/Career/Play');
}

let payload = '';

// The bot drives the whole level in real time: some five minutes on any machine, more where the
// software renderer's frames run long enough to slow the game's clock. Twice that, then.
test('the bot finishes career level 0 and the results offer its replay and its link', { timeout: 720_000 }, async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const watch = watchPage(page);
  await startGame(page, `${url}?bot`);
  await openCareerLevel0(page);
  const replayButton = await waitShown(page, 'HUD/Results/Replay', 660_000);
  assert.ok(replayButton, `no REPLAY on the results (in '${await scene(page)}')\n${watch.report()}`);
  assert.ok((await read(page, 'HUD/Results/Share')).active, 'SHARE beside REPLAY');
  await shot(page, 'replay-results');
  payload = await page.evaluate(() => window.slipangleTest.sharePayload());
  assert.match(payload, /^[A-Za-z0-9_-]+$/);
  assert.ok(payload.length < (8 * 1024 * 4) / 3, `a share link of ${payload.length} characters`);
  await context.close();
});

test('the link opens straight into the replay, which plays out and offers a race with the ghost', { timeout: 300_000 }, async (t) => {
  if (!payload) return t.skip('needs a finished run');
  const context = await browser.newContext(PHONE);  // a fresh profile: another player
  const page = await context.newPage();
  const watch = watchPage(page);
  await startGame(page, `${url}#run=${payload}`);
  const playing = await until(page, async (p) => (await replayState(p)).replaying && (await read(p, 'HUD/ReplayPanel')).active, 60_000);
  assert.ok(playing, `the link did not open its replay (in '${await scene(page)}')\n${watch.report()}`);
  assert.equal(await scene(page), 'India');
  // The replay runs: its progress moves on. Then to the end, by the scrub bar.
  const p0 = (await replayState(page)).progress;
  await until(page, async (p) => (await replayState(p)).progress > p0, 20_000);
  await shot(page, 'replay-playing');
  const bar = await read(page, 'HUD/ReplayPanel/Scrub');
  const box = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  const size = await page.evaluate(() => ({ w: document.getElementById('canvas').width, h: document.getElementById('canvas').height }));
  const [x, y, w, h] = bar.rect;
  // Tapped again until the replay has jumped there: a tap that goes astray would leave the replay
  // to play out in real time, longer than the wait for its end.
  for (let i = 0; i < 5; ++i) {
    await page.touchscreen.tap(box.left + ((x + w * 0.995) * box.width) / size.w, box.top + ((size.h - (y + h / 2)) * box.height) / size.h);
    if (await until(page, async (p) => (await replayState(p)).progress > 0.9, 10_000, 100)) break;
  }
  const done = await until(page, async (p) => (await replayState(p)).done, 240_000);
  const over = async (path) => (await read(page, path)).active;
  assert.ok(done, `the replay never reached its end: ${JSON.stringify(await replayState(page))}, hint shown ` +
    `${await over('HUD/FirstRunHint')}, ad shown ${await over('AdService/AdOverlay')}\n${watch.report()}`);
  const state = await replayState(page);
  assert.equal(state.divergence, '', 'the replay came out as recorded');
  assert.ok(state.matched);
  // The finish line's interstitial plays in a replay as it did in the run: close it first. It is
  // asked for as the results come up, which on a slow machine's frames may be well after the end.
  await until(page, async (p) => (await read(p, 'HUD/Results')).active || (await read(p, 'AdService/AdOverlay')).active, 60_000);
  if (await waitShown(page, 'AdService/AdOverlay/Close', 8_000)) await tap(page, 'AdService/AdOverlay/Close');
  const race = await waitShown(page, 'HUD/ReplayPanel/Race', 10_000);
  assert.ok(race, 'RACE IT is offered');
  await shot(page, 'replay-done');
  const prefsBefore = await page.evaluate(() => window.slipangleTest.prefs());
  assert.equal(prefsBefore.TCoins ?? 0, 0, 'watching a replay pays nothing');

  await tap(page, 'HUD/ReplayPanel/Race');
  const ghost = await until(page, async (p) => {
    const r = await replayState(p);
    return !r.replaying && r.ghost && (await read(p, 'Ghost/Look')).found ? r : null;
  }, 60_000);
  assert.ok(ghost, `the new attempt has no ghost\n${watch.report()}`);
  assert.ok((await waitShown(page, 'HUD/Driving/Best', 20_000)), 'the BEST marker shows');
  await shot(page, 'replay-ghost');
  assert.deepEqual(watch.problems, [], watch.report());
  await context.close();
});

test('a damaged link says so and changes nothing', { timeout: 120_000 }, async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await startGame(page, `${url}#run=U0xQUgE${'A'.repeat(40)}`);
  const notice = await until(page, (p) => p.evaluate(() => window.slipangleTest.notice()), 30_000);
  assert.match(notice || '', /cannot be played/);
  assert.equal((await replayState(page)).replaying, false);
  await context.close();
});
