// Screenshots of the /watch player for a person to look at: 390 and 1440 px wide, dark and
// light, paused with the controls showing, with the key overview, and at an episode's end.
//   QUOR_BUILD_DIR=build node tests/browser/watch_screens.mjs OUT_DIR
import { launchBrowser, signIn } from './harness.mjs';
import { startDemoSite } from './demo_site.mjs';

const out = process.argv[2] || '.';
const site = await startDemoSite();
const browser = await launchBrowser();
try {
  const info = await (await fetch(`${site.demoBase}/_demo/info`)).json();
  const login = await browser.newContext();
  await signIn(await login.newPage(), site.base, '/');
  const state = await login.storageState();
  for (const width of [390, 1440]) {
    for (const scheme of ['dark', 'light']) {
      const context = await browser.newContext({ viewport: { width, height: width < 500 ? 844 : 900 }, colorScheme: scheme, storageState: state });
      const page = await context.newPage();
      await page.goto(`${site.base}/watch?id=${info.samples.playableSeries}&s=1&e=1`);
      await page.waitForFunction(() => document.getElementById('video').readyState >= 2);
      await page.$eval('#video', (v) => { v.pause(); v.currentTime = 12; });
      await page.waitForTimeout(400);
      await page.screenshot({ path: `${out}/watch-${width}-${scheme}.png` });
      await page.keyboard.press('?');
      await page.screenshot({ path: `${out}/watch-keys-${width}-${scheme}.png` });
      await page.keyboard.press('Escape');
      await page.$eval('#video', (v) => { v.currentTime = v.duration - 0.2; v.play(); });
      await page.locator('#next').waitFor({ state: 'visible' });
      await page.screenshot({ path: `${out}/watch-next-${width}-${scheme}.png` });
      await page.goto(`${site.base}/watch?id=${info.samples.unplayable}`);
      await page.screenshot({ path: `${out}/watch-none-${width}-${scheme}.png` });
      await context.close();
    }
  }
} finally {
  await browser.close();
  await site.stop();
}
