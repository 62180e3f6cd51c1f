// Starts the whole site over the demo catalogue for a browser test: dravel-quor --demo on
// free ports with its own data and cache directories (API, web and demo daemons), signed
// in with PASSWORD. `stop()` ends the launcher, which stops the three daemons.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PASSWORD, buildDir } from './harness.mjs';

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

async function waitForHttp(url, headers = {}) {
  const until = Date.now() + 20000;
  while (Date.now() < until) {
    try {
      const r = await fetch(url, { redirect: 'manual', headers });
      if (r.status < 500) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${url} did not answer`);
}

export async function startDemoSite() {
  const dir = buildDir();
  const work = mkdtempSync(join(tmpdir(), 'quor-demo-site-'));
  const [apiPort, webPort, demoPort] = [await freePort(), await freePort(), await freePort()];
  const launcher = spawn(`${dir}/bin/dravel-quor`, ['-P', PASSWORD, '--demo', '--api-port', String(apiPort),
    '-p', String(webPort), '--demo-port', String(demoPort), '--data-dir', join(work, 'data'),
    '--cache-dir', join(work, 'cache')], { stdio: ['ignore', 'ignore', 'inherit'] });
  const base = `http://127.0.0.1:${webPort}`;
  const apiBase = `http://127.0.0.1:${apiPort}`;
  await waitForHttp(`${base}/login`);
  await waitForHttp(`${apiBase}/api/ping`);
  return {
    base,
    apiBase,
    demoBase: `http://127.0.0.1:${demoPort}`,
    async stop() {
      const exited = new Promise((r) => launcher.once('exit', r));
      launcher.kill('SIGTERM');
      await exited;
      rmSync(work, { recursive: true, force: true });
    },
  };
}
