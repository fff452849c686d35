// The update screens in Chromium against the program's own update route under Wine: a build of
// this version looks for an update on a local feed at the page's request and finds the next
// version; the page offers it in the bar, the sidebar and the help tab, shows its news,
// installs it, keeps its overlay up while the program replaces itself, reloads once the new
// version answers on the same address, and shows what the new version reports of the install.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { launchBrowser, screenshotPath } from '../../tests/rig/browser.mjs';
import { waitFor } from '../../tests/rig/wine.mjs';
import { APP_VERSION, NEW_VERSION, startOldVersion, startUpdateServer } from '../src/update/update_rig.mjs';

let site;
let browser;
const problems = [];

before(async () => {
  site = await startUpdateServer();
  browser = await launchBrowser();
});

afterEach(() => {
  assert.deepEqual(problems.splice(0), []);
});

after(async () => {
  await browser?.close();
  site?.close();
});

// A port nobody listens on now: the old version and, after it, the new one take it.
async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test('the page finds, shows and installs an update through the program\'s restart, then shows the new version\'s report', async (t) => {
  const port = await freePort();
  const copy = await startOldVersion(site, (f) => t.after(f), { VTS_PORT: String(port) });
  assert.equal(copy.instance.port, port);
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  t.after(() => page.close());
  let replacing = false;
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  page.on('requestfailed', (r) => {
    // While the program replaces itself nothing answers on its address: expected, and only then.
    if (replacing) return;
    // The page's signalling server is the built-in one, out of reach of this test.
    if (!r.url().startsWith(`http://127.0.0.1:${port}/`)) return;
    problems.push(`request failed: ${r.url()}`);
  });
  const url = `http://127.0.0.1:${port}/`;
  await page.goto(url);
  await page.waitForFunction(() => S && S.actualizacion && typeof S.actualizacion.phase === 'string');
  assert.equal(await page.textContent('#appVer'), `v${APP_VERSION}`);

  // The sidebar button asks for a check; the program finds the next version on the feed.
  await page.click('#sideUpd');
  await page.waitForSelector('#updBar:not(.hide)', { timeout: 60000 });
  assert.equal(await page.textContent('#updBar span'), `🔄 Vantri Support v${NEW_VERSION} está disponible (tienes la v${APP_VERSION}).`);
  assert.equal(await page.textContent('#sideUpdTxt'), `v${NEW_VERSION} lista · Actualizar`);
  await page.click('.tab[data-tab="ayuda"]');
  assert.match(await page.textContent('#mUpd .updline'), new RegExp(`^Instalada: v${APP_VERSION.replace(/\./g, '\\.')} · Nueva: v${NEW_VERSION.replace(/\./g, '\\.')} · Última búsqueda: \\d`));
  await page.screenshot({ path: screenshotPath('update-offer-es-1280') });

  await page.click('#updBar button:has-text("Novedades")');
  await page.waitForSelector('#modal.on .news');
  assert.deepEqual(await page.$$eval('#modalBox .news', (ns) => ns.map((n) => n.innerText.replace(/\s+/g, ' ').trim())), [`v${NEW_VERSION} 2025-02-01 Arreglos`]);

  // Install from the news: the overlay stays up while nothing answers, and the page reloads on
  // the new version, which reports the install once.
  replacing = true;
  const reloaded = page.waitForEvent('load', { timeout: 120000 });
  await page.click('#modalBox .btn.pri');
  await page.waitForSelector('#upover:not(.hide)', { timeout: 60000 });
  await page.screenshot({ path: screenshotPath('update-installing-es-1280') });
  await reloaded;
  replacing = false;
  await page.waitForFunction((v) => document.getElementById('appVer').textContent === `v${v}`, NEW_VERSION);
  await page.waitForSelector('#updBar:not(.hide)');
  assert.equal(await page.isVisible('#upover'), false);
  assert.equal(await page.textContent('#updBar span'), `✔ Vantri Support se actualizó a la v${NEW_VERSION}. Tu ID y tus ajustes se conservaron.`);
  await page.screenshot({ path: screenshotPath('update-installed-es-1280') });
  await page.click('#updBar button');
  await page.waitForSelector('#updBar.hide', { state: 'attached' });
  const status = await page.evaluate(async () => (await fetch('/api/update', { cache: 'no-store' })).json());
  assert.equal(status.result, null, 'acknowledged');
  assert.equal(status.current, NEW_VERSION);
  await waitFor(async () => (await copy.exited) === 0, { what: 'the old version ended' });
});
