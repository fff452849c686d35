// Helpers for browser tests: the real program under Wine serving its page on 127.0.0.1 with a
// data folder of its own, and Debian's Chromium driven by playwright-core (which never
// downloads a browser of its own). The Wine rig (tests/rig/wine-up) must be up.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, copyProgram, killProcessesUnder, startWindows, tempFolder, waitFor, winPath } from './wine.mjs';

export const CHROMIUM = process.env.VTS_CHROMIUM || '/usr/bin/chromium';
export const SCREENSHOTS = path.join(ROOT, 'build/test-results/screenshots');

// The switches every test browser gets (a fresh profile comes from playwright itself).
export const BROWSER_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--no-first-run', '--disable-sync', '--lang=en-US', '--autoplay-policy=no-user-gesture-required',
];

export function launchBrowser({ args = [], headless = true } = {}) {
  return chromium.launch({ executablePath: CHROMIUM, headless, args: [...BROWSER_ARGS, ...args] });
}

// A port that was free a moment ago; the program takes the first free one from there on.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts VantriSupport.exe copied into a folder of its own, with LOCALAPPDATA pointing at a
// fresh folder (so its data folder is new), on a free port, without window or tray. `files`
// are put into the data folder first (name → text). The signalling server and the update feed
// point at a closed local port unless `env` says otherwise. Everything it starts is ended when
// the test ends. Resolves to { url, port, dataDir, done, stop }.
export async function startProgram(t, { env = {}, files = {}, args = [] } = {}) {
  const programDir = tempFolder(t, 'vts-prog-');
  const localAppData = tempFolder(t, 'vts-local-');
  const dataDir = path.join(localAppData, 'VantriSupport', 'data');
  fs.mkdirSync(dataDir, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dataDir, name), text);
  const exe = copyProgram(programDir);
  const stop = () => killProcessesUnder(programDir);
  t.after(stop);
  const firstPort = await freePort();
  const { done } = startWindows(exe, ['--no-window', '--no-tray', '--no-elevate', ...args], {
    winEnv: { LOCALAPPDATA: winPath(localAppData) },
    env: { VTS_PORT: String(firstPort), VTS_SERVER: 'http://127.0.0.1:9', VANTRI_UPDATE_URL: 'https://127.0.0.1:9/feed', ...env },
    timeoutMs: 15 * 60 * 1000,
  });
  const instance = path.join(dataDir, 'instancia.json');
  const port = await waitFor(() => {
    try {
      return JSON.parse(fs.readFileSync(instance, 'utf8')).port;
    } catch {
      return null;
    }
  }, { timeoutMs: 60000, what: 'the program to write instancia.json' });
  const url = `http://127.0.0.1:${port}/`;
  await waitFor(async () => (await fetch(url).catch(() => null))?.ok, { timeoutMs: 30000, what: `the page at ${url}` });
  return { url, port, dataDir, done, stop };
}

// A POST to the program's API with the page's token, as the page sends it.
export async function apiPost(base, token, route, body = {}) {
  const r = await fetch(new URL(route, base), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Token': token },
    body: JSON.stringify(body),
  });
  return { status: r.status, body: await r.json() };
}

export async function apiGet(base, route) {
  return (await fetch(new URL(route, base), { cache: 'no-store' })).json();
}

export function screenshotPath(name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  return path.join(SCREENSHOTS, name + '.png');
}
