// The account features in Debian's Chromium over the demo catalogue: adding a title to the
// watchlist from the home hero, finding it on /account and removing it there, My List on
// home and on its own page, switching profile to see another watchlist and another home
// page, and saving settings; with and without the script.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';

const missing = demoSiteMissing();

describe('account features in a browser', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  const watchlistIds = (page) => page.$$eval('#watchlist form.wl-toggle input[name=id]', (inputs) => inputs.map((i) => i.value));

  test('a title added from the home hero shows on /account and can be removed there', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/`);
    const toggle = page.locator('.hero-slide').first().locator('form.wl-toggle');
    const id = await toggle.locator('input[name=id]').inputValue();
    const wasOn = await toggle.evaluate((f) => f.classList.contains('on'));
    if (wasOn) {  // start from a title that is not on the list
      await toggle.locator('button').click();
      await page.waitForFunction((f) => !f.classList.contains('on'), await toggle.elementHandle());
    }
    let navigated = false;
    page.on('framenavigated', () => { navigated = true; });
    await toggle.locator('button').click();
    await page.waitForFunction((f) => f.classList.contains('on'), await toggle.elementHandle());
    assert.equal(navigated, false, 'updated in place');
    assert.equal(await toggle.locator('button').getAttribute('aria-pressed'), 'true');

    await page.goto(`${demo.site.base}/account`);
    assert.equal((await watchlistIds(page))[0], id, 'newest first');
    const card = page.locator(`#watchlist a[href*="id=${id}"]`);
    assert.equal(await card.count(), 1);
    await page.locator('#watchlist form.wl-toggle', { has: page.locator(`input[value="${id}"]`) }).locator('button').click();
    await page.waitForFunction((id) => {
      const input = document.querySelector(`#watchlist form.wl-toggle input[value="${id}"]`);
      return input && !input.form.classList.contains('on');
    }, id);
    await page.reload();
    assert.ok(!(await watchlistIds(page)).includes(id), 'gone after a reload');
    await page.context().close();
  });

  test('My List toggled with the keyboard keeps the focus on its button', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/title?id=${demo.info.samples.movie}`);
    const button = page.locator('.detail-actions form.wl-toggle button');
    for (let i = 0; i < 2; i++) {
      const was = await button.getAttribute('aria-pressed');
      await button.focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction((w) => document.querySelector('.detail-actions form.wl-toggle button').getAttribute('aria-pressed') !== w, was);
      assert.equal(await button.evaluate((b) => document.activeElement === b), true, 'the focus stayed on My List');
    }
    await page.context().close();
  });

  test('a title added from its own page shows on /account', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/`);
    const href = await page.locator('.quor-shelf a.quor-card[href*="/title?id="]').first().getAttribute('href');
    await page.goto(new URL(href, demo.site.base).href);
    const toggle = page.locator('.detail-actions form.wl-toggle');
    const id = await toggle.locator('input[name=id]').inputValue();
    if (!(await toggle.evaluate((f) => f.classList.contains('on')))) {
      await toggle.locator('button').click();
      await page.waitForFunction((f) => f.classList.contains('on'), await toggle.elementHandle());
    }
    await page.goto(`${demo.site.base}/account`);
    assert.ok((await watchlistIds(page)).includes(id), 'on the watchlist of /account');
    await page.context().close();
  });

  test('the watchlist toggle works with the script blocked', async () => {
    const page = await demo.page({ javaScriptEnabled: false });
    await page.goto(`${demo.site.base}/account`);
    const before = await watchlistIds(page);
    await Promise.all([page.waitForNavigation(), page.locator('#watchlist form.wl-toggle button').first().click()]);
    assert.equal(new URL(page.url()).pathname, '/account');
    assert.deepEqual(await watchlistIds(page), before.slice(1));
    await page.context().close();
  });

  // The cards of home's My List shelf and of the My List page, as title ids.
  const shelfIds = (page) => page.$$eval('.quor-shelf', (shelves) => {
    const mine = shelves.find((s) => s.querySelector('.shelf-title')?.textContent === 'My List');
    return mine ? [...mine.querySelectorAll('a.quor-card')].map((a) => new URL(a.href).searchParams.get('id')) : [];
  });
  const myListIds = (page) => page.$$eval('#mylist .ml-item input[name=id]', (inputs) => inputs.map((i) => i.value));
  // A title from a catalogue shelf that is not on the list yet, opened on its own page.
  const openTitleNotOnList = async (page) => {
    await page.goto(`${demo.site.base}/`);
    const listed = new Set(await shelfIds(page));
    const hrefs = await page.$$eval('.quor-shelf a.quor-card[href^="/title?id="]', (as) => as.map((a) => a.getAttribute('href')));
    const href = hrefs.find((h) => !listed.has(new URL(h, 'http://x').searchParams.get('id')));
    await page.goto(new URL(href, demo.site.base).href);
    return new URL(href, 'http://x').searchParams.get('id');
  };

  test('My List: added on a title page, on home\'s shelf, sorted and removed in place on its page', async () => {
    const page = await demo.page();
    const id = await openTitleNotOnList(page);
    const toggle = page.locator('.detail-actions form.wl-toggle');
    await toggle.locator('button').click();
    await page.waitForFunction((f) => f.classList.contains('on'), await toggle.elementHandle());

    await page.goto(`${demo.site.base}/`);
    assert.equal((await shelfIds(page))[0], id, 'first on the My List shelf');
    const titles = await page.$$eval('.shelf-title', (hs) => hs.map((h) => h.textContent));
    assert.equal(titles.indexOf('My List'), titles.indexOf('Continue Watching') + 1, 'right after Continue Watching');

    await Promise.all([page.waitForNavigation(), page.click('.quor-tabs a:has-text("My List")')]);
    assert.equal(new URL(page.url()).pathname, '/watchlist');
    assert.equal(await page.locator('.quor-tabs a[aria-current=page]').innerText(), 'My List');
    assert.equal((await myListIds(page))[0], id, 'newest first');

    await Promise.all([page.waitForNavigation(), page.click('.ml-sort a:has-text("Title")')]);
    assert.equal(new URL(page.url()).search, '?sort=title');
    const names = await page.$$eval('#mylist a.quor-card', (as) => as.map((a) => a.title.toLowerCase()));
    assert.deepEqual(names, [...names].sort(), 'by title');

    const count = (await myListIds(page)).length;
    let navigated = false;
    page.on('framenavigated', () => { navigated = true; });
    await page.locator('.ml-item', { has: page.locator(`input[value="${id}"]`) }).locator('button').click();
    await page.waitForFunction((id) => !document.querySelector(`#mylist input[value="${id}"]`), id);
    assert.equal(navigated, false, 'removed in place');
    assert.equal(await page.locator('[data-ml-count]').innerText(), `${count - 1} title${count - 1 === 1 ? '' : 's'}`);
    await page.reload();
    assert.ok(!(await myListIds(page)).includes(id), 'gone after a reload');
    await page.goto(`${demo.site.base}/`);
    assert.ok(!(await shelfIds(page)).includes(id), 'gone from home at once');
    await page.context().close();
  });

  test('My List works with the script blocked', async () => {
    const page = await demo.page({ javaScriptEnabled: false });
    const id = await openTitleNotOnList(page);
    await Promise.all([page.waitForNavigation(), page.locator('.detail-actions form.wl-toggle button').click()]);
    await page.goto(`${demo.site.base}/`);
    assert.equal((await shelfIds(page))[0], id);
    await Promise.all([page.waitForNavigation(), page.click('.quor-tabs a:has-text("My List")')]);
    await Promise.all([page.waitForNavigation(), page.click('.ml-sort a:has-text("Title")')]);
    assert.ok((await myListIds(page)).includes(id));
    await Promise.all([page.waitForNavigation(),
      page.locator('.ml-item', { has: page.locator(`input[value="${id}"]`) }).locator('button').click()]);
    assert.equal(new URL(page.url()).pathname + new URL(page.url()).search, '/watchlist?sort=title', 'back to the sorted page');
    assert.ok(!(await myListIds(page)).includes(id));
    await page.context().close();
  });

  test('switching profile shows that profile\'s watchlist and continue watching', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/account`);
    const mainList = await watchlistIds(page);
    const mainContinue = await page.$$eval('#continue .acct-item', (items) => items.length);
    await Promise.all([page.waitForNavigation(), page.locator('.acct-profile', { hasText: 'Kids' }).click()]);
    assert.equal(await page.locator('.acct-profile[aria-current] .acct-pname').innerText(), 'Kids');
    const kidsList = await watchlistIds(page);
    assert.equal(kidsList.length, 3);
    assert.ok(kidsList.every((id) => !mainList.includes(id)), 'a different watchlist');
    assert.equal(await page.$$eval('#continue .acct-item', (items) => items.length), 3);
    assert.notEqual(mainContinue, 3);

    // The home page follows the profile: its continue shelf is the Kids one, and its
    // catalogue shelves hold family titles only, so they differ from Main's.
    await page.goto(`${demo.site.base}/`);
    const catalogueShelf = () => page.$$eval('.quor-shelf', (shelves) => {
      const first = shelves.find((s) => !['Continue Watching', 'My List'].includes(s.querySelector('.shelf-title')?.textContent));
      return [...first.querySelectorAll('a.quor-card')].map((a) => a.getAttribute('href'));
    });
    const kidsShelf = await catalogueShelf();
    const shelf = page.locator('.quor-shelf', { has: page.locator('.shelf-title', { hasText: 'Continue Watching' }) });
    assert.equal(await shelf.locator('a.quor-card').count(), 3);
    const resume = await shelf.locator('a.quor-card').first().getAttribute('href');
    assert.match(resume, /^\/watch\?id=tt\d+(&s=\d+&e=\d+)?&t=\d+$/);

    // The user menu offers the profiles and switches in one click, staying on the page.
    await page.click('#quorUserChip');
    const choice = page.locator('#quorProfiles button[aria-pressed]');
    await choice.first().waitFor();
    assert.deepEqual(await choice.evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-pressed'))),
      ['false', 'true', 'false']);  // Main, Kids (current), Family; Guest is turned off
    assert.equal(await page.locator('#quorUserChip .user-email').textContent(), 'Kids', 'the chip names the profile');
    await Promise.all([page.waitForNavigation(), choice.filter({ hasText: 'Main' }).click()]);
    assert.equal(new URL(page.url()).pathname, '/');
    assert.equal(await page.locator('#quorUserChip .user-email').textContent(), 'Main');
    assert.notEqual(await shelf.locator('a.quor-card').count(), 3, 'back to the Main shelf');
    assert.notDeepEqual(await catalogueShelf(), kidsShelf, 'Main\'s home page is not the Kids one');

    // Without the script the menu's Profiles item leads to the account page's forms.
    await page.click('#quorUserChip');
    await page.click('a.user-item:has-text("Switch profile")');
    await page.waitForURL(/\/account#profiles$/);
    await page.context().close();
  });

  test('settings: card style and theme are saved and applied', async () => {
    const page = await demo.page({ colorScheme: 'dark' });
    await page.goto(`${demo.site.base}/settings`);
    await page.check('input[name=card][value=classic]');
    await page.check('input[name=theme][value=light]');
    await Promise.all([page.waitForNavigation(), page.click('button[type=submit]:has-text("Save settings")')]);
    assert.equal(new URL(page.url()).search, '?saved=1');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    const cookie = (await page.context().cookies()).find((c) => c.name === 'quor_theme');
    assert.equal(cookie?.value, 'light', 'the same cookie the theme toggle keeps');
    assert.ok(await page.isChecked('input[name=card][value=classic]'));
    await page.goto(`${demo.site.base}/`);
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.ok(await page.locator('.dvc-card, [class*="dvc-"]').count() > 0, 'classic cards on the home page');
    await page.context().close();
  });
});
