// axe-core over every kind of page: sign-in, home (also with continue watching), the
// specimen, browse (movies, series, a genre), search (results, nothing found), title pages
// (a movie, a series, a season's episodes, a title with nothing to play), a person, the
// account, settings, My List, the error page and the player (a movie, its menu open; a
// title with nothing to play), in the dark and the light theme at 390 and 1440 px, over the
// demo catalogue. Serious and critical violations fail the test; the figures of every run
// are printed.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const missing = demoSiteMissing();

describe('accessibility (axe-core)', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  // A path may depend on the demo's sample ids; `then` acts on the page before the check.
  const pages = [
    { path: '/login', signedIn: false },
    { path: '/', signedIn: true },
    { path: '/specimen', signedIn: true },
    { path: '/watchlist', signedIn: true },
    { path: '/browse?kind=movies', signedIn: true },
    { path: '/browse?kind=series', signedIn: true },
    { path: '/search?q=Drama', name: 'browse of a genre', signedIn: true,
      then: async (page) => {
        await page.goto(new URL(await page.locator('section[aria-labelledby=searchGenres] a.chip').first().getAttribute('href'), page.url()).href);
      } },
    { path: '/search?q=the', signedIn: true },
    { path: '/search?q=zzqqxx', name: 'search with nothing found', signedIn: true },
    { path: (s) => `/person?id=${s.person}`, name: 'person', signedIn: true },
    { path: '/account', signedIn: true },
    { path: '/settings', signedIn: true },
    { path: '/no-such-page', name: 'error page', signedIn: true },
    // A position stored as the player stores it puts the title on the home page's shelf.
    { path: '/', name: 'home with continue watching', signedIn: true,
      then: async (page, s) => {
        const stored = await page.evaluate((id) => fetch('/progress', { method: 'POST', credentials: 'same-origin',
          headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
          body: new URLSearchParams({ id, position: '30', duration: '600' }).toString() })
          .then((r) => r.status), s.directMovie);
        assert.equal(stored, 200);
        await page.reload();
        assert.ok(await page.locator('.quor-card .pc-progress').count() > 0, 'a continue watching card');
      } },
    { path: (s) => `/title?id=${s.directMovie}`, name: 'title of a movie', signedIn: true },
    { path: (s) => `/title?id=${s.series}`, name: 'title of a series', signedIn: true },
    { path: (s) => `/title?id=${s.playableSeries}&tab=episodes`, name: 'episodes of a series', signedIn: true },
    { path: (s) => `/title?id=${s.series}&season=2&tab=episodes`, name: 'second season of a series', signedIn: true },
    { path: (s) => `/title?id=${s.unplayable}`, name: 'title with nothing to play', signedIn: true },
    { path: (s) => `/watch?id=${s.directMovie}&t=0`, name: 'player with its menu', signedIn: true,
      then: async (page) => { await page.waitForFunction(() => document.getElementById('video').readyState >= 1); await page.click('#menuBtn'); } },
    { path: (s) => `/watch?id=${s.unplayable}`, name: 'player of nothing to play', signedIn: true },
  ];
  for (const { path: where, name, then, signedIn: needsSignIn } of pages) {
    const path = name ?? where;
    for (const width of [390, 1440]) {
      // One visit per width: the page is checked in the dark theme, then switched to the light
      // one as a visitor's system setting switches it (the page follows the media query).
      test(`${path} at ${width} px`, async (t) => {
        const context = await demo.browser.newContext({
          // axe-core is injected as a script of its own, which the pages' policy would refuse.
          viewport: { width, height: 900 }, colorScheme: 'dark', reducedMotion: 'reduce', bypassCSP: true,
          ...(needsSignIn ? { storageState: demo.signedIn } : {}),
        });
        t.after(() => context.close());
        const page = await context.newPage();
        await page.goto(`${demo.site.base}${typeof where === 'function' ? where(demo.info.samples) : where}`);
        if (then) await then(page, demo.info.samples);
        await page.addScriptTag({ path: AXE });
        for (const scheme of ['dark', 'light']) {
          await t.test(scheme, async () => {
            await page.emulateMedia({ colorScheme: scheme });
            assert.equal(await page.evaluate(() => window.matchMedia('(prefers-color-scheme: light)').matches),
              scheme === 'light');
            // Colours ease into the new theme; the check reads them once they have arrived.
            await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
            const results = await page.evaluate(() => window.axe.run(document, {
              resultTypes: ['violations'],
              runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
            }));
            const counts = {};
            for (const v of results.violations) counts[v.impact] = (counts[v.impact] ?? 0) + v.nodes.length;
            console.log(`axe ${path} ${width}px ${scheme}: ${JSON.stringify(counts)} ` +
              results.violations.map((v) => `${v.id}(${v.impact}:${v.nodes.length})`).join(' '));
            const bad = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
            assert.deepEqual(bad.map((v) => `${v.id}: ${v.help} — ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`), []);
          });
        }
      });
    }
  }
});
