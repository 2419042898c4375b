// The page's service worker: the page and what it has fetched (the pieces of the tracks played
// among them) kept in a cache of this build's own, so that they work offline after the first
// visit. A new build is a new worker with a new cache; it takes over once the page lets it
// (the page offers the new version) and the old cache goes.
'use strict';
const CACHE = 'kolibrimag-@VERSION@';
const PAGE = @PAGE@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(PAGE)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('kolibrimag-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page is the same whatever its query says.
    const page = request.mode === 'navigate';
    const kept = await cache.match(page ? 'index.html' : request, {ignoreSearch: page});
    if (kept) return kept;
    const response = await fetch(request);
    if (response.ok && response.type === 'basic' && !page) {
      event.waitUntil(cache.put(request, response.clone()));
    }
    return response;
  })());
});
