// Screenshots of the account and settings pages over the demo catalogue, dark and light,
// at 1440 px and 390 px wide, into the folder given as argument (default ./screenshots).
//   QUOR_BUILD_DIR=build node tests/browser/account_screens.mjs /tmp/shots
import { mkdirSync } from 'node:fs';
import { launchBrowser, signIn } from './harness.mjs';
import { startDemoSite } from './demo_site.mjs';

const out = process.argv[2] || new URL('./screenshots', import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const site = await startDemoSite();
const browser = await launchBrowser();
try {
  for (const width of [1440, 390]) {
    for (const scheme of ['dark', 'light']) {
      const context = await browser.newContext({ viewport: { width, height: width > 600 ? 900 : 844 }, colorScheme: scheme });
      const page = await context.newPage();
      await signIn(page, site.base, '/');
      for (const [name, path] of [['home', '/'], ['account', '/account'], ['settings', '/settings']]) {
        await page.goto(`${site.base}${path}`);
        await page.waitForTimeout(400);
        await page.screenshot({ path: `${out}/${name}-${scheme}-${width}.png`, fullPage: name !== 'home' });
      }
      await page.goto(`${site.base}/`);
      await page.click('#quorUserChip');
      await page.locator('#quorProfiles button').first().waitFor();
      await page.screenshot({ path: `${out}/menu-${scheme}-${width}.png` });
      await context.close();
    }
  }
} finally {
  await browser.close();
  await site.stop();
}
console.log(`screenshots in ${out}`);
