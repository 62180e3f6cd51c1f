// The service worker of the installable app. It keeps the shell's own files (the offline
// page, the manifest and the icons, and the player library once a page has used it) and,
// when the server cannot be reached for a page, answers with the offline page. Pages
// themselves always come from the server: they are private and change with every visit.
// The web fills in the @@...@@ values when it serves this file.
'use strict';
var CACHE = 'quor-shell-@@VERSION@@';
var SHELL = @@SHELL@@;
var OFFLINE = '@@OFFLINE@@';
var ASSETS = '@@ASSETS@@';

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(SHELL.map(function (path) { return new Request(path, { credentials: 'omit' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('quor-shell-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(function () {
      return caches.match(OFFLINE).then(function (page) {
        return page || new Response('Offline', { status: 503, headers: { 'Content-Type': 'text/plain' } });
      });
    }));
    return;
  }
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (SHELL.indexOf(url.pathname) >= 0) {
    event.respondWith(caches.match(url.pathname).then(function (kept) { return kept || fetch(request); }));
  } else if (url.pathname.indexOf(ASSETS) === 0) {
    // The player library's address names its content: a kept copy never goes stale.
    event.respondWith(caches.open(CACHE).then(function (cache) {
      return cache.match(request).then(function (kept) {
        return kept || fetch(request).then(function (answer) {
          if (answer.ok) cache.put(request, answer.clone());
          return answer;
        });
      });
    }));
  }
});
