// The page's service worker: it keeps every file of the page, so that once visited the page
// opens and draws with no network. The build writes the version (a hash of the files) and the
// list; a new build is a new worker, which takes over at once and drops the old files, so the
// next visit runs the new page. It keeps only files that are all of its own build.
'use strict';

const Version = '@KEYPAINT_SITE_VERSION@';
const Kept = 'keypaint-' + Version;
const Files = [
  './',
@KEYPAINT_SITE_FILES@];

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
}
async function sha256(bytes) {
  return hex(await crypto.subtle.digest('SHA-256', bytes));
}

// Every file, fetched past the browser's HTTP cache (which may still hold another build's files
// within their max-age), and checked before any is kept: the version is the hash of the files'
// hashes, as the build makes it, and './' is index.html. Files that do not make this version (a
// deploy still under way) fail the install, and the page goes on from the files kept before
// until a later visit finds the build whole.
async function fetchBuild() {
  // Each body is read as it comes: a response left unread holds one of the few connections the
  // browser opens to a server, and the files after it would wait for it forever.
  const files = await Promise.all(Files.map(async (name) => {
    const response = await fetch(new Request(name, { cache: 'reload' }));
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const bytes = await response.arrayBuffer();
    return { name, bytes, hash: await sha256(bytes), headers: response.headers };
  }));
  const hashOf = new Map(files.map((f) => [f.name, f.hash]));
  const built = await sha256(new TextEncoder().encode(Files.slice(1).map((name) => hashOf.get(name)).join('')));
  if (built.slice(0, Version.length) !== Version || hashOf.get('./') !== hashOf.get('index.html')) {
    throw new Error('the files served are not all of build ' + Version);
  }
  return files;
}

self.addEventListener('install', (event) => {
  event.waitUntil(fetchBuild()
    .then((files) => caches.open(Kept)
      .then((cache) => Promise.all(files.map((f) => cache.put(f.name, new Response(f.bytes, { headers: f.headers }))))))
    .then(() => self.skipWaiting()));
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
