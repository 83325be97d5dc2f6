// The service worker: the whole game from one versioned cache, so it starts without a network
// and an update never mixes the files of two builds.
//
// The build stamps VERSION and FILES (each file's SHA-256) into this file, so every build that
// changes any file is a new worker. A new worker fetches every file, checks each against the
// hash it was built with (a server caught half-way through an update fails the check, and the
// install is tried again later) and fills a cache of its own; the worker in charge keeps
// serving its own complete cache until the new one takes over, which the page allows only
// before a game has started (see index.html). Taking over deletes the old caches.
//
// The icons in LATER (only an installation asks for them) are left out of the install and
// fetched once the page says its menu is up, so they do not slow a phone's first start; until
// then a request for one goes to the network.
const VERSION = 'unstamped';
const FILES = {};
const LATER = [];
const CACHE = `slipangle-${VERSION}`;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of this version, checked against its hash.
async function fetchChecked(name) {
  // Revalidated, not forced: an unchanged file costs a 304, and the hash check below catches
  // anything stale.
  const response = await fetch(name, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  if (digest !== FILES[name]) throw new Error(`${name} is not the file this version was built with`);
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      for (const name of Object.keys(FILES)) {
        if (!LATER.includes(name)) await cache.put(name, await fetchChecked(name));
      }
    } catch (err) {
      await caches.delete(CACHE);
      throw err;
    }
  })());
});

// The install icons, into this version's cache; one that fails is asked for again next time.
async function cacheLater() {
  const cache = await caches.open(CACHE);
  for (const name of LATER) {
    if (!(name in FILES) || (await cache.match(name))) continue;
    try {
      await cache.put(name, await fetchChecked(name));
    } catch (err) {
      console.log(`slipangle: ${err.message}; cached later`);
    }
  }
}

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
  else if (event.data === 'menu-ready') event.waitUntil(cacheLater());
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
