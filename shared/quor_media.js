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
  function shelves() {
    var wraps = document.querySelectorAll('.shelf-wrap');
    Array.prototype.forEach.call(wraps, function (wrap) {
      var row = wrap.querySelector('.shelf-row');
      if (!row) return;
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
    });
  }
  function heroes() {
    var reduce = false;
    try { reduce = window.matchMedia('(prefers-reduced-motion: reduce)').matches; } catch (e) {}
    Array.prototype.forEach.call(document.querySelectorAll('.quor-hero'), function (hero) {
      var track = hero.querySelector('.hero-track');
      if (!track) return;
      var slides = track.querySelectorAll('.hero-slide');
      if (slides.length < 2) return;
      var dots = hero.querySelectorAll('.hero-dot');
      var index = 0;
      var paused = false;
      function go(i) {
        index = (i + slides.length) % slides.length;
        track.scrollTo({ left: index * track.clientWidth, behavior: 'smooth' });
      }
      function mark() {
        Array.prototype.forEach.call(dots, function (d, k) { d.classList.toggle('on', k === index); });
      }
      Array.prototype.forEach.call(dots, function (dot, k) {
        dot.addEventListener('click', function () { paused = true; go(k); });
      });
      track.addEventListener('scroll', function () {
        var w = track.clientWidth || 1;
        index = Math.round(track.scrollLeft / w);
        mark();
      }, { passive: true });
      hero.addEventListener('mouseenter', function () { paused = true; });
      hero.addEventListener('mouseleave', function () { paused = false; });
      hero.addEventListener('focusin', function () { paused = true; });
      hero.addEventListener('focusout', function () { paused = false; });
      if (!reduce) {
        setInterval(function () {
          if (!paused && document.visibilityState !== 'hidden') go(index + 1);
        }, 7000);
      }
    });
  }
  function userMenu() {
    var menu = document.getElementById('quorUserMenu');
    var chip = document.getElementById('quorUserChip');
    var drop = document.getElementById('quorUserDrop');
    if (!menu || !chip) return;
    function set(open) {
      menu.classList.toggle('open', open);
      chip.setAttribute('aria-expanded', open ? 'true' : 'false');
    }
    chip.addEventListener('click', function (e) {
      e.stopPropagation();
      set(!menu.classList.contains('open'));
    });
    if (drop) drop.addEventListener('click', function (e) { e.stopPropagation(); });
    document.addEventListener('click', function () { set(false); });
    document.addEventListener('keydown', function (e) { if (e.key === 'Escape') set(false); });
  }
  function keys() {
    document.addEventListener('keydown', function (e) {
      if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
      var t = e.target;
      var tag = t && t.tagName ? t.tagName.toLowerCase() : '';
      if (tag === 'input' || tag === 'textarea' || tag === 'select') return;
      var row = t && t.closest ? t.closest('.shelf-row') : null;
      if (!row) return;
      e.preventDefault();
      var dir = e.key === 'ArrowRight' ? 1 : -1;
      var card = t.closest('.shelf-row > *');
      var target = card ? (dir > 0 ? card.nextElementSibling : card.previousElementSibling) : null;
      if (target && target.focus) {
        target.focus({ preventScroll: true });
        var r = row.getBoundingClientRect();
        var c = target.getBoundingClientRect();
        if (c.left < r.left || c.right > r.right) row.scrollBy({ left: dir * stepOf(row), behavior: 'smooth' });
      } else {
        row.scrollBy({ left: dir * stepOf(row), behavior: 'smooth' });
      }
    });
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
  ready(function () { shelves(); heroes(); userMenu(); keys(); searchKey(); });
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
          button.setAttribute('role', 'menuitemradio');
          button.setAttribute('aria-checked', current ? 'true' : 'false');
          button.textContent = (current ? '\u2713 ' : '') + p.name;
          form.appendChild(button);
          box.appendChild(form);
          shown++;
        });
        box.hidden = shown < 2;
      })['catch'](function () {});
  });
})();
