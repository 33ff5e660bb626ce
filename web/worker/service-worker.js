// The page's service worker, registered only when the page is served: it keeps every file of
// the page, so that after one visit the page opens with the network gone. assemble.js puts
// PageFiles (every file of the page's folder) and CacheName (after their contents, so that a
// new page replaces the old) in front of this text.
"use strict";

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(CacheName)
      .then((cache) => cache.addAll(PageFiles))
      .then(() => self.skipWaiting()),
  );
});

// The files of an older page go; the page open now is kept from here on.
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== CacheName).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true }).then((kept) => kept || fetch(event.request)));
});
