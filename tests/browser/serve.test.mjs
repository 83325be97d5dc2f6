// The static server that boot.test.mjs and scripts/play.sh --web use: it must hand out the
// folder's files with the right types and nothing from outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, symlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { request } from 'node:http';
import { serveFolder, acceptedEncodings } from '../../scripts/serve.mjs';
import { gunzipSync, brotliDecompressSync } from 'node:zlib';
import { precompress } from '../../web/tools/precompress.mjs';

// Raw request, so that paths like /../x reach the server unnormalised.
function get(port, rawPath, method = 'GET', headers = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: rawPath, method, headers }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (body += c));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('static server serves its folder only', async (t) => {
  const base = mkdtempSync(path.join(tmpdir(), 'slipangle-serve-'));
  t.after(() => rmSync(base, { recursive: true, force: true }));
  const site = path.join(base, 'site');
  mkdirSync(path.join(site, 'sub'), { recursive: true });
  writeFileSync(path.join(site, 'index.html'), '<p>game</p>');
  writeFileSync(path.join(site, 'slipangle.wasm'), 'wasm');
  writeFileSync(path.join(site, '.hidden'), 'no');
  writeFileSync(path.join(base, 'secret.txt'), 'outside');
  symlinkSync(path.join(base, 'secret.txt'), path.join(site, 'link.txt'));

  const server = await serveFolder(site);
  t.after(() => server.close());
  const port = server.address().port;

  const root = await get(port, '/');
  assert.equal(root.status, 200);
  assert.equal(root.body, '<p>game</p>');
  assert.match(root.type, /^text\/html/);
  // Streaming compilation of the game needs the exact wasm type.
  assert.equal((await get(port, '/slipangle.wasm?v=2')).type, 'application/wasm');

  const refused = [
    ['/../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    ['/sub/..%2f..%2fsecret.txt', 404],
    ['/link.txt', 404],        // a symlink pointing out of the folder
    ['/.hidden', 404],
    ['/sub/', 404],            // a folder without index.html: no listing
    ['/%E0%A4%A', 404],        // malformed escape
    ['/nothing.js', 404],
  ];
  for (const [p, status] of refused) {
    const res = await get(port, p);
    assert.equal(res.status, status, p);
    assert.ok(!res.body.includes('outside'), p);
  }
  assert.equal((await get(port, '/index.html', 'POST')).status, 405);
  assert.equal((await get(port, '/index.html', 'HEAD')).status, 200);
});

// Raw bytes and headers of one request.
function fetchRaw(port, rawPath, headers) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: rawPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('static server hands out the precompressed copies the client takes', async (t) => {
  const site = mkdtempSync(path.join(tmpdir(), 'slipangle-serve-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  const wasm = Buffer.alloc(50000, 7);
  writeFileSync(path.join(site, 'slipangle.wasm'), wasm);
  writeFileSync(path.join(site, 'index.html'), '<p>' + 'game '.repeat(500) + '</p>');
  writeFileSync(path.join(site, 'icon.png'), 'png');
  precompress(site);

  const server = await serveFolder(site);
  t.after(() => server.close());
  const port = server.address().port;

  const cases = [
    // [accept-encoding, expected encoding]
    ['gzip, deflate, br', 'br'],
    ['gzip', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['gzip;q=0.5, br;q=0.1', 'gzip'],
    ['identity', undefined],
    ['', undefined],
  ];
  for (const [accept, expected] of cases) {
    const res = await fetchRaw(port, '/slipangle.wasm', { 'accept-encoding': accept });
    assert.equal(res.status, 200, accept);
    assert.equal(res.headers['content-encoding'], expected, accept);
    assert.equal(res.headers['content-type'], 'application/wasm', accept);
    assert.equal(res.headers.vary, 'Accept-Encoding', accept);
    const body = expected === 'br' ? brotliDecompressSync(res.body) : expected === 'gzip' ? gunzipSync(res.body) : res.body;
    assert.ok(body.equals(wasm), accept);
    assert.equal(Number(res.headers['content-length']), res.body.length, accept);
  }
  // The page itself, reached as "/", is compressed too; images were never precompressed.
  assert.equal((await fetchRaw(port, '/', { 'accept-encoding': 'br' })).headers['content-encoding'], 'br');
  assert.equal((await fetchRaw(port, '/icon.png', { 'accept-encoding': 'br' })).headers['content-encoding'], undefined);
  // A file edited after it was compressed goes out as it is now, not as its stale copy.
  const later = Buffer.alloc(50000, 9);
  await new Promise((r) => setTimeout(r, 20));
  writeFileSync(path.join(site, 'slipangle.wasm'), later);
  const fresh = await fetchRaw(port, '/slipangle.wasm', { 'accept-encoding': 'br, gzip' });
  assert.equal(fresh.headers['content-encoding'], undefined);
  assert.ok(fresh.body.equals(later));
  assert.deepEqual(acceptedEncodings('*'), ['br', 'gzip']);
  assert.deepEqual(acceptedEncodings('*;q=0'), []);
});

test('static server answers a revalidation of an unchanged file with 304, of a rebuilt one with the file', async (t) => {
  const site = mkdtempSync(path.join(tmpdir(), 'slipangle-serve-'));
  t.after(() => rmSync(site, { recursive: true, force: true }));
  writeFileSync(path.join(site, 'slipangle.wasm'), Buffer.alloc(50000, 7));
  precompress(site);
  const server = await serveFolder(site);
  t.after(() => server.close());
  const port = server.address().port;

  const br = await fetchRaw(port, '/slipangle.wasm', { 'accept-encoding': 'br' });
  const plain = await fetchRaw(port, '/slipangle.wasm', { 'accept-encoding': 'identity' });
  assert.ok(br.headers.etag && plain.headers.etag);
  assert.notEqual(br.headers.etag, plain.headers.etag, 'each encoding is its own representation');
  const cases = [
    // [if-none-match, accept-encoding, status]
    [br.headers.etag, 'br', 304],
    [`W/${br.headers.etag}`, 'br', 304],
    [`"other", ${br.headers.etag}`, 'br', 304],
    ['*', 'br', 304],
    [br.headers.etag, 'identity', 200],   // holds the brotli copy, asks for the plain file
    ['"other"', 'br', 200],
  ];
  for (const [tag, accept, status] of cases) {
    const res = await fetchRaw(port, '/slipangle.wasm', { 'accept-encoding': accept, 'if-none-match': tag });
    assert.equal(res.status, status, `${tag} ${accept}`);
    if (status === 304) {
      assert.equal(res.body.length, 0);
      assert.equal(res.headers.etag, br.headers.etag);
      assert.equal(res.headers['cache-control'], 'no-cache');
    }
  }
  // A rebuilt file (and its fresh compressed copy) is a new representation: sent whole again.
  await new Promise((r) => setTimeout(r, 20));
  writeFileSync(path.join(site, 'slipangle.wasm'), Buffer.alloc(50000, 9));
  precompress(site);
  const rebuilt = await fetchRaw(port, '/slipangle.wasm', { 'accept-encoding': 'br', 'if-none-match': br.headers.etag });
  assert.equal(rebuilt.status, 200);
  assert.ok(brotliDecompressSync(rebuilt.body).equals(Buffer.alloc(50000, 9)));
});
