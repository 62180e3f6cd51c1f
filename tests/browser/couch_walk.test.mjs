// Every page kind from the sofa, at 1920 px with arrow keys alone: from the place the page
// opens on, the arrows reach every control on it (the navigation bar's brand, tabs, search
// box, theme switch and profile chip included), no control holds the focus against every
// arrow, and Back (Backspace) leaves the page for the one before.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';

const missing = demoSiteMissing();
const KEYS = ['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp'];

// Marks each control a visitor can see (inside a shelf only those in its row's window,
// the rest come with the row) with data-walk; their count.
function markControls(page) {
  return page.evaluate(() => {
    let n = 0;
    for (const el of document.querySelectorAll('a[href],button,input,select,textarea,summary,[tabindex]')) {
      if (el.disabled || el.type === 'hidden' || el.closest('[inert],[hidden],.skip-link,.shelf-nav')) continue;
      if (el.tabIndex < 0 && !el.closest('[data-rove]')) continue;
      const r = el.getBoundingClientRect();
      if (r.width < 1 || r.height < 1 || getComputedStyle(el).visibility !== 'visible') continue;
      const track = el.parentElement?.closest('.shelf-row,.hero-track');
      if (track) {
        const t = track.getBoundingClientRect();
        if (r.right <= t.left + 1 || r.left >= t.right - 1) continue;
      }
      el.dataset.walk = String(n++);
    }
    return n;
  });
}

const label = (page, n) => page.evaluate((i) => {
  const el = document.querySelector(`[data-walk="${i}"]`);
  return `${el.tagName.toLowerCase()} "${(el.getAttribute('aria-label') || el.textContent || el.name || '').trim().slice(0, 30)}"`;
}, n);

// The controls reached from `start` with the arrow keys (each control tried with every
// key) and those no key leaves.
async function walk(page, start) {
  const seen = new Set([start]);
  const queue = [start];
  const traps = [];
  while (queue.length) {
    const at = queue.shift();
    let left = false;
    for (const key of KEYS) {
      const focused = await page.evaluate((i) => {
        const el = document.querySelector(`[data-walk="${i}"]`);
        el.focus({ preventScroll: false });
        if (el.setSelectionRange && /^(text|search)$/.test(el.type)) el.setSelectionRange(0, 0);
        return document.activeElement === el;
      }, at);
      if (!focused) break;
      await page.keyboard.press(key);
      const now = await page.evaluate(() => document.activeElement?.dataset?.walk ?? null);
      if (now === null || Number(now) === at) continue;
      left = true;
      if (!seen.has(Number(now))) {
        seen.add(Number(now));
        queue.push(Number(now));
      }
    }
    if (!left) traps.push(at);
  }
  return { seen, traps };
}

describe('every page from the sofa', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();
  const tv = { viewport: { width: 1920, height: 1080 }, reducedMotion: 'reduce' };
  const pages = [
    ['home', () => '/'],
    ['browse', () => '/browse?kind=movies'],
    ['My List', () => '/watchlist'],
    ['search', () => '/search?q=ashcombe'],
    ['title', (s) => `/title?id=${s.directMovie}`],
    ['series', (s) => `/title?id=${s.playableSeries}&tab=episodes`],
    ['person', (s) => `/person?id=${s.person}`],
    ['account', () => '/account'],
    ['settings', () => '/settings'],
  ];
  for (const [name, path] of pages) {
    test(`${name}: the arrows reach every control, none traps, Back leaves`, async () => {
      const page = await demo.page(tv);
      await page.goto(`${demo.site.base}/settings`);
      await page.goto(`${demo.site.base}${path(demo.info.samples)}`);
      await page.waitForFunction(() => !document.querySelector('[aria-busy=true]'), null, { timeout: 5000 }).catch(() => {});
      // Home: the navigation bar and what is around it (its shelves load as the focus
      // travels down them, which the couch test walks); other pages: all of it.
      const total = await markControls(page);
      if (name === 'home') {
        await page.evaluate(() => {
          for (const el of document.querySelectorAll('[data-walk]')) if (!el.closest('.quor-nav')) delete el.dataset.walk;
        });
      }
      const brand = Number(await page.evaluate(() => document.querySelector('.quor-brand').dataset.walk));
      const { seen, traps } = await walk(page, brand);
      const all = await page.evaluate(() => [...document.querySelectorAll('[data-walk]')].map((el) => Number(el.dataset.walk)));
      const unreached = [];
      for (const n of all) if (!seen.has(n)) unreached.push(await label(page, n));
      const trapped = [];
      for (const n of traps) trapped.push(await label(page, n));
      assert.ok(total > 3, `${name} has controls`);
      assert.deepEqual(unreached, [], `not reached with the arrows on ${name}`);
      assert.deepEqual(trapped, [], `no arrow leaves these on ${name}`);

      // Back from the page's first control leaves it for the page before.
      await page.evaluate(() => document.querySelector('.quor-brand').focus());
      await Promise.all([page.waitForURL(/\/settings$/), page.keyboard.press('Backspace')]);
      await page.context().close();
    });
  }
});
