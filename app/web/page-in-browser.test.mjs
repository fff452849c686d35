// The page in a real Chromium, served by the real program under Wine with a fresh data folder:
// token, fonts and pictures, tabs and their history, the identity card, the language switch
// (saved), the reload after a refused POST, recent peers and history (names shown as text),
// screenshots of every tab in both languages at two widths (each tab whole, with no horizontal
// scroll), and quitting.
// One program and one browser serve the whole file; quitting comes last.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { APP_VERSION } from '../../tests/rig/app_version.mjs';
import { apiGet, apiPost, launchBrowser, navigationCuts, screenshotPath, startPageProgram, widthProblems } from '../../tests/rig/browser.mjs';
import { appScript, loadPage, readWeb, WEB } from './testing/page-sandbox.mjs';

const I18N = JSON.parse(JSON.stringify(loadPage().run('I18N')));
const MY_ID = '482915736';
const RECENTS = [
  { id: '305118442', nombre: 'Oficina Contabilidad', fecha: '2025-02-11 09:41:10' },
  { id: '771204963', nombre: '<b>Laptop</b> de Rosa <img src=x onerror="document.title=1">', fecha: '2025-02-10 18:02:55' },
];
const HISTORY = [
  { fecha: '2025-02-09 08:05:11', rol: 'recibi', con: 'Marco <i>Ruiz</i>', id: '', segundos: 42.0, control: false },
  { fecha: '2025-02-10 19:30:02', rol: 'recibi', con: 'Soporte Norte', id: '660112908', segundos: 3725.0, control: true },
  { fecha: '2025-02-11 10:12:40', rol: 'di', con: 'Oficina Contabilidad', id: '305118442', segundos: 1322.0, control: false },
];
// Where startPageProgram points the program's signalling server: nothing listens there.
const SIGNAL_SERVER = 'http://127.0.0.1:9';
const TABS = [['conectar', 'tabConnect'], ['llamada', 'tabCall'], ['ajustes', 'tabSettings'], ['ayuda', 'tabHelp']];

let program;
let browser;
let page;
let token;
const problems = [];
// The requests in flight when the page asked the program to quit, which its exit may cut.
let beforeQuit = null;

before(async () => {
  program = await startPageProgram({
    env: { VTS_ID: MY_ID },
    files: {
      'recientes.json': JSON.stringify(RECENTS, null, 2),
      'sesiones.jsonl': HISTORY.map((h) => JSON.stringify(h) + '\n').join(''),
    },
  });
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  const cutByNavigation = navigationCuts(page);
  const inFlight = new Set();
  page.on('request', (r) => {
    if (r.url().endsWith('/api/salir')) beforeQuit = new Set(inFlight);
    inFlight.add(r);
  });
  page.on('requestfinished', (r) => inFlight.delete(r));
  page.on('requestfailed', (r) => {
    inFlight.delete(r);
    // The report sent while the page unloads may be cut from the page's side; it is sent anyway.
    if (r.url().endsWith('/api/sesion') && r.failure()?.errorText === 'net::ERR_ABORTED') return;
    // The signalling server of this test is a closed port: its health and ICE list fail.
    if (r.url().startsWith(SIGNAL_SERVER + '/')) return;
    // A reload or goto cuts what the page still had in flight (the POST with a stale token
    // reloads the page, which may cut that POST's own answer).
    if (cutByNavigation(r)) return;
    // A status read under way when the page asked to quit may meet the program's exit.
    if (beforeQuit?.has(r)) return;
    problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`);
  });
  page.on('response', (r) => {
    const expected = r.request().headers()['x-token']?.startsWith('stale');
    if (r.status() >= 400 && !expected) problems.push(`${r.status()} for ${r.url()}`);
  });
  await openPage();
  token = await page.evaluate(() => TOKEN);
});

// Every test ends without a script error, a failed request or a refused one it did not expect.
afterEach(() => {
  assert.deepEqual(problems.splice(0), []);
});

after(async () => {
  await browser?.close();
  program?.stop();
});

async function openPage() {
  await page.goto(program.url);
  await page.waitForFunction(() => document.getElementById('topTitle').textContent && typeof LANG === 'string');
  await page.waitForFunction(() => /^\d{3} \d{3} \d{3}$/.test(document.getElementById('myId').textContent));
  await page.waitForFunction(() => document.querySelector('#recents .rec, #recents .empty'));
}

const visibleTexts = (selector) =>
  page.$$eval(selector, (els) => els.filter((e) => e.offsetParent !== null || e.getClientRects().length > 0).map((e) => e.textContent));

test('the page loads with its token, version, fonts and pictures, without script errors', async () => {
  assert.match(token, /^[0-9a-f]{32}$/);
  assert.equal(await page.evaluate(() => VER), APP_VERSION);
  assert.equal(await page.textContent('#appVer'), 'v' + APP_VERSION);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'es');
  const fonts = await page.evaluate(async () => {
    await document.fonts.load('700 16px Raj');
    await document.fonts.load('600 16px Raj');
    return [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Raj').map((f) => `${f.weight} ${f.status}`).sort();
  });
  assert.deepEqual(fonts, ['600 loaded', '700 loaded']);
  const pictures = await page.$$eval('img', (imgs) => imgs.map((i) => [new URL(i.src).pathname, i.complete && i.naturalWidth]));
  for (const [src, width] of pictures) assert.ok(width > 0, `${src} did not load`);
  assert.deepEqual([...new Set(pictures.map((p) => p[0]))].sort(), ['/img/emblema-512.png', '/img/emblema.png']);
  const icon = await page.evaluate(async () => {
    const r = await fetch('/favicon.ico');
    return [r.headers.get('content-type'), Array.from(new Uint8Array(await r.arrayBuffer()))];
  });
  assert.equal(icon[0], 'image/x-icon');
  assert.ok(Buffer.from(icon[1]).equals(fs.readFileSync(path.join(WEB, 'img/vantrisupport.ico'))));
  // The scripts served are the files of app/web as the tests load them.
  const served = await page.evaluate(async () => Promise.all(['/app.js', '/i18n.js'].map(async (p) => (await fetch(p)).text())));
  assert.ok(served[0] === appScript(), '/app.js is not the scripts of js/order.txt joined');
  assert.ok(served[1] === readWeb('i18n.js'), '/i18n.js is not i18n.js');
  // A POST with the page's token is accepted by the program.
  const me = await apiPost(program.url, token, '/api/identidad');
  assert.equal(me.status, 200);
  assert.equal(me.body.id, MY_ID);
  assert.deepEqual(problems, []);
});

test('tabs: the sidebar shows one section at a time, back retraces the way, home goes to connect', async () => {
  assert.equal(await page.isDisabled('#navBack'), true);
  for (const [name, key] of TABS.slice(1)) {
    await page.click(`.tab[data-tab="${name}"]`);
    assert.equal(await page.textContent('#topTitle'), I18N.es[key]);
    const shown = await page.$$eval('section[id^="tab-"]', (s) => s.filter((x) => getComputedStyle(x).display !== 'none').map((x) => x.id));
    assert.deepEqual(shown, [`tab-${name}`]);
    assert.equal(await page.getAttribute(`.tab[data-tab="${name}"]`, 'class'), 'tab on');
  }
  await page.click('#navBack');
  assert.equal(await page.textContent('#topTitle'), I18N.es.tabSettings);
  await page.click('#navBack');
  assert.equal(await page.textContent('#topTitle'), I18N.es.tabCall);
  await page.click('#navHome');
  assert.equal(await page.textContent('#topTitle'), I18N.es.tabConnect);
  assert.equal(await page.isVisible('#tab-conectar'), true);
  while (!(await page.isDisabled('#navBack'))) await page.click('#navBack');
  assert.equal(await page.textContent('#topTitle'), I18N.es.tabConnect);
});

test('the identity card shows the ID in groups and hides and shows the password', async () => {
  const me = (await apiPost(program.url, token, '/api/identidad')).body;
  assert.equal(await page.textContent('#myId'), '482 915 736');
  assert.equal(await page.textContent('#myKey'), '••••••••');
  await page.click('#keyEye');
  assert.equal(await page.textContent('#myKey'), me.clave);
  assert.match(me.clave, /^[A-Z2-9]{8}$/);
  await page.click('#keyEye');
  assert.equal(await page.textContent('#myKey'), '••••••••');
});

test('recent peers and history show what the program keeps, names as text; a recent peer can be removed', async () => {
  const rows = await page.$$eval('#recents .rec', (rs) => rs.map((r) => [r.querySelector('.rid').textContent, r.querySelector('.rname').textContent, r.querySelectorAll('b, img').length]));
  assert.deepEqual(rows, [['305 118 442', RECENTS[0].nombre, 0], ['771 204 963', RECENTS[1].nombre, 0]]);
  const history = await page.$$eval('#history tbody tr', (rs) => rs.map((r) => [...r.children].map((c) => c.textContent)));
  assert.deepEqual(history, [
    ['2025-02-11 10:12:40', 'Di soporte a', 'Oficina Contabilidad305 118 442', '22:02', '↻ Reconectar'],
    ['2025-02-10 19:30:02', 'Recibí soporte de', 'Soporte Norte660 112 908', '1:02:05', 'con control'],
    ['2025-02-09 08:05:11', 'Recibí soporte de', 'Marco <i>Ruiz</i>', '0:42', 'solo ver'],
  ]);
  assert.equal(await page.$$eval('#history i', (x) => x.length), 0);
  await page.click('#recents .rec:nth-child(2)');
  assert.equal(await page.inputValue('#tId'), '771 204 963');
  await page.click('#recents .rec:nth-child(2) .x');
  await page.waitForFunction(() => document.querySelectorAll('#recents .rec').length === 1);
  const kept = (await apiGet(program.url, '/api/estado')).recientes.map((r) => r.id);
  assert.deepEqual(kept, ['305118442']);
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(program.dataDir, 'recientes.json'), 'utf8')).map((r) => r.id), ['305118442']);
  assert.equal(await page.title(), 'Vantri Support');
});

test('the language switch changes every visible text and is saved', async () => {
  await page.click('#langBtn');
  await checkLanguage('en');
  await page.waitForFunction(async () => (await (await fetch('/api/ajustes', { cache: 'no-store' })).json()).general.idioma === 'en');
  await openPage();
  await checkLanguage('en');
  await page.click('#langBtn');
  await checkLanguage('es');
  assert.equal((await apiGet(program.url, '/api/ajustes')).general.idioma, 'es');
  assert.deepEqual(problems, []);
});

async function checkLanguage(lang) {
  const table = I18N[lang];
  assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
  for (const [name] of TABS) {
    await page.click(`.tab[data-tab="${name}"]`);
    const marked = await page.$$eval('[data-i]', (els) => els.filter((e) => e.getClientRects().length).map((e) => [e.dataset.i, e.textContent]));
    for (const [key, text] of marked) assert.equal(text, table[key], `${lang}: ${key}`);
    const fixed = await page.$$eval('[data-en]', (els) => els.filter((e) => e.getClientRects().length).map((e) => [e.dataset.en, e.dataset.es, e.textContent]));
    for (const [en, es, text] of fixed) assert.equal(text, lang === 'en' ? en : es);
    assert.equal(await page.textContent('#topTitle'), table[TABS.find((x) => x[0] === name)[1]]);
  }
  await page.click('.tab[data-tab="conectar"]');
  const words = lang === 'en' ? ['Contraseña', 'Recientes', 'Historial', 'Fecha', 'Duración', 'soporte', 'Salir'] : ['Password', 'Recent', 'History', 'Date', 'Length', 'support', 'Quit'];
  const shown = await page.evaluate(() => document.body.innerText);
  for (const word of words) assert.ok(!shown.includes(word), `"${word}" still shows in ${lang}`);
  const state = await apiGet(program.url, '/api/estado');
  const pills = [table.pillSrvBad, state.admin ? table.pillAdmin : table.pillNoAdmin, ...(state.portatil ? [table.pillPortable] : [])];
  // The pills are drawn once the status and the server check have answered: after a reload
  // that may be a moment later than the texts above.
  await page.waitForFunction(
    (want) => JSON.stringify([...document.querySelectorAll('.pill')].filter((e) => e.getClientRects().length > 0).map((e) => e.textContent)) === JSON.stringify(want),
    pills, { timeout: 20000 }).catch(() => {});
  assert.deepEqual(await visibleTexts('.pill'), pills);
  assert.equal(await page.textContent('#langBtn'), lang === 'en' ? 'ES' : 'EN');
}

test('a POST refused for a stale token reloads the page once, not again within a minute', async () => {
  // The first refusal reloads the page, so its answer is not awaited inside the page.
  const refuse = (wait) => page.evaluate((wait) => {
    TOKEN = 'stale' + TOKEN.slice(5);
    const answer = post('/api/identidad').catch(() => null);
    return wait ? answer : null;
  }, wait);
  await page.evaluate(() => sessionStorage.removeItem('vantri403'));
  await Promise.all([
    page.waitForResponse((r) => r.url().endsWith('/api/identidad') && r.status() === 403),
    page.waitForEvent('load'),
    refuse(false),
  ]);
  await page.waitForFunction(() => typeof TOKEN === 'string');
  assert.equal(await page.evaluate(() => TOKEN), token, 'the reloaded page holds the token again');
  await page.evaluate(() => (window.notReloaded = true));
  const answer = await refuse(true);
  assert.deepEqual(answer, { ok: false, msg: 'token inválido' });
  await page.waitForTimeout(1500);
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  await openPage();
});

test('screenshots of every tab in both languages, wide and narrow', async () => {
  for (const [width, height] of [[1280, 800], [860, 800]]) {
    await page.setViewportSize({ width, height });
    for (const lang of ['es', 'en']) {
      if ((await page.evaluate(() => LANG)) !== lang) await page.click('#langBtn');
      for (const [name] of TABS) {
        await page.click(`.tab[data-tab="${name}"]`);
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: screenshotPath(`${name}-${lang}-${width}`) });
        // The tab shows whole at this width, without a horizontal scroll and without a page error.
        const where = `${name}, ${lang}, ${width} px`;
        assert.deepEqual(await widthProblems(page, `#tab-${name}`), [], where);
        assert.deepEqual(problems, [], where);
      }
    }
  }
  if ((await page.evaluate(() => LANG)) !== 'es') await page.click('#langBtn');
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.click('.tab[data-tab="conectar"]');
});

test('quitting asks first, then ends the program and leaves a closing note', async () => {
  page.once('dialog', (d) => d.dismiss());
  await page.click('header .btn.red');
  assert.equal(await page.isVisible('#myId'), true, 'a declined question changes nothing');
  page.once('dialog', (d) => {
    assert.equal(d.message(), I18N.es.quitAsk);
    d.accept();
  });
  // Status requests keep coming while the program quits, as from a page polling it: each one
  // starts a system tool, so the exit meets a start under way. A program that ends a thread in
  // the middle of a start leaves that child suspended for good, holding the program's output
  // open: its output would never close.
  let quitting = true;
  const asking = Promise.all([0, 1, 2].map(async () => {
    while (quitting) await fetch(program.url + 'api/estado').then((r) => r.arrayBuffer()).catch(() => {});
  }));
  const [answer] = await Promise.all([
    page.waitForResponse((r) => r.url().endsWith('/api/salir')),
    page.click('header .btn.red'),
  ]);
  await page.waitForSelector('.closed');
  assert.equal(await page.textContent('.closed p'), I18N.es.closedTxt);
  assert.deepEqual(await answer.json(), { ok: true });
  // Its output closes once the program and every process that inherited it have ended.
  const ended = await Promise.race([program.done, new Promise((r) => setTimeout(() => r(null), 60000))]);
  quitting = false;
  await asking;
  assert.ok(ended, 'the program\'s output did not close: the program or a child of it is still running');
  assert.equal(ended.code, 0);
});
