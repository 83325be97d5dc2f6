// The web first download: every file the page and its service worker fetch before the menu
// takes a tap, each compressed with gzip -9 (what a server without precompressed copies would
// send at best) and with brotli as scripts/serve.mjs hands it out.
//
//   node bench/web/first_download.mjs [SITE_FOLDER]     a table, then one JSON line
//   node bench/web/first_download.mjs SITE --json       the JSON line only
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { SITE_FILES, LATER_FILES } from '../../web/tools/stamp_sw.mjs';

// The worker's own script comes on top of what it caches at once; the install icons it caches
// only once the menu is up (bench/web/fetched_before_menu.mjs shows what a browser really fetches).
export const FIRST_DOWNLOAD = [...SITE_FILES.filter((f) => !LATER_FILES.includes(f)), 'sw.js'];

export function measure(site) {
  const files = FIRST_DOWNLOAD.map((name) => {
    const raw = readFileSync(path.join(site, name));
    const br = brotliCompressSync(raw, {
      params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
    });
    return { name, raw: raw.length, gz: gzipSync(raw, { level: 9 }).length, br: br.length };
  });
  const sum = (k) => files.reduce((a, f) => a + f[k], 0);
  return { files, raw: sum('raw'), gz: sum('gz'), br: sum('br') };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const args = process.argv.slice(2);
  const json = args.includes('--json');
  const site = args.find((a) => !a.startsWith('--')) ?? path.join(here, '../../build/web/site');
  const m = measure(site);
  const kb = (n) => (n / 1000).toFixed(1).padStart(8);
  if (!json) {
    console.log(`${'file'.padEnd(24)}${'raw KB'.padStart(8)}${'gzip KB'.padStart(9)}${'br KB'.padStart(8)}`);
    for (const f of m.files) console.log(`${f.name.padEnd(24)}${kb(f.raw)} ${kb(f.gz)}${kb(f.br)}`);
    console.log(`${'first download'.padEnd(24)}${kb(m.raw)} ${kb(m.gz)}${kb(m.br)}`);
  }
  console.log(JSON.stringify({ raw: m.raw, gz: m.gz, br: m.br, files: Object.fromEntries(m.files.map((f) => [f.name, f.gz])) }));
}
