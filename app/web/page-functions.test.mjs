// The page's own functions, run in a vm context with a stand-in document parsed from
// index.html (testing/page-sandbox.mjs): helpers as tables of cases, the text lookup, the
// table applied to the markup, tabs and their history, the reload rule of refused POSTs,
// the start-up order and what the page draws from the program's answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './testing/page-sandbox.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));

test('helpers, as tables of cases', () => {
  const page = loadPage();
  const call = (fn, ...args) => page.ctx[fn](...args);
  const tables = {
    mmss: [
      [3725, '1:02:05'], [-5, '0:00'], [0, '0:00'], [59.9, '0:59'], [60, '1:00'], [3600, '1:00:00'], [36000, '10:00:00'], ['x', '0:00'],
    ],
    prettyId: [
      ['123456789', '123 456 789'], ['123 456 789', '123 456 789'], ['12345', '12345'], ['0123456789', '0123456789'],
      ['ab1-2', '12'], [null, ''], [undefined, ''], [123456789, '123 456 789'],
    ],
    yes: [
      [undefined, true], [null, true], ['', true], ['si', true], ['nunca', true], ['1', true],
      ['no', false], [' NO ', false], ['0', false], ['false', false], ['Off', false], ['off\n', false],
    ],
    esc: [
      ['<a href="x">\'&', '&lt;a href=&quot;x&quot;&gt;&#39;&amp;'], [undefined, ''], [null, ''], [0, '0'], ['plain', 'plain'],
      ['&amp;', '&amp;amp;'],
    ],
  };
  for (const [fn, cases] of Object.entries(tables)) {
    for (const [input, expected] of cases) assert.equal(call(fn, input), expected, `${fn}(${JSON.stringify(input)})`);
  }
});

test('an ID field keeps nine digits, grouped while typing', () => {
  const page = loadPage();
  const cases = [
    ['1', '1'], ['123', '123'], ['1234', '123 4'], ['123456', '123 456'], ['1234567', '123 456 7'],
    ['12345678901', '123 456 789'], ['a1b2 c3', '123'], ['123 456 789 0', '123 456 789'], ['', ''],
  ];
  for (const [typed, shown] of cases) {
    const input = { value: typed };
    page.ctx.fmtIdInput(input);
    assert.equal(input.value, shown, `typed ${JSON.stringify(typed)}`);
  }
});

test('t: the page language, then Spanish, then the key; values fill the placeholders as given', () => {
  const page = loadPage();
  const t = (...a) => page.run(`t(${a.map((x) => JSON.stringify(x)).join(',')})`);
  assert.equal(t('copied'), 'Copiado');
  page.run("LANG = 'en'");
  assert.equal(t('copied'), 'Copied');
  page.run("delete I18N.en.copied; I18N.es.onlySpanish = 'solo'");
  assert.equal(t('copied'), 'Copiado', 'missing English falls back to Spanish');
  assert.equal(t('onlySpanish'), 'solo');
  assert.equal(t('noSuchKey'), 'noSuchKey');
  assert.equal(t('updAvail', '0.5.0', '0.4.3'), '🔄 <b>Vantri Support v0.5.0</b> is available (you have v0.4.3).');
  assert.equal(t('copyFail', 'ignored'), "Couldn't copy", 'values for a text without placeholders are ignored');
  assert.equal(t('newKeyDone', '$& $1 {1}'), 'New password: $& $1 {1}', 'a value is inserted as it is');
  assert.equal(t('newKeyDone', 0), 'New password: 0');
  assert.deepEqual(plain(page.run("t('pcState', 'x')")), {
    new: '…', connecting: 'Connecting…', connected: 'Connected', disconnected: 'Reconnecting…', failed: 'No connection', closed: '—',
  });
});

test('texts placed as markup escape what they are given', () => {
  const page = loadPage();
  assert.equal(page.run("tHtml('updFail', '<img src=x onerror=alert(1)>')"),
    '✖ <b>La actualización no se pudo instalar</b>: se regresó todo como estaba. &lt;img src=x onerror=alert(1)&gt;');
  assert.equal(page.run("tHtml('updBusy', 'a & b')"), '🔄 <b>Actualizando Vantri Support:</b> a &amp; b');
});

test('applyI18n puts the table on every marked element, in both directions', () => {
  const page = loadPage();
  const { document } = page;
  for (const lang of ['en', 'es', 'en']) {
    page.run(`LANG = '${lang}'; applyI18n()`);
    const table = page.run(`I18N.${lang}`);
    assert.equal(document.documentElement.lang, lang);
    for (const e of document.querySelectorAll('[data-i]')) assert.equal(e.textContent, table[e.dataset.i], e.outerHTML.slice(0, 80));
    for (const e of document.querySelectorAll('[data-ip]')) assert.equal(e.placeholder, table[e.dataset.ip]);
    for (const e of document.querySelectorAll('[data-it]')) assert.equal(e.title, table[e.dataset.it]);
    for (const e of document.querySelectorAll('[data-en]')) assert.equal(e.textContent, lang === 'en' ? e.dataset.en : e.dataset.es);
    assert.equal(page.$('#navBack').title, lang === 'en' ? 'Back' : 'Atrás');
    assert.equal(page.$('#langBtn').textContent, lang === 'en' ? 'ES' : 'EN');
    for (const b of document.querySelectorAll('.ringbtn')) assert.equal(b.textContent, '📞 ' + table.ringWord);
  }
  assert.equal(page.$('#appVer').textContent, 'v__VERSION__', 'the version is left to the server');
});

test('tabs: one section shown, the title follows, and back goes through at most 20 steps', () => {
  const page = loadPage();
  page.run("applyI18n(); renderTopTitle()");
  assert.equal(page.$('#navBack').disabled, true);
  const order = ['llamada', 'ajustes', 'ayuda', 'conectar'];
  for (let i = 0; i < 21; i++) page.ctx.showTab(order[i % 4]);
  assert.equal(page.run('CUR_TAB'), 'llamada');
  const shown = [...page.document.querySelectorAll('section[id^="tab-"]')].filter((s) => !s.classList.contains('hide'));
  assert.deepEqual(shown.map((s) => s.id), ['tab-llamada']);
  assert.deepEqual([...page.document.querySelectorAll('.tab.on')].map((b) => b.dataset.tab), ['llamada']);
  assert.equal(page.$('#topTitle').textContent, 'Llamada');
  let backs = 0;
  while (!page.$('#navBack').disabled) {
    page.ctx.navBack();
    backs++;
  }
  assert.equal(backs, 20);
  page.ctx.showTab('ajustes');
  page.ctx.showTab('ajustes');
  assert.equal(page.run('NAV_HIST.length'), 1, 'showing the tab already shown adds nothing');
  page.ctx.showTab('ayuda', false);
  assert.equal(page.run('NAV_HIST.length'), 1, 'without push nothing is added');
  page.run("showTab('nada')");
  assert.equal(page.$('#topTitle').textContent, 'Conectar', 'an unknown tab is titled as the connect tab');
});

test('post: token header and JSON body; a 403 reloads once a minute, never during a session', async () => {
  const cases = [
    { name: 'first refusal', stored: null, session: false, reloads: 1 },
    { name: 'second within a minute', stored: Date.now() - 30000, session: false, reloads: 0 },
    { name: 'after more than a minute', stored: Date.now() - 61000, session: false, reloads: 1 },
    { name: 'a session is open', stored: null, session: true, reloads: 0 },
    { name: 'storage refused', stored: null, session: false, reloads: 1, storageFails: true },
  ];
  for (const c of cases) {
    const storage = new Map(c.stored === null ? [] : [['vantri403', String(c.stored)]]);
    const page = loadPage({ storage, storageFails: c.storageFails, fetch: async () => ({ status: 403, body: { ok: false, msg: 'token inválido' } }) });
    if (c.session) page.run('HSES = { k: "h1" }');
    const answer = plain(await page.run("post('/api/clave/nueva')"));
    assert.deepEqual(answer, { ok: false, msg: 'token inválido' }, c.name);
    assert.equal(page.reloads.count, c.reloads, c.name);
    if (c.reloads && !c.storageFails) assert.ok(Math.abs(Number(storage.get('vantri403')) - Date.now()) < 5000, c.name);
  }
  const page = loadPage({ fetch: async () => ({ status: 403, body: {} }) });
  await page.run("post('/a')");
  await page.run("post('/b', { x: 1 })");
  assert.equal(page.reloads.count, 1, 'two refusals within a minute reload once');
  assert.deepEqual(page.requests.map((r) => [r.method, r.body, r.headers['X-Token'], r.headers['Content-Type']]), [
    ['POST', {}, '0123456789abcdef0123456789abcdef', 'application/json'],
    ['POST', { x: 1 }, '0123456789abcdef0123456789abcdef', 'application/json'],
  ]);
});

test('loading the scripts runs nothing; start-up asks in order and takes the saved language', async () => {
  const answers = {
    'GET /api/ajustes': { general: { idioma: 'en' }, recibir: { disponible: 'no' }, llamada: {} },
    'POST /api/identidad': { id: '482915736', id_bonito: '482 915 736', llave: 'k', clave: 'KX7P2MQA', nombre: 'PC', servidor: 'https://s' },
    'GET /api/estado': { admin: false, portatil: true, recientes: [], sesiones: [] },
  };
  const page = loadPage({ fetch: async (path, init = {}) => ({ body: answers[`${init.method || 'GET'} ${path}`] ?? { ok: true } }) });
  assert.equal(page.requests.length, 0);
  assert.equal(page.timers.pending.size, 0);
  await page.run('startPage()');
  assert.deepEqual(page.requests.map((r) => `${r.method} ${r.path}`), [
    'GET /api/ajustes', 'POST /api/sesion', 'POST /api/identidad', 'GET /api/estado', 'GET https://s/ice', 'GET https://s/health',
  ]);
  assert.equal(page.world.sockets.length, 0, 'not available: no registration');
  assert.deepEqual(page.requests[1].body, { activa: false });
  assert.equal(page.run('LANG'), 'en');
  assert.equal(page.$('#myId').textContent, '482 915 736');
  assert.equal(page.$('#myKey').textContent, '••••••••');
  assert.equal(page.$('#adminNote').classList.contains('hide'), false, 'the note shows without admin rights');
  assert.equal(page.$('#avail').checked, false);
  assert.deepEqual([...page.document.querySelectorAll('.pill')].map((p) => [p.className, p.textContent]), [
    ['pill', 'No server'], ['pill warn', 'No admin'], ['pill ok', 'Portable'],
  ]);
  assert.equal([...page.timers.pending.values()].filter((x) => x.every && x.ms === 30000).length, 1, 'the state is reloaded every 30 s');
});

test('start-up stops when the identity cannot be loaded; a failed state keeps the old one', async () => {
  const answers = [
    () => { throw new Error('down'); },
    () => ({ body: 'not json' }),
    () => ({ body: { ok: false, msg: 'acción desconocida' } }),
    () => ({ status: 404, body: { error: 'no encontrado' } }),
  ];
  for (const answer of answers) {
    const page = loadPage({ fetch: async (path) => (path === '/api/identidad' ? answer() : { status: 404, body: { error: 'no encontrado' } }) });
    await page.run('startPage()');
    assert.deepEqual(page.requests.map((r) => r.path), ['/api/ajustes', '/api/sesion', '/api/identidad']);
    assert.equal(page.run('ID'), null);
    assert.deepEqual(plain(page.run('AJ')), { general: {}, recibir: {}, llamada: {} }, 'an unknown route leaves the empty settings');
  }
  let fail = null;
  const again = loadPage({ fetch: async () => (fail ? fail() : { body: { admin: true, recientes: [{ id: '305118442', nombre: 'A', fecha: '2025-01-02 03:04:05' }] } }) });
  await again.run('loadState()');
  for (fail of [() => ({ body: 'not json' }), () => ({ status: 404, body: { error: 'no encontrado' } }), () => { throw new Error('down'); }]) {
    await again.run('loadState()');
  }
  assert.equal(again.run('S.recientes.length'), 1);
  assert.equal(again.$('#recents').textContent.includes('305 118 442'), true);
});

test('the identity card: grouped ID, password hidden until the eye is pressed, copy texts', async () => {
  const page = loadPage({ fetch: async (path, init) => ({ body: path === '/api/portapapeles/escribir_local' ? { ok: true } : {} }) });
  page.run("ID = { id: '482915736', id_bonito: '482 915 736', clave: 'KX7P2MQA' }; renderMe()");
  assert.equal(page.$('#myKey').classList.contains('oculta'), true);
  assert.equal(page.$('#keyEye').textContent, '👁');
  page.run('toggleKey()');
  assert.equal(page.$('#myKey').textContent, 'KX7P2MQA');
  assert.equal(page.$('#myKey').classList.contains('oculta'), false);
  assert.equal(page.$('#keyEye').textContent, '🙈');
  for (const [lang, word] of [['es', 'Contraseña'], ['en', 'Password']]) {
    await page.run(`LANG = '${lang}'; copyBoth()`);
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(page.requests.at(-1).body, { texto: `Vantri Support · ID: 482 915 736 · ${word}: KX7P2MQA` });
  }
});

test('recent peers and history are drawn from the state as text', async () => {
  const page = loadPage({ fetch: async (path, init) => ({ body: path === '/api/recientes/quitar' ? [] : {} }) });
  page.run(`S = {
    recientes: [{ id: '771204963', nombre: '<b>Rosa</b>', fecha: '2025-02-10 18:02:55' }],
    sesiones: [
      { fecha: '2025-02-11 10:12:40', rol: 'di', con: '<i>Ofi</i>', id: '305118442', segundos: 1322.0, control: false },
      { fecha: '2025-02-10 19:30:02', rol: 'recibi', con: 'Norte', id: '660112908', segundos: 3725.0, control: true },
      { fecha: '2025-02-09 08:05:11', rol: 'di', con: 'Marco', id: '12', segundos: 42.0, control: false },
    ] }; applyI18n(); renderRecents(); renderHistory()`);
  const row = page.$('#recents').querySelector('.rec');
  assert.equal(row.querySelector('.rname').textContent, '<b>Rosa</b>');
  assert.equal(row.querySelector('.rdate').textContent, '2025-02-10 18:02');
  assert.equal(row.querySelector('.x').title, 'Quitar de recientes');
  row.click();
  assert.equal(page.$('#tId').value, '771 204 963');
  assert.equal(page.document.activeElement, page.$('#btnConnect'));
  const rows = [...page.$('#history').querySelectorAll('tr')].map((tr) => [...tr.children].map((td) => td.textContent));
  assert.deepEqual(rows, [
    ['Fecha', '', 'Con', 'Duración', ''],
    ['2025-02-11 10:12:40', 'Di soporte a', '<i>Ofi</i>305 118 442', '22:02', '↻ Reconectar'],
    ['2025-02-10 19:30:02', 'Recibí soporte de', 'Norte660 112 908', '1:02:05', 'con control'],
    ['2025-02-09 08:05:11', 'Di soporte a', 'Marco12', '0:42', ''],
  ]);
  page.$('#history').querySelector('button').click();
  assert.equal(page.$('#tId').value, '305 118 442');
  assert.equal(page.$('#toast').textContent, 'Listo para volver a conectar con <i>Ofi</i>: escribe su contraseña si la tienes y presiona Conectar.');
  page.$('#tKey').value = 'x';
  row.querySelector('.x').click();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(page.requests.at(-1).body, { id: '771204963' });
  assert.equal(page.$('#recents').textContent, 'Aún no te has conectado a ninguna PC.');
  assert.equal(page.$('#tId').value, '305 118 442', 'the remove button does not pass its click to the row');
  for (const missing of ['[]', 'null', '{}']) {
    page.run(`S.sesiones = ${missing}; renderHistory()`);
    assert.equal(page.$('#history').textContent, page.run('I18N.es.noHistory'), `history ${missing}`);
  }
});

test('pills follow the registration state, the admin and portable flags and the relay answer', () => {
  const page = loadPage();
  const cases = [
    { host: 'online', srv: {}, s: { admin: true }, pills: [['ok', 'Servidor'], ['ok', 'Admin']] },
    { host: 'off', srv: {}, s: {}, pills: [['', 'Sin servidor'], ['warn', 'Sin admin']] },
    { host: 'error', srv: { turn: 'si' }, s: { admin: true, portatil: true }, pills: [['bad', 'Sin servidor'], ['ok', 'Admin'], ['ok', 'Portátil'], ['ok', 'Relevo']] },
    { host: 'taken', srv: { turn: 'no' }, s: { admin: true }, pills: [['bad', 'Sin servidor'], ['ok', 'Admin'], ['warn', 'Sin relevo']] },
    { host: 'connecting', srv: { turn: 'quizá' }, s: { admin: true }, pills: [['bad', 'Sin servidor'], ['ok', 'Admin'], ['bad', 'Sin relevo']] },
  ];
  for (const c of cases) {
    page.run(`HOST.state = ${JSON.stringify(c.host)}; SRV = ${JSON.stringify(c.srv)}; S = ${JSON.stringify(c.s)}; renderPills()`);
    const pills = [...page.document.querySelectorAll('.pill')].map((p) => [p.className.replace('pill', '').trim(), p.textContent]);
    assert.deepEqual(pills, c.pills, JSON.stringify(c));
  }
  const titles = [...page.document.querySelectorAll('.pill')].map((p) => p.title);
  assert.deepEqual(titles.slice(2), [page.run("t('noRelayTip')")]);
});

test('the general modal: Escape and the backdrop close it and run its callback once', async () => {
  const page = loadPage({ fetch: async (path) => ({ body: path === '/api/identidad' ? { id: '1', id_bonito: '1', clave: 'ABCDEFGH' } : {} }) });
  await page.run('startPage()');
  let closed = 0;
  page.ctx.onClosed = () => closed++;
  page.run("modal('<p>hola</p>', onClosed)");
  assert.equal(page.$('#modal').classList.contains('on'), true);
  assert.equal(page.$('#modalBox').textContent, 'hola');
  for (const fn of page.document.listeners.keydown) fn({ key: 'Escape' });
  assert.equal(page.$('#modal').classList.contains('on'), false);
  page.run("modal('<p>x</p>', onClosed)");
  page.$('#modalBox').click();
  assert.equal(page.$('#modal').classList.contains('on'), true, 'a click on the box leaves it open');
  page.$('#modal').click();
  assert.equal(page.$('#modal').classList.contains('on'), false);
  assert.equal(closed, 2);
  page.run('closeModal()');
  assert.equal(closed, 2, 'the callback runs once');
});

test('the password editor escapes the current password into its field', () => {
  const page = loadPage();
  page.run(`ID = { id: '1', id_bonito: '1', clave: '"><img src=x>' }; editKey()`);
  const field = page.$('#keyNew');
  assert.equal(field.value, '"><img src=x>');
  assert.equal(page.$('#modalBox').querySelector('img'), null);
});
