// Helpers of the playback tests: waiting for the player to play.
import assert from 'node:assert/strict';

// Waits until the video plays past `beyond` seconds. A page opened without a click may not
// start by itself (the browser's autoplay rule): then the visitor presses Play.
export async function playing(page, beyond = 1) {
  await page.waitForFunction(() => document.getElementById('video')?.readyState >= 1 || !document.getElementById('msg')?.hidden,
    null, { timeout: 20000 });
  assert.equal(await page.locator('#msg').isVisible(), false, await page.locator('#msg').innerText());
  if (await page.$eval('#video', (v) => v.paused)) await page.locator('#playBtn').click();
  await page.waitForFunction((t) => {
    const v = document.getElementById('video');
    return v && !v.paused && v.currentTime > t;
  }, beyond, { timeout: 20000 });
}

// The video's current time.
export const now = (page) => page.$eval('#video', (v) => v.currentTime);

// Waits until the video has played `by` seconds more than `from`.
export async function advancing(page, from, by = 0.5) {
  await page.waitForFunction(([t, d]) => document.getElementById('video').currentTime > t + d, [from, by], { timeout: 15000 });
}
