// Screenshots of the /watch player and the title page's play states for a person to look
// at: 390 and 1440 px wide, dark and light; the player paused with the controls showing,
// with the key overview, with its menu, at an episode's end, at a movie's end, with the
// script blocked and for a title with nothing to play; title pages resuming a movie and a
// series episode, an episode list with progress and ticks, and a title Not available.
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
  // Places to resume: a movie at 0:37, an episode at 0:20 after a watched one.
  const setup = await login.newPage();
  await setup.goto(`${site.base}/`);
  await setup.evaluate(async ({ movie, series }) => {
    const post = (path, fields) => fetch(path, { method: 'POST', body: new URLSearchParams(fields) });
    await post('/progress', { id: movie, position: '37', duration: '60' });
    await post('/watched', { id: series, s: '1', e: '1', duration: '60', action: 'watched', back: '/' });
    await post('/progress', { id: series, s: '1', e: '2', position: '20', duration: '60' });
  }, { movie: info.samples.directMovie, series: info.samples.playableSeries });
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

      await page.goto(`${site.base}/watch?id=${info.samples.directMovie}&t=12`);
      await page.waitForFunction(() => document.getElementById('video').readyState >= 2);
      await page.$eval('#video', (v) => v.pause());
      await page.click('#menuBtn');
      await page.screenshot({ path: `${out}/watch-menu-${width}-${scheme}.png` });
      await page.keyboard.press('Escape');
      await page.$eval('#video', (v) => { v.currentTime = v.duration - 0.2; v.play(); });
      await page.locator('#next').waitFor({ state: 'visible' });
      await page.screenshot({ path: `${out}/watch-movie-next-${width}-${scheme}.png` });

      for (const [name, path] of [['title-resume', `/title?id=${info.samples.directMovie}`],
        ['title-series', `/title?id=${info.samples.playableSeries}`],
        ['title-episodes', `/title?id=${info.samples.playableSeries}&season=1&tab=episodes#episodes`],
        ['title-none', `/title?id=${info.samples.unplayable}`]]) {
        await page.goto(`${site.base}${path}`);
        await page.waitForLoadState('networkidle');
        await page.screenshot({ path: `${out}/${name}-${width}-${scheme}.png` });
      }
      await context.close();

      const noScript = await browser.newContext({ viewport: { width, height: width < 500 ? 844 : 900 }, colorScheme: scheme,
        storageState: state, javaScriptEnabled: false });
      const plain = await noScript.newPage();
      await plain.goto(`${site.base}/watch?id=${info.samples.directMovie}&t=0`);
      await plain.waitForTimeout(800);
      await plain.screenshot({ path: `${out}/watch-noscript-${width}-${scheme}.png` });
      await noScript.close();
    }
  }
} finally {
  await browser.close();
  await site.stop();
}
