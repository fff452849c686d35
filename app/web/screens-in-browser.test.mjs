// The settings and help screens in a real Chromium, served by the real program under
// Wine: each kind of setting saved and read back from vantrisupport.ini, a refused save, the
// server test against the signalling server and against another application, the manual in both
// languages with its contents list and the print page; screenshots of each screen in both
// languages at two widths, each screen whole with no horizontal scroll. The update screens
// against the program's own update route are update-in-browser.test.mjs.
// One program, one signalling server and one browser serve the whole file.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { apiGet, launchBrowser, navigationCuts, screenshotPath, startPageProgram, widthProblems } from '../../tests/rig/browser.mjs';
import { startSignalServer } from '../../tests/rig/signal_process.mjs';
import { loadPage } from './testing/page-sandbox.mjs';

const I18N = JSON.parse(JSON.stringify(loadPage().run('I18N')));
// Where startPageProgram points the program's signalling server: nothing listens there.
const CLOSED = 'http://127.0.0.1:9';
const WIDTHS = [[1280, 800], [860, 800]];

let program;
let signal;
let other;
let browser;
let context;
let page;
const problems = [];
// The manual requests the page made, by language.
const manualRequests = [];
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-screens-'));

before(async () => {
  program = await startPageProgram({ env: { VTS_ID: '482915736' } });
  signal = await startSignalServer(tmp, { VTS_SIGNAL_TURN_URLS: 'turn:127.0.0.1:3478', VTS_SIGNAL_TURN_SECRET: 'secreto-de-prueba' });
  // A web server of another application that also answers /health.
  other = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
    res.end(JSON.stringify({ app: 'otra-cosa', v: '9.9.9', turn: 'si' }));
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  // The print page prints by itself: counted instead of opening the dialog.
  await context.addInitScript(() => {
    window.print = () => (window.printed = (window.printed || 0) + 1);
  });
  page = await context.newPage();
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.pathname === '/api/manual') manualRequests.push(url.searchParams.get('lang'));
  });
  context.on('weberror', (e) => problems.push(`script error: ${e.error().message}`));
  const cutByNavigation = navigationCuts(context);
  context.on('requestfailed', (r) => {
    const url = new URL(r.url());
    if (url.origin === CLOSED) return;
    if (r.url().endsWith('/api/sesion') && r.failure()?.errorText === 'net::ERR_ABORTED') return;
    // A reload or goto aborts what the page still had in flight.
    if (cutByNavigation(r)) return;
    problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`);
  });
  context.on('response', (r) => {
    if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`);
  });
  await openPage();
});

afterEach(() => {
  assert.deepEqual(problems.splice(0), []);
});

after(async () => {
  await browser?.close();
  await signal?.stop();
  other?.close();
  program?.stop();
  fs.rmSync(tmp, { recursive: true, force: true });
});

async function openPage() {
  await page.goto(program.url);
  await page.waitForFunction(() => /^\d{3} \d{3} \d{3}$/.test(document.getElementById('myId').textContent));
  await page.waitForFunction(() => Array.isArray(S.monitores));
}

// The settings file as { section: { key: value } }, and its raw text.
function readIni() {
  const text = fs.readFileSync(path.join(program.dataDir, 'vantrisupport.ini'), 'utf8');
  const values = {};
  let section = '';
  for (const line of text.split('\r\n')) {
    const header = /^\[(.*)\]$/.exec(line.trim());
    if (header) section = header[1];
    else if (/^[a-z_]+ =/.test(line)) (values[section] ||= {})[line.split(' =')[0]] = line.slice(line.indexOf('=') + 1).trim();
  }
  return { text, values };
}

async function toastText() {
  await page.waitForSelector('#toast:not(.hide)');
  return page.textContent('#toast');
}

// Waits for the next toast that says `text` (the toast of an earlier step may still show).
async function waitToast(text) {
  await page.waitForFunction((want) => {
    const toast = document.getElementById('toast');
    return !toast.classList.contains('hide') && toast.textContent === want;
  }, text);
}

// Switches the page's language with its header button's function, once the program has it.
async function setLang(lang) {
  if ((await page.evaluate(() => LANG)) === lang) return;
  const saved = page.waitForResponse((r) => r.url().endsWith('/api/ajustes') && r.request().method() === 'POST');
  await page.evaluate(() => toggleLang());
  await saved;
}

// Screenshots of the tab `name` at each width in both languages; at each, the tab shows whole,
// without a horizontal scroll and without a page error.
async function screenshots(name, { full = false, setUp = async () => {} } = {}) {
  for (const [width, height] of WIDTHS) {
    await page.setViewportSize({ width, height });
    for (const lang of ['es', 'en']) {
      await setLang(lang);
      await setUp(lang);
      await page.evaluate(() => document.getElementById('toast').classList.add('hide'));
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: screenshotPath(`screens-${name}-${lang}-${width}`), fullPage: full });
      const where = `${name}, ${lang}, ${width} px`;
      assert.deepEqual(await widthProblems(page, `#tab-${name}`), [], where);
      assert.deepEqual(problems, [], where);
    }
  }
  await setLang('es');
  await page.setViewportSize({ width: 1280, height: 800 });
}

test('each kind of setting is saved to vantrisupport.ini and read back into the form', async () => {
  await page.click('.tab[data-tab="ajustes"]');
  await page.waitForSelector('#s_mons .sMon');
  const before = readIni();
  assert.equal(before.values.general.idioma, 'es');
  await page.fill('#s_nombre', '  Caja 2 <b>norte</b>  ');
  await page.uncheck('#s_upd');
  await page.uncheck('#s_ctl');
  await page.uncheck('#s_son');
  await page.selectOption('#s_cal', 'fluidez');
  await page.selectOption('#s_fps', '60');
  await page.fill('#s_srv', signal.url + '/');
  await page.selectOption('#s_con', 'relevo');
  await page.uncheck('#s_mons .sMon');
  await page.uncheck('#s_proc');
  await page.click('#tab-ajustes .setrow .btn.pri');
  await waitToast(I18N.es.saved);
  const { text, values } = readIni();
  assert.deepEqual(values, {
    general: { nombre: 'Caja 2 <b>norte</b>', idioma: 'es', buscar_actualizaciones: 'no', servidor: signal.url + '/', conexion: 'relevo' },
    recibir: { disponible: 'si', permitir_control: 'no', compartir_audio: 'si', calidad: 'fluidez', fps: '60', sonido: 'no', llamadas: 'si', desatendido: 'si', monitores: 'todos' },
    llamada: { microfono: '', microfono_nombre: '', bocina: '', bocina_nombre: '', procesar_voz: 'no' },
  });
  assert.ok(text.startsWith('; Vantri Support · ajustes.'), 'the comments of the file stay');
  assert.equal(text.split('\r\n').length, before.text.split('\r\n').length, 'edited in place, line for line');

  // A fresh page draws the form from the file.
  await openPage();
  await page.click('.tab[data-tab="ajustes"]');
  await page.waitForSelector('#s_mons .sMon');
  assert.equal(await page.inputValue('#s_nombre'), 'Caja 2 <b>norte</b>');
  assert.deepEqual(await Promise.all(['#s_upd', '#s_ctl', '#s_son', '#s_aud', '#s_disp', '#s_proc'].map((s) => page.isChecked(s))), [false, false, false, true, true, false]);
  assert.deepEqual(await Promise.all(['#s_cal', '#s_fps', '#s_con', '#s_srv', '#s_idioma'].map((s) => page.inputValue(s))), ['fluidez', '60', 'relevo', signal.url + '/', 'es']);
  assert.equal(await page.isChecked('#s_mons .sMon'), true, '"todos" ticks every monitor');
  assert.equal(await page.$$eval('#tab-ajustes b', (b) => b.length), 0);

  // A server address the program refuses: its message, and the file unchanged.
  await page.fill('#s_srv', 'http://example.com');
  await page.click('#tab-ajustes .setrow .btn.pri');
  const refusal = await toastText();
  assert.notEqual(refusal, I18N.es.saved);
  assert.ok(refusal.length > 3, refusal);
  assert.equal(readIni().values.general.servidor, signal.url + '/');

  // The language: saved, and the page turns English.
  await page.fill('#s_srv', '');
  await page.selectOption('#s_idioma', 'en');
  await page.click('#tab-ajustes .setrow .btn.pri');
  await waitToast(I18N.en.saved);
  assert.equal(await page.textContent('#topTitle'), I18N.en.tabSettings);
  assert.deepEqual([readIni().values.general.idioma, readIni().values.general.servidor], ['en', '']);
  await page.selectOption('#s_idioma', 'es');
  await page.click('#tab-ajustes .setrow .btn.pri');
  await waitToast(I18N.es.saved);
  assert.equal((await apiGet(program.url, '/api/ajustes')).general.idioma, 'es');
});

test('the server test: this program\'s signalling server is OK, another application or none is not', async () => {
  await page.click('.tab[data-tab="ajustes"]');
  const health = await (await fetch(signal.url + '/health')).json();
  const cases = [
    { field: signal.url, toast: `${I18N.es.srvOk} · v${health.v} · ${I18N.es.relayTip}` },
    { field: `http://127.0.0.1:${other.address().port}/`, toast: I18N.es.srvBad },
    { field: '', toast: I18N.es.srvBad },
  ];
  for (const c of cases) {
    await page.fill('#s_srv', c.field);
    await page.evaluate(() => document.getElementById('toast').classList.add('hide'));
    await page.click('#f-avanzado button[onclick="testServer()"]');
    assert.equal(await toastText(), c.toast, c.field || 'the server in use');
  }
  assert.equal(health.app, 'vantrisupport');
  assert.equal(readIni().values.general.servidor, '', 'a test saves nothing');
  await page.fill('#s_srv', '');
});

test('screenshots of the settings', async () => {
  await page.click('.tab[data-tab="ajustes"]');
  await screenshots('ajustes', { full: true, setUp: () => page.waitForSelector('#s_mons .sMon') });
});

test('the help tab shows the manual in both languages; its contents jump to each chapter', async () => {
  manualRequests.length = 0;
  for (const lang of ['es', 'en']) {
    const reply = await apiGet(program.url, `/api/manual?lang=${lang}`);
    assert.equal(reply.toc.length, 16);
    if (lang === 'es') {
      await page.click('.tab[data-tab="ayuda"]');
    } else {
      await page.click('#manEn');
    }
    // The markup's own heading already reads like the Spanish title: the version line, empty until
    // the program's answer is shown, tells that the answer has come.
    const version = `${reply.txt.ver} ${reply.version}`;
    await page.waitForFunction(([title, ver]) => document.getElementById('manTitle').textContent === title
      && document.getElementById('manVer').textContent === ver, [reply.txt.title, version]);
    assert.equal(await page.textContent('#manTocT'), reply.txt.toc);
    assert.deepEqual(await page.$$eval('#manToc > ul > li > a', (as) => as.map((a) => a.textContent)), reply.toc.map((e) => e.title));
    assert.equal(await page.getAttribute(lang === 'es' ? '#manEs' : '#manEn', 'class'), 'chip on');
    assert.equal(await page.isVisible('#manDoc h1'), false, 'the header shows the title');
    for (const entry of [reply.toc[4], reply.toc[2].sub[1], reply.toc[1]]) {
      await page.click(`#manToc a[data-id="${entry.id}"]`);
      await page.waitForFunction((id) => Math.abs(document.getElementById(id).getBoundingClientRect().top - 90) < 3, entry.id);
    }
  }
  await page.click('.tab[data-tab="conectar"]');
  await page.click('.tab[data-tab="ayuda"]');
  assert.deepEqual(manualRequests, ['es', 'en'], 'shown again without a new request');
  await page.click('#manEs');
  await page.waitForFunction(() => document.getElementById('manTitle').textContent === 'Manual de usuario');
});

test('the print button opens the printable manual, which prints itself', async () => {
  await page.click('.tab[data-tab="ayuda"]');
  for (const [chip, lang] of [['#manEn', 'en'], ['#manEs', 'es']]) {
    await page.click(chip);
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#tab-ayuda button[onclick="printManual()"]')]);
    await popup.waitForLoadState();
    assert.equal(new URL(popup.url()).pathname + new URL(popup.url()).search, `/manual/imprimir?lang=${lang}`);
    const reply = await apiGet(program.url, `/api/manual?lang=${lang}`);
    assert.equal(await popup.evaluate(() => document.documentElement.lang), lang);
    assert.equal(await popup.textContent('h1'), `Vantri Support · ${reply.txt.title}`);
    assert.equal(await popup.$$eval('h2', (hs) => hs.length), 16);
    await popup.waitForFunction(() => window.printed === 1);
    await popup.screenshot({ path: screenshotPath(`screens-imprimir-${lang}`) });
    await popup.close();
  }
});

test('screenshots of the help tab', async () => {
  await page.click('.tab[data-tab="ayuda"]');
  await screenshots('ayuda', { full: true, setUp: (lang) => page.waitForFunction((l) => MAN && MAN.lang === l, lang) });
  // A chapter chosen in the contents: its heading comes to the top, under the header. The switch
  // back to Spanish loads that manual anew, replacing the contents: it is waited for first.
  await page.waitForFunction(() => MAN && MAN.lang === 'es');
  const chapter = await page.evaluate(() => {
    const link = document.getElementById('manToc').querySelectorAll('a')[2];
    link.click();
    return link.dataset.id;
  });
  await page.waitForFunction((id) => Math.abs(document.getElementById(id).getBoundingClientRect().top - 90) < 3, chapter);
  await page.screenshot({ path: screenshotPath('screens-ayuda-capitulo-es-1280') });
  assert.deepEqual(await widthProblems(page, `[id="${chapter}"]`), []);
  await page.evaluate(() => window.scrollTo(0, 0));
});
