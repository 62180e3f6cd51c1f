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
  var btn = document.getElementById('themeToggle');
  if (btn) {
    btn.addEventListener('click', function () {
      var next = current() === 'dark' ? 'light' : 'dark';
      root.setAttribute('data-theme', next);
      try { localStorage.setItem('quor_theme', next); } catch (e) {}
      announce(next);
    });
  }
  try {
    var mq = window.matchMedia('(prefers-color-scheme: light)');
    var onChange = function () { if (!root.getAttribute('data-theme')) announce(current()); };
    if (mq.addEventListener) mq.addEventListener('change', onChange); else if (mq.addListener) mq.addListener(onChange);
  } catch (e) {}
})();
