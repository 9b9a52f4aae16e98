// The page's service worker: it keeps every file of the page, so that once visited the page
// opens and draws with no network. The build writes the version (a hash of the files) and the
// list; a new build is a new worker, which takes over at once and drops the old files, so the
// next visit runs the new page.
'use strict';

const Version = '@KEYPAINT_SITE_VERSION@';
const Kept = 'keypaint-' + Version;
const Files = [
  './',
@KEYPAINT_SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Kept).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('keypaint-') && n !== Kept)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files from what is kept (the address's ?query and #link do not matter);
// anything else from the network.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(Kept)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
