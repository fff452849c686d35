// The update screens in Chromium against the program's own update route under Wine. A build of
// this version looks for an update on a local feed at the page's request and finds the next
// version; the page offers it in the bar, the sidebar and the help tab, shows its news, installs
// it, keeps its overlay up while the program replaces itself, reloads once the new version
// answers on the same address, and shows what the new version reports of the install. A second
// copy, which stops before replacing itself (VANTRI_UPD_DRY_RUN), finds nothing newer, refuses
// to install while a session runs, and shows the download and the install as they happen.
// Screenshots of each screen in both languages at two widths.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import { launchBrowser, screenshotPath, widthProblems } from '../../tests/rig/browser.mjs';
import { waitFor } from '../../tests/rig/wine.mjs';
import { APP_VERSION, NEW_VERSION, OLD_EXE, startOldVersion, startUpdateServer, updateStatus } from '../src/update/update_rig.mjs';
import { INSTALL_REFUSED, LATEST, UPDATES } from './testing/update-answers.mjs';

const WIDTHS = [[1280, 800], [860, 800]];
// Release notes with the marks of their light Markdown, and markup that must stay text.
const NOTES = [{
  version: NEW_VERSION,
  date: '2025-02-01',
  md: '**Llamadas** más claras\n- Menos eco con bocinas\n  - Sin cortes al cambiar de red\nVer <img src=x onerror="document.title=\'pwned\'"> y **todo**',
}];

let browser;
const problems = [];
const opened = [];                            // the copies the running test started

before(async () => {
  browser = await launchBrowser();
});

// A test that failed prints what its copies logged (the new version logs into the same file),
// since their folders go when it ends.
afterEach((t) => {
  const copies = opened.splice(0);
  if (!t.passed) {
    for (const copy of copies) {
      let log = '';
      try {
        log = copy.log().slice(-4000);
      } catch (e) {
        log = e.message;
      }
      process.stderr.write(`--- program log of the copy in ${copy.dir}:\n${log}\n--- the page's status reads:\n${(copy.reads ?? []).join('\n')}\n`);
    }
  }
  assert.deepEqual(problems.splice(0), []);
});

after(async () => {
  await browser?.close();
});

// A port nobody listens on now: the old version and, after it, the new one take it.
async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The old version on a port of its own and a page on it, whose failed requests and script
// errors are problems unless `expected()` says the program is replacing itself.
async function openOldVersion(t, site, env = {}, expected = () => false) {
  const port = await freePort();
  const copy = await startOldVersion(site, (f) => t.after(f), { VTS_PORT: String(port), ...env });
  opened.push(copy);
  assert.equal(copy.instance.port, port);
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  t.after(() => page.close());
  // What each of the page's status reads got, for the report of a failed test.
  copy.reads = [];
  const read = (text) => copy.reads.push(`${new Date().toISOString().slice(11, 23)} ${text}`);
  page.on('response', async (r) => {
    if (!r.url().endsWith('/api/update')) return;
    const body = await r.json().catch(() => null);
    read(`${r.request().method()} ${r.status()} phase ${body?.phase} current ${body?.current} result ${JSON.stringify(body?.result ?? null)}`);
  });
  page.on('requestfailed', (r) => r.url().endsWith('/api/update') && read(`${r.method()} failed: ${r.failure()?.errorText}`));
  page.on('load', () => read('page loaded'));
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  page.on('requestfailed', (r) => {
    if (expected()) return;
    // The page's signalling server is the built-in one, out of reach of this test.
    if (!r.url().startsWith(`http://127.0.0.1:${port}/`)) return;
    problems.push(`request failed: ${r.url()}`);
  });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => S && S.actualizacion && typeof S.actualizacion.phase === 'string');
  return { copy, page };
}

// Switches the page's language with its header button's function, once the program has it.
async function setLang(page, lang) {
  if ((await page.evaluate(() => LANG)) === lang) return;
  const saved = page.waitForResponse((r) => r.url().endsWith('/api/ajustes') && r.request().method() === 'POST');
  await page.evaluate(() => toggleLang());
  await saved;
}

// A picture of the screen at every width in both languages; each shows `shows` within the
// window, without a horizontal scroll.
async function screenshots(page, name, shows, { full = false, setUp = async () => {} } = {}) {
  for (const [width, height] of WIDTHS) {
    await page.setViewportSize({ width, height });
    for (const lang of ['es', 'en']) {
      await setLang(page, lang);
      await setUp(lang);
      await page.evaluate(() => document.getElementById('toast').classList.add('hide'));
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: screenshotPath(`update-${name}-${lang}-${width}`), fullPage: full });
      assert.deepEqual(await widthProblems(page, shows), [], `${name}, ${lang}, ${width} px`);
    }
  }
  await setLang(page, 'es');
  await page.setViewportSize({ width: 1280, height: 800 });
}

// Waits for the next toast that says `text`.
async function waitToast(page, text) {
  await page.waitForFunction((want) => {
    const toast = document.getElementById('toast');
    return !toast.classList.contains('hide') && toast.textContent === want;
  }, text);
}

test('the page finds, shows and installs an update through the program\'s restart, then shows the new version\'s report', async (t) => {
  const site = await startUpdateServer();
  t.after(() => site.close());
  site.publish({ changes: NOTES });
  let replacing = false;
  const { copy, page } = await openOldVersion(t, site, {}, () => replacing);
  assert.equal(await page.textContent('#appVer'), `v${APP_VERSION}`);
  // The recorded answers of the page's sandbox tests are the program's own.
  const idle = await updateStatus(copy.api);
  assert.deepEqual(idle, { ...UPDATES.idle, current: APP_VERSION, portable: idle.portable, last_check: copy.checkedAt });

  // The sidebar button asks for a check; the program finds the next version on the feed.
  await page.click('#sideUpd');
  await page.waitForSelector('#updBar:not(.hide)', { timeout: 60000 });
  assert.equal(await page.textContent('#updBar span'), `🔄 Vantri Support v${NEW_VERSION} está disponible (tienes la v${APP_VERSION}).`);
  assert.equal(await page.textContent('#sideUpdTxt'), `v${NEW_VERSION} lista · Actualizar`);
  const offered = await updateStatus(copy.api);
  assert.deepEqual(Object.keys(offered), Object.keys(UPDATES.available));
  assert.deepEqual(Object.keys(offered.latest), Object.keys(LATEST));
  assert.equal(offered.msg, UPDATES.available.msg.replace('0.4.5', NEW_VERSION));
  await page.click('.tab[data-tab="ayuda"]');
  assert.match(await page.textContent('#mUpd .updline'), new RegExp(`^Instalada: v${APP_VERSION.replace(/\./g, '\\.')} · Nueva: v${NEW_VERSION.replace(/\./g, '\\.')} · Última búsqueda: \\d`));
  const barBottom = await page.$eval('#updBar', (b) => b.getBoundingClientRect().bottom);
  assert.ok(barBottom > 56 && barBottom < 120, `the bar sits under the header (${barBottom})`);
  await screenshots(page, 'oferta', '#mUpd', { full: true, setUp: () => page.waitForSelector('#mUpd .updline') });

  // The news: the feed's notes as text with their bold marks and bullet lines.
  await page.click('#updBar button:has-text("Novedades")');
  await page.waitForSelector('#modal.on .news');
  assert.equal(await page.$$eval('#modalBox img', (i) => i.length), 0, 'the notes are text');
  assert.deepEqual(await page.$$eval('#modalBox .news b', (bs) => bs.map((b) => b.textContent)), [`v${NEW_VERSION}`, 'Llamadas', 'todo']);
  assert.match(await page.innerText('#modalBox .newsmd'), /^Llamadas más claras\n• Menos eco con bocinas\n• Sin cortes al cambiar de red\nVer <img/);
  await screenshots(page, 'novedades', '#modalBox', { setUp: () => page.evaluate(() => {
    closeModal();
    showNews();
  }) });

  // Install from the news: the overlay stays up while nothing answers, and the page reloads on
  // the new version, which reports the install once.
  await page.evaluate(() => {
    closeModal();
    showNews();
  });
  // The overlay is watched from inside the page: it can come and go with the reload before a
  // wait begun after the click has looked.
  let overlayShown = false;
  await page.exposeBinding('rigOverlayShown', () => (overlayShown = true));
  await page.evaluate(() => {
    const overlay = document.getElementById('upover');
    new MutationObserver(() => overlay.classList.contains('hide') || window.rigOverlayShown())
      .observe(overlay, { attributes: true, attributeFilter: ['class'] });
  });
  replacing = true;
  const reloaded = page.waitForEvent('load', { timeout: 120000 });
  await page.click('#modalBox .btn.pri');
  await reloaded;
  assert.ok(overlayShown, 'the overlay showed while the program replaced itself');
  replacing = false;
  await page.waitForFunction((v) => document.getElementById('appVer').textContent === `v${v}`, NEW_VERSION);
  await page.waitForSelector('#updBar:not(.hide)');
  assert.equal(await page.isVisible('#upover'), false);
  assert.equal(await page.textContent('#updBar span'), `✔ Vantri Support se actualizó a la v${NEW_VERSION}. Tu ID y tus ajustes se conservaron.`);
  await screenshots(page, 'actualizada', '#updBar', { setUp: () => page.waitForSelector('#updBar:not(.hide)') });
  await page.click('#updBar button');
  await page.waitForSelector('#updBar.hide', { state: 'attached' });
  const status = await page.evaluate(async () => (await fetch('/api/update', { cache: 'no-store' })).json());
  assert.equal(status.result, null, 'acknowledged');
  assert.equal(status.current, NEW_VERSION);
  await waitFor(async () => (await copy.exited) === 0, { what: 'the old version ended' });
});

test('nothing newer, an install refused while a session runs, and the download and install as they happen', async (t) => {
  const site = await startUpdateServer();
  t.after(() => site.close());
  site.publish({ version: APP_VERSION, files: [OLD_EXE] });
  const { copy, page } = await openOldVersion(t, site, { VANTRI_UPD_DRY_RUN: '1' });

  // The feed offers the running version: the sidebar says so.
  await page.click('#sideUpd');
  await waitToast(page, UPDATES.uptodate.msg);
  assert.equal(await page.textContent('#sideUpdTxt'), 'Al día · Buscar actualización');
  assert.equal(await page.textContent('#sideUpdIco'), '✓');

  // The next version is published; the help tab's box looks again and offers it.
  site.publish();
  await page.click('.tab[data-tab="ayuda"]');
  await page.click('#mUpd button:has-text("Buscar actualización")');
  await page.waitForSelector('#updBar:not(.hide)', { timeout: 60000 });

  // While a support session runs the install is refused, and nothing is downloaded.
  const session = { k: 's1', activa: true, rol: 'host', con: 'Ana', id: '123456789', control: true };
  assert.deepEqual((await copy.api.post('/api/sesion', session)).json, { ok: true });
  await page.click('#updBar .btn.pri');
  await waitToast(page, INSTALL_REFUSED.msg);
  assert.equal(site.packageRequests, 0);
  assert.deepEqual((await copy.api.post('/api/sesion', { k: 's1', activa: false })).json, { ok: true });

  // The download, held by the server: the bar shows it.
  const release = site.hold();
  await page.click('#updBar .btn.pri');
  await waitFor(() => site.packageRequests === 1, { what: 'the package requested' });
  await page.waitForSelector('#updBar .updmeter');
  assert.equal(await page.textContent('#updBar span'), '🔄 Actualizando Vantri Support: Descargando…');
  await screenshots(page, 'descargando', '#updBar', { setUp: () => page.waitForSelector('#updBar .updmeter') });

  // The copy stops before replacing itself and stays "installing": the overlay stays up.
  release();
  await page.waitForSelector('#upover:not(.hide)', { timeout: 60000 });
  const installing = await updateStatus(copy.api);
  assert.deepEqual([installing.phase, installing.pct, installing.waiting, installing.msg], ['installing', 100, false, UPDATES.installing.msg]);
  await screenshots(page, 'instalando', '#upover', { setUp: () => page.waitForSelector('#upover:not(.hide)') });
  assert.deepEqual((await copy.api.get('/api/version')).json, { version: APP_VERSION, app: 'vantrisupport' });
  assert.ok(fs.readFileSync(copy.exe).equals(fs.readFileSync(OLD_EXE)), 'the running build stays');
});
