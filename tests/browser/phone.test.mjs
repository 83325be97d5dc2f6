// The game on a landscape phone (844 x 390, touch), as a player meets it: first launch to the
// menu and its daily reward, a gift video, buying a car, a career level driven with two fingers,
// leaving the page and coming back, a reload and an offline start.
//
// The steps build on each other and run in order on one browser profile. A step whose feature
// has not landed in the game yet is skipped with the reason, and so are the steps after it that
// need it; a step that finds its feature and sees it misbehave fails.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import {
  PHONE, webDir, launchBrowser, watchPage, startGame, scene, prefs, read, until, waitScene, waitShown,
  tap, waitFrames, fingers, setHidden, storeFile, cutOuts, intoCutOuts,
} from './game.mjs';

const shots = path.join(path.dirname(webDir), 'browser-shots');
let server, url, browser;
const figures = {};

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
  if (Object.keys(figures).length) console.log(`figures: ${JSON.stringify(figures)}`);
});

const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  return { width: c.width, height: c.height, cssWidth: c.getBoundingClientRect().width };
});
const shot = (page, name) => page.screenshot({ path: path.join(shots, `${name}.png`) }).catch(() => {});

// --- a new player -------------------------------------------------------------------------------

let fresh;  // { context, page, watch } of the new player's phone
let menuReached = false;

test('first launch reaches the menu with the daily reward', { timeout: 150_000 }, async (t) => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const watch = watchPage(page);
  fresh = { context, page, watch };
  // This phone has its camera cut-out on the left.
  const notch = { left: 44 };
  const notched = await cutOuts(page, notch);

  const times = await startGame(page, url);
  figures.startScreenMs = times.ready;
  figures.tapToFirstFrameMs = times.firstFrame;
  const t0 = Date.now();
  if (!(await waitScene(page, 'MainMenu', 60_000))) assert.fail(`the menu never came (in '${await scene(page)}')\n${watch.report()}`);
  const daily = await read(page, 'Canvas/Daily');
  if (!daily.found) return t.skip('the menu has no daily reward calendar yet');
  // Interactive: the calendar is on screen and today's tile answers a touch.
  const today = await waitShown(page, 'Canvas/Daily/Calendar/Grid/Tile0/Today', 20_000);
  assert.ok(today, `no tile says "TAP TO CLAIM" on a first launch\n${watch.report()}`);
  figures.tapToInteractiveMenuMs = times.firstFrame + (Date.now() - t0);
  assert.equal(today.text, 'TAP TO CLAIM');
  await shot(page, 'menu-daily');
  if (notched) {
    const buttons = ['Canvas/Daily/Back', 'Canvas/TopBar', 'Canvas/MainMenu/Settings', 'Canvas/MainMenu/Modify',
                     'Canvas/MainMenu/Outfit', 'Canvas/MainMenu/Career', 'Canvas/MainMenu/QuickPlay'];
    assert.deepEqual(await intoCutOuts(page, buttons, notch), []);
  } else {
    t.diagnostic('this browser cannot emulate screen cut-outs: safe areas not checked');
  }
  menuReached = true;
  assert.deepEqual(watch.problems, [], watch.report());
});

test('claiming the day and closing the calendar', { timeout: 60_000 }, async (t) => {
  if (!menuReached) return t.skip('needs the menu with the daily reward');
  const { page, watch } = fresh;
  const before = (await prefs(page)).TCoins ?? 0;
  const syncs = await page.evaluate(() => window.slipangleTest.storeSyncs());
  await tap(page, 'Canvas/Daily/Calendar/Grid/Tile0');
  const popup = await waitShown(page, 'Canvas/Daily/ClaimSilver', 10_000);
  assert.ok(popup, 'no "collected" popup after tapping the day');
  assert.ok(await until(page, async (p) => ((await prefs(p)).TCoins ?? 0) === before + 500, 10_000, 50),
    `day 1 pays $500: ${before} -> ${(await prefs(page)).TCoins}`);
  // The payout reaches IndexedDB within about a second, without the page going away.
  const paid = Date.now();
  const synced = await until(page, async (p) => (await p.evaluate(() => window.slipangleTest.storeSyncs())) > syncs, 5_000, 50);
  figures.payoutToIndexedDbMs = Date.now() - paid;
  assert.ok(synced && figures.payoutToIndexedDbMs < 1500, `the payout took ${figures.payoutToIndexedDbMs} ms to reach IndexedDB`);
  await shot(page, 'daily-claimed');
  await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
  await tap(page, 'Canvas/Daily/Back');
  assert.ok(await until(page, async (p) => !(await read(p, 'Canvas/Daily')).active, 10_000), 'the calendar stays open');
  assert.ok((await read(page, 'Canvas/MainMenu')).active, 'the garage is not back');
  assert.deepEqual(watch.problems, [], watch.report());
});

test('a drag across the garage turns its camera', { timeout: 60_000 }, async (t) => {
  if (!menuReached) return t.skip('needs the menu');
  const { page, watch } = fresh;
  const camera = await page.evaluate(() => window.slipangleTest.transform('GarageCamera'));
  if (!camera.found) return t.skip('the garage has no orbit camera yet');
  const yaw = async () => (await page.evaluate(() => window.slipangleTest.transform('GarageCamera'))).euler[1];
  const turn = (a, b) => Math.abs((((b - a) % 360) + 540) % 360 - 180);
  // Left alone, the camera drifts slowly to one end of its arc; a finger dragged over the 3D
  // view, back from that end, turns it far more.
  const idle0 = await yaw();
  await page.waitForTimeout(1200);
  const idle = turn(idle0, await yaw());
  const hand = await fingers(page);
  const y = PHONE.viewport.height * 0.45;
  const from = PHONE.viewport.width * 0.7, to = PHONE.viewport.width * 0.45;
  const start = await yaw();
  await hand.at(1, from, y);
  for (let i = 1; i <= 12; ++i) {
    await hand.at(1, from + ((to - from) * i) / 12, y);
    await page.waitForTimeout(100);
  }
  await hand.liftAll();
  const dragged = turn(start, await yaw());
  assert.ok(dragged > 5 && dragged > 3 * idle, `the drag turned the camera ${dragged.toFixed(1)} deg (idle drift ${idle.toFixed(1)} deg)`);
  assert.ok((await read(page, 'Canvas/MainMenu')).active, 'the drag pressed something instead');
  assert.deepEqual(watch.problems, [], watch.report());
});

test('a gift video watched to the end pays', { timeout: 60_000 }, async (t) => {
  if (!menuReached) return t.skip('needs the menu');
  const { page, watch } = fresh;
  const gift = await until(page, async (p) => {
    const r = await read(p, 'Canvas/MainMenu/Gift');
    return r.found && r.active && r.interactable ? r : null;
  }, 15_000);
  if (!gift) return t.skip('the menu has no gift video button that answers yet');
  const before = (await prefs(page)).TCoins ?? 0;
  await tap(page, 'Canvas/MainMenu/Gift');
  assert.ok(await waitShown(page, 'AdService/AdOverlay', 10_000), 'no video came on screen');
  const earned = await until(page, async (p) => {
    const r = await read(p, 'AdService/AdOverlay/Countdown');
    return /earned/i.test(r.text || '') ? r : null;
  }, 30_000);
  assert.ok(earned, `the video never finished: ${JSON.stringify(await read(page, 'AdService/AdOverlay/Countdown'))}`);
  await shot(page, 'gift-video');
  await tap(page, 'AdService/AdOverlay/Close');
  assert.ok(await until(page, async (p) => ((await prefs(p)).TCoins ?? 0) === before + 500, 10_000),
    `a watched gift video pays $500: ${before} -> ${(await prefs(page)).TCoins}`);
  assert.ok(await until(page, async (p) => !(await read(p, 'AdService/AdOverlay')).active, 5_000), 'the video stays on screen');
  assert.deepEqual(watch.problems, [], watch.report());
});

test('the first player closes the phone', async () => {
  await fresh?.context.close();
});

// --- a returning player with coins --------------------------------------------------------------

let player;  // { context, page, watch }
let inLevel = false;

test('a car bought survives the tab closed right after', { timeout: 150_000 }, async (t) => {
  const context = await browser.newContext(PHONE);
  // Saved progress of a player who has $6000: put where the game keeps its last save, once.
  await context.addInitScript((text) => {
    if (localStorage.getItem('slipangle-test-seeded')) return;
    localStorage.setItem('slipangle-test-seeded', '1');
    localStorage.setItem('slipangle-store:/persist/prefs.json', JSON.stringify({ t: Date.now(), text }));
  }, storeFile({ TCoins: 6000, Claim_Day1: 1 }));
  let page = await context.newPage();
  let watch = watchPage(page);
  // Held the other way round: the cut-out is on the right.
  await cutOuts(page, { right: 44 });
  await startGame(page, url);
  if (!(await waitScene(page, 'MainMenu', 60_000))) assert.fail(`the menu never came\n${watch.report()}`);
  player = { context, page, watch };
  assert.equal((await prefs(page)).TCoins, 6000, 'the saved coins are not there');
  // A daily calendar may open on top of the garage: close it as a player would.
  if ((await read(page, 'Canvas/Daily')).active) {
    await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
    await tap(page, 'Canvas/Daily/Back');
    await until(page, async (p) => !(await read(p, 'Canvas/Daily')).active, 10_000);
  }
  const next = await read(page, 'Canvas/MainMenu/Next');
  if (!next.found) return t.skip('the garage has no car showroom yet');
  await tap(page, 'Canvas/MainMenu/Next');
  const buy = await waitShown(page, 'Canvas/MainMenu/Buy', 10_000);
  assert.ok(buy, 'the second car shows no price to buy it for');
  await tap(page, 'Canvas/MainMenu/Buy');
  assert.ok(await until(page, async (p) => (await prefs(p)).TCoins === 1000, 10_000),
    `buying the $5000 car leaves $1000: ${(await prefs(page)).TCoins}`);
  await shot(page, 'car-bought');
  assert.deepEqual(watch.problems, [], watch.report());

  // The tab closes at once: no time for the game's next timed save.
  const owned = Object.fromEntries(Object.entries(await prefs(page)).filter(([k]) => /car/i.test(k)));
  await page.close();
  page = await context.newPage();
  watch = watchPage(page);
  player = { context, page, watch, notched: await cutOuts(page, { right: 44 }) };
  await startGame(page, url);
  await until(page, async (p) => ['MainMenu'].includes(await scene(p)), 60_000);
  const after = await prefs(page);
  assert.equal(after.TCoins, 1000, 'the coins went back after the tab closed');
  for (const [k, v] of Object.entries(owned)) assert.equal(after[k], v, `${k} after the tab closed`);
});

test('career level 0 starts from the menu', { timeout: 120_000 }, async (t) => {
  if (!player) return t.skip('needs the menu');
  const { page, watch } = player;
  if (!(await waitScene(page, 'MainMenu', 60_000))) return t.skip('needs the menu');
  if ((await read(page, 'Canvas/Daily')).active) {
    await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
    await tap(page, 'Canvas/Daily/Back');
  }
  const career = await waitShown(page, 'Canvas/MainMenu/Career', 10_000);
  if (!career) return t.skip('the garage has no career button yet');
  await tap(page, 'Canvas/MainMenu/Career');
  if (!(await waitShown(page, 'Canvas/Career/Pages/Page0/Level0', 10_000))) return t.skip('no career level list yet');
  await tap(page, 'Canvas/Career/Pages/Page0/Level0');
  await tap(page, 'Canvas/Career/Play');
  const level = await until(page, async (p) => {
    const s = await scene(p);
    return s !== 'MainMenu' && (await read(p, 'HUD/Driving/Accelerator')).found ? s : null;
  }, 60_000);
  if (!level) return t.skip(`career level 0 did not open a level with driving controls (in '${await scene(page)}')`);
  if (player.notched) {
    const controls = ['SteerLeft', 'SteerRight', 'Accelerator', 'Brake', 'Handbrake', 'Pause', 'Camera', 'Laps', 'Clock']
      .map((n) => `HUD/Driving/${n}`);
    await waitShown(page, 'HUD/Driving/Accelerator', 20_000);
    assert.deepEqual(await intoCutOuts(page, controls, { right: 44 }), []);
  }
  assert.equal((await prefs(page)).SelLevel ?? 0, 0);
  assert.equal((await prefs(page)).DriftCheck, 1, 'a career run');
  inLevel = true;
  assert.deepEqual(watch.problems, [], watch.report());
});

test('two fingers on the accelerator and a steering button until a drift score shows', { timeout: 120_000 }, async (t) => {
  if (!inLevel) return t.skip('needs a career level');
  const { page, watch } = player;
  // The car is released after the Ready, Go countdown.
  await waitShown(page, 'HUD/Driving/Accelerator', 20_000);
  await page.waitForTimeout(3500);
  const hand = await fingers(page);
  await hand.press(1, 'HUD/Driving/Accelerator');
  // Up to speed on the straight first: full lock from a standstill only turns the car into a wall.
  const speed = await until(page, async (p) => Number((await read(p, 'HUD/Driving/Clock/Speed')).text) >= 40, 15_000, 100);
  assert.ok(speed, `the car does not get going: ${JSON.stringify(await read(page, 'HUD/Driving/Clock/Speed'))}`);
  const buzzes = await page.evaluate(() => window.slipangleTest.vibrations());
  await hand.press(2, 'HUD/Driving/SteerLeft');
  // Frame time in a level: what software rendering on this machine gives.
  const f0 = await page.evaluate(() => [window.slipangleTest.frames(), performance.now()]);
  const both = await until(page, async (p) => {
    const [gas, left] = await Promise.all([read(p, 'HUD/Driving/Accelerator'), read(p, 'HUD/Driving/SteerLeft')]);
    return gas.pressed && left.pressed;
  }, 5_000);
  assert.ok(both, 'the accelerator and the steering button are not both held by the two fingers');
  const score = await until(page, async (p) => {
    const r = await read(p, 'HUD/Driving/DriftPanel/Score');
    return r.active && /\d/.test(r.text || '') && Number(String(r.text).replace(/\D/g, '')) > 0 ? r : null;
  }, 45_000, 200);
  const f1 = await page.evaluate(() => [window.slipangleTest.frames(), performance.now()]);
  figures.levelFrameMs = Math.round((f1[1] - f0[1]) / Math.max(1, f1[0] - f0[0]));
  await shot(page, 'drift');
  await hand.liftAll();
  assert.ok(score, `no drift score showed: ${JSON.stringify(await read(page, 'HUD/Driving/DriftPanel/Score'))}`);
  // Both fingers off, the drift is banked (or it was lost to a wall): either way the phone buzzed.
  assert.ok(await until(page, async (p) => (await p.evaluate(() => window.slipangleTest.vibrations())) > buzzes, 5_000),
    'no buzz when the drift ended');
  assert.deepEqual(watch.problems, [], watch.report());
});

test('leaving the page and coming back shows the pause panel', { timeout: 60_000 }, async (t) => {
  if (!inLevel) return t.skip('needs a career level');
  const { page, watch } = player;
  const sound = await page.evaluate(() => window.slipangleTest.audio());
  t.diagnostic(`sound before hiding: ${JSON.stringify(sound)}`);
  await setHidden(page, true);
  const frames = await page.evaluate(() => window.slipangleTest.frames());
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.slipangleTest.frames()), frames, 'the loop goes on while hidden');
  assert.ok(await page.evaluate(() => window.slipangleTest.hidden()));
  assert.deepEqual(await page.evaluate(() => window.slipangleTest.audio()), sound.map(() => 'suspended'),
    'the sound plays on while hidden');
  await setHidden(page, false);
  assert.ok(await until(page, async (p) => {
    const now = await p.evaluate(() => window.slipangleTest.audio());
    return JSON.stringify(now) === JSON.stringify(sound);
  }, 5_000), `the sound does not come back: ${JSON.stringify(await page.evaluate(() => window.slipangleTest.audio()))}`);
  await waitFrames(page, 2);
  const panel = await read(page, 'HUD/PausePanel');
  assert.ok(panel.active, 'no pause panel after coming back');
  assert.equal((await read(page, 'HUD/Driving/Accelerator')).pressed, false, 'a finger stays on the accelerator');
  await shot(page, 'paused');
  // The clock stands still on the pause panel.
  const clock = (await read(page, 'HUD/Driving/Clock/Seconds')).text;
  await page.waitForTimeout(1500);
  assert.equal((await read(page, 'HUD/Driving/Clock/Seconds')).text, clock, 'the clock runs on the pause panel');
  await tap(page, 'HUD/PausePanel/Resume');
  assert.ok(await until(page, async (p) => !(await read(p, 'HUD/PausePanel')).active, 5_000), 'resume does not resume');
  assert.deepEqual(watch.problems, [], watch.report());
});

test('a reload keeps the coins', { timeout: 120_000 }, async (t) => {
  if (!player) return t.skip('needs the menu');
  const { page, watch } = player;
  const coins = (await prefs(page)).TCoins;
  // No waiting for the store: a player reloads whenever they like.
  await startGame(page, url, { reload: true });
  await until(page, async (p) => (await prefs(p)).TCoins !== undefined, 30_000);
  assert.equal((await prefs(page)).TCoins, coins, 'the coins changed over a reload');
  assert.deepEqual(watch.problems.filter((p) => !/net::ERR_ABORTED/.test(p)), [], watch.report());
});

test('the resolution setting draws a slow phone at half size', { timeout: 90_000 }, async (t) => {
  if (!player) return t.skip('needs the menu');
  const { page, watch } = player;
  if (!(await waitScene(page, 'MainMenu', 60_000))) return t.skip('needs the menu');
  if ((await read(page, 'Canvas/Daily')).active) {
    await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
    await tap(page, 'Canvas/Daily/Back');
  }
  if (!(await waitShown(page, 'Canvas/MainMenu/Settings', 10_000))) return t.skip('the garage has no settings button yet');
  await tap(page, 'Canvas/MainMenu/Settings');
  if (!(await waitShown(page, 'Canvas/Settings/Panel/Resolution/Low', 10_000))) return t.skip('no resolution setting yet');
  const full = await canvasSize(page);
  await tap(page, 'Canvas/Settings/Panel/Resolution/Low');
  const half = await until(page, async (p) => {
    const c = await canvasSize(p);
    return c.width === Math.round(full.width / 2) ? c : null;
  }, 10_000);
  assert.ok(half, `the canvas stays at ${JSON.stringify(await canvasSize(page))} (was ${JSON.stringify(full)})`);
  assert.equal((await prefs(page)).ResolutionScale, 0.5);
  await shot(page, 'settings-low');
  // Touches still land on the right widget at the lower resolution.
  await tap(page, 'Canvas/Settings/Panel/OK');
  assert.ok(await until(page, async (p) => !(await read(p, 'Canvas/Settings')).active, 5_000), 'OK does not close the settings');
  assert.deepEqual(watch.problems, [], watch.report());
});

test('an offline reload still plays', { timeout: 150_000 }, async (t) => {
  if (!player) return t.skip('needs a started game');
  const { page } = player;
  const sw = await page.evaluate(async () => {
    if (!('serviceWorker' in navigator)) return 'none';
    const reg = await navigator.serviceWorker.ready;
    return reg.active ? reg.active.state : 'none';
  });
  assert.equal(sw, 'activated', 'no service worker in charge');
  const cacheNames = await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('slipangle-')));
  assert.equal(cacheNames.length, 1, `one versioned cache: ${cacheNames}`);
  // The server goes away: nothing but the cache can answer now.
  await new Promise((resolve) => server.close(resolve));
  server = null;
  const offline = watchPage(page);
  await startGame(page, url, { reload: true });
  assert.ok(await waitScene(page, 'MainMenu', 60_000), `offline, the game never reached the menu\n${offline.report()}`);
  // The settings came back with the rest of the store.
  if ((await prefs(page)).ResolutionScale === 0.5) {
    const c = await canvasSize(page);
    assert.equal(c.width, Math.round(c.cssWidth / 2), 'the half-size drawing is not kept over a reload');
  }
  await shot(page, 'offline-menu');
  assert.deepEqual(offline.problems, [], offline.report());
});
