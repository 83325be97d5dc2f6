// The page around the game: what the browser needs to install it, and a phone held upright.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { PHONE, webDir, launchBrowser } from './game.mjs';

// Width and height from a PNG's header.
function pngSize(file) {
  const b = readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is not a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

test('the manifest makes a fullscreen landscape app with icons of the sizes it names', () => {
  const m = JSON.parse(readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(m.display, 'fullscreen');
  assert.equal(m.orientation, 'landscape');
  assert.ok(m.name && m.short_name && m.start_url);
  const png = m.icons.filter((i) => i.type === 'image/png');
  for (const want of ['192x192', '512x512']) assert.ok(png.some((i) => i.sizes === want), `no ${want} PNG icon`);
  assert.ok(png.some((i) => i.purpose === 'maskable'), 'no maskable icon for launchers that crop');
  for (const icon of png) assert.equal(pngSize(path.join(webDir, icon.src)).join('x'), icon.sizes, icon.src);
});

test('a phone held upright is asked to turn instead of getting a squashed game', { timeout: 60_000 }, async (t) => {
  const server = await serveFolder(webDir);
  t.after(() => server.close());
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const url = `http://127.0.0.1:${server.address().port}/`;
  const upright = await browser.newPage({ ...PHONE, viewport: { width: 390, height: 844 } });
  await upright.goto(url, { waitUntil: 'load' });
  assert.ok(await upright.locator('#rotate').isVisible(), 'no "turn your phone" hint in portrait');
  assert.match(await upright.locator('#rotate').innerText(), /Turn your phone sideways/);
  // Turned: the hint goes and the start screen is there.
  await upright.setViewportSize(PHONE.viewport);
  assert.ok(!(await upright.locator('#rotate').isVisible()), 'the hint stays in landscape');
  await upright.locator('#go').waitFor({ state: 'visible', timeout: 60_000 });
});
