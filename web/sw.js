// The page's service worker: keeps the site's own files, so that after one visit the page
// opens and works with the network off. Each is fetched from the network first (a newer site
// replaces the kept copy) and taken from the cache when that fails; nothing else is kept,
// and nothing is fetched from another origin.
const kCache = 'dskutil-site';
const kFiles = ['./', 'index.html', 'page.js', 'page.css', 'dskutil.wasm', 'manifest.webmanifest', 'icon.svg'];

const siteUrls = () => new Set(kFiles.map((file) => new URL(file, self.registration.scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  url.hash = '';
  url.search = '';
  if (request.method !== 'GET' || !siteUrls().has(url.href)) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(url.href, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(url.href);
      if (kept) return kept;
      throw error;
    }
  })());
});
