/* The /watch player: plays the watch document's stream (hls.js for HLS, the plain element
   for direct play), starts at the resume position, reports progress to the web's /progress
   every 15 s, on pause, on seek and when the page is left, and offers the keyboard keys, the
   key overview and, for a series, the next episode. */
(function () {
  'use strict';
  var root = document.getElementById('player');
  var video = document.getElementById('video');
  if (!root || !video) return;
  var d = root.dataset;
  var season = parseInt(d.season, 10), episode = parseInt(d.episode, 10);
  var resume = parseFloat(d.resume) || 0, docDuration = parseFloat(d.duration) || 0;
  var $ = function (id) { return document.getElementById(id); };
  var msg = $('msg'), seek = $('seek'), time = $('time'), keys = $('keys');
  var lastSent = -1, nextTimer = null;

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
    if (!isHls) { video.src = src; return; }
    var useLibrary = function () {
      if (!(window.Hls && window.Hls.isSupported())) {
        if (video.canPlayType('application/vnd.apple.mpegurl')) { video.src = src; return; }
        return failed('this browser cannot play HLS streams');
      }
      var hls = new window.Hls({ startPosition: resume > 0 ? resume : -1 });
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
  function captions() {
    var tracks = video.textTracks;
    if (!tracks.length) return;
    var on = tracks[0].mode !== 'showing';
    for (var i = 0; i < tracks.length; i++) tracks[i].mode = on && i === 0 ? 'showing' : 'hidden';
    $('ccBtn').setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  function toggleKeys() {
    keys.hidden = !keys.hidden;
    if (!keys.hidden) $('keysClose').focus();
  }
  function syncPlay() {
    var btn = $('playBtn');
    btn.querySelector('path').setAttribute('d', video.paused ? playPath : pausePath);
    btn.setAttribute('aria-label', video.paused ? 'Play' : 'Pause');
  }
  function syncCaptions() { $('ccBtn').hidden = video.textTracks.length === 0; }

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
  video.addEventListener('click', toggle);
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
  window.addEventListener('pagehide', function () { report(true); });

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

  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    var tag = e.target && e.target.tagName;
    var onControl = tag === 'BUTTON' || tag === 'A' || (tag === 'INPUT' && e.target.type === 'range');
    var k = e.key;
    if (k === '?') { toggleKeys(); e.preventDefault(); return; }
    if (k === 'Escape' && !keys.hidden) { toggleKeys(); $('keysBtn').focus(); return; }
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

  load();
  awake();
})();
