// One identity, one theme and the installable app, as a visitor meets them in Debian's
// Chromium over the demo catalogue: the user chip follows a profile switch; the user menu
// opens without the script; the theme toggle with and without the script is what /settings
// shows, and classic cards read in both themes; the hero's label reads in light; the site
// is installable, its service worker keeps the offline page, and a page asked for while the
// server is down shows it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, contrast } from './harness.mjs';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';

const missing = demoSiteMissing();

// A translucent "rgba(r,g,b,a)" laid over an opaque [r,g,b].
function over(css, [r, g, b]) {
  const [cr, cg, cb, a = 1] = css.match(/[\d.]+/g).map(Number);
  const mix = (c, under) => Math.round(c * a + under * (1 - a));
  return `rgb(${mix(cr, r)}, ${mix(cg, g)}, ${mix(cb, b)})`;
}

describe('one identity, one theme, an installable app', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();
  const chipName = (page) => page.locator('#quorUserChip .user-email').textContent();

  test('the user chip shows the active profile and follows a switch at once', async () => {
    const page = await demo.page();
    await page.goto(`${demo.site.base}/account`);
    const current = page.locator('.acct-profile[aria-current=true] .acct-pname');
    assert.equal(await chipName(page), await current.textContent(), 'the name the account page gives');
    const letter = await page.locator('#quorUserChip .user-avatar').textContent();
    assert.equal(letter, (await current.textContent())[0].toUpperCase());

    // Switch on the account page: the next page (a kept home page) shows the new profile.
    const before = await page.locator('#quorUserChip .user-avatar').evaluate((el) => getComputedStyle(el).backgroundColor);
    await Promise.all([page.waitForNavigation(), page.locator('.acct-profile', { hasText: 'Family' }).click()]);
    assert.equal(await chipName(page), 'Family');
    await page.goto(`${demo.site.base}/`);
    assert.equal(await chipName(page), 'Family');
    const after = await page.locator('#quorUserChip .user-avatar').evaluate((el) => getComputedStyle(el).backgroundColor);
    assert.notEqual(after, before, 'each profile has its own colour');
    assert.ok(contrast('rgb(255, 255, 255)', after) >= 4.5, `white letter on ${after}`);

    // And back from the user menu, staying on the page.
    await page.click('#quorUserChip');
    const main = page.locator('#quorProfiles button', { hasText: 'Main' });
    await main.waitFor();
    await Promise.all([page.waitForNavigation(), main.click()]);
    assert.equal(new URL(page.url()).pathname, '/');
    assert.equal(await chipName(page), 'Main');
    await page.context().close();
  });

  test('without the script the user menu opens, by mouse and by keyboard', async () => {
    const page = await demo.page({ javaScriptEnabled: false });
    await page.goto(`${demo.site.base}/`);
    const drop = page.locator('#quorUserDrop');
    assert.equal(await drop.isVisible(), false);
    await page.click('#quorUserChip');
    assert.equal(await drop.isVisible(), true);
    for (const item of ['Settings', 'Account', 'Sign out']) {
      assert.equal(await drop.getByText(item, { exact: true }).isVisible(), true, item);
    }
    await page.click('#quorUserChip');
    assert.equal(await drop.isVisible(), false, 'the chip closes it again');

    // The keyboard: the chip is a focusable summary; Enter opens it, Tab reaches its items.
    await page.locator('#quorUserChip').focus();
    await page.keyboard.press('Enter');
    assert.equal(await drop.isVisible(), true);
    assert.equal(await page.locator('#quorUserMenu').evaluate((d) => d.open), true);
    await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => document.getElementById('quorUserDrop').contains(document.activeElement)));
    // A screen reader meets a disclosure that says whether it is open (the browser's own
    // accessibility tree).
    const cdp = await page.context().newCDPSession(page);
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#quorUserChip' });
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    const expanded = nodes[0].properties?.find((p) => p.name === 'expanded')?.value.value;
    assert.equal(expanded, true, JSON.stringify(nodes[0]));
    assert.match(nodes[0].name.value, /Main/, 'named by the profile');
    await page.context().close();
  });

  const textColours = (page, selector) => page.locator(selector).first().evaluate((el) => {
    let bg = 'rgba(0, 0, 0, 0)';
    for (let at = el; at && /rgba\(.*, 0\)$|transparent/.test(bg); at = at.parentElement) bg = getComputedStyle(at).backgroundColor;
    if (/rgba\(.*, 0\)$/.test(bg)) bg = getComputedStyle(document.body).backgroundColor;
    return [getComputedStyle(el).color, bg];
  });

  async function classicCardsReadable(page, theme) {
    await page.waitForFunction((t) => getComputedStyle(document.body).backgroundColor !== '' &&
      window.quorTheme() === t, theme);
    // The colours change with a short transition: read them once it has ended.
    await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
    const [fg, bg] = await textColours(page, '.dvc-card .dvc-t');
    assert.ok(contrast(fg, bg) >= 4.5, `${theme}: classic card title ${fg} on ${bg}`);
  }

  test('the theme toggle with the script keeps the settings choice; classic cards follow', async () => {
    const page = await demo.page({ colorScheme: 'dark' });
    await page.context().addCookies([{ name: 'quor_card', value: 'classic', url: demo.site.base }]);
    await page.goto(`${demo.site.base}/`);
    assert.ok(await page.locator('.dvc-card').count() > 0, 'classic cards');
    await classicCardsReadable(page, 'dark');
    let navigated = false;
    page.on('framenavigated', () => { navigated = true; });
    const saved = page.waitForResponse((r) => r.url().endsWith('/settings') && r.request().method() === 'POST');
    await page.click('#themeToggle');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal((await saved).status(), 200);
    assert.equal(navigated, false, 'flipped in place');
    await classicCardsReadable(page, 'light');
    assert.equal(await page.evaluate(() => document.activeElement?.closest('#themeToggle') !== null), true,
      'the focus stays on the toggle');

    await page.goto(`${demo.site.base}/settings`);
    assert.ok(await page.isChecked('input[name=theme][value=light]'), '/settings shows the same choice');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light', 'drawn light by the server');
    // Back to dark from the toggle; a kept home page is not served in the other theme.
    await page.goto(`${demo.site.base}/`);
    const back = page.waitForResponse((r) => r.url().endsWith('/settings'));
    await page.click('#themeToggle');
    await back;
    await page.reload();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    await page.context().close();
  });

  test('the theme toggle without the script posts the same choice and comes back', async () => {
    const page = await demo.page({ colorScheme: 'light', javaScriptEnabled: false });
    await page.context().addCookies([{ name: 'quor_card', value: 'classic', url: demo.site.base }]);
    await page.goto(`${demo.site.base}/browse?kind=movies`);
    // A light system shows the way to dark only.
    assert.equal(await page.locator('#themeToggle .to-dark').isVisible(), true);
    assert.equal(await page.locator('#themeToggle .to-light').isVisible(), false);
    await Promise.all([page.waitForNavigation(), page.click('#themeToggle')]);
    assert.equal(new URL(page.url()).pathname + new URL(page.url()).search, '/browse?kind=movies');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.equal(await page.locator('#themeToggle .to-light').isVisible(), true);
    const [fg, bg] = await textColours(page, '.dvc-card .dvc-t');
    assert.ok(contrast(fg, bg) >= 4.5, `dark on a light system: classic card title ${fg} on ${bg}`);
    await page.goto(`${demo.site.base}/settings`);
    assert.ok(await page.isChecked('input[name=theme][value=dark]'));
    await page.context().close();
  });

  test('the hero label reads in the light theme whatever the picture behind it', async () => {
    const page = await demo.page({ colorScheme: 'light' });
    await page.goto(`${demo.site.base}/`);
    const label = page.locator('.hero-eyebrow').first();
    assert.ok(await page.locator('.hero-eyebrow').count() > 0, 'the home hero has a label');
    // A label that is a logo is white (logos are made to sit on pictures); else its text colour.
    const [fg, backing] = await label.evaluate((el) => [el.querySelector('img') ? 'rgb(255, 255, 255)' : getComputedStyle(el).color,
      getComputedStyle(el).backgroundColor]);
    for (const picture of [[0, 0, 0], [255, 255, 255], [128, 128, 128], [29, 29, 31]]) {
      assert.ok(contrast(fg, over(backing, picture)) >= 4.5, `${fg} on ${backing} over ${picture}`);
    }
    await page.context().close();
  });

  test('installable: manifest, service worker, and the offline page when the server is gone', async () => {
    // Installability is judged outside incognito: a browser profile of its own.
    const profile = mkdtempSync(join(tmpdir(), 'quor-app-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true, viewport: { width: 1440, height: 900 },
    });
    await context.addCookies(demo.signedIn.cookies);
    const page = await context.newPage();
    await page.goto(`${demo.site.base}/`);
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    assert.equal(scope, `${demo.site.base}/`);
    const manifest = await page.evaluate(async () => {
      const href = document.querySelector("link[rel='manifest']").href;
      return (await fetch(href, { credentials: 'omit' })).json();
    });
    assert.equal(manifest.display, 'standalone');
    assert.deepEqual(manifest.icons.map((i) => `${i.sizes} ${i.purpose}`), ['192x192 any', '512x512 any', '512x512 maskable']);
    const cdp = await context.newCDPSession(page);
    let errors = [];
    for (let i = 0; i < 20; ++i) {  // the browser fetches the manifest and icons on its own time
      ({ installabilityErrors: errors } = await cdp.send('Page.getInstallabilityErrors'));
      if (errors.length === 0) break;
      await page.waitForTimeout(250);
    }
    assert.deepEqual(errors, [], JSON.stringify(errors));
    const kept = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = await caches.open(names.find((n) => n.startsWith('quor-shell-')));
      return (await cache.keys()).map((r) => new URL(r.url).pathname);
    });
    assert.ok(kept.includes('/offline') && kept.includes('/icons/icon-512.png'), kept.join(' '));
    assert.ok(!kept.includes('/'), 'no private page is kept');

    await demo.site.stop();
    await page.goto(`${demo.site.base}/title?id=tt7100001`);
    assert.equal(await page.locator('h1').textContent(), 'You are offline');
    await page.screenshot({ path: `${process.env.QUOR_BUILD_DIR}/app-offline.png` });
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  });
});
