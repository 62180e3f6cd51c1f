/* Suggestions while typing in a search field: the field becomes a combobox whose list box
   shows the titles and people /suggest finds. Arrow keys move through the options, Enter
   opens the active one (or searches, as without the script), Escape closes the list, and a
   status line tells screen readers how many suggestions there are. */
(function () {
  var WAIT = 120;
  function setup(input, n) {
    var form = input.form;
    if (!form || input.quorSuggest) return;
    input.quorSuggest = true;
    var url = form.action.replace(/search$/, 'suggest');
    var list = document.createElement('ul');
    list.id = 'quorSuggest' + n;
    list.className = 'sg-list';
    list.setAttribute('role', 'listbox');
    list.setAttribute('aria-label', 'Suggestions');
    list.hidden = true;
    var status = document.createElement('div');
    status.className = 'sg-status';
    status.setAttribute('role', 'status');
    form.appendChild(list);
    form.appendChild(status);
    form.classList.add('sg-host');
    input.setAttribute('role', 'combobox');
    input.setAttribute('aria-autocomplete', 'list');
    input.setAttribute('aria-expanded', 'false');
    input.setAttribute('aria-controls', list.id);
    var options = [], active = -1, timer = 0, asked = 0, shownFor = null, controller = null;

    function activate(i) {
      if (active >= 0 && options[active]) {
        options[active].classList.remove('active');
        options[active].setAttribute('aria-selected', 'false');
      }
      active = i;
      if (i >= 0 && options[i]) {
        options[i].classList.add('active');
        options[i].setAttribute('aria-selected', 'true');
        input.setAttribute('aria-activedescendant', options[i].id);
        options[i].scrollIntoView({ block: 'nearest' });
      } else {
        input.removeAttribute('aria-activedescendant');
      }
    }
    function open() {
      if (!options.length) return;
      list.hidden = false;
      input.setAttribute('aria-expanded', 'true');
    }
    function close() {
      activate(-1);
      list.hidden = true;
      input.setAttribute('aria-expanded', 'false');
    }
    function show(html, query) {
      list.innerHTML = html;
      options = Array.prototype.slice.call(list.querySelectorAll('[role=option]'));
      options.forEach(function (o, i) { o.id = list.id + '-' + i; });
      active = -1;
      shownFor = query;
      status.textContent = options.length ? options.length + (options.length === 1 ? ' suggestion' : ' suggestions')
        : 'No suggestions';
      if (options.length && document.activeElement === input) open(); else close();
    }
    function ask() {
      var query = input.value.trim();
      if (query.length < 2) { show('', null); status.textContent = ''; return; }
      if (query === shownFor) { open(); return; }
      var mine = ++asked;
      if (controller) controller.abort();
      controller = window.AbortController ? new AbortController() : null;
      fetch(url + '?q=' + encodeURIComponent(query), { credentials: 'same-origin', signal: controller && controller.signal })
        .then(function (r) {
          if (!r.ok || r.redirected) throw new Error('no suggestions');
          return r.text();
        })
        .then(function (html) { if (mine === asked) show(html, query); })
        .catch(function () { /* the field still searches on Enter */ });
    }
    function go(option) {
      var href = option && option.getAttribute('data-href');
      if (href) { close(); window.location.assign(href); }
    }
    input.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(ask, WAIT);
    });
    input.addEventListener('keydown', function (e) {
      if (e.altKey && e.key === 'ArrowDown') { open(); e.preventDefault(); return; }
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        if (!options.length) return;
        e.preventDefault();
        if (list.hidden) { open(); activate(e.key === 'ArrowDown' ? 0 : options.length - 1); return; }
        var next = e.key === 'ArrowDown' ? active + 1 : active - 1;
        if (next >= options.length) next = 0;
        if (next < 0) next = options.length - 1;
        activate(next);
      } else if (e.key === 'Enter') {
        if (!list.hidden && active >= 0) { e.preventDefault(); go(options[active]); }
      } else if (e.key === 'Escape') {
        if (!list.hidden) { e.preventDefault(); e.stopPropagation(); close(); }
      }
    });
    input.addEventListener('blur', function () { close(); });
    input.addEventListener('focus', function () { if (input.value.trim() === shownFor) open(); });
    // A press on an option must not take the focus from the field before the click.
    list.addEventListener('mousedown', function (e) { e.preventDefault(); });
    list.addEventListener('click', function (e) {
      var option = e.target.closest && e.target.closest('[role=option]');
      if (option) go(option);
    });
  }
  function ready() {
    ['quorSearch', 'quorSearchPage'].forEach(function (id, n) {
      var input = document.getElementById(id);
      if (input) setup(input, n);
    });
  }
  if (document.readyState !== 'loading') ready(); else document.addEventListener('DOMContentLoaded', ready);
})();
