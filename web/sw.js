// The page's service worker: keeps every file of the page in a cache of its own build, so that
// the page starts and answers without the network once it has been visited.
//
// The build puts in the line below the list of the page's files and the version, a digest of
// their contents: a new build is a new worker, which fills its new cache before it takes over and
// then deletes the caches of older builds. Requests are answered from the cache, and go to the
// network only for what the cache lacks.
'use strict';

const build = { version: 'unbuilt', files: [] }; // replaced by web/build_page.mjs

const cacheName = 'spulenlauf-' + build.version;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(build.files.map((file) => new Request(file, { cache: 'reload' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith('spulenlauf-') && name !== cacheName)
            .map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((cached) => cached || fetch(event.request)),
  );
});
