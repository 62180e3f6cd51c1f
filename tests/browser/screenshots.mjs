// Takes screenshots of the home, specimen and sign-in pages, dark and light, at 1440 px
// and 390 px wide, into the folder given as argument (default ./screenshots).
//   QUOR_BUILD_DIR=build node tests/browser/screenshots.mjs /tmp/shots
import { mkdirSync } from 'node:fs';
import { launchBrowser, signIn, startSite } from './harness.mjs';

const out = process.argv[2] || new URL('./screenshots', import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const site = await startSite();
const browser = await launchBrowser();
try {
  for (const width of [1440, 390]) {
    for (const scheme of ['dark', 'light']) {
      const context = await browser.newContext({ viewport: { width, height: width > 600 ? 900 : 844 }, colorScheme: scheme });
      const page = await context.newPage();
      await page.goto(`${site.base}/login`);
      await page.screenshot({ path: `${out}/login-${scheme}-${width}.png` });
      await signIn(page, site.base, '/');
      for (const [name, path] of [['home', '/'], ['specimen', '/specimen'], ['notfound', '/no-such-page']]) {
        await page.goto(`${site.base}${path}`);
        await page.waitForTimeout(300);
        await page.screenshot({ path: `${out}/${name}-${scheme}-${width}.png`, fullPage: name === 'specimen' });
      }
      await context.close();
    }
  }
} finally {
  await browser.close();
  site.stop();
}
console.log(`screenshots in ${out}`);
