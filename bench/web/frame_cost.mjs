// What the game's own code costs per frame in the browser: the time inside the frame function
// (simulation, UI, draw calls handed to WebGL), averaged over a stretch of the garage and of a
// career level with the accelerator held, on a landscape phone in headless Chromium.
//
//   node bench/web/frame_cost.mjs [SITE_FOLDER]
//
// Prints one JSON line: {"menu_ms": ..., "level_ms": ..., "frames": ...}.
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import {
  webDir, PHONE, launchBrowser, startGame, scene, read, until, waitScene, waitShown, tap, fingers,
} from '../../tests/browser/game.mjs';

const site = path.resolve(process.argv[2] || webDir);
const seconds = Number(process.env.SLIPANGLE_FRAME_SECONDS || 8);

async function measure(page, ms) {
  const a = await page.evaluate(() => [window.slipangleTest.frames(), window.slipangleTest.frameMs()]);
  await page.waitForTimeout(ms);
  const b = await page.evaluate(() => [window.slipangleTest.frames(), window.slipangleTest.frameMs()]);
  const frames = b[0] - a[0];
  return { ms: frames > 0 ? (b[1] - a[1]) / frames : NaN, frames };
}

const server = await serveFolder(site);
const browser = await launchBrowser();
try {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await startGame(page, `http://127.0.0.1:${server.address().port}/`);
  if (!(await waitScene(page, 'MainMenu', 90_000))) throw new Error(`no menu (in ${await scene(page)})`);
  if ((await read(page, 'Canvas/Daily')).active) {
    await until(page, async (p) => (await read(p, 'Canvas/Daily/Back')).active, 10_000);
    await tap(page, 'Canvas/Daily/Back');
  }
  await page.waitForTimeout(1000);
  const menu = await measure(page, seconds * 1000);

  await tap(page, 'Canvas/MainMenu/Career');
  await waitShown(page, 'Canvas/Career/Pages/Page0/Level0', 10_000);
  await tap(page, 'Canvas/Career/Pages/Page0/Level0');
  await tap(page, 'Canvas/Career/Play');
  if (!(await waitShown(page, 'HUD/Driving/Accelerator', 60_000))) throw new Error('no level');
  await page.waitForTimeout(3500);
  const hand = await fingers(page);
  await hand.press(1, 'HUD/Driving/Accelerator');
  const level = await measure(page, seconds * 1000);
  console.log(JSON.stringify({ menu_ms: +menu.ms.toFixed(3), level_ms: +level.ms.toFixed(3), frames: menu.frames + level.frames }));
} finally {
  await browser.close();
  server.close();
}
