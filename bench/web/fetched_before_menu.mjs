// What a first visit really fetches before the menu takes a tap: every response the page and
// its service worker receive from navigation until the game's menu is up, as headless Chromium
// on a landscape phone sees it, with the bytes on the wire (as scripts/serve.mjs compresses them).
//
//   node bench/web/fetched_before_menu.mjs [SITE_FOLDER]    one JSON line
import path from 'node:path';
import { serveFolder } from '../../scripts/serve.mjs';
import { webDir, PHONE, launchBrowser, startGame, waitScene } from '../../tests/browser/game.mjs';

const site = path.resolve(process.argv[2] || webDir);
const server = await serveFolder(site);
const browser = await launchBrowser();
try {
  const context = await browser.newContext(PHONE);
  const seen = [];
  let menu = false;
  context.on('requestfinished', async (req) => {
    const res = await req.response();
    const sizes = await req.sizes().catch(() => null);
    seen.push({ url: new URL(req.url()).pathname, status: res?.status(), wire: sizes ? sizes.responseBodySize + sizes.responseHeadersSize : 0,
      encoding: (await res?.allHeaders().catch(() => ({})))?.['content-encoding'] || '', worker: !!req.serviceWorker(), afterMenu: menu });
  });
  const page = await context.newPage();
  await startGame(page, `http://127.0.0.1:${server.address().port}/`);
  if (!(await waitScene(page, 'MainMenu', 90_000))) throw new Error('no menu');
  menu = true;
  await page.waitForTimeout(5000);
  const before = seen.filter((s) => !s.afterMenu);
  console.log(JSON.stringify({ before_menu_bytes: before.reduce((a, s) => a + s.wire, 0), requests: seen }));
} finally {
  await browser.close();
  server.close();
}
