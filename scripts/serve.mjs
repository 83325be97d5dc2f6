// A small read-only static file server for the web build.
//
// It serves the regular files inside one folder and nothing else: GET and HEAD only, no
// directory listings, no dot files, and every path is resolved (symlinks too) and must stay
// inside the folder. The boot test imports serveFolder(); scripts/play.sh --web runs it as a
// program:  node scripts/serve.mjs FOLDER [--host ADDR] [--port N]
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import { networkInterfaces } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

function reply(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  res.end(text + '\n');
}

// The encodings a client takes, best first, from its Accept-Encoding header ("br;q=0" refuses).
export function acceptedEncodings(header) {
  const taken = new Map();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    let q = 1;
    for (const p of params) {
      const m = /^\s*q=([0-9.]+)\s*$/.exec(p);
      if (m) q = Number(m[1]);
    }
    taken.set(name, q);
  }
  const q = (name) => (taken.has(name) ? taken.get(name) : taken.has('*') ? taken.get('*') : 0);
  return ['br', 'gzip'].filter((e) => q(e) > 0).sort((a, b) => q(b) - q(a));
}

const SUFFIX = { br: '.br', gzip: '.gz' };

// Resolves a request path to a file inside root (already a real path), or null.
async function resolveFile(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const parts = decoded.split('/').filter((p) => p.length > 0);
  if (parts.some((p) => p.startsWith('.'))) return null;  // also rules out '..'
  let file = path.join(root, ...parts);
  try {
    let stat = await fs.stat(file);
    if (stat.isDirectory()) {
      file = path.join(file, 'index.html');
      stat = await fs.stat(file);
    }
    if (!stat.isFile()) return null;
    const real = await fs.realpath(file);
    if (real !== root && !real.startsWith(root + path.sep)) return null;
    return { file: real, size: stat.size, mtimeMs: stat.mtimeMs };
  } catch {
    return null;
  }
}

// A file next to one already resolved (its compressed copy), under the same rules. A copy older
// than its file is stale (the file was edited or rebuilt after it was compressed) and is ignored.
async function resolveSibling(root, file, original) {
  try {
    const stat = await fs.stat(file);
    if (!stat.isFile() || stat.mtimeMs < original.mtimeMs) return null;
    const real = await fs.realpath(file);
    if (!real.startsWith(root + path.sep)) return null;
    return { file: real, size: stat.size, mtimeMs: stat.mtimeMs };
  } catch {
    return null;
  }
}

// The file's size and modification time (of the original and of the copy sent), and the encoding.
function entityTag(original, body, encoding) {
  const stamp = (f) => `${f.size.toString(16)}-${Math.floor(f.mtimeMs).toString(16)}`;
  return `"${stamp(original)}${encoding ? `-${stamp(body)}-${encoding}` : ''}"`;
}

// If-None-Match: a list of tags (weak ones compare by their value) or "*".
export function matchesTag(header, etag) {
  if (!header) return false;
  return header.split(',').some((t) => {
    const tag = t.trim().replace(/^W\//, '');
    return tag === '*' || tag === etag;
  });
}

// Starts serving folder on host:port (port 0 picks a free one). Resolves to the http.Server.
export async function serveFolder(folder, { host = '127.0.0.1', port = 0, quiet = true } = {}) {
  const root = await fs.realpath(folder);
  const server = createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.setHeader('Allow', 'GET, HEAD');
      reply(res, 405, 'Method not allowed');
      return;
    }
    const urlPath = (req.url || '/').split('?')[0].split('#')[0];
    const found = await resolveFile(root, urlPath);
    if (!quiet) console.log(`${req.socket.remoteAddress} ${req.method} ${urlPath} ${found ? 200 : 404}`);
    if (!found) {
      reply(res, 404, 'Not found');
      return;
    }
    // A precompressed copy beside the file (the web build writes .br and .gz) goes out as it
    // is when the client takes that encoding; it must be a regular file inside the folder too.
    let body = found;
    let encoding = null;
    for (const e of acceptedEncodings(req.headers['accept-encoding'])) {
      const packed = await resolveSibling(root, found.file + SUFFIX[e], found);
      if (packed) {
        body = packed;
        encoding = e;
        break;
      }
    }
    // A validator per file and encoding, so a browser revalidates what it holds for a 304 rather
    // than downloading it again: the service worker's install fetches every file the page has
    // just loaded, and without one it downloaded the whole game a second time.
    const etag = entityTag(found, body, encoding);
    const common = {
      ETag: etag,
      Vary: 'Accept-Encoding',
      // A rebuilt game must reach the phone on the next reload.
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    };
    if (matchesTag(req.headers['if-none-match'], etag)) {
      res.writeHead(304, common);
      res.end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(found.file).toLowerCase()] || 'application/octet-stream',
      'Content-Length': body.size,
      ...(encoding ? { 'Content-Encoding': encoding } : {}),
      ...common,
    });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    createReadStream(body.file).on('error', () => res.destroy()).pipe(res);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  return server;
}

function lanAddresses() {
  const out = [];
  for (const list of Object.values(networkInterfaces())) {
    for (const a of list || []) {
      if (a.family === 'IPv4' && !a.internal) out.push(a.address);
    }
  }
  return out;
}

async function main(argv) {
  let folder = null;
  let host = '127.0.0.1';
  let port = 8080;
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--host' && i + 1 < argv.length) host = argv[++i];
    else if (arg === '--port' && i + 1 < argv.length) port = Number(argv[++i]);
    else if (!arg.startsWith('--') && folder === null) folder = arg;
    else {
      console.error(`serve.mjs: unknown argument: ${arg}`);
      process.exit(2);
    }
  }
  if (folder === null || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node scripts/serve.mjs FOLDER [--host ADDR] [--port N]');
    process.exit(2);
  }
  const server = await serveFolder(folder, { host, port, quiet: false });
  const actual = server.address().port;
  console.log(`Serving ${path.resolve(folder)} (read-only). Press Ctrl+C to stop.`);
  if (host === '0.0.0.0' || host === '::') {
    console.log(`  On this machine:  http://localhost:${actual}/`);
    for (const a of lanAddresses()) console.log(`  On your phone:    http://${a}:${actual}/`);
  } else {
    console.log(`  http://${host}:${actual}/`);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((err) => {
    console.error(`serve.mjs: ${err.message}`);
    process.exit(1);
  });
}
