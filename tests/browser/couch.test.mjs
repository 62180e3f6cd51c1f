// The site from the sofa: a full-HD screen driven by a remote's arrow keys, Enter and Back
// (Backspace or Escape), over the demo catalogue. From the navigation the arrows travel down
// every shelf of the home page to its end and back up to the navigation; a card opens its
// title, where Play is the first stop after the skip link; Back returns home. The caret
// keys keep their meaning in text fields, Up and Down leave them; on settings the arrows
// choose within a group of options; the focused card carries a thick ring and grows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';

const missing = demoSiteMissing();

// Where the focus is: the region, the index of its shelf row among the page's rows (-1 when
// not in one), its text and whether the whole element is inside the viewport.
function where(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const rows = [...document.querySelectorAll('.shelf-row')];
    const r = el.getBoundingClientRect();
    const region = el.closest('.quor-nav') ? 'nav' : el.closest('.quor-hero') ? 'hero'
      : el.closest('.shelf-row') ? 'shelf' : el.closest('footer') ? 'footer' : el.closest('main') ? 'main' : el.tagName;
    return {
      region, row: rows.indexOf(el.closest('.shelf-row')), rows: rows.length,
      more: document.querySelectorAll('[data-more]').length,
      text: (el.getAttribute('aria-label') || el.textContent || '').trim().slice(0, 40), href: el.getAttribute('href'),
      seen: r.bottom > 0 && r.top < innerHeight && r.height > 0,
    };
  });
}

// Presses `key` until the focus stops moving (three presses in a row leave it where it is);
// the places the focus went through.
async function travel(page, key, limit = 120) {
  const trail = [await where(page)];
  let still = 0;
  for (let i = 0; i < limit && still < 3; i++) {
    // A visitor waits for shelves on their way.
    await page.waitForFunction(() => !document.querySelector('[aria-busy=true]'), null, { timeout: 5000 });
    await page.keyboard.press(key);
    await page.waitForTimeout(60);
    const now = await where(page);
    const before = trail[trail.length - 1];
    if (now.text === before.text && now.row === before.row && now.region === before.region && now.href === before.href) {
      still++;
    } else {
      still = 0;
      trail.push(now);
    }
  }
  return trail;
}

// The shelf rows a trail went through, in order, each once.
const rowsOf = (trail) => trail.filter((p) => p.row >= 0).map((p) => p.row).filter((r, i, all) => r !== all[i - 1]);

describe('couch mode', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();
  const tv = { viewport: { width: 1920, height: 1080 }, reducedMotion: 'reduce' };

  test('arrow keys go from the navigation down every shelf of home and back up', async () => {
    const page = await demo.page(tv);
    await page.goto(`${demo.site.base}/`);
    await page.keyboard.press('Tab');
    assert.equal((await where(page)).text, 'Skip to content');
    await page.keyboard.press('Tab');
    assert.equal((await where(page)).region, 'nav');

    const down = await travel(page, 'ArrowDown');
    const end = down[down.length - 1];
    const path = down.map((p) => `${p.region}${p.row >= 0 ? p.row : ''}`).join(' ');
    assert.equal(end.more, 0, `every part of the home page was loaded on the way: ${path}`);
    assert.ok(down.some((p) => p.region === 'hero'), `the hero on the way: ${down.map((p) => p.region).join(' ')}`);
    const rows = rowsOf(down);
    assert.ok(end.rows > 6, `home has many shelves (${end.rows})`);
    assert.deepEqual(rows, [...Array(end.rows).keys()], `every shelf in turn, down to the last one: ${path}`);
    assert.ok(down.every((p) => p.seen), 'each focused element was scrolled into view');

    const up = await travel(page, 'ArrowUp');
    assert.deepEqual(rowsOf(up), [...Array(end.rows).keys()].reverse(), 'every shelf again on the way up');
    const upPath = up.map((p) => `${p.region}${p.row >= 0 ? p.row : ''}:${p.text.slice(0, 12)}`).join(' ');
    assert.ok(up.some((p) => p.region === 'hero'), `the hero on the way up: ${upPath}`);
    assert.equal(up[up.length - 1].region, 'nav', 'back in the navigation');
    assert.ok(up.every((p) => p.seen));
    assert.equal(await page.evaluate(() => scrollY), 0, 'the page is back at its top');
    await page.context().close();
  });

  test('a card opens its title with Play first after the skip link; Back returns home', async () => {
    const page = await demo.page(tv);
    for (const back of ['Escape', 'Backspace']) {
      await page.goto(`${demo.site.base}/`);
      // Down from the hero to the shelves of titles, and along a row to one that can be
      // played (its availability dots say so).
      const onTitleCard = (p) => p.region === 'shelf' && /^\/title/.test(p.href ?? '');
      const playable = () => page.evaluate(() => /^Ready to play/.test(document.activeElement.querySelector('.pc-dots')?.getAttribute('title') ?? ''));
      for (let i = 0; i < 12 && !onTitleCard(await where(page)); i++) await page.keyboard.press('ArrowDown');
      for (let row = 0; row < 6 && !(await playable()); row++) {
        for (let i = 0; i < 10 && !(await playable()); i++) await page.keyboard.press('ArrowRight');
        if (!(await playable())) await page.keyboard.press('ArrowDown');
      }
      assert.ok(await playable(), 'a title that can be played');
      const card = await where(page);
      assert.match(card.href, /^\/title\?id=tt/);
      await Promise.all([page.waitForURL(`${demo.site.base}${card.href}`), page.keyboard.press('Enter')]);

      await page.keyboard.press('Tab');
      assert.equal((await where(page)).text, 'Skip to content');
      await page.keyboard.press('Tab');
      const play = await where(page);
      assert.match(play.text, /^(Play|Resume)/, `the first stop after the skip link: ${play.text}`);
      assert.match(play.href ?? '', /^\/watch\?id=tt/);
      // The navigation still comes before the main content on screen.
      const [nav, main] = await page.evaluate(() => ['.quor-nav', 'main'].map((s) => document.querySelector(s).getBoundingClientRect().top));
      assert.ok(nav < main && nav === 0, `navigation on top (${nav}, ${main})`);
      // Up from Play reaches the navigation.
      const up = await travel(page, 'ArrowUp', 10);
      assert.equal(up[up.length - 1].region, 'nav');

      await Promise.all([page.waitForURL(`${demo.site.base}/`), page.keyboard.press(back)]);
    }
    await page.context().close();
  });

  test('a fresh title page: the first arrow key lands on Play; episodes are reached by arrows', async () => {
    const page = await demo.page(tv);
    await page.goto(`${demo.site.base}/title?id=${demo.info.samples.playableSeries}&tab=episodes`);
    await page.keyboard.press('ArrowDown');
    assert.match((await where(page)).text, /^(Play|Resume)/);
    const down = await travel(page, 'ArrowDown', 60);
    const rows = await page.locator('.ep-row').count();
    assert.ok(rows > 1);
    assert.ok(down.some((p) => /[?&]s=\d+&e=\d+/.test(p.href ?? '')), 'an episode on the way down');
    assert.equal(down[down.length - 1].region, 'footer');
    await page.context().close();
  });

  test('text fields keep their caret keys, Down leaves them; Escape there does not leave the page', async () => {
    const page = await demo.page(tv);
    await page.goto(`${demo.site.base}/`);
    await page.goto(`${demo.site.base}/search?q=the`);
    const field = page.locator('#quorSearchPage');
    await field.focus();
    await page.keyboard.press('End');
    const caret = () => field.evaluate((el) => el.selectionStart);
    const at = await caret();
    await page.keyboard.press('ArrowLeft');
    assert.equal(await caret(), at - 1, 'ArrowLeft moved the caret');
    // Up and Down are not the field's: Down goes on to the results, Up comes back.
    await page.keyboard.press('ArrowDown');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'quorSearchPage', 'Down left the field');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'quorSearchPage', 'Up came back to it');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Backspace');
    await page.waitForTimeout(200);
    assert.match(page.url(), /\/search\?q=the$/);
    await page.context().close();
  });

  test('settings by remote: the arrows choose within a group of options and reach Save', async () => {
    const page = await demo.page(tv);
    await page.goto(`${demo.site.base}/settings`);
    const theme = page.locator('input[name=theme]');
    await theme.first().focus();
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.value), await theme.nth(1).getAttribute('value'));
    assert.ok(await theme.nth(1).isChecked(), 'the option the arrow moved to is chosen');
    const down = await travel(page, 'ArrowDown', 20);
    assert.ok(down.some((p) => p.text === 'Save settings'), `Save on the way: ${down.map((p) => p.text).join(' | ')}`);
    await page.context().close();
  });

  test('the focused card wears a thick ring and grows at 1920 px, not at 1440 px', async () => {
    for (const [viewport, big] of [[tv.viewport, true], [{ width: 1440, height: 900 }, false]]) {
      for (const colorScheme of ['dark', 'light']) {
        const page = await demo.page({ viewport, colorScheme, reducedMotion: 'reduce' });
        await page.goto(`${demo.site.base}/`);
        for (let i = 0; i < 8 && (await where(page)).region !== 'shelf'; i++) await page.keyboard.press('ArrowDown');
        // The card grows in a transition.
        if (big) await page.waitForFunction(() => new DOMMatrix(getComputedStyle(document.activeElement).transform).a > 1.05, null, { timeout: 3000 }).catch(() => {});
        else await page.waitForTimeout(400);
        const look = await page.evaluate(() => {
          const card = document.activeElement;
          const ring = getComputedStyle(card.querySelector('.pc-art')).boxShadow;
          return { scale: new DOMMatrix(getComputedStyle(card).transform).a, ring };
        });
        if (big) {
          assert.ok(look.scale >= 1.05, `scaled (${look.scale})`);
          const width = Number((/0px 0px 0px (\d+)px/.exec(look.ring) ?? [])[1]);
          assert.ok(width >= 3, `a ring of at least 3 px: ${look.ring}`);
        } else {
          assert.equal(look.scale, 1);
        }
        await page.context().close();
      }
    }
  });
});
