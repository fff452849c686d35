// A request that a reload of its page cut short is told apart from one that failed by itself: a
// page test lets the first pass and reports the second.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { launchBrowser, navigationCuts } from './browser.mjs';

let server;
let base;
let browser;

before(async () => {
  // "/" is a page; "/held" never answers; "/broken" drops its connection without an answer.
  server = http.createServer((req, res) => {
    if (req.url === '/') res.end('<!doctype html><title>page</title>');
    else if (req.url === '/broken') req.socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.closeAllConnections();
  server?.close();
});

// The failure of `path` fetched by the page, once `cut` has run, with what navigationCuts says
// of it.
async function failureOf(path, cut) {
  const page = await browser.newPage();
  try {
    const cutByNavigation = navigationCuts(page);
    await page.goto(base + '/');
    const failed = page.waitForEvent('requestfailed', (r) => r.url().endsWith(path));
    await page.evaluate((p) => {
      window.abort = new AbortController();
      fetch(p, { signal: window.abort.signal }).catch(() => {});
    }, path);
    await page.waitForTimeout(200);
    await cut(page);
    const r = await failed;
    return [r.failure()?.errorText, cutByNavigation(r)];
  } finally {
    await page.close();
  }
}

test('a request cut by a reload or a goto is the navigation\'s doing; one aborted or dropped without one is not', async () => {
  const cases = [
    { name: 'reload', path: '/held', cut: (page) => page.reload(), want: ['net::ERR_ABORTED', true] },
    { name: 'goto', path: '/held', cut: (page) => page.goto(base + '/'), want: ['net::ERR_ABORTED', true] },
    { name: 'aborted by the page', path: '/held', cut: (page) => page.evaluate(() => window.abort.abort()), want: ['net::ERR_ABORTED', false] },
    { name: 'dropped by the server', path: '/broken', cut: async () => {}, want: ['net::ERR_EMPTY_RESPONSE', false] },
  ];
  for (const c of cases) assert.deepEqual(await failureOf(c.path, c.cut), c.want, c.name);
});
