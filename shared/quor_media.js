/* Media layer: shelf arrows, hero auto-advance, the user menu and arrow keys in shelves.
   Pages work without it: shelves and the hero are CSS scroll-snap tracks. */
(function () {
  function ready(fn) {
    if (document.readyState !== 'loading') fn(); else document.addEventListener('DOMContentLoaded', fn);
  }
  function stepOf(row) {
    var first = row.firstElementChild;
    return first ? first.getBoundingClientRect().width + 14 : 160;
  }
  // A shelf's arrows; rows drawn after the page loaded get theirs with window.quorShelf(wrap).
  function shelf(wrap) {
    var row = wrap.querySelector('.shelf-row');
    if (!row || wrap.quorShelf) return;
    wrap.quorShelf = true;
    var prev = wrap.querySelector('.shelf-nav.prev');
    var next = wrap.querySelector('.shelf-nav.next');
    function step() { return Math.max(stepOf(row), Math.round(row.clientWidth * 0.8)); }
    function update() {
      var max = row.scrollWidth - row.clientWidth;
      var canPrev = row.scrollLeft > 2;
      var canNext = max > 2 && row.scrollLeft < max - 2;
      wrap.classList.toggle('can-prev', canPrev);
      wrap.classList.toggle('can-next', canNext);
      if (prev) prev.hidden = !canPrev;
      if (next) next.hidden = !canNext;
    }
    if (prev) prev.addEventListener('click', function () { row.scrollBy({ left: -step(), behavior: 'smooth' }); });
    if (next) next.addEventListener('click', function () { row.scrollBy({ left: step(), behavior: 'smooth' }); });
    row.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    window.addEventListener('load', update);
    update();
  }
  function shelves() {
    window.quorShelf = shelf;
    Array.prototype.forEach.call(document.querySelectorAll('.shelf-wrap'), shelf);
  }
  // The hero: one slide at a time is reachable (the others are inert), auto-advance every
  // 7 s unless the visitor prefers reduced motion, paused while the pointer rests on it and
  // stopped for good once the visitor interacts; the pause control starts and stops it.
  function heroes() {
    var reduce = false;
    try { reduce = window.matchMedia('(prefers-reduced-motion: reduce)').matches; } catch (e) {}
    Array.prototype.forEach.call(document.querySelectorAll('.quor-hero'), function (hero) {
      var track = hero.querySelector('.hero-track');
      if (!track) return;
      var slides = track.querySelectorAll('.hero-slide');
      if (slides.length < 2) return;
      var dots = hero.querySelectorAll('.hero-dot');
      var pause = hero.querySelector('.hero-pause');
      var index = 0;
      var stopped = false;
      var hovered = false;
      function show() {
        Array.prototype.forEach.call(slides, function (s, k) { s.inert = k !== index; });
        Array.prototype.forEach.call(dots, function (d, k) {
          d.classList.toggle('on', k === index);
          if (k === index) d.setAttribute('aria-current', 'true'); else d.removeAttribute('aria-current');
          d.tabIndex = k === index ? 0 : -1;
        });
      }
      function go(i) {
        index = (i + slides.length) % slides.length;
        show();
        track.scrollTo({ left: index * track.clientWidth, behavior: reduce ? 'auto' : 'smooth' });
      }
      function stop() {
        stopped = true;
        if (pause) pause.setAttribute('aria-pressed', 'true');
      }
      Array.prototype.forEach.call(dots, function (dot, k) {
        dot.addEventListener('click', function () { stop(); go(k); });
      });
      // A swipe ends snapped on a slide: that slide becomes the current one. A pause in the
      // middle of a smooth scroll (a busy page) is no slide, and leaves the index alone.
      var settle = 0;
      track.addEventListener('scroll', function () {
        clearTimeout(settle);
        settle = setTimeout(function () {
          var w = track.clientWidth || 1;
          var at = Math.round(track.scrollLeft / w);
          if (Math.abs(track.scrollLeft - at * w) > 2) return;
          if (at !== index && at >= 0 && at < slides.length) { index = at; show(); }
        }, 80);
      }, { passive: true });
      hero.addEventListener('mouseenter', function () { hovered = true; });
      hero.addEventListener('mouseleave', function () { hovered = false; });
      ['pointerdown', 'keydown', 'focusin', 'touchstart'].forEach(function (type) {
        hero.addEventListener(type, function (e) { if (!pause || !pause.contains(e.target)) stop(); }, { passive: true });
      });
      show();
      if (reduce) return;
      if (pause) {
        pause.hidden = false;
        pause.addEventListener('click', function () {
          stopped = !stopped;
          pause.setAttribute('aria-pressed', stopped ? 'true' : 'false');
        });
      }
      setInterval(function () {
        if (!stopped && !hovered && document.visibilityState !== 'hidden') go(index + 1);
      }, 7000);
    });
  }
  // The user menu is a <details> disclosure of links and forms: the chip (its summary) opens
  // and closes it natively; here Escape closes it and gives the focus back to the chip, and
  // it closes when the focus or a click goes elsewhere.
  function userMenu() {
    var menu = document.getElementById('quorUserMenu');
    var chip = document.getElementById('quorUserChip');
    if (!menu || !chip) return;
    function open() { return menu.open; }
    function sync() {
      menu.classList.toggle('open', menu.open);
      chip.setAttribute('aria-expanded', menu.open ? 'true' : 'false');
    }
    function set(on) {
      menu.open = on;
      sync();
    }
    sync();
    menu.addEventListener('toggle', sync);
    // The chip toggles here rather than by default, so its state is told at once.
    chip.addEventListener('click', function (e) {
      e.preventDefault();
      set(!open());
    });
    menu.addEventListener('click', function (e) { e.stopPropagation(); });
    document.addEventListener('click', function () { if (open()) set(false); });
    menu.addEventListener('keydown', function (e) {
      if (e.key !== 'Escape' || !open()) return;
      e.preventDefault();
      set(false);
      chip.focus();
    });
    menu.addEventListener('focusout', function (e) {
      if (open() && e.relatedTarget && !menu.contains(e.relatedTarget)) set(false);
    });
  }
  // Roving focus: a group marked data-rove (a shelf row, the hero's dots) is one stop in the
  // tab order. Tab enters it on its current item; Left/Right move between its items,
  // Home/End go to its ends, and in shelves Up/Down move to the shelf above or below,
  // keeping the column. Cards added to a row later join the group without becoming stops.
  function roving() {
    var ITEM = 'a[href],button';
    function itemOf(child) { return child.matches(ITEM) ? child : child.querySelector(ITEM); }
    function itemsOf(group) {
      var out = [];
      Array.prototype.forEach.call(group.children, function (child) {
        var item = itemOf(child);
        if (item) out.push(item);
      });
      return out;
    }
    function current(group, items) {
      for (var i = 0; i < items.length; i++) if (items[i].tabIndex === 0) return items[i];
      return items[0];
    }
    function rove(group, keep) {
      var items = itemsOf(group);
      if (!keep) keep = current(group, items);
      items.forEach(function (el) { el.tabIndex = el === keep ? 0 : -1; });
    }
    function focusItem(item, group) {
      rove(group, item);
      item.focus({ preventScroll: true });
      try { item.scrollIntoView({ block: 'nearest', inline: 'nearest' }); } catch (e) { item.scrollIntoView(false); }
      if (group.classList.contains('hero-dots')) item.click();
    }
    function nearest(items, left) {
      var best = items[0], gap = Infinity;
      items.forEach(function (el) {
        var d = Math.abs(el.getBoundingClientRect().left - left);
        if (d < gap) { gap = d; best = el; }
      });
      return best;
    }
    function setup(group) {
      if (group.quorRove) return;
      group.quorRove = true;
      var first = group.querySelector('[aria-current]');
      rove(group, first ? itemOf(first) : null);
      group.addEventListener('focusin', function (e) {
        var items = itemsOf(group);
        if (items.indexOf(e.target) >= 0) rove(group, e.target);
      });
      if (window.MutationObserver) new MutationObserver(function () { rove(group, null); }).observe(group, { childList: true });
      group.addEventListener('keydown', function (e) {
        if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
        var items = itemsOf(group);
        var at = items.indexOf(e.target);
        if (at < 0) return;
        var target = null;
        if (e.key === 'ArrowRight') target = items[Math.min(at + 1, items.length - 1)];
        else if (e.key === 'ArrowLeft') target = items[Math.max(at - 1, 0)];
        else if (e.key === 'Home') target = items[0];
        else if (e.key === 'End') target = items[items.length - 1];
        else if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && group.classList.contains('shelf-row')) {
          var rows = Array.prototype.filter.call(document.querySelectorAll('.shelf-row[data-rove]'),
            function (r) { return itemsOf(r).length > 0; });
          var other = rows[rows.indexOf(group) + (e.key === 'ArrowDown' ? 1 : -1)];
          if (!other) return;
          e.preventDefault();
          focusItem(nearest(itemsOf(other), e.target.getBoundingClientRect().left), other);
          return;
        } else return;
        e.preventDefault();
        if (target && target !== e.target) focusItem(target, group);
      });
    }
    // Rows drawn after the page loaded join with window.quorRove(row).
    window.quorRove = setup;
    Array.prototype.forEach.call(document.querySelectorAll('[data-rove]'), setup);
  }
  // "/" focuses the search field: the page's own, else the navigation's when it is shown,
  // else the search page is opened.
  function searchKey() {
    document.addEventListener('keydown', function (e) {
      if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey || e.defaultPrevented) return;
      var t = e.target;
      if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
      var field = document.getElementById('quorSearchPage') || document.getElementById('quorSearch');
      e.preventDefault();
      if (field && field.offsetParent !== null) { field.focus(); field.select(); return; }
      var form = document.querySelector('.quor-search');
      if (form) location.href = form.getAttribute('action');
    });
  }
  document.documentElement.classList.add('js');
  ready(function () { shelves(); heroes(); userMenu(); roving(); searchKey(); });
})();

// The profile choice of the user menu: the account's profiles, asked for the first time the
// menu opens, drawn as one-click forms to the profile route. Without the script the menu's
// "Profiles" item leads to the same forms on the account page.
(function () {
  var chip = document.getElementById('quorUserChip');
  var box = document.getElementById('quorProfiles');
  if (!chip || !box || !window.fetch) return;
  var asked = false;
  function field(form, name, value) {
    var input = document.createElement('input');
    input.type = 'hidden';
    input.name = name;
    input.value = value;
    form.appendChild(input);
  }
  chip.addEventListener('click', function () {
    if (asked) return;
    asked = true;
    fetch(box.getAttribute('data-src'), { credentials: 'same-origin', headers: { Accept: 'application/json' } })
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (account) {
        if (!account || !account.profiles) return;
        var shown = 0;
        account.profiles.forEach(function (p) {
          if (!p.enabled) return;
          var form = document.createElement('form');
          form.method = 'post';
          form.setAttribute('action', box.getAttribute('data-action'));
          field(form, 'profile', String(p.id));
          field(form, 'back', box.getAttribute('data-back'));
          var button = document.createElement('button');
          var current = p.id === account.profile;
          button.type = 'submit';
          button.className = 'user-item';
          button.setAttribute('aria-pressed', current ? 'true' : 'false');
          button.textContent = (current ? '\u2713 ' : '') + p.name;
          form.appendChild(button);
          box.appendChild(form);
          shown++;
        });
        box.hidden = shown < 2;
      })['catch'](function () {});
  });
})();

// The home page's later shelves: each part ends with a "More" block whose link opens the next
// part as a page. With the script the part is fetched as HTML when the block comes within
// a screen of the viewport (or its link is followed) and put in its place; its rows get
// their arrows and arrow keys. A part that cannot be fetched leaves the link, which then
// opens the part as a page.
(function () {
  if (!window.fetch || !('content' in document.createElement('template'))) return;
  var seen = window.IntersectionObserver ? new IntersectionObserver(function (entries) {
    entries.forEach(function (e) { if (e.isIntersecting) load(e.target, false); });
  }, { rootMargin: '100% 0px' }) : null;
  function watch(block) {
    if (seen) seen.observe(block);
    var link = block.querySelector('a');
    if (link) link.addEventListener('click', function (e) { e.preventDefault(); load(block, true); });
  }
  function load(block, focus) {
    if (block.quorLoading) return;
    block.quorLoading = true;
    if (seen) seen.unobserve(block);
    block.setAttribute('aria-busy', 'true');
    fetch(block.getAttribute('data-more'), { credentials: 'same-origin' })
      // A sign-in that ended sends the sign-in page instead (a redirect): not a part.
      .then(function (r) { return r.ok && !r.redirected ? r.text() : Promise.reject(r.status); })
      .then(function (html) {
        var t = document.createElement('template');
        t.innerHTML = html;
        var added = Array.prototype.slice.call(t.content.children);
        block.parentNode.replaceChild(t.content, block);
        added.forEach(function (el) {
          Array.prototype.forEach.call(el.querySelectorAll('.shelf-wrap'), function (w) { if (window.quorShelf) window.quorShelf(w); });
          Array.prototype.forEach.call(el.querySelectorAll('[data-rove]'), function (g) { if (window.quorRove) window.quorRove(g); });
          if (el.hasAttribute('data-more')) watch(el);
        });
        var first = focus && added.length ? added[0].querySelector('.shelf-row a[href]') : null;
        if (first) first.focus();
      })
      .catch(function () {
        block.quorLoading = false;
        block.removeAttribute('aria-busy');
        var link = block.querySelector('a');
        if (focus && link) location.href = link.href;
      });
  }
  Array.prototype.forEach.call(document.querySelectorAll('[data-more]'), watch);
})();

// Playback ahead of Play: a title page that can be played names its prewarm address and
// title; once the page has loaded, the script asks for it in the background, so the file
// list, the link and the probe are cached when the visitor presses Play.
(function () {
  var hint = document.querySelector('[data-prewarm]');
  if (!hint || !window.fetch) return;
  function warm() {
    var body = new URLSearchParams();
    body.set('id', hint.getAttribute('data-id'));
    // A series warms the episode its Play opens.
    ['s', 'e'].forEach(function (name) {
      var value = hint.getAttribute('data-' + name);
      if (value !== null) body.set(name, value);
    });
    // The answer is read to its end, so the request is over once the route has answered.
    fetch(hint.getAttribute('data-prewarm'), { method: 'POST', body: body, credentials: 'same-origin',
      headers: { Accept: 'application/json' } }).then(function (r) { return r.text(); }).catch(function () {});
  }
  if (document.readyState === 'complete') warm(); else window.addEventListener('load', warm);
})();

// The installable app: the service worker that keeps the offline page. Its address sits
// beside the manifest's, so it follows the site's prefix.
(function () {
  if (!('serviceWorker' in navigator)) return;
  var manifest = document.querySelector("link[rel='manifest']");
  if (!manifest) return;
  var worker = manifest.getAttribute('href').replace(/manifest\.webmanifest$/, 'sw.js');
  function register() { navigator.serviceWorker.register(worker)['catch'](function () {}); }
  if (document.readyState === 'complete') register(); else window.addEventListener('load', register);
})();
