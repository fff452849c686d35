// Helpers for browser tests: the real program under Wine serving its page on 127.0.0.1 with a
// data folder of its own, and Debian's Chromium driven by playwright-core (which never
// downloads a browser of its own). The Wine rig (tests/rig/wine-up) must be up.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { ROOT, startProgram, waitFor } from './wine.mjs';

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

// Tells whether a failed request was cut short by a later navigation of its own page (a reload,
// a goto): a navigation aborts whatever its page still had in flight, which is no fault of the
// page. Watches the requests of `target`, a page or a browser context, from now on.
export function navigationCuts(target) {
  const navigations = new WeakMap();          // page -> navigations of its main frame so far
  const seenAt = new WeakMap();               // request -> that count when it started
  const pageOf = (r) => {
    try {
      return r.frame().page();
    } catch {
      return null;                            // a service worker's request has no frame
    }
  };
  target.on('request', (r) => {
    const page = pageOf(r);
    if (!page) return;
    const count = navigations.get(page) ?? 0;
    const navigates = r.isNavigationRequest() && r.frame() === page.mainFrame();
    // A navigation counts for the requests after it, not for itself.
    seenAt.set(r, navigates ? count + 1 : count);
    if (navigates) navigations.set(page, count + 1);
  });
  return (r) => {
    const page = pageOf(r);
    return r.failure()?.errorText === 'net::ERR_ABORTED' && !!page && seenAt.has(r) && (navigations.get(page) ?? 0) > seenAt.get(r);
  };
}

// The program started for a page test (startProgram of wine.mjs): no window, no tray, no
// elevation, the signalling server and the update feed pointing at a closed local port unless
// `env` says otherwise. Adds `url`, the page's address, and waits until the page is served.
export async function startPageProgram({ env = {}, files = {} } = {}) {
  const program = await startProgram({
    args: ['--no-window', '--no-tray', '--no-elevate'],
    env: { VTS_SERVER: 'http://127.0.0.1:9', VANTRI_UPDATE_URL: 'https://127.0.0.1:9/feed', ...env },
    files,
    timeoutMs: 15 * 60 * 1000,
  });
  const url = `http://127.0.0.1:${program.port}/`;
  try {
    await waitFor(async () => (await fetch(url).catch(() => null))?.ok, { timeoutMs: 30000, what: `the page at ${url}` });
  } catch (e) {
    program.stop();
    throw e;
  }
  return { ...program, url };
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

// What keeps a person from seeing a screen of the page whole at the window's present width:
// the document wider than the window (naming the elements that reach past its right edge
// while their parents do not), or the element of `selector` not shown or not within the
// window's width. Empty when the screen fits.
export function widthProblems(page, selector) {
  return page.evaluate((sel) => {
    const width = document.documentElement.clientWidth;
    const past = (e) => e.getBoundingClientRect().right > width + 0.5;
    const name = (e) => e.tagName.toLowerCase() + (e.id ? `#${e.id}` : '') + [...e.classList].map((c) => `.${c}`).join('');
    const problems = [];
    const overflow = document.documentElement.scrollWidth - width;
    if (overflow > 0) {
      const outermost = [...document.querySelectorAll('body, body *')].filter((e) => past(e) && !past(e.parentElement));
      problems.push(`the document is ${overflow} px wider than the window's ${width} px: ${outermost.slice(0, 5).map(name).join(', ')}`);
    }
    const screen = document.querySelector(sel);
    const box = screen?.getBoundingClientRect();
    if (!box || !box.width || !box.height) problems.push(`${sel} does not show`);
    else if (box.left < 0 || box.right > width + 0.5) problems.push(`${sel} lies from ${Math.round(box.left)} to ${Math.round(box.right)} px, outside the window's ${width} px`);
    return problems;
  }, selector);
}
