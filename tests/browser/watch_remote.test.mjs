// The player from the sofa, at 1920 px with a remote's keys only (demo catalogue): Enter
// plays and pauses, Up brings the controls with the focus on Play, Left and Right seek while
// the controls are hidden and go from control to control while they show, the menu of
// audio, subtitles and speed opens with Enter and is walked with the arrows, and Back
// (Backspace) returns to the title page, which then offers to resume at the place left. On a
// phone a tap on the video brings the controls rather than pausing.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { demoSiteMissing, useSignedInDemo } from './demo_site.mjs';
import { playing, now } from './playback.mjs';

const missing = demoSiteMissing();
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

describe('the player by remote', { skip: missing ?? false }, () => {
  const demo = useSignedInDemo();

  test('Enter, the arrows, the menu and Back', async () => {
    const page = await demo.page({ viewport: { width: 1920, height: 1080 }, reducedMotion: 'reduce' });
    const id = demo.info.samples.directMovie;
    await page.goto(`${demo.site.base}/title?id=${id}`);
    await Promise.all([page.waitForURL(/\/watch\?id=/), page.locator(`a[href*="/watch?id=${id}"]`).first().click()]);
    await playing(page, 1.5);
    await page.evaluate(() => document.getElementById('player').focus());

    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#video', (v) => v.paused), true, 'Enter paused');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#video', (v) => v.paused), false, 'Enter played again');
    await page.keyboard.press('Enter');

    // The bar hidden (as after a few quiet seconds): Right seeks.
    await page.evaluate(() => document.getElementById('player').classList.add('idle'));
    const before = await now(page);
    await page.keyboard.press('ArrowRight');
    assert.ok(await now(page) >= before + 4, 'Right seeked forward');

    // Up brings the bar with Play focused; Right walks the controls up to the menu.
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.getElementById('player').classList.contains('idle')), false);
    assert.equal(await focused(page), 'playBtn');
    const walked = [];
    for (let i = 0; i < 12 && (await focused(page)) !== 'menuBtn'; i++) {
      await page.keyboard.press('ArrowRight');
      walked.push(await focused(page));
    }
    assert.equal(await focused(page), 'menuBtn', `the menu button on the way: ${walked.join(' ')}`);
    const position = await now(page);
    assert.ok(Math.abs(position - before) >= 4, 'walking the controls did not seek');

    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#menu').isVisible(), true, 'Enter opened the menu');
    const first = await page.evaluate(() => document.activeElement.textContent);
    await page.keyboard.press('ArrowDown');
    assert.notEqual(await page.evaluate(() => document.activeElement.textContent), first, 'Down walks the menu');
    assert.ok(await page.evaluate(() => document.getElementById('menu').contains(document.activeElement)));
    await page.keyboard.press('Backspace');
    assert.equal(await page.locator('#menu').isVisible(), false, 'Back closed the menu first');

    await Promise.all([page.waitForURL(new RegExp(`/title\\?id=${id}`)), page.keyboard.press('Backspace')]);
    const resume = await page.locator('.detail-actions .quor-btn').first().textContent();
    assert.match(resume.trim(), /^Resume/, `the title offers to resume: ${resume}`);
    await page.context().close();
  });

  test('on a phone a tap brings the controls and keeps playing', async () => {
    const page = await demo.page({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    await page.goto(`${demo.site.base}/watch?id=${demo.info.samples.directMovie}&t=0`);
    await playing(page, 0.5);
    await page.evaluate(() => document.getElementById('player').classList.add('idle'));
    await page.tap('#video');
    assert.equal(await page.evaluate(() => document.getElementById('player').classList.contains('idle')), false, 'the controls show');
    assert.equal(await page.$eval('#video', (v) => v.paused), false, 'the tap did not pause');
    await page.context().close();
  });
});
