// Takes screenshots of the browse, search and person pages over the demo catalogue, dark
// and light, at 1440 px and 390 px wide, into the folder given as argument.
//   QUOR_BUILD_DIR=build node tests/browser/browse_screenshots.mjs /tmp/shots
import { mkdirSync } from 'node:fs';
import { launchBrowser, signIn } from './harness.mjs';
import { startDemoSite } from './demo_site.mjs';

const out = process.argv[2] || new URL('./screenshots', import.meta.url).pathname;
mkdirSync(out, { recursive: true });
const site = await startDemoSite();
const browser = await launchBrowser();
const pages = [
  ['browse', '/browse?kind=movies'],
  ['browse-page2', '/browse?kind=series&list=All%20Series%20A-Z&page=2'],
  ['search', '/search?q=the'],
  ['search-none', '/search?q=zzqqxx'],
  ['search-empty', '/search'],
  ['person', '/person?id=nm7300001'],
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
        await page.screenshot({ path: `${out}/${name}-${scheme}-${width}.png`, fullPage: name === 'browse-page2' });
      }
      await context.close();
    }
  }
} finally {
  await browser.close();
  await site.stop();
}
console.log(`screenshots in ${out}`);
