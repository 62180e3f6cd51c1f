(function () {
  var root = document.documentElement;
  function current() {
    var t = root.getAttribute('data-theme');
    if (t === 'light' || t === 'dark') return t;
    try {
      if (window.matchMedia && window.matchMedia('(prefers-color-scheme: light)').matches) return 'light';
    } catch (e) {}
    return 'dark';
  }
  function announce(theme) {
    try { window.dispatchEvent(new CustomEvent('quor-theme', { detail: theme })); } catch (e) {}
  }
  window.quorTheme = current;
  // The toggle is a form to the settings route (the "quor_theme" cookie every page is drawn
  // with); here the page flips at once and the same form goes in the background.
  var form = document.getElementById('themeToggle');
  if (form) {
    form.addEventListener('submit', function (e) {
      var next = current() === 'dark' ? 'light' : 'dark';
      if (!window.fetch || !window.URLSearchParams) return;
      e.preventDefault();
      root.setAttribute('data-theme', next);
      announce(next);
      var body = new URLSearchParams();
      body.set('theme', next);
      try {
        fetch(form.action, { method: 'POST', credentials: 'same-origin', headers: { Accept: 'application/json' }, body: body })
          .catch(function () {});
      } catch (err) {}
      var shown = form.querySelector(next === 'dark' ? '.to-light' : '.to-dark');
      if (shown && form.contains(document.activeElement)) shown.focus();
    });
  }
  try {
    var mq = window.matchMedia('(prefers-color-scheme: light)');
    var onChange = function () { if (!root.getAttribute('data-theme')) announce(current()); };
    if (mq.addEventListener) mq.addEventListener('change', onChange); else if (mq.addListener) mq.addListener(onChange);
  } catch (e) {}
})();
