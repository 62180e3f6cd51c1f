/* Couch mode: the site driven by the arrow keys alone, as with a TV remote. An arrow key moves
   the focus to the nearest focusable element in its direction (navigation, hero, shelves,
   grids, buttons, episode rows) and scrolls it into view; Backspace and Escape go back a page.
   Keys that mean something where the focus is keep that meaning: sliders and media elements,
   Up and Down in lists and number fields (Left and Right leave them), the caret keys of
   text fields (Up and Down leave them), open menus and dialogs, and the shelves' own arrow
   keys. Along the navigation bar the arrows stay in it; in a group of radio buttons the
   arrows move spatially and choose, so the group is no trap. */
(function () {
  var CANDIDATES = 'a[href],button,input,select,textarea,summary,[tabindex]';
  var DIRS = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right' };
  // Inputs whose arrow keys edit them: text, numbers, dates and sliders.
  var KEYED_TYPES = /^(text|search|email|url|tel|password|number|date|datetime-local|month|week|time|range)$/;
  var last = null;  // where the focus was last, in page coordinates, for when it is lost

  // A place where keys belong to the element: typing, choosing, sliding, playing.
  function ownsKeys(el) {
    if (!el || !el.tagName) return false;
    if (el.isContentEditable) return true;
    var tag = el.tagName;
    if (tag === 'TEXTAREA' || tag === 'SELECT' || tag === 'VIDEO' || tag === 'AUDIO') return true;
    if (tag === 'INPUT') return KEYED_TYPES.test(el.type || 'text');
    var role = el.getAttribute('role');
    return role === 'slider' || role === 'spinbutton' || role === 'textbox' || role === 'combobox' || role === 'listbox';
  }
  // A text field keeps the arrows that move its caret: Left and Right until the caret is at
  // that end of the text. Up and Down leave it, unless its list of suggestions is open. So a
  // search box is walked through like any other control.
  var TEXT_TYPES = /^(text|search|email|url|tel|password)$/;
  function keepsArrow(el, dir) {
    if (!ownsKeys(el)) return false;
    var across = dir === 'left' || dir === 'right';
    // A closed list and a number field choose with Up and Down; Left and Right leave them.
    if (el.tagName === 'SELECT' || (el.tagName === 'INPUT' && el.type === 'number')) return !across;
    var textual = el.tagName === 'INPUT' && TEXT_TYPES.test(el.type || 'text');
    if (!textual) return true;
    if (dir === 'up' || dir === 'down') return el.getAttribute('aria-expanded') === 'true';
    var at = el.selectionStart, end = el.selectionEnd;
    if (at === null || at !== end) return true;
    return dir === 'left' ? at > 0 : at < el.value.length;
  }
  // An open menu or dialog handles its own keys (Escape closes it, arrows move inside it).
  function inOverlay(el) {
    if (document.querySelector('dialog[open],[aria-modal=true]')) return true;
    if (el && el.closest && el.closest('[role=menu],[role=dialog],.usermenu.open')) return true;
    return !!document.querySelector('[aria-expanded=true]');
  }
  function usable(el) {
    if (el.disabled || el.closest('[inert],[hidden],.skip-link,.shelf-nav')) return false;
    if (el.tabIndex < 0 && !el.closest('[data-rove]')) return false;
    if (el.type === 'hidden') return false;
    var r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return false;
    if (getComputedStyle(el).visibility !== 'visible') return false;
    // Cards scrolled out of their row's window are reached through the row itself.
    var track = el.parentElement && el.parentElement.closest('.shelf-row,.hero-track');
    if (track) {
      var t = track.getBoundingClientRect();
      if (r.right <= t.left + 1 || r.left >= t.right - 1) return false;
    }
    return true;
  }
  function candidates(except) {
    return Array.prototype.filter.call(document.querySelectorAll(CANDIDATES), function (el) {
      return el !== except && usable(el);
    });
  }
  // Where `r` lies from `from` in direction `dir`: the gap along the direction, the gap
  // sideways and the distance between centres sideways; null when it is not that way.
  function offset(from, r, dir) {
    var fx = (from.left + from.right) / 2, fy = (from.top + from.bottom) / 2;
    var cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (dir === 'down' || dir === 'up') {
      if (dir === 'down' ? !(cy > fy + 1 && r.top > from.top + 1) : !(cy < fy - 1 && r.bottom < from.bottom - 1)) return null;
      return { along: Math.max(0, dir === 'down' ? r.top - from.bottom : from.top - r.bottom),
        side: Math.max(0, r.left - from.right, from.left - r.right), off: Math.abs(cx - fx) };
    }
    if (dir === 'right' ? !(cx > fx + 1 && r.left > from.left + 1) : !(cx < fx - 1 && r.right < from.right - 1)) return null;
    return { along: Math.max(0, dir === 'right' ? r.left - from.right : from.left - r.right),
      side: Math.max(0, r.top - from.bottom, from.top - r.bottom), off: Math.abs(cy - fy) };
  }
  // The nearest element that way: the next line of elements in that direction (those within
  // a short reach of the closest one), and in it the one most in line with `from`. So Down
  // from a card reaches the centred button under its row before anything further down.
  var LINE = 40;
  var BARS = '.quor-nav,.quor-tabbar';
  function nearest(from, dir, except) {
    // The navigation bars stay on screen over the page: from the content they are reached
    // only once nothing of the content is left that way.
    var all = candidates(except);
    var bar = except && except.closest(BARS);
    // Along a bar the arrows stay in it: Right from the brand is the first tab, not a
    // button of the page under the bar.
    if (bar && (dir === 'left' || dir === 'right'))
      return nearestOf(all.filter(function (el) { return bar.contains(el); }), from, dir);
    if (!bar) {
      var content = all.filter(function (el) { return !el.closest(BARS); });
      return nearestOf(content, from, dir) || nearestOf(all, from, dir);
    }
    return nearestOf(all, from, dir);
  }
  function nearestOf(list, from, dir) {
    var found = [];
    var reach = Infinity;
    list.forEach(function (el) {
      var o = offset(from, el.getBoundingClientRect(), dir);
      if (!o) return;
      o.el = el;
      found.push(o);
      if (o.along < reach) reach = o.along;
    });
    var best = null, score = Infinity;
    found.forEach(function (o) {
      if (o.along > reach + LINE) return;
      var s = o.side + o.off / 100;
      if (s < score) { score = s; best = o.el; }
    });
    return best;
  }
  // From a place the focus has left: the nearest element from its leading edge on, else
  // the element nearest to it.
  function resume(at, dir) {
    var left = at.left - scrollX, top = at.top - scrollY;
    var edge = { left: left, top: top, right: left + at.width, bottom: top + at.height };
    if (dir === 'down') edge.bottom = edge.top = top - 2;
    else if (dir === 'up') edge.top = edge.bottom = top + at.height + 2;
    else if (dir === 'right') edge.right = edge.left = left - 2;
    else edge.left = edge.right = left + at.width + 2;
    return nearest(edge, dir, null) || closest(at);
  }
  function closest(at) {
    var x = at.left - scrollX + at.width / 2, y = at.top - scrollY + at.height / 2;
    var best = null, gap = Infinity;
    candidates(null).forEach(function (el) {
      var r = el.getBoundingClientRect();
      var d = Math.hypot((r.left + r.right) / 2 - x, (r.top + r.bottom) / 2 - y);
      if (d < gap) { gap = d; best = el; }
    });
    return best;
  }
  // With no focus on the page yet: the first element of the content on screen, which is
  // also where Tab would go after the skip link (the Play button on a title page).
  function start() {
    var all = candidates(null);
    var inMain = all.filter(function (el) {
      var r = el.getBoundingClientRect();
      return el.closest('main') && r.bottom > 0 && r.top < window.innerHeight;
    });
    return inMain[0] || all[0] || null;
  }
  function place(el, dir) {
    var nav = el.closest(BARS);
    el.focus({ preventScroll: true });
    // The bars stay on screen; up into the navigation is back to the top of the page.
    if (nav) {
      if (dir === 'up' && el.closest('.quor-nav')) window.scrollTo(0, 0);
      return;
    }
    // The page's scroll padding keeps it clear of the sticky navigation bar.
    try { el.scrollIntoView({ block: 'nearest', inline: 'nearest' }); } catch (e) { el.scrollIntoView(false); }
  }
  function unfocused(el) {
    return !el || el === document.body || el === document.documentElement || el.tagName === 'MAIN';
  }
  document.addEventListener('focusin', function (e) {
    var r = e.target.getBoundingClientRect();
    last = { left: r.left + scrollX, top: r.top + scrollY, width: r.width, height: r.height };
  });
  document.addEventListener('keydown', function (e) {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    var el = document.activeElement;
    var dir = DIRS[e.key];
    if (dir) {
      if (keepsArrow(el, dir) || (el && el.closest && el.closest('.player,[role=menu],[role=dialog],[role=listbox]'))) return;
      var target;
      if (unfocused(el)) {
        // The focus was lost (the part of the page it was in was replaced): the key goes on
        // from where it was, the new content there included.
        target = last && !(el && el.tagName === 'MAIN') ? resume(last, dir) : start();
      } else if (dir === 'down' && el.closest('[data-more][aria-busy=true]')) {
        // The next shelves are on their way: wait for them rather than skip past them.
        e.preventDefault();
        return;
      } else {
        target = nearest(el.getBoundingClientRect(), dir, el);
      }
      // Nothing that way: the key keeps its native meaning (scrolling the page).
      if (!target) return;
      e.preventDefault();
      place(target, dir);
      // Within a group of radio buttons the arrows choose, as they do natively.
      if (el && el.type === 'radio' && target.type === 'radio' && target.name === el.name && target.form === el.form) target.click();
      return;
    }
    if (e.key === 'Backspace' || e.key === 'Escape') {
      if (ownsKeys(el) || inOverlay(el) || document.fullscreenElement) return;
      if (window.history.length < 2) return;
      e.preventDefault();
      window.history.back();
    }
  });
})();
