// The service worker: the whole game from one versioned cache, so it starts without a network
// and an update never mixes the files of two builds.
//
// The build stamps VERSION and FILES (each file's SHA-256) into this file, so every build that
// changes any file is a new worker. A new worker fetches every file, checks each against the
// hash it was built with (a server caught half-way through an update fails the check, and the
// install is tried again later) and fills a cache of its own; the worker in charge keeps
// serving its own complete cache until the new one takes over, which the page allows only
// before a game has started (see index.html). Taking over deletes the old caches.
const VERSION = 'unstamped';
const FILES = {};
const CACHE = `slipangle-${VERSION}`;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      for (const [name, sha256] of Object.entries(FILES)) {
        // Revalidated, not forced: an unchanged file costs a 304, and the hash check below
        // catches anything stale.
        const response = await fetch(name, { cache: 'no-cache' });
        if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
        const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
        if (digest !== sha256) throw new Error(`${name} is not the file this version was built with`);
        await cache.put(name, response);
      }
    } catch (err) {
      await caches.delete(CACHE);
      throw err;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('slipangle-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'skip-waiting') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' || name === '') name = 'index.html';
  if (!(name in FILES)) return;  // not part of the game: the network answers as usual
  event.respondWith((async () => {
    const cached = await (await caches.open(CACHE)).match(name);
    return cached || fetch(request);
  })());
});
