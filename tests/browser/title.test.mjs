// Title pages in Debian's Chromium over the demo catalogue: a home card opens its title
// page, a series' season chip changes the episode list, the tabs answer the keyboard,
// the page works with the script blocked, and no request of these pages fails.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { CHROMIUM } from './harness.mjs';
import { useSignedInDemo } from './demo_site.mjs';

function missingPrerequisite() {
  if (!process.env.QUOR_BUILD_DIR) return 'QUOR_BUILD_DIR is not set';
  if (!existsSync(CHROMIUM)) return `${CHROMIUM} is missing`;
  for (const f of ['bin/dravel-quor', 'bin/dravel-server', 'bin/dravel-demo', 'bin/api/title', 'bin/web/title']) {
    if (!existsSync(`${process.env.QUOR_BUILD_DIR}/${f}`)) return `${f} is missing`;
  }
  return null;
}

const missing = missingPrerequisite();

describe('title pages in a browser', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();
  let samples;
  before(async () => {
    samples = (await (await fetch(`${demo.site.demoBase}/_demo/info`)).json()).samples;
  });

  // A signed-in page that records every request that fails or answers 400 or more.
  async function watchedPage(options = {}) {
    const page = await demo.page(options);
    const context = page.context();
    const failures = [];
    // A request the browser cancels because the visitor moved on (ERR_ABORTED) did not fail.
    page.on('requestfailed', (r) => {
      if (r.failure()?.errorText !== 'net::ERR_ABORTED') failures.push(`${r.url()} ${r.failure()?.errorText}`);
    });
    page.on('response', (r) => { if (r.status() >= 400) failures.push(`${r.url()} ${r.status()}`); });
    return { context, page, failures };
  }

  async function loadAll(page) {
    await page.waitForLoadState('networkidle');
    await page.evaluate(async () => {
      for (const img of document.images) {
        img.loading = 'eager';
        img.scrollIntoView();
      }
    });
    await page.waitForLoadState('networkidle');
  }

  test('a card of the home page opens its title page', async () => {
    const { context, page, failures } = await watchedPage();
    await page.goto(`${demo.site.base}/`);
    const card = page.locator('.quor-shelf .shelf-row.poster a.quor-card').first();
    const name = await card.getAttribute('title');
    const href = await card.getAttribute('href');
    await Promise.all([page.waitForURL(/\/title\?id=tt\d+/), card.click()]);
    assert.equal(new URL(page.url()).search, new URL(href, demo.site.base).search);
    assert.equal(await page.locator('.detail-hero').count(), 1);
    const heading = await page.locator('.detail-title').count()
      ? await page.locator('.detail-title').innerText()
      : await page.locator('.detail-main .hero-logo').getAttribute('alt');
    assert.equal(heading, name);
    assert.equal(await page.title().then((t) => t.includes(name)), true);
    // Play (or Resume) when the title has a file, else the disabled "Not available".
    assert.equal(await page.locator('.detail-actions a[href^="/watch"]:not(:has-text("Start over")), .detail-actions button[disabled]').count(), 1);
    assert.equal(await page.locator('.detail-actions form.wl-toggle button[type=submit]').count(), 1);
    await loadAll(page);
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('a season chip changes the episode list', async () => {
    const { context, page, failures } = await watchedPage();
    const id = samples.specialsSeries;
    await page.goto(`${demo.site.base}/title?id=${id}`);
    await Promise.all([page.waitForURL(/tab=episodes/), page.click('nav.tabs a:has-text("Episodes")')]);
    const titles = () => page.locator('.ep-list .ep-title').allInnerTexts();
    const before = await titles();
    // A series opens on its first regular season; the specials are a chip away.
    assert.equal(await page.locator('nav[aria-label=Seasons] [aria-current=page]').innerText(), 'Season 1');
    assert.equal(before[0], '1. Pilot');
    await Promise.all([page.waitForURL(/season=0&tab=episodes/), page.click('nav[aria-label=Seasons] a:has-text("Specials")')]);
    const after = await titles();
    assert.deepEqual(after, ['1. Behind the Scenes', '2. Holiday Special']);
    assert.notDeepEqual(after, before);
    assert.equal(await page.locator('nav[aria-label=Seasons] [aria-current=page]').innerText(), 'Specials');
    await loadAll(page);
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('opening a playable title warms what Play needs in the background', async () => {
    const { context, page, failures } = await watchedPage();
    const prewarms = [];
    page.on('request', (r) => { if (new URL(r.url()).pathname === '/prewarm') prewarms.push(r.method()); });
    const id = samples.playableSeries;
    const fileLists = async () => {
      const log = await (await fetch(`${demo.site.demoBase}/_demo/log`)).json();
      return log.requests.filter((r) => r.target.startsWith(`/api/Finder/GetFiles?id=${id}&`)).length;
    };
    await fetch(`${demo.site.demoBase}/_demo/log`, { method: 'DELETE' });
    await page.goto(`${demo.site.base}/title?id=${id}`);
    for (let i = 0; i < 300 && (await fileLists()) === 0; i++) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(prewarms, ['POST']);
    assert.equal(await fileLists(), 1, 'the file list was fetched in the background');
    await page.waitForLoadState('networkidle');
    // Play finds the file list cached: the catalogue is not asked for it again.
    await Promise.all([page.waitForURL(/\/watch\?/), page.locator('.detail-actions a[href*="/watch?"]').first().click()]);
    assert.equal(await fileLists(), 1, 'Play read the warm file list');
    await page.goto(`${demo.site.base}/title?id=${samples.unplayable}`);
    await page.waitForLoadState('networkidle');
    assert.deepEqual(prewarms, ['POST'], 'a title that cannot be played warms nothing');
    assert.deepEqual(failures, []);
    await context.close();
  });

  test('the tabs answer the keyboard', async () => {
    const { context, page } = await watchedPage();
    await page.goto(`${demo.site.base}/title?id=${samples.specialsSeries}`);
    await page.locator('nav.tabs a').first().focus();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cast');
    await Promise.all([page.waitForURL(/tab=cast/), page.keyboard.press('Enter')]);
    assert.ok(await page.locator('.shelf-row.person a.quor-card').count() > 0);
    assert.equal(await page.locator('nav.tabs [aria-current=page]').innerText(), 'Cast');
    await context.close();
  });

  test('a movie page works with the script blocked, a trailer opens apart and unknown ids are 404', async () => {
    const { context, page, failures } = await watchedPage({ javaScriptEnabled: false });
    await page.goto(`${demo.site.base}/title?id=${samples.oneRelated}`);
    assert.equal(await page.locator('.detail-hero').count(), 1);
    assert.equal(await page.locator('.shelf-row.poster a.quor-card').count(), 1);
    const trailer = page.locator('.detail-actions a', { hasText: 'Trailer' });
    if (await trailer.count()) assert.equal(await trailer.getAttribute('target'), '_blank');
    assert.equal(await page.locator('iframe').count(), 0);
    await loadAll(page);
    assert.deepEqual(failures, []);
    const response = await page.goto(`${demo.site.base}/title?id=tt0000001`);
    assert.equal(response.status(), 404);
    assert.equal(await page.locator('a', { hasText: 'Search the catalogue' }).count(), 1);
    await context.close();
  });
});
