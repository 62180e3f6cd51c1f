/* The /watch player: plays the watch document's stream (hls.js for HLS, the plain element
   for direct play), starts at the resume position, reports progress to the web's /progress
   every 15 s, on pause, on seek and when the page is left, and offers the keyboard keys, the
   key overview, a menu of audio track, subtitles and speed (the languages remembered per
   profile), the media keys and lock screen (Media Session), picture-in-picture, and what to
   watch next. Without this script the element's own controls play a direct file. */
(function () {
  'use strict';
  var root = document.getElementById('player');
  var video = document.getElementById('video');
  if (!root || !video) return;
  var d = root.dataset;
  // The script's controls replace the element's own.
  video.controls = false;
  video.preload = 'auto';
  root.classList.add('scripted');
  var season = parseInt(d.season, 10), episode = parseInt(d.episode, 10);
  var resume = parseFloat(d.resume) || 0, docDuration = parseFloat(d.duration) || 0;
  var $ = function (id) { return document.getElementById(id); };
  var msg = $('msg'), seek = $('seek'), time = $('time'), keys = $('keys');
  var lastSent = -1, nextTimer = null, player = {};

  function show(text) {
    msg.textContent = text;
    msg.hidden = false;
  }
  function duration() {
    if (docDuration > 0) return docDuration;
    return isFinite(video.duration) ? video.duration : 0;
  }
  function clock(s) {
    s = Math.max(0, Math.floor(s || 0));
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, sec = s % 60;
    return (h ? h + ':' + (m < 10 ? '0' : '') : '') + m + ':' + (sec < 10 ? '0' : '') + sec;
  }

  // Progress: the position within the watch document's duration, so that the key the API
  // writes matches the file the next watch request resumes.
  function progressBody() {
    var total = duration();
    if (!(total > 0)) return null;
    var p = new URLSearchParams();
    p.set('id', d.id);
    if (season >= 0) { p.set('s', season); p.set('e', episode); }
    p.set('position', Math.min(video.currentTime, total).toFixed(1));
    p.set('duration', String(total));
    if (parseInt(d.size, 10) > 0) p.set('size', d.size);
    return p;
  }
  function report(beacon) {
    var body = progressBody();
    if (!body || video.currentTime < 1 || Math.abs(video.currentTime - lastSent) < 0.5) return;
    lastSent = video.currentTime;
    if (beacon && navigator.sendBeacon) {
      navigator.sendBeacon(d.progress, body);
      return;
    }
    fetch(d.progress, { method: 'POST', body: body, credentials: 'same-origin', keepalive: true,
                        headers: { 'Accept': 'application/json' } }).catch(function () {});
  }

  function start() {
    if (resume > 0 && (!isFinite(video.duration) || resume < video.duration - 3)) video.currentTime = resume;
    var playing = video.play();
    if (playing && playing.catch) playing.catch(function () { root.classList.remove('idle'); });
  }
  function failed(detail) {
    show('This title cannot be played right now: ' + detail + '. Try again later, or go back to the title page.');
  }

  function load() {
    var src = d.src;
    if (!src) return failed('the service sent no stream address');
    var isHls = d.mode === 'transcode' || /\.m3u8(\?|$)/.test(src);
    video.addEventListener('loadedmetadata', start, { once: true });
    if (!isHls) {
      // The page names the file already (for playing without the script): no second load.
      if (video.getAttribute('src').split('#')[0] !== src) video.src = src;
      else if (video.readyState >= 1) start();
      return;
    }
    var useLibrary = function () {
      if (!(window.Hls && window.Hls.isSupported())) {
        if (video.canPlayType('application/vnd.apple.mpegurl')) { video.src = src; return; }
        return failed('this browser cannot play HLS streams');
      }
      var hls = new window.Hls({ startPosition: resume > 0 ? resume : -1 });
      player.hls = hls;
      hls.on(window.Hls.Events.MANIFEST_PARSED, function () { applyPrefs(); buildMenu(); });
      hls.on(window.Hls.Events.AUDIO_TRACKS_UPDATED, buildMenu);
      hls.on(window.Hls.Events.SUBTITLE_TRACKS_UPDATED, buildMenu);
      hls.on(window.Hls.Events.ERROR, function (_e, data) {
        if (data && data.fatal) failed('the stream stopped (' + (data.details || data.type) + ')');
      });
      hls.loadSource(src);
      hls.attachMedia(video);
    };
    if (!d.hls) return useLibrary();
    var s = document.createElement('script');
    s.src = d.hls;
    s.onload = useLibrary;
    s.onerror = function () { failed('the player library did not load'); };
    document.head.appendChild(s);
  }

  video.addEventListener('error', function () {
    var e = video.error;
    failed(e && e.code === 4 ? 'the file cannot be decoded or was not found' : 'the file did not load');
  });

  // Controls.
  var playPath = 'M7 4.5v15l13-7.5z', pausePath = 'M7 5h3.5v14H7zM13.5 5H17v14h-3.5z';
  function toggle() { if (video.paused) video.play(); else video.pause(); }
  function skip(by) {
    var end = isFinite(video.duration) ? video.duration : duration();
    video.currentTime = Math.max(0, Math.min(end, video.currentTime + by));
  }
  function setVolume(v) { video.volume = Math.max(0, Math.min(1, v)); video.muted = false; }
  function fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (root.requestFullscreen) root.requestFullscreen().catch(function () {});
  }
  // C turns subtitles on in the profile's language (else the first) or off.
  function captions() {
    var list = textList();
    if (!list.length) return;
    var on = !list.some(function (t) { return t.track.mode === 'showing'; });
    var lang = prefs().textOn || list[0].lang;
    if (!list.some(function (t) { return t.lang === lang; })) lang = list[0].lang;
    if (on) keep('textOn', lang);
    setText(on ? lang : '');
  }
  // Closing the overview gives the focus back to the player, so Space pauses again.
  function toggleKeys() {
    keys.hidden = !keys.hidden;
    if (!keys.hidden) $('keysClose').focus();
    else root.focus();
  }
  function syncPlay() {
    var btn = $('playBtn');
    btn.querySelector('path').setAttribute('d', video.paused ? playPath : pausePath);
    btn.setAttribute('aria-label', video.paused ? 'Play' : 'Pause');
  }
  function syncCaptions() { $('ccBtn').hidden = textList().length === 0; }

  $('playBtn').addEventListener('click', toggle);
  $('backBtn').addEventListener('click', function () { skip(-10); });
  $('fwdBtn').addEventListener('click', function () { skip(10); });
  $('muteBtn').addEventListener('click', function () { video.muted = !video.muted; });
  $('fullBtn').addEventListener('click', fullscreen);
  $('ccBtn').addEventListener('click', captions);
  $('keysBtn').addEventListener('click', toggleKeys);
  $('keysClose').addEventListener('click', toggleKeys);
  $('volume').addEventListener('input', function (e) { setVolume(parseFloat(e.target.value)); });
  seek.addEventListener('input', function () { video.currentTime = parseFloat(seek.value) || 0; });

  // Seek previews: a picture of the moment under the pointer, or of the one a drag or a key
  // seeks to, once the file's previews are made (the server makes them after a first play;
  // a map that is not there yet is asked for again at most every 30 s).
  var previewCues = null, previewAsked = 0, preview = null;
  function loadPreviews() {
    if (previewCues || !d.thumbs || !window.fetch || Date.now() - previewAsked < 30000) return;
    previewAsked = Date.now();
    fetch(d.thumbs + '&part=vtt', { credentials: 'same-origin' }).then(function (r) { return r.ok ? r.text() : ''; })
      .then(function (text) {
        var list = [], m, re = /(\d+):(\d+):([\d.]+) --> (\d+):(\d+):([\d.]+)\s*\n[^\n#]*#xywh=(\d+),(\d+),(\d+),(\d+)/g;
        while ((m = re.exec(text)))
          list.push({ start: m[1] * 3600 + m[2] * 60 + +m[3], end: m[4] * 3600 + m[5] * 60 + +m[6],
                      x: +m[7], y: +m[8], w: +m[9], h: +m[10] });
        if (list.length) previewCues = list;
      }).catch(function () {});
  }
  function showPreview(at, x) {
    loadPreviews();
    if (!previewCues) return;
    var cue = previewCues.filter(function (c) { return at >= c.start && at < c.end; })[0] || previewCues[previewCues.length - 1];
    if (!preview) {
      preview = document.createElement('div');
      preview.className = 'player-preview';
      preview.id = 'seekPreview';
      preview.setAttribute('aria-hidden', 'true');
      preview.appendChild(document.createElement('span'));
      $('bar').appendChild(preview);
      preview.style.backgroundImage = 'url("' + d.thumbs + '&part=jpg")';
    }
    var bar = $('bar').getBoundingClientRect(), rail = seek.getBoundingClientRect();
    preview.style.width = cue.w + 'px';
    preview.style.height = cue.h + 'px';
    preview.style.backgroundPosition = '-' + cue.x + 'px -' + cue.y + 'px';
    preview.style.left = Math.max(0, Math.min(bar.width - cue.w, rail.left - bar.left + x - cue.w / 2)) + 'px';
    preview.firstChild.textContent = clock(at);
    preview.hidden = false;
  }
  function hidePreview() { if (preview) preview.hidden = true; }
  function railPoint(fraction) {
    var rail = seek.getBoundingClientRect(), end = parseFloat(seek.max) || 0;
    fraction = Math.max(0, Math.min(1, fraction));
    return { at: fraction * end, x: fraction * rail.width };
  }
  seek.addEventListener('pointerenter', loadPreviews);
  seek.addEventListener('pointermove', function (e) {
    var rail = seek.getBoundingClientRect(), p = railPoint((e.clientX - rail.left) / rail.width);
    showPreview(p.at, p.x);
  });
  seek.addEventListener('input', function () {
    var end = parseFloat(seek.max) || 0, p = railPoint(end > 0 ? parseFloat(seek.value) / end : 0);
    showPreview(p.at, p.x);
  });
  seek.addEventListener('pointerleave', hidePreview);
  seek.addEventListener('blur', hidePreview);
  seek.addEventListener('change', function () { if (document.activeElement !== seek) hidePreview(); });
  // A tap on a phone brings the controls; with them showing, it plays or pauses.
  var tapped = false;
  video.addEventListener('pointerdown', function (e) { tapped = e.pointerType === 'touch' && root.classList.contains('idle'); });
  video.addEventListener('click', function () {
    if (tapped) awake();
    else toggle();
    tapped = false;
  });
  // A double click toggles full screen; its two clicks leave play or pause as it was.
  video.addEventListener('dblclick', function () { toggle(); fullscreen(); });
  video.addEventListener('play', syncPlay);
  video.addEventListener('pause', function () { syncPlay(); report(false); });
  video.addEventListener('seeked', function () { if (!video.paused) report(false); });
  video.addEventListener('volumechange', function () {
    $('volume').value = video.muted ? 0 : video.volume;
    $('muteBtn').setAttribute('aria-pressed', video.muted ? 'true' : 'false');
  });
  video.addEventListener('timeupdate', function () {
    var end = isFinite(video.duration) ? video.duration : duration();
    if (end > 0) seek.max = end;
    if (document.activeElement !== seek) seek.value = video.currentTime;
    time.textContent = clock(video.currentTime) + ' / ' + clock(end);
  });
  if (video.textTracks.addEventListener) {
    video.textTracks.addEventListener('addtrack', syncCaptions);
    video.textTracks.addEventListener('removetrack', syncCaptions);
  }
  syncCaptions();
  setInterval(function () { if (!video.paused && !video.ended) report(false); }, 15000);
  // Leaving by the browser's Back, a typed address or a closed tab: the place is sent with a
  // request that outlives the page.
  window.addEventListener('pagehide', function () { report(true); });
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') report(true); });

  // The next episode, after a short countdown that can be cancelled.
  video.addEventListener('ended', function () {
    report(false);
    var panel = $('next');
    if (!panel || !d.next) return;
    var left = 8;
    panel.hidden = false;
    $('nextNow').focus();
    nextTimer = setInterval(function () {
      left -= 1;
      $('nextCount').textContent = left;
      if (left <= 0) { clearInterval(nextTimer); location.href = d.next; }
    }, 1000);
  });
  // In the credits (where the file's chapters put them, else the last 30 seconds) the next
  // episode is one press away, before the countdown.
  var creditsNext = $('creditsNext');
  if (creditsNext) video.addEventListener('timeupdate', function () {
    var total = video.duration;
    var start = Number(d.credits) > 0 ? Number(d.credits) : (isFinite(total) && total > 30 ? total - 30 : Infinity);
    creditsNext.hidden = video.ended || video.currentTime < start;
  });
  video.addEventListener('ended', function () { if (creditsNext) creditsNext.hidden = true; });
  if ($('nextCancel')) $('nextCancel').addEventListener('click', function () {
    clearInterval(nextTimer);
    $('next').hidden = true;
  });

  // The bars fade while the video plays and nothing moves.
  var idleTimer = null;
  function awake() {
    root.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(function () {
      if (!video.paused && !root.contains(document.activeElement.closest('.player-panel:not([hidden])')))
        root.classList.add('idle');
    }, 3000);
  }
  ['mousemove', 'touchstart', 'keydown', 'focusin'].forEach(function (t) { root.addEventListener(t, awake); });

  // A remote: Enter plays and pauses, Up and Down bring the bar (the focus on Play; Up from
  // the controls to the position bar), Left and Right seek unless a control has the focus,
  // then they go from control to control (the position and volume sliders keep their own);
  // Back (Backspace, or Escape with nothing open) leaves for the title with the place saved.
  function barControls() {
    return [].slice.call(root.querySelectorAll(
      '.player-top a,.player-top button,.player-bar button,.player-bar input,.player-credits-next'))
      .filter(function (el) { return !el.hidden && el.getClientRects().length > 0; });
  }
  // The credits' "Next episode" is walked with the bar's controls, after the last of them.
  function inBar(el) { return !!(el && el.closest && el.closest('.player-top,.player-bar,.player-credits-next')); }
  function leave() {
    report(false);
    location.href = $('back').href;
  }
  function remote(k, tag) {
    var el = document.activeElement;
    var onPlayer = !el || el === root || el === video || el === document.body;
    var vertical = k === 'ArrowUp' || k === 'ArrowDown';
    if (k === 'Backspace' || (k === 'Escape' && !document.fullscreenElement)) { leave(); return true; }
    if (k === 'Enter' && onPlayer) { toggle(); return true; }
    var volume = $('volume');
    if (vertical && el !== volume) {
      awake();
      // From the controls Up goes to the position bar and Down back to Play.
      (k === 'ArrowUp' && inBar(el) && el !== seek ? seek : $('playBtn')).focus();
      return true;
    }
    if ((k === 'ArrowLeft' || k === 'ArrowRight') && inBar(el) && el !== seek) {
      var list = barControls(), to = list[list.indexOf(el) + (k === 'ArrowRight' ? 1 : -1)];
      if (to) to.focus();
      return true;
    }
    return false;
  }

  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    var tag = e.target && e.target.tagName;
    var onControl = tag === 'BUTTON' || tag === 'A' || (tag === 'INPUT' && e.target.type === 'range');
    var k = e.key;
    if (k === '?') { toggleKeys(); e.preventDefault(); return; }
    if (k === 'Escape' && !keys.hidden) { toggleKeys(); return; }
    if (k === 'Escape' && menu && !menu.hidden) { closeMenu(); return; }
    if (k === 'Backspace' && menu && !menu.hidden) { closeMenu(); e.preventDefault(); return; }
    if (k === 'Backspace' && !keys.hidden) { toggleKeys(); e.preventDefault(); return; }
    if ((menu && !menu.hidden) || !keys.hidden) { if (k.indexOf('Arrow') === 0) return; }
    else if (remote(k, tag)) { e.preventDefault(); return; }
    if ((k === ' ' && !onControl) || k === 'k' || k === 'K') { toggle(); e.preventDefault(); }
    else if (k === 'j' || k === 'J') skip(-10);
    else if (k === 'l' || k === 'L') skip(10);
    else if (k === 'ArrowLeft' && tag !== 'INPUT') { skip(-5); e.preventDefault(); }
    else if (k === 'ArrowRight' && tag !== 'INPUT') { skip(5); e.preventDefault(); }
    else if (k === 'ArrowUp' && tag !== 'INPUT') { setVolume(video.volume + 0.1); e.preventDefault(); }
    else if (k === 'ArrowDown' && tag !== 'INPUT') { setVolume(video.volume - 0.1); e.preventDefault(); }
    else if (k === 'f' || k === 'F') fullscreen();
    else if (k === 'm' || k === 'M') video.muted = !video.muted;
    else if (k === 'c' || k === 'C') captions();
  });

  // Media keys and the lock screen.
  if ('mediaSession' in navigator && window.MediaMetadata) {
    var h1 = document.querySelector('.player-title h1'), ep = document.querySelector('.player-episode');
    navigator.mediaSession.metadata = new window.MediaMetadata({
      title: ep && d.season >= 0 ? ep.textContent : (h1 ? h1.textContent : ''),
      artist: h1 ? h1.textContent : '',
      artwork: d.poster ? [{ src: d.poster }] : []
    });
    var actions = {
      play: function () { video.play(); }, pause: function () { video.pause(); },
      seekbackward: function (e) { skip(-((e && e.seekOffset) || 10)); },
      seekforward: function (e) { skip((e && e.seekOffset) || 10); },
      seekto: function (e) { if (e && isFinite(e.seekTime)) video.currentTime = e.seekTime; }
    };
    Object.keys(actions).forEach(function (a) {
      try { navigator.mediaSession.setActionHandler(a, actions[a]); } catch (err) { /* not offered here */ }
    });
  }

  // Picture-in-picture, where the browser has it.
  var pip = $('pipBtn');
  if (pip && document.pictureInPictureEnabled && !video.disablePictureInPicture) {
    pip.hidden = false;
    pip.addEventListener('click', function () {
      if (document.pictureInPictureElement) document.exitPictureInPicture().catch(function () {});
      else video.requestPictureInPicture().catch(function () {});
    });
  }

  // The menu: audio track, subtitles, version and speed. The languages chosen are kept for
  // the profile and applied to the next title.
  var menu = $('menu'), menuBtn = $('menuBtn');
  var prefsKey = 'quor_tracks_' + (d.profile || '0');
  function prefs() {
    try { return JSON.parse(localStorage.getItem(prefsKey) || '{}') || {}; } catch (e) { return {}; }
  }
  function keep(name, value) {
    var p = prefs();
    p[name] = value;
    try { localStorage.setItem(prefsKey, JSON.stringify(p)); } catch (e) { /* private mode */ }
  }
  function audioList() {
    if (player.hls && player.hls.audioTracks && player.hls.audioTracks.length)
      return player.hls.audioTracks.map(function (t, i) {
        return { label: t.name || t.lang || ('Track ' + (i + 1)), lang: t.lang || '', on: i === player.hls.audioTrack };
      });
    var list = video.audioTracks, out = [];
    for (var i = 0; list && i < list.length; i++)
      out.push({ label: list[i].label || list[i].language || ('Track ' + (i + 1)), lang: list[i].language || '', on: list[i].enabled });
    return out;
  }
  function fileAudioList() {
    var list;
    try { list = JSON.parse(d.audio || '[]'); } catch (e) { list = []; }
    return list.map(function (t, i) { return { label: t.label, lang: t.lang || '', on: i === 0 }; });
  }
  function setAudio(i) {
    if (player.hls && player.hls.audioTracks && player.hls.audioTracks.length) player.hls.audioTrack = i;
    else for (var k = 0; video.audioTracks && k < video.audioTracks.length; k++) video.audioTracks[k].enabled = k === i;
    var chosen = audioList()[i];
    if (chosen) keep('audio', chosen.lang);
  }
  function textList() {
    var out = [], list = video.textTracks;
    for (var i = 0; i < list.length; i++)
      if (list[i].kind === 'subtitles' || list[i].kind === 'captions')
        out.push({ track: list[i], label: list[i].label || list[i].language || ('Subtitles ' + (i + 1)), lang: list[i].language || '' });
    return out;
  }
  function setText(lang) {
    textList().forEach(function (t) { t.track.mode = lang !== '' && t.lang === lang ? 'showing' : 'disabled'; });
    $('ccBtn').setAttribute('aria-pressed', lang !== '' ? 'true' : 'false');
    keep('text', lang);
    if (lang !== '') keep('textOn', lang);
  }
  function setVersion(href) {
    var at = video.currentTime, url = new URL(href, location.href);
    url.searchParams.set('t', at.toFixed(1));
    report(false);
    location.replace(url.toString());
  }
  function group(title, items, pick) {
    if (items.length < 2 && title !== 'Speed' && title !== 'Audio and subtitles') return null;
    var box = document.createElement('div');
    box.className = 'menu-group';
    box.setAttribute('role', 'group');
    var h = document.createElement('h2');
    h.textContent = title;
    h.id = 'menu-' + title.toLowerCase().replace(/ /g, '-');
    box.setAttribute('aria-labelledby', h.id);
    box.appendChild(h);
    items.forEach(function (it, i) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'menu-item';
      b.setAttribute('aria-pressed', it.on ? 'true' : 'false');
      b.textContent = it.label;
      b.addEventListener('click', function () { pick(it, i); buildMenu(); });
      box.appendChild(b);
    });
    return box;
  }
  function buildMenu() {
    if (!menu) return;
    var list = $('menuList');
    list.textContent = '';
    var showing = textList().filter(function (t) { return t.track.mode === 'showing'; })[0];
    var text = [{ label: 'Off', lang: '', on: !showing }].concat(textList().map(function (t) {
      return { label: t.label, lang: t.lang, on: !!showing && showing.track === t.track };
    }));
    var rates = [0.5, 0.75, 1, 1.25, 1.5, 2].map(function (r) { return { label: r + '\u00d7', rate: r, on: video.playbackRate === r }; });
    var versions = [].slice.call(document.querySelectorAll('#versions a')).map(function (a) {
      return { label: a.textContent, href: a.href, on: a.getAttribute('aria-current') === 'true' };
    });
    // A file playing directly in a browser without audioTracks (Chromium) cannot switch its
    // own audio streams: the page names them, the first plays, and another comes with the
    // stream of the same title, at the same place. A file whose streams are unknown offers
    // the stream's languages as a whole.
    var audio = audioList(), fileAudio = d.stream && audio.length < 2 ? fileAudioList() : [];
    var fromStream = d.stream && audio.length < 2 && fileAudio.length < 2 && textList().length === 0 ?
      group('Audio and subtitles', [{ label: 'More languages (stream)', on: false }], function () { setVersion(d.stream); }) : null;
    [fromStream,
     audio.length > 1 ? group('Audio', audio, function (it, i) { setAudio(i); }) :
       group('Audio', fileAudio, function (it) { if (!it.on) { keep('audio', it.lang); setVersion(d.stream); } }),
     group('Subtitles', text, function (it) { setText(it.lang); }),
     versions.length > 1 ? group('Version', versions, function (it) { if (!it.on) setVersion(it.href); }) : null,
     group('Speed', rates, function (it) { video.playbackRate = it.rate; })]
      .forEach(function (g) { if (g) list.appendChild(g); });
  }
  function openMenu() {
    buildMenu();
    menu.hidden = false;
    menuBtn.setAttribute('aria-expanded', 'true');
    var first = menu.querySelector('[aria-pressed="true"]') || menu.querySelector('button');
    if (first) first.focus();
  }
  function closeMenu() {
    menu.hidden = true;
    menuBtn.setAttribute('aria-expanded', 'false');
    menuBtn.focus();
  }
  if (menu && menuBtn) {
    menuBtn.addEventListener('click', function () { if (menu.hidden) openMenu(); else closeMenu(); });
    $('menuClose').addEventListener('click', closeMenu);
    menu.addEventListener('keydown', function (e) {
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
      var items = [].slice.call(menu.querySelectorAll('button'));
      var at = items.indexOf(document.activeElement);
      items[(at + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length].focus();
      e.preventDefault();
    });
  }
  // The profile's languages apply as soon as the tracks are known.
  function applyPrefs() {
    var p = prefs();
    if (p.audio) audioList().forEach(function (t, i) { if (t.lang === p.audio && !t.on) setAudio(i); });
    if (typeof p.text === 'string') {
      var has = p.text === '' || textList().some(function (t) { return t.lang === p.text; });
      if (has) setText(p.text);
    }
  }
  video.addEventListener('loadedmetadata', applyPrefs);
  if (video.textTracks.addEventListener) video.textTracks.addEventListener('addtrack', applyPrefs);
  video.addEventListener('ratechange', function () { if (menu && !menu.hidden) buildMenu(); });

  load();
  awake();
})();
