// The shell and the home page as people use them, in Debian's Chromium over the demo
// catalogue: the later shelves arriving as the visitor scrolls (and as pages without the
// script), the skip link and the shelf keyboard model, the hero's focus order and pause
// control, the user menu, the light theme's primary button by both routes into light, and
// the signed-out sign-in page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';
import { contrast } from './harness.mjs';

const missing = demoSiteMissing();

describe('the shell and the home page by keyboard and in both themes', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  async function homePage(options = {}) {
    const page = await demo.page(options);
    await page.goto(`${demo.site.base}/`);
    return page;
  }
  // Scrolls to each "More" block until the home page has drawn all its shelves.
  async function loadAllShelves(page) {
    while (await page.locator('[data-more]').count()) {
      const before = await page.locator('.shelf-row').count();
      await page.evaluate(() => document.querySelector('[data-more]')?.scrollIntoView());
      await page.waitForFunction((n) => document.querySelectorAll('.shelf-row').length > n, before);
    }
    await page.evaluate(() => window.scrollTo(0, 0));
  }
  const focused = (page) => page.evaluate(() => {
    const el = document.activeElement;
    return { tag: el.tagName, cls: el.className, text: el.textContent.trim(), inFooter: !!el.closest('footer'),
      row: el.closest('.shelf-row') ? Array.prototype.indexOf.call(document.querySelectorAll('.shelf-row'), el.closest('.shelf-row')) : -1,
      index: el.parentElement ? Array.prototype.indexOf.call(el.parentElement.children, el) : -1 };
  });

  test('a reload answered 304 keeps the page and its scripts', async () => {
    const page = await homePage();
    const blocked = [];
    page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) blocked.push(m.text()); });
    const reload = await page.reload();
    assert.equal(reload.status(), 200, 'the kept page, as the browser shows it');
    assert.equal(await reload.request().headerValue('if-none-match') !== null, true, 'the reload was conditional');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('js')), true);
    assert.deepEqual(blocked, []);
    await page.context().close();
  });

  test('the skip link is the first stop and leads past the navigation', async () => {
    const page = await homePage();
    await page.keyboard.press('Tab');
    const first = await focused(page);
    assert.equal(first.text, 'Skip to content');
    assert.ok(await page.locator('.skip-link').isVisible(), 'shown while focused');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    const next = await page.evaluate(() => !!document.activeElement.closest('main'));
    assert.ok(next, 'the next stop is inside main');
    await page.context().close();
  });

  test('the first shelves come with the page, the others as the visitor scrolls to them', async () => {
    const page = await homePage();
    const failed = [];
    page.on('requestfailed', (r) => failed.push(r.url()));
    page.on('response', (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); });
    const first = await page.locator('.shelf-row').count();
    assert.equal(first, 6, 'continue watching, My List and four shelves');
    assert.equal(await page.locator('.home-more a').textContent(), 'More');

    // Down from the last shelf drawn with the page goes into the first one that came later:
    // focus brings that shelf into view, and with it the next part.
    await page.locator('.shelf-row').last().locator('a').first().focus();
    await page.waitForFunction((n) => document.querySelectorAll('.shelf-row').length > n, first);
    await page.keyboard.press('ArrowDown');
    assert.equal((await focused(page)).row, first, 'Down reaches the new shelf');
    const added = page.locator('.shelf-row').nth(first);
    assert.equal(await added.evaluate((r) => r.querySelectorAll('a[tabindex="0"]').length), 1, 'the new shelf is one stop');
    await page.waitForFunction((i) => document.querySelectorAll('.shelf-wrap')[i].classList.contains('can-next'), first);

    await loadAllShelves(page);
    assert.ok((await page.locator('.shelf-row').count()) > 20, 'every shelf is reachable by scrolling');
    assert.equal(page.url(), `${demo.site.base}/`, 'no navigation');
    assert.deepEqual(failed, []);
    await page.context().close();

    // Without the script the link opens the next part as a page, which links to the part after.
    const plain = await homePage({ javaScriptEnabled: false });
    await plain.locator('.home-more a').click();
    await plain.waitForURL(/\?from=4$/);
    assert.equal(await plain.locator('.shelf-row').count(), 6);
    assert.equal(await plain.locator('.hero-slide').count(), 0);
    assert.match(await plain.locator('.home-more a').getAttribute('href'), /\?from=10$/);
    await plain.context().close();
  });

  test('each shelf is one stop: arrows move inside it and between shelves, under 80 presses to the footer', async () => {
    const page = await homePage();
    await loadAllShelves(page);
    const rows = await page.locator('.shelf-row').count();
    assert.ok(rows > 10, `the demo home has many shelves (${rows})`);
    const stops = await page.$$eval('.shelf-row', (list) => list.map((r) =>
      Array.prototype.filter.call(r.querySelectorAll('a[href],button'), (el) => el.tabIndex >= 0).length));
    assert.deepEqual([...new Set(stops)], [1], 'one card per shelf in the tab order');

    let presses = 0;
    let reached = false;
    while (presses < 200) {
      await page.keyboard.press('Tab');
      presses++;
      if ((await focused(page)).inFooter) { reached = true; break; }
    }
    assert.ok(reached, 'the footer is reachable');
    console.log(`${presses} Tab presses from the top of the home page to the footer`);
    assert.ok(presses < 80, `${presses} Tab presses from the top to the footer`);

    // Into the first poster shelf; Right, End, Home; Down keeps the column.
    await page.locator('.shelf-row.poster').first().locator('a').first().focus();
    const start = await focused(page);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    let at = await focused(page);
    assert.equal(at.row, start.row);
    assert.equal(at.index, 2);
    const third = await page.evaluate(() => document.activeElement.getBoundingClientRect().left);
    await page.keyboard.press('ArrowDown');
    at = await focused(page);
    assert.equal(at.row, start.row + 1, 'Down goes to the next shelf');
    const below = await page.evaluate(() => document.activeElement.getBoundingClientRect().left);
    assert.ok(Math.abs(below - third) < 120, `column kept (${third} vs ${below})`);
    await page.keyboard.press('ArrowUp');
    assert.equal((await focused(page)).row, start.row);
    await page.keyboard.press('End');
    const count = await page.locator('.shelf-row').nth(start.row).locator('> a').count();
    assert.equal((await focused(page)).index, count - 1);
    await page.keyboard.press('Home');
    assert.equal((await focused(page)).index, 0);
    // Tab leaves the shelf; Shift+Tab comes back to the card it left.
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Tab');
    assert.notEqual((await focused(page)).row, start.row);
    await page.keyboard.press('Shift+Tab');
    at = await focused(page);
    assert.deepEqual([at.row, at.index], [start.row, 1]);
    await page.context().close();
  });

  test('only the visible slide of the hero takes focus; the pause control stops auto-advance', async () => {
    const page = await homePage();
    const slides = page.locator('.hero-slide');
    assert.ok((await slides.count()) > 1);
    const inert = await slides.evaluateAll((list) => list.map((s) => s.inert));
    assert.deepEqual(inert, inert.map((_, k) => k !== 0), 'every slide but the first is inert');

    const pause = page.locator('.hero-pause');
    assert.ok(await pause.isVisible(), 'a visible pause control');
    assert.equal(await pause.getAttribute('aria-pressed'), 'false');
    const box = await page.locator('.hero-dot').first().boundingBox();
    assert.ok(box.width >= 24 && box.height >= 24, `dot target ${box.width}x${box.height}`);
    assert.equal(await page.locator('.hero-dot').first().getAttribute('aria-current'), 'true');

    // Tab order through the hero: the slide's Play, its watchlist toggle, one dot, pause.
    await page.locator('.skip-link').focus();
    await page.keyboard.press('Enter');
    const order = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => {
        const el = document.activeElement;
        const slide = el.closest('.hero-slide');
        return `${el.className.split(' ')[0] || el.tagName}${slide ? `@${slide.id}` : ''}`;
      }));
    }
    assert.deepEqual(order, ['quor-btn@heroSlide1', 'quor-btn@heroSlide1', 'hero-dot', 'hero-pause']);
    assert.equal(await pause.getAttribute('aria-pressed'), 'true', 'focusing the hero stopped auto-advance for good');
    await page.keyboard.press('Space');
    assert.equal(await pause.getAttribute('aria-pressed'), 'false', 'play again');
    await page.keyboard.press('Space');
    assert.equal(await pause.getAttribute('aria-pressed'), 'true');

    // Arrow keys on the dots show another slide, and only that one is reachable.
    await page.locator('.hero-dot').first().focus();
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelectorAll('.hero-slide')[1].inert === false);
    assert.equal(await page.locator('.hero-dot').nth(1).getAttribute('aria-current'), 'true');
    assert.equal(await slides.first().evaluate((s) => s.inert), true);
    await page.context().close();
  });

  test('the hero auto-advances until paused', async () => {
    const page = await homePage();
    await page.evaluate(() => { window.__t = Date.now(); });
    await page.waitForFunction(() => document.querySelector('.hero-dot[aria-current]') !== document.querySelector('.hero-dot'),
      null, { timeout: 9000 });
    await page.locator('.hero-pause').click();
    const at = await page.locator('.hero-dot[aria-current]').getAttribute('aria-label');
    await page.mouse.move(0, 0);
    await page.waitForTimeout(7600);
    assert.equal(await page.locator('.hero-dot[aria-current]').getAttribute('aria-label'), at, 'stays while paused');
    await page.context().close();
  });

  test('the user menu is a disclosure: Escape closes it and returns to its button, leaving it closes it', async () => {
    const page = await homePage();
    const chip = page.locator('#quorUserChip');
    await chip.click();
    assert.equal(await chip.getAttribute('aria-expanded'), 'true');
    await page.locator('#quorUserDrop a').first().focus();
    await page.keyboard.press('Escape');
    assert.equal(await chip.getAttribute('aria-expanded'), 'false');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'quorUserChip');
    await page.keyboard.press('Enter');
    assert.equal(await chip.getAttribute('aria-expanded'), 'true');
    await page.locator('#themeToggle button:visible').focus();
    assert.equal(await chip.getAttribute('aria-expanded'), 'false', 'closed when the focus left');
    assert.equal(await page.locator('[role=menu],[role=menuitem]').count(), 0);
    await page.context().close();
  });

  test('the primary button is readable in light by the OS preference and by the toggle', async () => {
    const colours = async (page, selector) => page.locator(selector).first().evaluate((el) => {
      const s = getComputedStyle(el);
      return [s.color, s.backgroundColor];
    });
    // The OS preference, signed out: the sign-in button on its card.
    const osCtx = await demo.browser.newContext({ colorScheme: 'light' });
    const os = await osCtx.newPage();
    await os.goto(`${demo.site.base}/login`);
    const [fg, bg] = await colours(os, '.login-card .quor-btn');
    assert.ok(contrast(fg, bg) >= 4.5, `sign-in button ${fg} on ${bg}`);
    const card = await os.locator('.login-card').evaluate((el) => getComputedStyle(el).backgroundColor);
    assert.ok(contrast(bg, card) >= 3, `the button stands out from its card (${bg} on ${card})`);
    const osHome = await demo.browser.newContext({ colorScheme: 'light', storageState: demo.signedIn });
    const osPage = await osHome.newPage();
    await osPage.goto(`${demo.site.base}/`);
    const byOs = await colours(osPage, '.hero-actions .quor-btn');

    // The toggle, from a dark system.
    const page = await homePage({ colorScheme: 'dark' });
    await page.locator('#themeToggle').click();
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
    // The colours change with a short transition: read them once it has ended.
    let byToggle = await colours(page, '.hero-actions .quor-btn');
    for (let i = 0; i < 20 && JSON.stringify(byToggle) !== JSON.stringify(byOs); ++i) {
      await page.waitForTimeout(100);
      byToggle = await colours(page, '.hero-actions .quor-btn');
    }
    assert.deepEqual(byToggle, byOs, 'one look for light, however it was chosen');
    assert.ok(contrast(...byToggle) >= 4.5);
    await Promise.all([osCtx.close(), osHome.close(), page.context().close()]);
  });

  test('a signed-out visitor sees the brand and the form, nothing of the account or the sections', async () => {
    const context = await demo.browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    for (const path of ['/login', '/no-such-page']) {
      await page.goto(`${demo.site.base}${path}`);
      assert.equal(await page.locator('.quor-brand').count(), 1, path);
      assert.equal(await page.locator('#quorUserMenu, .user-chip').count(), 0, `${path}: no account chip`);
      assert.equal(await page.getByText('Sign out').count(), 0, `${path}: no sign out`);
      assert.equal(await page.locator('.quor-tabs a, .quor-tabbar, .quor-search').count(), 0, `${path}: no navigation`);
    }
    await page.goto(`${demo.site.base}/login`);
    assert.equal(await page.locator('input[name=password]').count(), 1);
    await context.close();
  });

  test('shelf titles are readable and unique; every genre is a chip leading to browse', async () => {
    const page = await homePage();
    await loadAllShelves(page);
    const titles = await page.$$eval('.shelf-title', (list) => list.map((h) => h.textContent));
    assert.equal(new Set(titles).size, titles.length, `no two shelves share a title: ${titles.join(' | ')}`);
    for (const t of titles) assert.doesNotMatch(t, /[a-z][A-Z]/, `readable title: ${t}`);
    assert.ok(titles.includes('Popular Movies'));
    const chips = page.locator('.genre-row a.chip');
    assert.ok((await chips.count()) >= 10);
    const href = await chips.last().getAttribute('href');
    assert.match(href, /^\/browse\?row=genre-/);
    const dots = page.locator('.pc-dots').first();
    assert.match(await dots.getAttribute('title'), /^Ready to play/, 'the dots speak of playing, not of servers');
    const rows = await page.$$eval('.quor-shelf', (list) => list.map((s) => [...s.querySelectorAll('.shelf-row a[href]')].map((a) => `${a.getAttribute('href')} `).join('')));
    rows.forEach((row, i) => assert.ok(!row || !rows.slice(0, i).some((r) => r.startsWith(row)), `shelf ${i} repeats an earlier one`));
    assert.ok(await page.locator('#dotsLegend').isVisible(), 'a legend on the home page');
    assert.equal(await page.locator('h1').count(), 1, 'one h1');
    await page.context().close();
  });
});
