// SPDX-License-Identifier: Apache-2.0
"use strict";
// Keeps the game's files so it starts with no network. The files are
// revalidated, not fetched again: those the page has just loaded cost a 304. Each build names its
// own cache; a new build's worker fills its cache, then drops the old ones.
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "pellumo-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "no-cache" }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("pellumo-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  // Only the game's own files: the score centre, games and account
  // services go to the network as they are, and fail when it is gone.
  if (event.request.method !== "GET" || url.origin !== location.origin ||
      !url.pathname.startsWith(new URL(self.registration.scope).pathname)) return;
  // The server's settings for the game are asked for afresh, kept for the
  // times it cannot be reached; the game's files come from the cache.
  if (url.pathname.endsWith("/game.conf")) {
    event.respondWith(
      fetch(event.request).then((answer) => {
        if (answer.ok) {
          const copy = answer.clone();
          caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return answer;
      }).catch(() => caches.open(CACHE).then((cache) => cache.match(event.request, { ignoreSearch: true }))));
    return;
  }
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
