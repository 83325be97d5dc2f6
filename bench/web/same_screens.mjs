// Do two builds of the site draw the same pictures? Each site is played on the same clock (the
// page's timers, animation frames and performance.now() are faked and stepped a frame at a
// time), so both see the same frames at the same times: the garage menu after a few seconds,
// then career level 0 with the driving bot at the wheel. Screenshots land in OUT_FOLDER as
// <label>-menu.png and <label>-level.png, and the pixels that differ are counted.
//
//   node bench/web/same_screens.mjs SITE_A SITE_B [OUT_FOLDER]
//
// Prints one JSON line per screen and exits non-zero when a screen differs.
import { mkdirSync, writeFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { PHONE, launchBrowser } from '../../tests/browser/game.mjs';

const FRAME_MS = 1000 / 60;

// The RGBA pixels of a PNG as Chromium writes them (8-bit RGB or RGBA, not interlaced).
export function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error(`PNG colour type ${data[9]}`);
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4, 255);
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    raw.copy(cur, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) { const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c); p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      cur[i] = (cur[i] + p) & 255;
    }
    for (let x = 0; x < width; x++) for (let k = 0; k < channels; k++) out[(y * width + x) * 4 + k] = cur[x * channels + k];
    cur.copy(prev);
  }
  return { width, height, pixels: out };
}

async function frames(page, n) {
  await page.clock.runFor(n * FRAME_MS);
}

// Steps the clock a frame at a time until fn() holds in the page; how many frames that took.
async function stepUntil(page, fn, arg, limit) {
  for (let i = 0; i < limit; i++) {
    if (await page.evaluate(fn, arg)) return i;
    await page.clock.runFor(FRAME_MS);
    if (i % 20 === 0) await new Promise((r) => setTimeout(r, 10));  // real time for fetches and IndexedDB
  }
  throw new Error(`gave up waiting for ${fn} (${arg})`);
}

async function tapWidget(page, objectPath) {
  const at = await page.evaluate((p) => {
    const r = window.slipangleTest.read(p);
    if (!r.found || !r.active || !r.rect) return null;
    const c = document.getElementById('canvas');
    const box = c.getBoundingClientRect();
    const [x, y, w, h] = r.rect;
    return { x: box.left + ((x + w / 2) * box.width) / c.width, y: box.top + ((c.height - (y + h / 2)) * box.height) / c.height };
  }, objectPath);
  if (!at) throw new Error(`'${objectPath}' is not on screen`);
  await page.touchscreen.tap(at.x, at.y);
  await frames(page, 3);
}

// The canvas as the frame just drawn left it: read in an animation-frame callback that runs
// right after the game's own, before the browser presents (and clears) the drawing buffer.
// Playwright's page screenshot waits for a compositor frame that a faked clock never lets come.
async function canvasShot(page) {
  await page.evaluate(() => {
    window.__shot = null;
    requestAnimationFrame(() => { window.__shot = document.getElementById('canvas').toDataURL('image/png'); });
  });
  await frames(page, 1);
  const url = await page.evaluate(() => window.__shot);
  if (!url) throw new Error('no frame was drawn for the screenshot');
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

const shown = (p) => { const r = window.slipangleTest?.read(p); return !!(r && r.found && r.active); };

export async function playScreens(site) {
  const t0 = Date.now();
  const log = (what) => { if (process.env.SLIPANGLE_SCREENS_LOG) console.error(`${site}: ${what} at ${Date.now() - t0} ms`); };
  const server = await serveFolder(site);
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
    const page = await context.newPage();
    await page.clock.install({ time: new Date('2026-06-01T12:00:00Z') });
    await page.goto(`http://127.0.0.1:${server.address().port}/?bot`, { waitUntil: 'load' });
    await stepUntil(page, () => !document.getElementById('go').hidden, null, 20_000);
    const box = await page.locator('#go').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    log('start tapped');
    await stepUntil(page, () => window.slipangleTest?.scene() === 'MainMenu', null, 20_000);
    log('in the menu');
    await frames(page, 30);
    if (await page.evaluate(shown, 'Canvas/Daily')) {
      await stepUntil(page, shown, 'Canvas/Daily/Back', 600);
      await tapWidget(page, 'Canvas/Daily/Back');
    }
    await frames(page, 60);
    log('menu');
    const menu = await canvasShot(page);
    await tapWidget(page, 'Canvas/MainMenu/Career');
    await stepUntil(page, shown, 'Canvas/Career/Pages/Page0/Level0', 600);
    await tapWidget(page, 'Canvas/Career/Pages/Page0/Level0');
    await tapWidget(page, 'Canvas/Career/Play');
    await stepUntil(page, shown, 'HUD/Driving/Accelerator', 3_000);
    await frames(page, 240);
    log('level');
    const level = await canvasShot(page);
    return { menu, level };
  } finally {
    await browser.close();
    server.close();
  }
}

function differing(a, b) {
  const x = decodePng(a), y = decodePng(b);
  if (x.width !== y.width || x.height !== y.height) return x.width * x.height;
  let n = 0;
  for (let i = 0; i < x.pixels.length; i += 4) {
    if (x.pixels[i] !== y.pixels[i] || x.pixels[i + 1] !== y.pixels[i + 1] || x.pixels[i + 2] !== y.pixels[i + 2]) n++;
  }
  return n;
}

const [siteA, siteB, outDir = 'build/web/same-screens'] = process.argv.slice(2);
if (!siteA || !siteB) {
  console.error('usage: node bench/web/same_screens.mjs SITE_A SITE_B [OUT_FOLDER]');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const [a, b] = await Promise.all([playScreens(path.resolve(siteA)), playScreens(path.resolve(siteB))]);
let same = true;
for (const name of ['menu', 'level']) {
  writeFileSync(path.join(outDir, `a-${name}.png`), a[name]);
  writeFileSync(path.join(outDir, `b-${name}.png`), b[name]);
  const n = differing(a[name], b[name]);
  if (n) same = false;
  console.log(JSON.stringify({ screen: name, differing_pixels: n, identical_bytes: a[name].equals(b[name]) }));
}
process.exit(same ? 0 : 1);
