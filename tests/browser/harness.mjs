// Starts what a browser test needs: the API stand-in, dravel-server over the web routes
// (password mode), and Debian's Chromium through playwright-core. Never downloads a browser.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const PASSWORD = 'open sesame';
export const CHROMIUM = process.env.QUOR_CHROMIUM || '/usr/bin/chromium';
export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

export function buildDir() {
  const dir = process.env.QUOR_BUILD_DIR;
  if (!dir) throw new Error('QUOR_BUILD_DIR is not set');
  return dir;
}

export function prerequisitesMissing() {
  const dir = process.env.QUOR_BUILD_DIR;
  if (!dir) return 'QUOR_BUILD_DIR is not set';
  for (const f of [CHROMIUM, `${dir}/bin/dravel-server`, `${dir}/tests/web-api-standin`, `${dir}/bin/web/index`]) {
    if (!existsSync(f)) return `${f} is missing`;
  }
  return null;
}

// A loopback port that was free a moment ago, below the range of ports the kernel gives
// outgoing connections, so that no connection (Chromium makes many) takes it before the
// server binds it.
export async function freePort() {
  let limit = 32768;
  try {
    const low = Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').split(/\s+/)[0]);
    if (low > 20000) limit = low;
  } catch { /* the kernel's default */ }
  for (let attempt = 0; attempt < 1000; attempt++) {
    const port = 20000 + Math.floor(Math.random() * (limit - 20000));
    const free = await new Promise((resolve) => {
      const srv = createServer();
      srv.unref();
      srv.on('error', () => resolve(false));
      srv.listen(port, '127.0.0.1', () => srv.close(() => resolve(true)));
    });
    if (free) return port;
  }
  throw new Error(`no free loopback port below ${limit}`);
}

function firstLine(child) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('stand-in did not start')), 10000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /^port (\d+)/m.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.on('exit', (code) => reject(new Error(`stand-in exited with ${code}`)));
  });
}

export async function waitForHttp(url) {
  const until = Date.now() + 10000;
  while (Date.now() < until) {
    try {
      await fetch(url, { redirect: 'manual' });
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  throw new Error(`${url} did not answer`);
}

// Starts the stand-in and the web daemon; `stop()` ends both.
export async function startSite({ shelves = 8, cards = 16 } = {}) {
  const dir = buildDir();
  const standin = spawn(`${dir}/tests/web-api-standin`,
    ['--port', '0', '--password', PASSWORD, '--shelves', String(shelves), '--cards', String(cards)],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const apiPort = await firstLine(standin);
  const port = await freePort();
  const files = mkdtempSync(join(tmpdir(), 'quor-browser-'));
  const web = spawn(`${dir}/bin/dravel-server`, ['-p', String(port),
    '-e', `QUOR_CACHE_DIR=${files}/cache`, '-e', `QUOR_DATA_DIR=${files}/data`,
    '-e', `QUOR_IMAGE_ORIGIN=http://127.0.0.1:${apiPort}`,
    '-e', `SERVER_SCRIPT_DIR=${dir}/bin/web`, '-e', 'SERVER_ROUTE_PREFIX=/', '-e', 'SERVER_QUERY_STRING=raw',
    '-e', 'QUOR_AUTH=password', '-e', `QUOR_PASSWORD=${PASSWORD}`, '-e', `QUOR_API_URL=http://127.0.0.1:${apiPort}`],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  const base = `http://127.0.0.1:${port}`;
  await waitForHttp(`${base}/login`);
  return {
    base,
    apiBase: `http://127.0.0.1:${apiPort}`,
    stop() {
      web.kill('SIGTERM');
      standin.kill('SIGTERM');
      rmSync(files, { recursive: true, force: true });
    },
  };
}

export function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
}

// Signs in through the form and lands on `next`.
export async function signIn(page, base, next = '/') {
  await page.goto(`${base}${next}`);
  await page.fill('input[name=password]', PASSWORD);
  await Promise.all([page.waitForNavigation(), page.click('.login-card button[type=submit]')]);
}

// WCAG contrast ratio of two computed CSS colours ("rgb(r, g, b)").
export function contrast(a, b) {
  const lum = (css) => {
    const [r, g, bl] = css.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
