// The home page as Chromium meets it over the demo site: time to first byte of the sign-in
// page and of the home page (first visit, a new browser's visit, warm visits, reload),
// largest contentful paint,
// and the bytes that came over the wire. Figures only; nothing here fails on a time.
import { launchBrowser, signIn } from '../tests/browser/harness.mjs';
import { startDemoSite } from '../tests/browser/demo_site.mjs';

const runs = Number(process.env.BENCH_RUNS || 5);

// Navigation timing and the largest contentful paint: the last candidate 200 ms after the
// first one (a page whose paint has not come yet is waited for, up to 3 s).
async function timing(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const nav = performance.getEntriesByType('navigation')[0];
    let lcp = 0;
    let settle = null;
    const done = () => resolve({
      ttfb: nav.responseStart - nav.requestStart, lcp, bytes: nav.transferSize, decoded: nav.decodedBodySize,
    });
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) lcp = Math.max(lcp, e.startTime);
      if (!settle) settle = setTimeout(done, 200);
    }).observe({ type: 'largest-contentful-paint', buffered: true });
    setTimeout(done, 3000);
  }));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const site = await startDemoSite();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const login = [];
  for (let i = 0; i < runs; i++) {
    await page.goto(`${site.base}/login`);
    login.push((await timing(page)).ttfb);
  }
  await signIn(page, site.base, '/');
  const first = await timing(page);
  const warm = [];
  for (let i = 0; i < runs; i++) {
    await page.goto(`${site.base}/`);
    warm.push(await timing(page));
  }
  const reloads = [];
  for (let i = 0; i < runs; i++) {
    const response = await page.reload();
    reloads.push({ ...(await timing(page)), status: (await response.request().response())?.status() });
  }
  // A browser that has never seen the site, the server warm: sign in, then the home page.
  const fresh = [];
  for (let i = 0; i < runs; i++) {
    const other = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const visitor = await other.newPage();
    await signIn(visitor, site.base, '/');
    fresh.push(await timing(visitor));
    if (process.env.BENCH_VERBOSE) console.log("new browser", fresh[fresh.length - 1]);
    await other.close();
  }
  const line = (name, t) => console.log(`${name.padEnd(34)} ttfb ${t.ttfb.toFixed(1).padStart(7)} ms  lcp ${
    t.lcp.toFixed(0).padStart(5)} ms  ${String(t.bytes).padStart(8)} bytes over the wire (${t.decoded} decoded)`);
  console.log(`sign-in page                       ttfb ${median(login).toFixed(1).padStart(7)} ms (median of ${runs})`);
  line('home, first visit after sign-in', first);
  const pick = (xs, k) => median(xs.map((x) => x[k]));
  line(`home, new browser (median of ${runs})`, { ttfb: pick(fresh, 'ttfb'), lcp: pick(fresh, 'lcp'), bytes: pick(fresh, 'bytes'), decoded: pick(fresh, 'decoded') });
  line(`home, warm (median of ${runs})`, { ttfb: pick(warm, 'ttfb'), lcp: pick(warm, 'lcp'), bytes: pick(warm, 'bytes'), decoded: pick(warm, 'decoded') });
  line(`home, reload (median of ${runs})`, { ttfb: pick(reloads, 'ttfb'), lcp: pick(reloads, 'lcp'), bytes: pick(reloads, 'bytes'), decoded: pick(reloads, 'decoded') });
  console.log(`goals: home ttfb <= 2x sign-in (${(pick(warm, 'ttfb') / median(login)).toFixed(2)}x warm, ${
    (pick(fresh, 'ttfb') / median(login)).toFixed(2)}x new browser); lcp < 600 ms`);
} finally {
  await browser.close();
  await site.stop();
}
