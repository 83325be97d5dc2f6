// Writes NAME.br and NAME.gz beside every compressible file of a built site, so a server can
// hand a phone the compressed bytes without compressing on each request (brotli at its best
// level takes seconds on the game's wasm: far too slow to do per request).
//
//   node web/tools/precompress.mjs SITE_FOLDER
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';
import { readFileSync, writeFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// Images are compressed already; everything else the page loads shrinks a lot.
export const COMPRESSIBLE = ['.html', '.js', '.wasm', '.data', '.webmanifest', '.svg', '.json', '.css', '.txt'];

export function precompress(site) {
  const written = [];
  for (const name of readdirSync(site)) {
    const file = path.join(site, name);
    if (!statSync(file).isFile() || !COMPRESSIBLE.includes(path.extname(name).toLowerCase())) continue;
    const raw = readFileSync(file);
    const br = brotliCompressSync(raw, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
      },
    });
    const gz = gzipSync(raw, { level: 9 });
    writeFileSync(file + '.br', br);
    writeFileSync(file + '.gz', gz);
    written.push({ name, raw: raw.length, gz: gz.length, br: br.length });
  }
  return written;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site] = process.argv.slice(2);
  if (!site) {
    console.error('usage: node precompress.mjs SITE_FOLDER');
    process.exit(2);
  }
  try {
    for (const f of precompress(site)) console.log(`${f.name}: ${f.raw} bytes, gzip ${f.gz}, brotli ${f.br}`);
  } catch (err) {
    console.error(`precompress: ${err.message}`);
    process.exit(1);
  }
}
