// Starts the whole site over the demo catalogue for browser tests that need the real API
// routes: dravel-demo as the upstream, dravel-server over the API routes and over the web
// routes (password mode). `stop()` ends all three.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PASSWORD, buildDir, freePort, waitForHttp } from './harness.mjs';

function demoUrl(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('dravel-demo did not start')), 10000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /listening on (http:\/\/\S+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(m[1].replace(/\/$/, ''));
      }
    });
    child.on('exit', (code) => reject(new Error(`dravel-demo exited with ${code}`)));
  });
}

export async function startDemoSite() {
  const dir = buildDir();
  const work = mkdtempSync(join(tmpdir(), 'quor-browse-site-'));
  const demo = spawn(`${dir}/bin/dravel-demo`, ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const upstream = await demoUrl(demo);
  demo.stdout.resume();
  const apiPort = await freePort();
  const api = spawn(`${dir}/bin/dravel-server`, ['-p', String(apiPort),
    '-e', `SERVER_SCRIPT_DIR=${dir}/bin/api`, '-e', 'QUOR_AUTH=password', '-e', `QUOR_PASSWORD=${PASSWORD}`,
    '-e', `QUOR_CACHE_DIR=${work}/cache`, '-e', `QUOR_DATA_DIR=${work}/data`, '-e', `QUOR_DPIMDB_URL=${upstream}`,
    '-e', `QUOR_SEARCH_SERVICE_URL=${upstream}`, '-e', 'no_proxy=127.0.0.1'], { stdio: ['ignore', 'ignore', 'inherit'] });
  const port = await freePort();
  const web = spawn(`${dir}/bin/dravel-server`, ['-p', String(port),
    '-e', `SERVER_SCRIPT_DIR=${dir}/bin/web`, '-e', 'SERVER_ROUTE_PREFIX=/', '-e', 'SERVER_QUERY_STRING=raw',
    '-e', 'QUOR_AUTH=password', '-e', `QUOR_PASSWORD=${PASSWORD}`, '-e', `QUOR_API_URL=http://127.0.0.1:${apiPort}`,
    '-e', `QUOR_DATA_DIR=${work}/data`], { stdio: ['ignore', 'ignore', 'inherit'] });
  const base = `http://127.0.0.1:${port}`;
  await waitForHttp(`${base}/login`);
  await waitForHttp(`http://127.0.0.1:${apiPort}/api/ping`);
  return {
    base,
    stop() {
      web.kill('SIGTERM');
      api.kill('SIGTERM');
      demo.kill('SIGTERM');
      rmSync(work, { recursive: true, force: true });
    },
  };
}
