// The whole site over the demo catalogue: dravel-demo as the catalogue service, the API
// routes and the web routes each behind dravel-server (password mode), with the demo
// account as the signed-in DRAVE+ user. `stop()` ends all three.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CHROMIUM, PASSWORD, buildDir } from './harness.mjs';

export function demoSiteMissing() {
  const dir = process.env.QUOR_BUILD_DIR;
  if (!dir) return 'QUOR_BUILD_DIR is not set';
  for (const f of [CHROMIUM, `${dir}/bin/dravel-server`, `${dir}/bin/dravel-demo`, `${dir}/bin/api/account`,
    `${dir}/bin/web/account`]) {
    if (!existsSync(f)) return `${f} is missing`;
  }
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function waitFor(url) {
  const until = Date.now() + 10000;
  while (Date.now() < until) {
    try {
      return await fetch(url, { redirect: 'manual' });
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  throw new Error(`${url} did not answer`);
}

export async function startDemoSite() {
  const dir = buildDir();
  const work = mkdtempSync(join(tmpdir(), 'quor-demo-site-'));
  const children = [];
  const stop = () => {
    for (const child of children.reverse()) child.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
  };
  try {
    const [demoPort, apiPort, webPort] = [await freePort(), await freePort(), await freePort()];
    children.push(spawn(`${dir}/bin/dravel-demo`, ['--port', String(demoPort), '--quiet'], { stdio: 'ignore' }));
    const demo = `http://127.0.0.1:${demoPort}`;
    const info = await (await waitFor(`${demo}/_demo/info`)).json();
    const common = ['-e', 'SERVER_ROUTE_PREFIX=/', '-e', 'SERVER_QUERY_STRING=raw', '-e', 'QUOR_AUTH=password',
      '-e', `QUOR_PASSWORD=${PASSWORD}`, '-e', `QUOR_USER_ID=${info.account.userId}`, '-e', 'no_proxy=127.0.0.1',
      '-e', `QUOR_CACHE_DIR=${work}/cache`, '-e', `QUOR_DATA_DIR=${work}/data`];
    children.push(spawn(`${dir}/bin/dravel-server`, ['-p', String(apiPort), '-e', `SERVER_SCRIPT_DIR=${dir}/bin/api`,
      ...common, '-e', `QUOR_DPIMDB_URL=${demo}`], { stdio: 'ignore' }));
    children.push(spawn(`${dir}/bin/dravel-server`, ['-p', String(webPort), '-e', `SERVER_SCRIPT_DIR=${dir}/bin/web`,
      ...common, '-e', `QUOR_API_URL=http://127.0.0.1:${apiPort}`], { stdio: 'ignore' }));
    const base = `http://127.0.0.1:${webPort}`;
    await waitFor(`http://127.0.0.1:${apiPort}/api/ping`);
    await waitFor(`${base}/login`);
    return { base, demo, stop };
  } catch (e) {
    stop();
    throw e;
  }
}
