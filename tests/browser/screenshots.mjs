// Takes screenshots of the home, specimen and sign-in pages in every view of views.mjs,
// into the folder given as argument (default ./screenshots).
//   QUOR_BUILD_DIR=build node tests/browser/screenshots.mjs /tmp/shots
import { mkdirSync } from 'node:fs';
import { launchBrowser, signIn, startSite } from './harness.mjs';
import { forEachView } from './views.mjs';

const out = process.argv[2] || new URL('./screenshots', import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const site = await startSite();
const browser = await launchBrowser();
try {
  await forEachView(browser, async (page, view) => {
    await page.goto(`${site.base}/login`);
    await page.screenshot({ path: `${out}/login-${view}.png` });
    await signIn(page, site.base, '/');
    for (const [name, path] of [['home', '/'], ['specimen', '/specimen'], ['notfound', '/no-such-page']]) {
      await page.goto(`${site.base}${path}`);
      await page.waitForTimeout(300);
      await page.screenshot({ path: `${out}/${name}-${view}.png`, fullPage: name === 'specimen' });
    }
  });
} finally {
  await browser.close();
  site.stop();
}
console.log(`screenshots in ${out}`);
