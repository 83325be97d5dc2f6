// The ways of driving in a real browser: tilt from synthetic deviceorientation events (and the
// buttons coming back when they stop), and a synthetic gamepad (navigator.getGamepads replaced
// in the page) that finds its way through the garage's menus by focus and then drives a level
// with its stick and analogue triggers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import {
  PHONE, webDir, launchBrowser, watchPage, startGame, read, until, waitScene, waitShown, tap, waitFrames, storeFile,
} from './game.mjs';

let server, url, browser;

before(async () => {
  assert.ok(existsSync(path.join(webDir, 'slipangle.js')), `no web build in ${webDir}`);
  server = await serveFolder(webDir);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const controls = (page) => page.evaluate(() => window.slipangleTest.controls());

// A phone whose saved settings are `ints`, with a pad that the test holds (window.testPad).
async function phone(ints) {
  const context = await browser.newContext(PHONE);
  await context.addInitScript((text) => {
    if (!localStorage.getItem('slipangle-test-seeded')) {
      localStorage.setItem('slipangle-test-seeded', '1');
      localStorage.setItem('slipangle-store:/persist/prefs.json', JSON.stringify({ t: Date.now(), text }));
    }
    // A browser that asks the player before it reports orientation (as iPhones do).
    window.permissionAsks = 0;
    DeviceOrientationEvent.requestPermission = () => {
      window.permissionAsks++;
      return Promise.resolve('granted');
    };
    // A standard-layout pad, connected or not as the test says.
    window.testPad = { connected: false, axes: [0, 0, 0, 0], buttons: new Array(17).fill(0) };
    navigator.getGamepads = () => {
      const p = window.testPad;
      if (!p.connected) return [null, null, null, null];
      return [{
        id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
        axes: p.axes.slice(), buttons: p.buttons.map((v) => ({ pressed: v >= 0.5, touched: v > 0, value: v })),
      }, null, null, null];
    };
  }, storeFile({ Claim_Day1: 1, ...ints }));
  const page = await context.newPage();
  const watch = watchPage(page);
  await startGame(page, url);
  if (!(await waitScene(page, 'MainMenu', 60_000))) assert.fail(`the menu never came\n${watch.report()}`);
  if ((await read(page, 'Canvas/Daily')).active) {
    await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
    await tap(page, 'Canvas/Daily/Back');
  }
  return { context, page, watch };
}

async function intoLevel(page) {
  await waitShown(page, 'Canvas/MainMenu/Career', 10_000);
  await tap(page, 'Canvas/MainMenu/Career');
  await waitShown(page, 'Canvas/Career/Pages/Page0/Level0', 10_000);
  await tap(page, 'Canvas/Career/Pages/Page0/Level0');
  await tap(page, 'Canvas/Career/Play');
  assert.ok(await waitScene(page, 'India', 60_000), 'career level 0 is India');
  await waitShown(page, 'HUD/Driving/Brake', 20_000);
}

// The device angles (beta, gamma) that read as `roll` degrees on this page's screen orientation,
// by the game's own rule: the way up projected into the screen's plane.
async function angles(page, roll) {
  return page.evaluate((want) => {
    const angle = (screen.orientation && screen.orientation.angle) || 0;
    const k = Math.PI / 180;
    const read = (b, g) => {
      const ux = -Math.cos(b * k) * Math.sin(g * k), uy = Math.sin(b * k);
      const right = ux * Math.cos(angle * k) - uy * Math.sin(angle * k);
      const up = ux * Math.sin(angle * k) + uy * Math.cos(angle * k);
      return Math.atan2(-right, up) / k;
    };
    let best = null;
    for (let b = -80; b <= 80; b += 1)
      for (let g = -89; g <= 89; g += 1) {
        const e = Math.abs(read(b, g) - want);
        if (!best || e < best.e) best = { b, g, e };
      }
    return best;
  }, roll);
}

// The sensor reports every 16 ms until stopped.
async function sensor(page, roll) {
  const a = roll === null ? null : await angles(page, roll);
  await page.evaluate((a) => {
    clearInterval(window.testSensor);
    if (!a) return;
    window.testSensor = setInterval(() => {
      window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', { alpha: 0, beta: a.b, gamma: a.g, absolute: false }));
    }, 16);
  }, a);
}

test('tilt steers from deviceorientation events and hands back the buttons when they stop', { timeout: 180_000 }, async (t) => {
  const { context, page, watch } = await phone({ ControlPreset: 1 });
  t.after(() => context.close());
  await intoLevel(page);
  assert.ok((await read(page, 'HUD/Driving/SteerLeft')).active, 'no sensor yet: the steering buttons are offered');
  const m0 = await page.evaluate(() => window.slipangleTest.motion());
  assert.ok(m0.wanted, 'the game wants the tilt sensor');
  // The browser's leave is asked inside the player's next tap, once.
  await tap(page, 'HUD/Driving/Brake');
  await tap(page, 'HUD/Driving/Brake');
  assert.equal(await page.evaluate(() => window.permissionAsks), 1, 'permission asked from a tap, once');

  await sensor(page, 25);
  const right = await until(page, async (p) => ((await controls(p)).steer > 0.95 ? controls(p) : null), 15_000, 100);
  assert.ok(right, `a roll to the right steers right: ${JSON.stringify(await controls(page))}`);
  assert.equal((await controls(page)).source, 'tilt');
  assert.ok(!(await read(page, 'HUD/Driving/SteerLeft')).active, 'a live sensor hides the steering buttons');

  await sensor(page, -25);
  assert.ok(await until(page, async (p) => (await controls(p)).steer < -0.95, 15_000, 100), 'and left steers left');
  await sensor(page, 1);
  assert.ok(await until(page, async (p) => (await controls(p)).steer === 0, 15_000, 100), 'inside the dead zone: straight');

  await sensor(page, -25);
  await until(page, async (p) => (await controls(p)).steer < -0.95, 15_000, 100);
  await sensor(page, null);  // the sensor stops
  const back = await until(page, async (p) => {
    const c = await controls(p);
    return !c.tilt_live && c.steer === 0 && (await read(p, 'HUD/Driving/SteerLeft')).active;
  }, 15_000, 100);
  assert.ok(back, `a sensor that stops steers nothing and the buttons return: ${JSON.stringify(await controls(page))}`);
  assert.ok((await page.evaluate(() => window.slipangleTest.motion())).events > 10);
  assert.deepEqual(watch.problems, [], watch.report());
});

async function setPad(page, pad) {
  await page.evaluate((p) => {
    window.testPad.connected = true;
    window.testPad.axes = (p.axes || [0, 0, 0, 0]).slice();
    const b = new Array(17).fill(0);
    for (const [i, v] of Object.entries(p.buttons || {})) b[Number(i)] = v;
    window.testPad.buttons = b;
  }, pad);
}

const DPAD = { up: 12, down: 13, left: 14, right: 15 };

// One push of a pad button: down for exactly one frame of the game, then up. The game polls the
// pad once a frame, so a push must last a frame to be seen; and a held direction repeats after
// 0.4 s of real time, which two or three frames of a loaded machine's software renderer already
// take. So the page itself lifts the button as soon as a frame has run with it down, with no
// round trip to the test in between.
async function push(page, button) {
  await page.evaluate((b) => new Promise((resolve) => {
    const frames = () => window.slipangleTest.frames();
    const pad = window.testPad;
    pad.connected = true;
    pad.axes = [0, 0, 0, 0];
    pad.buttons = new Array(17).fill(0);
    pad.buttons[b] = 1;
    const pressed = frames();
    const lift = () => {
      if (frames() < pressed + 1) return requestAnimationFrame(lift);
      pad.buttons = new Array(17).fill(0);
      const lifted = frames();
      const seen = () => (frames() < lifted + 1 ? requestAnimationFrame(seen) : resolve());
      requestAnimationFrame(seen);
    };
    requestAnimationFrame(lift);
  }), button);
  await waitFrames(page, 1);
}

// Steps the focus toward the widget at `target` with the d-pad, then presses A on it.
async function focusAndPress(page, target) {
  for (let i = 0; i < 16; i++) {
    const c = await controls(page);
    if (c.focus === target) break;
    if (!c.focus) {
      await push(page, DPAD.down);
      continue;
    }
    const [from, to] = await Promise.all([read(page, c.focus), read(page, target)]);
    assert.ok(to.found && to.active, `'${target}' is not on screen`);
    const dx = to.rect[0] + to.rect[2] / 2 - (from.rect[0] + from.rect[2] / 2);
    const dy = to.rect[1] + to.rect[3] / 2 - (from.rect[1] + from.rect[3] / 2);
    await push(page, Math.abs(dx) >= Math.abs(dy) ? (dx > 0 ? DPAD.right : DPAD.left) : dy > 0 ? DPAD.up : DPAD.down);
  }
  assert.equal((await controls(page)).focus, target, `the focus never reached '${target}'`);
  await push(page, 0);  // A
}

test('a gamepad finds its way through the menus and drives a level', { timeout: 240_000 }, async (t) => {
  const { context, page, watch } = await phone({});
  t.after(() => context.close());
  assert.equal((await controls(page)).focus, '', 'no marker before the pad is used');
  await focusAndPress(page, 'Canvas/MainMenu/Career');
  assert.ok(await waitShown(page, 'Canvas/Career/Pages/Page0/Level0', 10_000), 'A on CAREER opens the career list');
  await focusAndPress(page, 'Canvas/Career/Pages/Page0/Level0');
  await focusAndPress(page, 'Canvas/Career/Play');
  assert.ok(await waitScene(page, 'India', 60_000), 'A on PLAY starts the level');
  await waitShown(page, 'HUD/Driving/Brake', 20_000);
  await page.waitForTimeout(3500);  // Ready, Go

  // Right trigger half down and the stick full right.
  await setPad(page, { axes: [1, 0, 0, 0], buttons: { 7: 0.5 } });
  const driving = await until(page, async (p) => {
    const c = await controls(p);
    return c.source === 'gamepad' && c.steer > 0.95 && Math.abs(c.pedal - 0.47) < 0.05 ? c : null;
  }, 15_000, 100);
  assert.ok(driving, `stick and trigger drive: ${JSON.stringify(await controls(page))}`);
  await setPad(page, { axes: [0, 0, 0, 0], buttons: { 7: 1 } });
  assert.ok(await until(page, async (p) => Number((await read(p, 'HUD/Driving/Clock/Speed')).text) > 10, 20_000, 200),
    `the car gets going on the trigger: ${JSON.stringify(await read(page, 'HUD/Driving/Clock/Speed'))}`);
  await setPad(page, { axes: [0, 0, 0, 0], buttons: { 7: 1, 0: 1 } });
  assert.ok(await until(page, async (p) => (await controls(p)).handbrake === 1, 10_000, 100), 'A is the handbrake');
  // Start pauses; the pause panel's buttons take the focus.
  await setPad(page, {});
  await push(page, 9);
  assert.ok(await waitShown(page, 'HUD/PausePanel', 10_000), 'Start pauses');
  await focusAndPress(page, 'HUD/PausePanel/Resume');
  assert.ok(await until(page, async (p) => !(await read(p, 'HUD/PausePanel')).active, 10_000), 'A on RESUME resumes');
  assert.deepEqual(watch.problems, [], watch.report());
});
