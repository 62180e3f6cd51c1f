// The site behind nginx at https://127.0.0.1:<port>/media/ (the recipe of
// docs/reverse-proxy.md, run by tests/quor_proxy_site): a visitor signs in through the
// proxy, lands back under /media/, opens a title and plays it.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, PASSWORD, buildDir } from './harness.mjs';

const helper = process.env.QUOR_BUILD_DIR ? `${process.env.QUOR_BUILD_DIR}/tests/quor_proxy_site` : '';
const missing = !process.env.QUOR_BUILD_DIR ? 'QUOR_BUILD_DIR is not set'
  : !existsSync(helper) ? `${helper} is missing`
  : !existsSync(CHROMIUM) ? `${CHROMIUM} is missing` : null;

describe('playback through the reverse proxy', { skip: missing ?? false }, () => {
  let site, origin, demoBase, browser;
  before(async () => {
    buildDir();
    site = spawn(helper, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = createInterface({ input: site.stdout });
    for await (const line of lines) {
      if (line.startsWith('ready ')) { [origin, demoBase] = line.slice(6).split(' '); break; }
    }
    assert.ok(origin, 'the proxied site did not start');
    // The demo's media come from the demo daemon over plain http on loopback (real streams
    // are https); an https page may load them only when the browser allows it.
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true,
      args: [...CHROMIUM_ARGS, '--allow-running-insecure-content'] });
  });
  after(async () => {
    await browser?.close();
    if (site && site.exitCode === null) {
      const exited = once(site, 'exit');
      site.stdin.end();
      await exited;
    }
  });

  test('sign in, open a title and play it, all under /media/', async () => {
    // The certificate is the test's own.
    const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const info = await (await fetch(`${demoBase}/_demo/info`)).json();
    const id = info.samples.directMovie;
    await page.goto(`${origin}/media/title?id=${id}`);
    assert.match(page.url(), /\/media\/login\?next=/);
    await page.fill('input[name=password]', PASSWORD);
    await Promise.all([page.waitForNavigation(), page.click('.login-card button[type=submit]')]);
    assert.equal(new URL(page.url()).pathname, '/media/title');
    const cookie = (await context.cookies()).find((c) => c.name === 'quor_pw');
    assert.ok(cookie?.secure, 'the sign-in cookie is Secure');

    await page.locator(`a[href*="/watch?id=${id}"]`).first().click();
    await page.waitForURL(/\/media\/watch\?id=/);
    await page.waitForFunction(() => document.getElementById('video')?.readyState >= 1 || !document.getElementById('msg')?.hidden,
      null, { timeout: 20000 });
    if (await page.$eval('#video', (v) => v.paused)) await page.locator('#playBtn').click();
    await page.waitForFunction(() => {
      const v = document.getElementById('video');
      return v && !v.paused && v.currentTime > 1;
    }, null, { timeout: 20000 });
    await context.close();
  });
});
