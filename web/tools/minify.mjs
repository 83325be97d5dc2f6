// Minifies the site's own text files in place, for a smaller first download: the Emscripten
// runtime (slipangle.js), the HTML shell with its style and script, and the service worker.
// Uses Debian's node-terser (run with NODE_PATH=/usr/share/nodejs, as emcc is).
//
//   node web/tools/minify.mjs FILE...      each .js or .html file, rewritten
//
// The runtime's top-level names are shortened too, all but `Module`, which the page and the tests
// reach through window.Module. Emscripten's own minifier keeps them whole (its closure pass would
// shorten them, but Debian's emscripten comes without the closure compiler).
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

function loadTerser() {
  try {
    return require('terser');
  } catch {
    throw new Error('minify: the terser module is missing (Debian node-terser; NODE_PATH=/usr/share/nodejs)');
  }
}

export async function minifyJs(code, { toplevel = false } = {}) {
  const { minify } = loadTerser();
  const out = await minify(code, {
    ecma: 2017,
    toplevel,
    compress: { passes: 2 },
    mangle: toplevel ? { reserved: ['Module'] } : true,
    format: { comments: false },
  });
  if (!out.code) throw new Error('minify: terser returned nothing');
  return out.code;
}

export function minifyCss(css) {
  return css
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{}:;,>])\s*/g, '$1')
    .replace(/;}/g, '}')
    .trim();
}

// The shell: inline style and script minified, whitespace between tags dropped (every element of
// the page is a block or sits alone in its parent, so no text loses a space it showed).
export async function minifyHtml(html) {
  const parts = [];
  let rest = html;
  const re = /<(style|script)(\s[^>]*)?>([\s\S]*?)<\/\1>/;
  for (let m; (m = re.exec(rest));) {
    parts.push(rest.slice(0, m.index).replace(/<!--[\s\S]*?-->/g, '').replace(/>\s+</g, '><').replace(/^\s+|\s+$/g, ''));
    const [, tag, attrs = '', body] = m;
    let inner = body;
    if (tag === 'style') inner = minifyCss(body);
    else if (!/\ssrc=/.test(attrs) && body.trim()) inner = await minifyJs(body);
    parts.push(`<${tag}${attrs}>${inner}</${tag}>`);
    rest = rest.slice(m.index + m[0].length);
  }
  parts.push(rest.replace(/<!--[\s\S]*?-->/g, '').replace(/>\s+</g, '><').trim());
  return parts.join('') + '\n';
}

export async function minifyFile(file) {
  const text = readFileSync(file, 'utf8');
  const name = path.basename(file);
  let out;
  if (name.endsWith('.html')) out = await minifyHtml(text);
  // The game's runtime is one script of its own; the worker's names are all local already.
  else if (name.endsWith('.js')) out = await minifyJs(text, { toplevel: name !== 'sw.js' });
  else throw new Error(`minify: ${file} is neither .js nor .html`);
  writeFileSync(file, out);
  return { name, before: Buffer.byteLength(text), after: Buffer.byteLength(out) };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const files = process.argv.slice(2);
  if (!files.length) {
    console.error('usage: node minify.mjs FILE...');
    process.exit(2);
  }
  try {
    for (const f of files) {
      const r = await minifyFile(f);
      console.log(`${r.name}: ${r.before} -> ${r.after} bytes`);
    }
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}
