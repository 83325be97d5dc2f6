// Stamps the service worker of a built site: its version and the SHA-256 of every file it
// caches, so a new build is a new worker and each cached file can be checked (see web/sw.js).
//
//   node web/tools/stamp_sw.mjs SITE_FOLDER SW_TEMPLATE
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// Everything a player's browser loads. Anything else in the folder is not cached.
export const SITE_FILES = [
  'index.html', 'slipangle.js', 'slipangle.wasm', 'slipangle.data', 'manifest.webmanifest',
  'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png',
];

// Of those, the icons only an installation asks for (launchers, the home screen): the worker
// caches them once the page's menu is up, not in the first seconds a phone spends downloading
// the game. The start screen's own icons (icon.svg, icon-192.png) come at once.
export const LATER_FILES = ['icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png'];

export function stampServiceWorker(site, template) {
  const files = {};
  for (const name of SITE_FILES) {
    const file = path.join(site, name);
    if (!existsSync(file)) throw new Error(`stamp_sw: ${file} is missing`);
    files[name] = createHash('sha256').update(readFileSync(file)).digest('hex');
  }
  const version = createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 16);
  let text = readFileSync(template, 'utf8');
  const stamped = text
    .replace(/^const VERSION = .*;$/m, `const VERSION = '${version}';`)
    .replace(/^const FILES = .*;$/m, `const FILES = ${JSON.stringify(files, null, 2)};`)
    .replace(/^const LATER = .*;$/m, `const LATER = ${JSON.stringify(LATER_FILES)};`);
  if (stamped === text || !stamped.includes(version)) throw new Error(`stamp_sw: no VERSION/FILES lines in ${template}`);
  writeFileSync(path.join(site, 'sw.js'), stamped);
  return version;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site, template] = process.argv.slice(2);
  if (!site || !template) {
    console.error('usage: node stamp_sw.mjs SITE_FOLDER SW_TEMPLATE');
    process.exit(2);
  }
  try {
    console.log(`service worker version ${stampServiceWorker(site, template)}`);
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}
