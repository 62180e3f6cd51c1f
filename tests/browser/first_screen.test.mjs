// The first screen of every title: over the demo catalogue and over the catalogue as real
// ones send it (--chaos 1 to 3: long texts, "N/A", missing posters and logos), each title
// page shows its Play (or Resume, or "Not available") button inside the first screen of a
// phone (390 x 844) and of a laptop (1440 x 900), and no page is wider than the screen.
// One page load per title and width; pictures are not fetched (the layout does not wait
// for them). A page costs a cold title model, so by default the walk takes every
// STRIDE-th title and the titles the demo names as samples (logos, series, collections);
// QUOR_EVERY_TITLE=1 walks every title of each catalogue.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, startSignedInDemo } from './demo_site.mjs';

const missing = demoSiteMissing();
const SIZES = [{ width: 390, height: 844 }, { width: 1440, height: 900 }];
const CATALOGUES = [[], ['--chaos', '1'], ['--chaos', '2'], ['--chaos', '3']];

const STRIDE = process.env.QUOR_EVERY_TITLE === '1' ? 1 : 24;

// The title ids of the demo catalogue to walk: movies from tt7100001, series from
// tt7200001, every STRIDE-th one (from a different start per catalogue), and the samples.
function titleIds(info, offset) {
  const ids = new Set(Object.values(info.samples).filter((v) => /^tt\d+$/.test(v)));
  for (let i = offset % STRIDE; i < info.counts.movies; i += STRIDE) ids.add(`tt${7100001 + i}`);
  for (let i = offset % STRIDE; i < info.counts.series; i += STRIDE) ids.add(`tt${7200001 + i}`);
  return [...ids];
}

// Where the page's play action sits and how wide the page is.
function firstScreen(page) {
  return page.evaluate(() => {
    const button = [...document.querySelectorAll('.detail-actions .quor-btn')]
      .find((b) => /^(Play|Resume|Not available)/.test(b.textContent.trim()));
    const r = button?.getBoundingClientRect();
    return {
      label: button?.textContent.trim() ?? null,
      bottom: r ? r.bottom + scrollY : null,
      right: r ? r.right : null,
      wide: document.documentElement.scrollWidth,
      title: document.querySelector('h1')?.textContent.trim().slice(0, 30) ?? '',
    };
  });
}

describe('the first screen of every title', { skip: missing ?? false }, () => {
  for (const [n, args] of CATALOGUES.entries()) {
    test(`Play in the first screen at 390 and 1440 px (${args.join(' ') || 'demo'})`, async () => {
      const demo = await startSignedInDemo({}, args);
      try {
        const info = await (await fetch(`${demo.site.demoBase}/_demo/info`)).json();
        const pages = await Promise.all(SIZES.map(async (viewport) => {
          const context = await demo.browser.newContext({ viewport, storageState: demo.signedIn, reducedMotion: 'reduce' });
          await context.route(/\.(jpe?g|png|webp|svg)(\?|$)|\/t\/p\//, (route) => route.abort());
          return context.newPage();
        }));
        const faults = [];
        for (const id of titleIds(info, n * 5)) {
          await Promise.all(pages.map(async (page, n) => {
            const { width, height } = SIZES[n];
            await page.goto(`${demo.site.base}/title?id=${id}`, { waitUntil: 'domcontentloaded' });
            const s = await firstScreen(page);
            if (s.label === null) return;  // not a title page (the catalogue failed it once)
            if (s.bottom > height || s.right > width) faults.push(`${id} at ${width}: "${s.label}" ends at y=${Math.round(s.bottom)} (${s.title})`);
            if (s.wide > width) faults.push(`${id} at ${width}: the page is ${s.wide} px wide (${s.title})`);
          }));
        }
        assert.deepEqual(faults, [], faults.slice(0, 20).join('\n'));
      } finally {
        await demo.stop();
      }
    });
  }
});
