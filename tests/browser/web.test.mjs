// The web front in Debian's Chromium: sign-in, home page, theme, shelves, hero, user
// menu, the narrow-screen tab bar, and pages with the script blocked.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, prerequisitesMissing, signIn, startSite } from './harness.mjs';

const missing = prerequisitesMissing();

describe('web front in a browser', { skip: missing ?? false }, () => {
  let site;
  let browser;
  let signedIn;  // cookies of one sign-in, shared by the tests that start signed in

  before(async () => {
    site = await startSite();
    browser = await launchBrowser();
    const context = await browser.newContext();
    await signIn(await context.newPage(), site.base, '/');
    signedIn = await context.storageState();
    await context.close();
  });
  after(async () => {
    await browser?.close();
    site?.stop();
  });

  async function signedInPage(options = {}) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, storageState: signedIn, ...options });
    const page = await context.newPage();
    await page.goto(`${site.base}/`);
    await page.mouse.move(2, 2);
    return { context, page };
  }

  test('signing in lands on the home page with a hero and shelves of cards', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${site.base}/specimen`);
    assert.match(page.url(), /\/login\?next=%2Fspecimen$/);
    await page.fill('input[name=password]', 'wrong');
    await Promise.all([page.waitForNavigation(), page.click('.login-card button[type=submit]')]);
    assert.equal(await page.locator('.login-err').count(), 1);
    await signIn(page, site.base, '/');
    assert.equal(new URL(page.url()).pathname, '/');
    assert.ok(await page.locator('.quor-hero .hero-slide').count() >= 1);
    assert.ok(await page.locator('.quor-shelf .shelf-row .quor-card').count() > 10);
    const cookies = await context.cookies();
    const pw = cookies.find((c) => c.name === 'quor_pw');
    assert.ok(pw && pw.httpOnly, 'the password cookie is HttpOnly');
    assert.equal(await page.evaluate(() => document.cookie.includes('quor_pw')), false);
    await context.close();
  });

  test('the content security policy lets every script of ours run and blocks none', async () => {
    const { context, page } = await signedInPage();
    const violations = [];
    page.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) violations.push(m.text()); });
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (e) => console.log(`Content Security Policy: ${e.violatedDirective} ${e.blockedURI}`));
    });
    for (const path of ['/', '/specimen', '/login', '/settings', '/no/such/page']) {
      const response = await page.goto(`${site.base}${path}`);
      if (path === '/') assert.match(response.headers()['content-security-policy'] ?? '', /script-src 'self' 'sha256-/);
      await page.waitForLoadState('load');
    }
    await page.goto(`${site.base}/`);
    assert.equal(await page.evaluate(() => typeof window.quorTheme), 'function', 'the page script ran');
    assert.equal(violations.length, 0, violations.slice(0, 3).join('\n'));
    await context.close();
  });

  test('the theme toggle flips the theme and the choice survives a reload', async () => {
    const { context, page } = await signedInPage({ colorScheme: 'dark' });
    const theme = () => page.evaluate(() => window.quorTheme());
    assert.equal(await theme(), 'dark');
    const bgBefore = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    // The page flips at once; the choice is saved by the form sent in the background.
    const saved = page.waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/settings');
    await page.click('#themeToggle');
    assert.equal(await theme(), 'light');
    assert.notEqual(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), bgBefore);
    assert.ok((await saved).status() < 400);
    await page.reload();
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
    await context.close();
  });

  test('shelf arrows appear when a row overflows', async () => {
    const { context, page } = await signedInPage();
    const shelf = page.locator('.quor-shelf').nth(1);
    const wrap = shelf.locator('.shelf-wrap');
    assert.equal(await shelf.locator('.shelf-nav.prev').getAttribute('hidden'), '');
    assert.equal(await shelf.locator('.shelf-nav.next').getAttribute('hidden'), null);
    assert.match(await wrap.getAttribute('class'), /can-next/);
    await wrap.hover();
    await shelf.locator('.shelf-nav.next').click();
    await page.waitForFunction((el) => el.scrollLeft > 100, await shelf.locator('.shelf-row').elementHandle());
    await page.waitForFunction((el) => !el.querySelector('.shelf-nav.prev').hidden, await wrap.elementHandle());
    await context.close();
  });

  test('the hero advances by itself', async () => {
    const { context, page } = await signedInPage();
    const current = () => page.evaluate(() =>
      Array.from(document.querySelectorAll('.hero-dot')).findIndex((d) => d.classList.contains('on')));
    assert.equal(await current(), 0);
    await page.waitForFunction(() => document.querySelectorAll('.hero-dot')[1].classList.contains('on'),
      null, { timeout: 12000 });
    await context.close();
  });

  test('the user menu opens on a click and closes with Escape', async () => {
    const { context, page } = await signedInPage();
    const drop = page.locator('#quorUserDrop');
    assert.equal(await drop.isVisible(), false);
    await page.click('#quorUserChip');
    assert.equal(await drop.isVisible(), true);
    assert.equal(await page.getAttribute('#quorUserChip', 'aria-expanded'), 'true');
    await page.keyboard.press('Escape');
    assert.equal(await drop.isVisible(), false);
    assert.equal(await page.getAttribute('#quorUserChip', 'aria-expanded'), 'false');
    await context.close();
  });

  test('a narrow screen shows the bottom tab bar instead of the top tabs', async () => {
    const { context, page } = await signedInPage({ viewport: { width: 390, height: 844 } });
    assert.equal(await page.locator('.quor-tabbar').isVisible(), true);
    assert.equal(await page.locator('.quor-tabs').isVisible(), false);
    const box = await page.locator('.quor-tabbar').boundingBox();
    assert.ok(box.y + box.height >= 840, 'the tab bar sits at the bottom');
    await page.setViewportSize({ width: 1440, height: 900 });
    assert.equal(await page.locator('.quor-tabbar').isVisible(), false);
    await context.close();
  });

  test('pages work with the script blocked', async () => {
    const { context, page } = await signedInPage({ javaScriptEnabled: false });
    assert.ok(await page.locator('.hero-slide').count() >= 2);
    const row = page.locator('.quor-shelf .shelf-row').nth(1);
    const overflow = await row.evaluate((el) => el.scrollWidth - el.clientWidth);
    assert.ok(overflow > 0, 'the shelf row scrolls by itself');
    assert.equal(await page.locator('.shelf-nav.next').first().isVisible(), false);
    await page.goto(`${site.base}/specimen`);
    assert.ok(await page.locator('.sg-row .quor-btn').count() === 6);
    await context.close();
  });
});
