// Playback in Debian's Chromium over the demo catalogue (dravel-quor --demo): Play on a
// title page opens /watch, the sample plays, pausing stores the position in the demo's
// store, and reopening resumes there; a series episode offers the next one at its end; the
// key overview opens with "?"; with the probe off, the stream is an HLS transcode that
// hls.js (served from /assets/<hash>/) plays.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, signIn } from './harness.mjs';
import { demoSiteMissing, startDemoSite } from './demo_site.mjs';
import { playing } from './playback.mjs';

const missing = demoSiteMissing();

async function siteWithBrowser(env = {}) {
  const site = await startDemoSite(env);
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await signIn(await context.newPage(), site.base, '/');
  const state = await context.storageState();
  await context.close();
  const info = await (await fetch(`${site.demoBase}/_demo/info`)).json();
  return { site, browser, state, info };
}

describe('playback in a browser', { skip: missing ?? false }, () => {
  let env;
  before(async () => { env = await siteWithBrowser(); });
  after(async () => {
    await env?.browser.close();
    await env?.site.stop();
  });
  const page = async (width = 1440) =>
    (await env.browser.newContext({ viewport: { width, height: 900 }, storageState: env.state })).newPage();

  test('Play on a title page plays, pausing stores the position and reopening resumes there', async () => {
    const id = env.info.samples.directMovie;
    const p = await page();
    await p.goto(`${env.site.base}/title?id=${id}`);
    await p.locator(`a[href*="/watch?id=${id}"]`).first().click();
    await p.waitForURL(/\/watch\?id=/);
    await playing(p, 2.5);

    const sent = p.waitForResponse((r) => r.url().endsWith('/progress') && r.request().method() === 'POST');
    await p.keyboard.press('k');
    const answer = await sent;
    assert.equal(answer.status(), 200, `progress answered ${answer.status()}`);
    const position = await p.$eval('#video', (v) => v.currentTime);
    assert.ok(position > 2.5);

    const user = env.info.account.userId;
    const keys = await (await fetch(`${env.site.demoBase}/api/KeyValue/StartsWith?k=SMF_Position_${user}_0_${id}_0_0_`)).json();
    assert.ok(keys.length > 0, 'the demo store holds the position');
    assert.ok(Math.abs(Number(keys[0].value) * 60 - position) < 1, `${keys[0].value} of 60 s vs ${position}`);

    const again = await page();
    await again.goto(`${env.site.base}/watch?id=${id}`);
    await again.waitForFunction(() => document.getElementById('video').readyState >= 1 && document.getElementById('video').currentTime > 0);
    const resumed = await again.$eval('#video', (v) => v.currentTime);
    assert.ok(Math.abs(resumed - position) < 1, `resumed at ${resumed}, paused at ${position}`);
    await again.context().close();
    await p.context().close();
  });

  test('a series episode names itself, offers the next episode in its credits and at its end', async () => {
    const p = await page(390);
    await p.goto(`${env.site.base}/watch?id=${env.info.samples.playableSeries}`);
    assert.match(await p.locator('.player-episode').innerText(), /Season 1 · Episode 1/);
    await playing(p, 0.5);
    await p.keyboard.press('?');
    assert.equal(await p.locator('#keys').isVisible(), true);
    await p.keyboard.press('Escape');
    // In the credits (the file has no chapters: its last 30 s) "Next episode" shows at once,
    // before the countdown; back before them it goes away.
    await p.$eval('#video', (v) => { v.currentTime = v.duration - 20; });
    await p.locator('#creditsNext').waitFor({ state: 'visible' });
    assert.match(await p.locator('#creditsNext').getAttribute('href'), /s=1&e=2/);
    assert.equal(await p.locator('#next').isVisible(), false, 'no countdown yet');
    // A remote reaches it: from Play, Right walks the controls to it.
    await p.locator('#playBtn').focus();
    for (let i = 0; i < 20 && await p.evaluate(() => document.activeElement.id) !== 'creditsNext'; i++)
      await p.keyboard.press('ArrowRight');
    assert.equal(await p.evaluate(() => document.activeElement.id), 'creditsNext');
    await p.$eval('#video', (v) => { v.currentTime = 5; });
    await p.locator('#creditsNext').waitFor({ state: 'hidden' });
    await p.$eval('#video', (v) => { v.currentTime = v.duration - 0.3; });
    await p.locator('#next').waitFor({ state: 'visible', timeout: 15000 });
    assert.equal(await p.locator('#creditsNext').isVisible(), false, 'the countdown takes its place');
    assert.match(await p.locator('#nextNow').getAttribute('href'), /s=1&e=2/);
    await p.locator('#nextCancel').click();
    assert.equal(await p.locator('#next').isVisible(), false);
    assert.match(await p.locator('#back').getAttribute('href'), /\/title\?id=/);
    await p.context().close();
  });

  test('a title with nothing to play says so', async () => {
    const p = await page();
    const answer = await p.goto(`${env.site.base}/watch?id=${env.info.samples.unplayable}`);
    assert.equal(answer.status(), 404);
    assert.match(await p.locator('body').innerText(), /no file for this title yet/);
    assert.equal(await p.locator('video').count(), 0);
    await p.context().close();
  });
});

describe('HLS playback through hls.js', { skip: missing ?? false }, () => {
  let env;
  before(async () => { env = await siteWithBrowser({ QUOR_FFPROBE: '0' }); });
  after(async () => {
    await env?.browser.close();
    await env?.site.stop();
  });

  test('a transcoded title plays its HLS stream with the library from /assets/', async () => {
    const p = await (await env.browser.newContext({ storageState: env.state })).newPage();
    const library = p.waitForResponse((r) => /\/assets\/[0-9a-f]{16}\/hls\.min\.js$/.test(r.url()));
    await p.goto(`${env.site.base}/watch?id=${env.info.samples.markerMovie}`);
    const lib = await library;
    assert.equal(lib.status(), 200);
    assert.match(lib.headers()['cache-control'], /immutable/);
    assert.equal(await p.$eval('#player', (el) => el.dataset.mode), 'transcode');
    await playing(p, 1);
    await p.context().close();
  });
});
