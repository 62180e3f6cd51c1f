// Screenshots of the site's pages over the demo catalogue in every view of views.mjs, into
// the folder given as argument (default ./screenshots). A second argument
// keeps only the pages whose name starts with it.
//   QUOR_BUILD_DIR=build node tests/browser/demo_screenshots.mjs /tmp/shots [title]
import { mkdirSync } from 'node:fs';
import { launchBrowser, signIn } from './harness.mjs';
import { startDemoSite } from './demo_site.mjs';
import { forEachView } from './views.mjs';

// Moves the focus by arrow keys into the first shelf's second card, as a remote does.
async function focusCard(page) {
  for (let i = 0; i < 8; i++) {
    if (await page.evaluate(() => !!document.activeElement.closest('.shelf-row'))) break;
    await page.keyboard.press('ArrowDown');
  }
  await page.keyboard.press('ArrowRight');
}
// Tab past the skip link, as a keyboard does: on a title page, to Play.
async function tabToPlay(page) {
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
}

// [name, path, whole page?, what to do before the picture]
const PAGES = [
  ['home', '/', false],
  ['home-focus', '/', false, focusCard],
  ['title-focus', '/title?id=tt7100001', false, tabToPlay],
  ['home-part', '/?from=4', true],
  ['home-whole', '/', true],
  ['title-movie', '/title?id=tt7100001', true],
  ['title-series', '/title?id=tt7200003', true],
  ['title-episodes', '/title?id=tt7200003&season=2&tab=episodes', true],
  ['title-notfound', '/title?id=tt0000001', true],
  ['browse', '/browse?kind=movies', false],
  ['browse-page2', '/browse?kind=series&list=All%20Series%20A-Z&page=2', true],
  ['browse-filtered', '/browse?row=genre-drama&type=series&sort=year&min=6', false],
  ['browse-nomatch', '/browse?row=genre-drama&min=9.9&from=2100', false],
  ['search', '/search?q=the', false],
  ['search-none', '/search?q=zzqqxx', false],
  ['search-person', '/search?q=Wren%20Vellford', true],
  ['search-genre', '/search?q=Drama', true],
  ['search-year', '/search?q=1966', true],
  ['search-suggest', '/search?q=embasy', false],
  ['search-empty', '/search', false],
  ['person', '/person?id=nm7300001', false],
  ['account', '/account', true],
  ['mylist', '/watchlist', true],
  ['mylist-title', '/watchlist?sort=title', false],
  ['settings', '/settings', true],
  ['watch', '/watch?id=tt7100001&t=0', false],
  ['not-found', '/no-such-page', false],
];

const out = process.argv[2] || new URL('./screenshots', import.meta.url).pathname;
const only = process.argv[3] || '';
mkdirSync(out, { recursive: true });
const site = await startDemoSite();
const browser = await launchBrowser();
try {
  await forEachView(browser, async (page, view, script) => {
    await signIn(page, site.base, '/');
    for (const [name, path, whole, act] of PAGES.filter(([name]) => name.startsWith(only))) {
      await page.goto(`${site.base}${path}`);
      if (act && script) await act(page);
      await page.waitForTimeout(300);
      await page.screenshot({ path: `${out}/${name}-${view}.png`, fullPage: whole });
    }
    if ('menu'.startsWith(only)) {
      // The user menu opens without the script too; the profile choices come with it.
      await page.goto(`${site.base}/`);
      await page.click('#quorUserChip');
      if (script) await page.locator('#quorProfiles button').first().waitFor();
      await page.screenshot({ path: `${out}/menu-${view}.png` });
    }
    if (script && 'suggest'.startsWith(only)) {
      await page.goto(`${site.base}/search`);
      await page.locator('#quorSearchPage').pressSequentially('the', { delay: 20 });
      await page.locator('#quorSuggest1 [role=option]').first().waitFor();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.screenshot({ path: `${out}/suggest-${view}.png` });
    }
  });
} finally {
  await browser.close();
  await site.stop();
}
console.log(`screenshots in ${out}`);
