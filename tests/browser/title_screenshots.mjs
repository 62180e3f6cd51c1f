// Takes screenshots of a movie and a series title page (Overview and Episodes) and of
// the title 404 page, dark and light, at 1440 px and 390 px wide, over the demo catalogue.
//   QUOR_BUILD_DIR=build node tests/browser/title_screenshots.mjs /tmp/shots
import { mkdirSync } from 'node:fs';
import { launchBrowser, signIn } from './harness.mjs';
import { startDemoSite } from './demo_site.mjs';

const out = process.argv[2] || new URL('./screenshots', import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const site = await startDemoSite();
const browser = await launchBrowser();
const pages = [
  ['title-movie', '/title?id=tt7100001'],
  ['title-series', '/title?id=tt7200003'],
  ['title-episodes', '/title?id=tt7200003&season=2&tab=episodes'],
  ['title-notfound', '/title?id=tt0000001'],
];
try {
  for (const width of [1440, 390]) {
    for (const scheme of ['dark', 'light']) {
      const context = await browser.newContext({ viewport: { width, height: width > 600 ? 900 : 844 }, colorScheme: scheme });
      const page = await context.newPage();
      await signIn(page, site.base, '/');
      for (const [name, path] of pages) {
        await page.goto(`${site.base}${path}`);
        await page.waitForTimeout(300);
        await page.screenshot({ path: `${out}/${name}-${scheme}-${width}.png`, fullPage: true });
      }
      await context.close();
    }
  }
} finally {
  await browser.close();
  await site.stop();
}
console.log(`screenshots in ${out}`);
