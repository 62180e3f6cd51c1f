// Starts the whole site over the demo catalogue for a browser test: dravel-quor --demo on
// free ports with its own data and cache directories (API, web and demo daemons), signed
// in with PASSWORD. `stop()` ends the launcher, which stops the three daemons.
import { spawn } from 'node:child_process';
import { after, before } from 'node:test';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CHROMIUM, PASSWORD, buildDir, freePort, launchBrowser, signIn, waitForHttp } from './harness.mjs';

// Why the demo site cannot start here, or null when everything it needs was built.
export function demoSiteMissing() {
  const dir = process.env.QUOR_BUILD_DIR;
  if (!dir) return 'QUOR_BUILD_DIR is not set';
  for (const f of [CHROMIUM, `${dir}/bin/dravel-quor`, `${dir}/bin/dravel-server`, `${dir}/bin/dravel-demo`]) {
    if (!existsSync(f)) return `${f} is missing`;
  }
  return null;
}

// `env` holds extra environment variables for the launcher and its daemons, `args` extra
// options of the launcher (such as ['--chaos', '3']).
export async function startDemoSite(env = {}, args = []) {
  const dir = buildDir();
  const work = mkdtempSync(join(tmpdir(), 'quor-demo-site-'));
  const [apiPort, webPort, demoPort] = [await freePort(), await freePort(), await freePort()];
  const launcher = spawn(`${dir}/bin/dravel-quor`, ['-P', PASSWORD, '--demo', '--api-port', String(apiPort),
    '-p', String(webPort), '--demo-port', String(demoPort), '--data-dir', join(work, 'data'),
    '--cache-dir', join(work, 'cache'), ...args], { stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, ...env } });
  const base = `http://127.0.0.1:${webPort}`;
  const apiBase = `http://127.0.0.1:${apiPort}`;
  await waitForHttp(`${base}/login`);
  await waitForHttp(`${apiBase}/api/ping`);
  return {
    base,
    apiBase,
    demoBase: `http://127.0.0.1:${demoPort}`,
    async stop() {
      if (launcher.exitCode === null && launcher.signalCode === null) {
        const exited = new Promise((r) => launcher.once('exit', r));
        launcher.kill('SIGTERM');
        await exited;
      }
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// The demo site, a browser, and the stored state of a visitor who signed in there (for
// `browser.newContext({ storageState })`); `stop()` ends the browser and the site.
export async function startSignedInDemo(env = {}, args = []) {
  const site = await startDemoSite(env, args);
  const browser = await launchBrowser();
  const context = await browser.newContext();
  await signIn(await context.newPage(), site.base, '/');
  const signedIn = await context.storageState();
  await context.close();
  return {
    site,
    browser,
    signedIn,
    async stop() {
      await browser.close();
      await site.stop();
    },
  };
}

// The signed-in demo site for the tests of the enclosing describe: started before them and
// stopped after them. The object returned is filled in once the site is up (site, browser
// and signedIn, as startSignedInDemo gives them); page(options) opens a signed-in page at
// 1440 x 900, `options` going to browser.newContext; `env` and `args` go to startDemoSite.
// `info` is the demo's /_demo/info.
export function useSignedInDemo(env = {}, args = []) {
  const demo = {
    async page(options = {}) {
      const context = await demo.browser.newContext({
        viewport: { width: 1440, height: 900 }, storageState: demo.signedIn, ...options,
      });
      return context.newPage();
    },
  };
  before(async () => {
    Object.assign(demo, await startSignedInDemo(env, args));
    demo.info = await (await fetch(`${demo.site.demoBase}/_demo/info`)).json();
  });
  after(async () => { await demo.stop?.(); });
  return demo;
}
