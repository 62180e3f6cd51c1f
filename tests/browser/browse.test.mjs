// Browse, search and people in Debian's Chromium over the demo catalogue and the real API
// routes: searching from the navigation field and opening a result, the "/" key, the
// search page's people, genre, year and "Did you mean" sections, Movies ->
// a playlist chip -> page 2, a person page, every navigation tab and "See All" of the home
// page answering, and paging with the script blocked.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { prerequisitesMissing } from './harness.mjs';
import { useSignedInDemo } from './demo_site.mjs';

function missingHere() {
  const missing = prerequisitesMissing();
  if (missing) return missing;
  const dir = process.env.QUOR_BUILD_DIR;
  for (const f of [`${dir}/bin/dravel-demo`, `${dir}/bin/api/playlists`, `${dir}/bin/web/browse`]) {
    if (!existsSync(f)) return `${f} is missing`;
  }
  return null;
}
const missing = missingHere();

describe('browse, search and people in a browser', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  async function signedInPage(path, options = {}) {
    const page = await demo.page(options);
    const context = page.context();
    await page.goto(`${demo.site.base}${path}`);
    return { context, page };
  }

  test('a word typed in the navigation search field finds titles; a result opens its title page', async () => {
    const { context, page } = await signedInPage('/');
    await page.fill('#quorSearch', 'the');
    await Promise.all([page.waitForNavigation(), page.press('#quorSearch', 'Enter')]);
    const url = new URL(page.url());
    assert.equal(url.pathname, '/search');
    assert.equal(url.searchParams.get('q'), 'the');
    assert.match(await page.locator('.search .browse-sub').innerText(), /^\d+ titles? for “the”$/);
    assert.equal(await page.inputValue('#quorSearchPage'), 'the');
    const first = page.locator('.quor-grid .quor-card').first();
    const href = await first.getAttribute('href');
    assert.match(href, /^\/title\?id=tt\d+$/);
    await Promise.all([page.waitForNavigation(), first.click()]);
    assert.equal(new URL(page.url()).pathname + new URL(page.url()).search, href);
    await context.close();
  });

  test('"/" focuses the search field; a search without results keeps the words for editing', async () => {
    const { context, page } = await signedInPage('/browse?kind=movies');
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'quorSearch');
    await page.keyboard.type('zzqqxx');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    assert.equal(await page.locator('.quor-empty h1').innerText(), 'Nothing found');
    assert.equal(await page.inputValue('#quorSearchPage'), 'zzqqxx');
    await page.goto(`${demo.site.base}/search`);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'quorSearchPage');
    await context.close();
  });

  test('Movies tab, then a playlist chip, then page 2', async () => {
    const { context, page } = await signedInPage('/');
    await Promise.all([page.waitForNavigation(), page.click('.quor-tabs a:has-text("Movies")')]);
    assert.equal(await page.locator('.quor-tabs a[aria-current=page]').innerText(), 'Movies');
    assert.equal(await page.locator('.browse-chips .chip[aria-current=page]').innerText(), 'Featured');
    const chip = page.locator('.browse-chips a.chip', { hasText: 'All Movies A-Z' });
    await Promise.all([page.waitForNavigation(), chip.click()]);
    assert.equal(await page.locator('.browse-chips .chip[aria-current=page]').innerText(), 'All Movies A-Z');
    const firstOnPage1 = await page.locator('.quor-grid .quor-card').first().getAttribute('href');
    await Promise.all([page.waitForNavigation(), page.click('.pager a[rel=next]')]);
    const url = new URL(page.url());
    assert.equal(url.searchParams.get('list'), 'All Movies A-Z');
    assert.equal(url.searchParams.get('page'), '2');
    assert.equal(await page.locator('.pager [aria-current=page]').innerText(), '2');
    assert.ok(await page.locator('.quor-grid .quor-card').count() > 0);
    assert.notEqual(await page.locator('.quor-grid .quor-card').first().getAttribute('href'), firstOnPage1);
    await context.close();
  });

  test('a person page shows the portrait, the facts and a paged filmography', async () => {
    const { context, page } = await signedInPage('/person?id=nm7300001');
    assert.ok((await page.locator('h1').innerText()).length > 0);
    assert.equal(await page.locator('.person-portrait img').count(), 1);
    assert.ok(await page.locator('.quor-grid .quor-card').count() > 0);
    await Promise.all([page.waitForNavigation(), page.click('.pager a[rel=next]')]);
    assert.equal(new URL(page.url()).searchParams.get('page'), '2');
    await context.close();
  });

  // A person, a genre, a year and a misspelt title, each typed into the search page's
  // field, with the script and without it: each query gives its section, and a result of
  // it opens the page it names. The year search fetches the whole catalogue's basics, so
  // the misspelt title comes after it.
  for (const script of [true, false]) {
    test(`people, genres, years and "Did you mean" on the search page (script ${script ? 'on' : 'off'})`, async () => {
      const { context, page } = await signedInPage('/search', { javaScriptEnabled: script });
      async function search(words) {
        await page.fill('#quorSearchPage', words);
        await Promise.all([page.waitForNavigation(), page.press('#quorSearchPage', 'Enter')]);
        assert.equal(new URL(page.url()).searchParams.get('q'), words);
        assert.equal(await page.inputValue('#quorSearchPage'), words);
      }
      async function follow(link, pathname) {
        const href = await link.getAttribute('href');
        await Promise.all([page.waitForNavigation(), link.click()]);
        const url = new URL(page.url());
        assert.equal(url.pathname + url.search, href);
        assert.equal(url.pathname, pathname);
        await page.goto(`${demo.site.base}/search`);
      }

      await search('Wren Vellford');
      const person = page.locator('#searchPeople + .search-people a.quor-card').first();
      assert.equal(await person.getAttribute('title'), 'Wren Vellford');
      await follow(person, '/person');

      await search('Drama');
      const genre = page.locator('section[aria-labelledby=searchGenres] a.chip', { hasText: /^Drama$/ });
      assert.equal(await genre.count(), 1);
      await follow(genre, '/browse');

      await search('1966');
      assert.equal(await page.locator('#searchYear').innerText(), 'Titles from 1966');
      await follow(page.locator('section[aria-labelledby=searchYear] .quor-grid a.quor-card').first(), '/title');

      await search('embasy');
      assert.equal(await page.locator('.quor-empty h1').innerText(), 'Nothing found');
      const titles = page.locator('.did-you-mean a:not(.did-you-mean-query)');
      const offered = await titles.allInnerTexts();
      assert.ok(offered.length >= 1 && offered.length <= 3, offered.join(' | '));
      for (const title of offered) assert.match(title, /Embassy/);
      await follow(titles.first(), '/title');

      // The query as the closest title spells it leads to all those titles.
      await search('embasy');
      const corrected = page.locator('.did-you-mean a.did-you-mean-query');
      assert.equal(await corrected.innerText(), 'embassy');
      await Promise.all([page.waitForNavigation(), corrected.click()]);
      assert.equal(new URL(page.url()).searchParams.get('q'), 'embassy');
      await follow(page.locator('.quor-grid a.quor-card[title="An Embassy in Ashcombe"]'), '/title');
      await context.close();
    });
  }

  test('every navigation tab and every "See All" of the home page leads to a working page', async () => {
    const { context, page } = await signedInPage('/');
    const links = new Set(await page.locator('.quor-tabs a, .quor-tabbar a, a.shelf-more')
      .evaluateAll((els) => els.map((a) => a.getAttribute('href'))));
    assert.ok(links.size > 5);
    for (const href of links) {
      const reply = await page.request.get(`${demo.site.base}${href}`);
      assert.equal(reply.status(), 200, href);
    }
    await context.close();
  });

  test('paging and searching work with the script blocked, on a narrow screen', async () => {
    const { context, page } = await signedInPage('/browse?kind=series&list=All%20Series%20A-Z', { javaScriptEnabled: false, viewport: { width: 390, height: 844 } });
    await Promise.all([page.waitForNavigation(), page.click('.pager a[rel=next]')]);
    assert.equal(new URL(page.url()).searchParams.get('page'), '2');
    await Promise.all([page.waitForNavigation(), page.click('.quor-tabbar a:has-text("Search")')]);
    await page.fill('#quorSearchPage', 'the');
    await Promise.all([page.waitForNavigation(), page.click('.search-form button[type=submit]')]);
    assert.ok(await page.locator('.quor-grid .quor-card').count() > 0);
    await context.close();
  });
});
