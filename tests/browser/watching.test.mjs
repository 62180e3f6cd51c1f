// Watching as a viewer expects, in Debian's Chromium over the demo catalogue: a title with
// nothing to play is "Not available" and its /watch page names it; the main button resumes
// a movie and a series where the visitor left them, with "Start over" beside it; titles and
// episodes are marked watched and unwatched, watched cards carry a tick and can be hidden;
// a movie's end offers what to watch next; the player's menu switches audio, subtitles and
// speed while the video plays and keeps the languages for the next title; a direct file
// shows its own subtitles and plays its other audio through the stream; and with the
// script blocked the player plays the direct file in the element's own controls, and a
// stream links its file. Over the catalogue as a real one sends it (--chaos), a title's logo
// is its heading when it is a picture and its name as text when it is not.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';
import { advancing, now, playing } from './playback.mjs';

const missing = demoSiteMissing();

// The title model as the web passes it on.
async function model(page, base, id) {
  return (await page.request.get(`${base}/title?id=${id}&format=json`)).json();
}

// Plays `path` past 2 s and pauses, which stores the position; the position paused at.
async function watchAndPause(page, url) {
  await page.goto(url);
  await playing(page, 2);
  const stored = page.waitForResponse((r) => r.url().endsWith('/progress') && r.request().method() === 'POST');
  await page.keyboard.press('k');
  assert.equal((await stored).status(), 200);
  return now(page);
}

// The position a switch carried in the new page's address (its t=).
const carriedPosition = (page) => Number(new URL(page.url()).searchParams.get('t'));

// Picks `label` in the player menu's `group` (opening the menu first when it is closed).
async function pick(page, group, label) {
  if (!(await page.locator('#menu').isVisible())) await page.click('#menuBtn');
  await page.locator(`#menu .menu-group:has(h2:text-is("${group}")) button:text-is("${label}")`).click();
}
// The label of the entry of `group` that is on.
const pressed = (page, group) =>
  page.locator(`#menu .menu-group:has(h2:text-is("${group}")) button[aria-pressed=true]`).innerText();

const clock = (s) => `0:${String(Math.floor(s)).padStart(2, '0')}`;

describe('watching with the direct file', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  test('a title with nothing to play is Not available, and its /watch page names it', async () => {
    const page = await demo.page();
    const id = demo.info.samples.unplayable;
    await page.goto(`${demo.site.base}/title?id=${id}`);
    const button = page.locator('.detail-actions button[disabled]');
    assert.equal(await button.innerText(), 'Not available');
    assert.equal(await page.locator('#playNote').innerText(), 'No file for this title yet');
    assert.equal(await page.locator('.detail-actions a[href^="/watch"]').count(), 0);
    const name = (await model(page, demo.site.base, id)).title;
    const answer = await page.goto(`${demo.site.base}/watch?id=${id}`);
    assert.equal(answer.status(), 404);
    assert.equal(await page.locator('h1').innerText(), name);
    await Promise.all([page.waitForURL(/\/title\?id=/), page.click('a:has-text("Back to the title")')]);
    await page.context().close();
  });

  test('a movie resumes where it was paused, and Start over starts at 0', async () => {
    const page = await demo.page();
    const id = demo.info.samples.directMovie;
    const paused = await watchAndPause(page, `${demo.site.base}/watch?id=${id}&t=0`);
    await page.goto(`${demo.site.base}/title?id=${id}`);
    const main = page.locator('.detail-actions a').first();
    assert.equal(await main.innerText(), `Resume · ${clock(paused)}`);
    assert.match(await main.getAttribute('href'), new RegExp(`/watch\\?id=${id}&t=${Math.floor(paused)}$`));
    const over = page.locator('.detail-actions a', { hasText: 'Start over' });
    assert.match(await over.getAttribute('href'), /&t=0$/);
    await Promise.all([page.waitForURL(/t=0/), over.click()]);
    await page.waitForFunction(() => document.getElementById('video').readyState >= 1);
    assert.ok(await now(page) < 1, `started at ${await now(page)}`);
    await page.context().close();
  });

  test('a series resumes its episode, and after an episode watched to the end offers the next', async () => {
    const page = await demo.page();
    const id = demo.info.samples.playableSeries;
    const paused = await watchAndPause(page, `${demo.site.base}/watch?id=${id}&s=1&e=2&t=0`);
    await page.goto(`${demo.site.base}/title?id=${id}`);
    const main = page.locator('.detail-actions a').first();
    assert.equal(await main.innerText(), `Resume S1 E2 · ${clock(paused)}`);
    assert.match(await page.locator('.detail-actions a', { hasText: 'Start over' }).getAttribute('href'), /s=1&e=2&t=0$/);

    // Marked watched on its row, the episode gets its tick and the main button the next one.
    await page.goto(`${demo.site.base}/title?id=${id}&season=1&tab=episodes`);
    const row = page.locator('#ep-1-2');
    assert.equal(await row.locator('.ep-bar').count(), 1);
    await Promise.all([page.waitForURL(/#ep-1-2$/), row.locator('button', { hasText: 'Mark as watched' }).click()]);
    assert.equal(await page.locator('#ep-1-2 .ep-tick').count(), 1);
    assert.equal(await page.locator('#ep-1-2 .ep-bar').count(), 0);
    assert.match(await page.locator('.detail-actions a').first().innerText(), /^Play S(1 E3|2 E1)$/);
    assert.ok(await page.locator('#ep-1-2').isVisible());
    await page.locator('#ep-1-2 button', { hasText: 'Mark as unwatched' }).click();
    await page.waitForSelector('#ep-1-2 button:has-text("Mark as watched")');
    assert.equal(await page.locator('#ep-1-2 .ep-tick').count(), 0);
    await page.context().close();
  });

  test('a series with every episode marked watched ticks its cards; unmarking one undoes it', async () => {
    const page = await demo.page();
    const base = demo.site.base;
    // The series with the fewest regular episodes among the series shelved beside a sample.
    let pick = null;
    for (const host of [demo.info.samples.playableSeries, demo.info.samples.series, demo.info.samples.specialsSeries]) {
      for (const card of ((await model(page, base, host)).similar || []).filter((c) => c.isTVShow)) {
        const episodes = ((await model(page, base, card.imDbId)).seasons || []).filter((s) => s.season > 0)
          .flatMap((s) => (s.episodes || []).map((e) => [s.season, e.index]));
        if (episodes.length && (!pick || episodes.length < pick.episodes.length)) pick = { host, id: card.imDbId, episodes };
      }
    }
    assert.ok(pick, 'a sample series has a series beside it');
    const card = page.locator(`.shelf-row.poster a.quor-card[href$="id=${pick.id}"]`);
    const [lastSeason, lastEpisode] = pick.episodes[pick.episodes.length - 1];

    // Every episode but the last through the mark's own answer, the last on its row.
    await page.goto(`${base}/title?id=${pick.id}&season=${lastSeason}&tab=episodes`);
    const marked = await page.evaluate(async (rest) => {
      const codes = [];
      for (const [s, e] of rest) {
        const form = document.querySelector('form.mark-toggle');
        const body = new URLSearchParams(new FormData(form));
        body.set('s', s);
        body.set('e', e);
        body.set('action', 'watched');
        codes.push((await fetch(form.getAttribute('action'), { method: 'POST', body, headers: { Accept: 'application/json' } })).status);
      }
      return codes;
    }, pick.episodes.slice(0, -1));
    assert.ok(marked.every((c) => c === 200), `marks answered ${marked}`);
    await page.goto(`${base}/title?id=${pick.host}`);
    assert.equal(await card.locator('.pc-watched').count(), 0, 'one episode left: not watched yet');

    const row = `#ep-${lastSeason}-${lastEpisode}`;
    await page.goto(`${base}/title?id=${pick.id}&season=${lastSeason}&tab=episodes`);
    await Promise.all([page.waitForURL(new RegExp(`#ep-${lastSeason}-${lastEpisode}$`)),
      page.locator(`${row} button`, { hasText: 'Mark as watched' }).click()]);
    assert.equal(await page.locator(`${row} .ep-tick`).count(), 1);
    assert.equal(await page.locator('.ep-list .ep-row:not(.watched)').count(), 0, 'every row of the season is ticked');
    await page.goto(`${base}/title?id=${pick.host}`);
    assert.equal(await card.locator('.pc-watched').count(), 1, 'the series card carries the tick');

    await page.goto(`${base}/title?id=${pick.id}&season=${lastSeason}&tab=episodes`);
    await Promise.all([page.waitForURL(new RegExp(`#ep-${lastSeason}-${lastEpisode}$`)),
      page.locator(`${row} button`, { hasText: 'Mark as unwatched' }).click()]);
    assert.equal(await page.locator(`${row} .ep-tick`).count(), 0);
    await page.goto(`${base}/title?id=${pick.host}`);
    assert.equal(await card.locator('.pc-watched').count(), 0);
    await page.context().close();
  });

  test('a season chip keeps the episode list in view', async () => {
    const page = await demo.page({ viewport: { width: 390, height: 800 } });
    const id = demo.info.samples.series;
    await page.goto(`${demo.site.base}/title?id=${id}&tab=episodes`);
    await Promise.all([page.waitForURL(/season=\d+&tab=episodes#episodes$/),
      page.locator('nav[aria-label=Seasons] a:not([aria-current])').first().click()]);
    const top = await page.locator('#episodes').evaluate((el) => el.getBoundingClientRect().top);
    assert.ok(top >= 0 && top < 200, `the episode list is at ${top} px`);
    await page.context().close();
  });

  test('marking a movie watched ticks its cards, hides them when asked, and unmarking undoes it', async () => {
    const page = await demo.page();
    const host = demo.info.samples.directMovie;
    const similar = ((await model(page, demo.site.base, host)).similar || []).find((c) => !c.isTVShow);
    assert.ok(similar, 'the sample movie has a similar movie');
    const card = page.locator(`.shelf-row.poster a.quor-card[href$="id=${similar.imDbId}"]`);

    await page.goto(`${demo.site.base}/title?id=${similar.imDbId}`);
    await Promise.all([page.waitForNavigation(), page.click('.detail-actions button:has-text("Mark as watched")')]);
    assert.equal(await page.locator('.detail-actions button', { hasText: 'Mark as unwatched' }).count(), 1);
    await page.goto(`${demo.site.base}/title?id=${host}`);
    assert.equal(await card.locator('.pc-watched').count(), 1);

    await page.goto(`${demo.site.base}/settings`);
    await page.check('input[name=watched][value=hide]');
    await Promise.all([page.waitForURL(/saved=1/), page.click('button:has-text("Save settings")')]);
    await page.goto(`${demo.site.base}/title?id=${host}`);
    assert.equal(await card.count(), 0);
    await page.goto(`${demo.site.base}/settings`);
    await page.check('input[name=watched][value=show]');
    await Promise.all([page.waitForURL(/saved=1/), page.click('button:has-text("Save settings")')]);

    await page.goto(`${demo.site.base}/title?id=${similar.imDbId}`);
    await Promise.all([page.waitForNavigation(), page.click('.detail-actions button:has-text("Mark as unwatched")')]);
    await page.goto(`${demo.site.base}/title?id=${host}`);
    assert.equal(await card.count(), 1);
    assert.equal(await card.locator('.pc-watched').count(), 0);
    await page.context().close();
  });

  test('the end of a movie offers what to watch next, with a countdown that can be cancelled', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    await playing(page, 0.5);
    await page.$eval('#video', (v) => { v.currentTime = v.duration - 1.5; });
    await page.locator('#next').waitFor({ state: 'visible', timeout: 15000 });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'nextNow');
    assert.match(await page.locator('#nextNow').getAttribute('href'), /\/watch\?id=tt\d+/);
    const first = Number(await page.locator('#nextCount').innerText());
    await page.waitForFunction((n) => Number(document.getElementById('nextCount').textContent) < n, first);
    await page.click('#nextCancel');
    assert.equal(await page.locator('#next').isVisible(), false);
    await page.waitForTimeout(1500);
    assert.match(page.url(), /\/watch\?id=/);
    await page.context().close();
  });

  test('switching the version keeps the position', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    await playing(page, 2);
    // Paused, the position the switch carries is the one read here, however long the click takes.
    await page.$eval('#video', (v) => v.pause());
    await page.click('#menuBtn');
    const group = page.locator('#menu .menu-group:has(h2:text-is("Version"))');
    assert.equal(await group.locator('button[aria-pressed=true]').innerText(), '1080p');
    const before = await now(page);
    await Promise.all([page.waitForURL(/&v=1&t=[\d.]+$/), group.locator('button:text-is("720p")').click()]);
    const carried = carriedPosition(page);
    assert.ok(Math.abs(carried - before) < 1, `the switch carried ${carried} from ${before}`);
    await page.waitForFunction(() => document.getElementById('video').readyState >= 1 && document.getElementById('video').currentTime > 0);
    assert.ok(await now(page) >= carried - 1, `went on from ${carried} at ${await now(page)}`);
    await playing(page, carried);
    assert.equal(await page.$eval('#video', (v) => v.videoWidth), 320);
    await page.click('#menuBtn');
    assert.equal(await page.locator('#menu .menu-group:has(h2:text-is("Version")) button[aria-pressed=true]').innerText(), '720p');
    await page.context().close();
  });

  test('a file playing directly shows its own subtitles, and its other audio comes with the stream', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    assert.equal(await page.$eval('#player', (el) => el.dataset.mode), 'direct');
    await playing(page, 2);
    // The file's subtitle streams, read from the file: no switch to the stream for them.
    await pick(page, 'Subtitles', 'German');
    await page.waitForFunction(() => [...document.getElementById('video').textTracks].some((t) =>
      t.mode === 'showing' && t.cues && [...t.cues].some((c) => c.text.startsWith('Deutscher Untertitel'))));
    assert.equal(await page.$eval('#player', (el) => el.dataset.mode), 'direct');
    await advancing(page, await now(page));
    assert.equal(await page.locator('#menu .menu-group:has(h2:text-is("Audio and subtitles"))').count(), 0);

    // Its second audio stream: the browser cannot switch it, the stream of the same title
    // plays it from the same place.
    assert.equal(await pressed(page, 'Audio'), 'English');
    await page.$eval('#video', (v) => v.pause());
    const before = await now(page);
    await Promise.all([page.waitForURL(/&stream=1&t=[\d.]+$/), pick(page, 'Audio', 'German')]);
    const carried = carriedPosition(page);
    assert.ok(Math.abs(carried - before) < 1, `the switch carried ${carried} from ${before}`);
    assert.equal(await page.$eval('#player', (el) => el.dataset.mode), 'transcode');
    await playing(page, carried);
    await page.click('#menuBtn');
    await page.waitForFunction(() => document.querySelectorAll('#menu .menu-group:has(h2) button').length > 2 &&
      document.querySelector('#menu .menu-group button[aria-pressed=true]'));
    assert.equal(await pressed(page, 'Audio'), 'Deutsch');
    await page.context().close();
  });

  test('the seek bar shows the picture of the moment under the pointer once the previews are made', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    await playing(page, 1);
    await page.$eval('#video', (v) => v.pause());
    // The file's first play started the maker behind its answer.
    const thumbs = new URL(await page.$eval('#player', (el) => el.dataset.thumbs), page.url()).toString();
    let map = null;
    for (let i = 0; i < 150 && (!map || map.status() !== 200); i++) {
      map = await page.request.get(`${thumbs}&part=vtt`);
      if (map.status() !== 200) await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(map.status(), 200);
    const sprite = await page.request.get(`${thumbs}&part=jpg`);
    assert.equal(sprite.headers()['content-type'], 'image/jpeg');

    const rail = await page.locator('#seek').boundingBox();
    const preview = page.locator('#seekPreview');
    // 55% of the 60 s file is 0:33, the fourth picture of the sprite's first row.
    for (let i = 0; i < 50 && !(await preview.isVisible()); i++) {
      await page.mouse.move(rail.x + rail.width * 0.55 + (i % 2), rail.y + rail.height / 2);
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(await preview.isVisible(), true);
    assert.equal(await preview.evaluate((el) => el.style.backgroundPosition), '-480px 0px');
    assert.match(await preview.evaluate((el) => el.style.backgroundImage), /\/thumbs\?id=.*part=jpg/);
    assert.equal(await preview.innerText(), '0:33');
    await page.mouse.move(rail.x + rail.width / 2, rail.y - 200);
    assert.equal(await preview.isVisible(), false);
    await page.context().close();
  });

  test('the keys: double click for full screen, "?" gives the focus back, media session named', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    await playing(page, 0.5);
    assert.notEqual(await page.evaluate(() => navigator.mediaSession.metadata?.title ?? ''), '');
    assert.equal(await page.locator('#pipBtn').isVisible(), await page.evaluate(() => document.pictureInPictureEnabled));
    await page.keyboard.press('?');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'player');
    await page.keyboard.press(' ');
    assert.equal(await page.$eval('#video', (v) => v.paused), true);
    await page.dblclick('#video');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.dblclick('#video');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.context().close();
  });

  test('with the script blocked the player plays the direct file in its own controls', async () => {
    const page = await demo.page({ javaScriptEnabled: false });
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    const video = page.locator('video[controls]');
    assert.match(await video.getAttribute('src'), /^http/);
    assert.equal(await page.locator('#bar').isVisible(), false);
    await video.click();
    // The page runs no script, so the wait asks the element itself until it has played.
    let played = 0;
    for (const until = Date.now() + 20000; played <= 0.5 && Date.now() < until; await page.waitForTimeout(100))
      played = await video.evaluate((v) => v.currentTime);
    assert.ok(played > 0.5, `the file plays (at ${played})`);
    // From a place: the file starts there, and the page says the place is not kept.
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=20`);
    assert.match(await video.getAttribute('src'), /#t=20$/);
    assert.match(await page.locator('.player-note').innerText(), /place in this title is not saved/);
    // Before playing, the element already stands at the place.
    let at = 0;
    for (const until = Date.now() + 20000; at < 19.5 && Date.now() < until; await page.waitForTimeout(100))
      at = await video.evaluate((v) => v.currentTime);
    assert.ok(at >= 19.5 && at < 21, `the file starts at the place (at ${at})`);
    await page.context().close();
  });
});

describe('watching a stream with tracks', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo({ QUOR_FFPROBE: '0' });


  test('without the script a stream says so and links the file itself', async () => {
    const page = await demo.page({ javaScriptEnabled: false });
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.markerMovie}&t=0`);
    assert.equal(await page.locator('video[controls], video[src]').count(), 0, 'a stream does not play without the script');
    assert.match(await page.locator('.player-msg').first().innerText(), /This stream needs the script/);
    assert.equal(await page.locator('#bar').isVisible(), false, 'no control bar that does nothing');
    assert.equal(await page.locator('#keysBtn').isVisible(), false);
    const link = page.locator('a#fileLink');
    assert.equal(await link.isVisible(), true);
    const href = await link.getAttribute('href');
    assert.match(href, /^https?:\/\//);
    const file = await page.request.get(href, { headers: { Range: 'bytes=0-15' } });
    assert.ok(file.ok(), `the file answers ${file.status()}`);
    assert.match(file.headers()['content-type'], /^video\//);
    await page.context().close();
  });

  test('audio track, subtitles and speed change while the video keeps playing', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.markerMovie}&t=0`);
    assert.equal(await page.$eval('#player', (el) => el.dataset.mode), 'transcode');
    await playing(page, 1);
    await page.click('#menuBtn');
    assert.equal(await pressed(page, 'Audio'), 'English');

    let before = await now(page);
    await pick(page, 'Audio', 'Deutsch');
    assert.equal(await pressed(page, 'Audio'), 'Deutsch');
    assert.ok(Math.abs(await now(page) - before) < 1, 'the position is kept');
    await advancing(page, await now(page));

    before = await now(page);
    assert.equal(await pressed(page, 'Subtitles'), 'Off', 'the menu marks "Off" while no subtitle is on');
    await pick(page, 'Subtitles', 'English');
    await page.waitForFunction(() => [...document.getElementById('video').textTracks].some((t) => t.mode === 'showing'));
    assert.equal(await pressed(page, 'Subtitles'), 'English', 'the menu marks the subtitle that is on');
    assert.ok(Math.abs(await now(page) - before) < 1);
    await advancing(page, await now(page));
    await pick(page, 'Subtitles', 'Off');
    assert.equal(await page.evaluate(() => [...document.getElementById('video').textTracks].some((t) => t.mode === 'showing')), false);

    await pick(page, 'Speed', '1.5×');
    assert.equal(await page.$eval('#video', (v) => v.playbackRate), 1.5);
    await advancing(page, await now(page));
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#menu').isVisible(), false);

    // The profile's audio language carries to the next title (in the same browser).
    const next = await page.context().newPage();
    await next.goto(`${demo.site.base}/watch?id=${demo.info.samples.playableSeries}&s=1&e=1&t=0`);
    await playing(next, 0.5);
    await next.click('#menuBtn');
    await next.waitForFunction(() => document.querySelector('#menu .menu-group button[aria-pressed=true]'));
    assert.equal(await pressed(next, 'Audio'), 'Deutsch');
    await page.context().close();
  });
});

describe('title logos as a real catalogue sends them', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo({}, ['--chaos', '3']);

  // A page of the site; the chaos catalogue fails a call now and then the first time.
  async function open(page, path) {
    for (let i = 0; i < 3; i++) if ((await page.goto(`${demo.site.base}${path}`)).status() === 200) return;
    assert.fail(`${path} did not answer`);
  }
  // The first movie whose upstream record, asked for as the API asks for it, carries a logo
  // that `keep(logoBase64)` accepts.
  async function movieWithLogo(keep) {
    for (let n = 1; n <= 200; n++) {
      const id = `tt71${String(n).padStart(5, '0')}`;
      for (let i = 0; i < 3; i++) {
        // Uncompressed, as the API asks: the demo's odd values come only in plain replies.
        const answer = await fetch(`${demo.site.demoBase}/api/AAA/GetMovieDetails?ids=${id}`,
          { headers: { 'Accept-Encoding': 'identity' } });
        if (answer.status === 503) continue;
        if (!answer.ok) break;
        const record = JSON.parse(new TextDecoder().decode(await answer.arrayBuffer()));
        if (record && typeof record === 'object' && keep(record.logoBase64 ?? record.LogoBase64)) return id;
        break;
      }
    }
    return null;
  }
  const isPng = (b64) => {
    try { return Buffer.from(b64, 'base64').subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])); } catch { return false; }
  };

  test('a logo sent as a data: png is the heading, drawn', async () => {
    const id = await movieWithLogo((b) => typeof b === 'string' && /^[A-Za-z0-9+/=]+$/.test(b) && isPng(b));
    assert.ok(id, 'a movie with a png logo');
    const page = await demo.page();
    await open(page, `/title?id=${id}`);
    const logo = page.locator('h1 img.hero-logo');
    assert.match(await logo.getAttribute('src'), /^data:image\/png;base64,/);
    await page.waitForFunction(() => document.querySelector('h1 img.hero-logo').complete);
    assert.ok(await logo.evaluate((img) => img.naturalWidth) > 0, 'the picture decodes');
    assert.equal(await logo.getAttribute('alt'), (await model(page, demo.site.base, id)).title);
    await page.context().close();
  });

  test('a logo that cannot be drawn leaves the title as text in the h1, and no empty picture', async () => {
    const id = await movieWithLogo((b) => typeof b === 'string' && b !== '' && !isPng(b));
    assert.ok(id, 'a movie whose logo is not a picture');
    const page = await demo.page();
    await open(page, `/title?id=${id}`);
    assert.equal(await page.locator('h1').count(), 1);
    assert.equal(await page.locator('h1 img').count(), 0);
    assert.equal(await page.locator('h1').evaluate((h) => h.textContent), (await model(page, demo.site.base, id)).title);
    assert.equal(await page.locator('img[src=""], img:not([src])').count(), 0);
    await page.context().close();
  });
});
