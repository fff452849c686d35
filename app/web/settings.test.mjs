// The settings tab in the page sandbox: the form drawn from the settings and the state, the
// body saved (key order, switches, monitors), what a save restarts, the buttons beside the
// form, and the controls of features this version does not have yet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './testing/page-sandbox.mjs';

const settle = () => new Promise((r) => setImmediate(r));

const MONITORS = [
  { i: 0, x: 0, y: 0, w: 1920, h: 1080, primary: true, name: 'DISPLAY1' },
  { i: 1, x: 1920, y: 0, w: 1280, h: 1024, primary: false, name: 'DISPLAY2' },
  { i: 2, x: -1024, y: 0, w: 1024, h: 768, primary: false, name: 'DISPLAY3' },
];
const IDENTITY = { id: '482915736', id_bonito: '482 915 736', llave: 'k', clave: 'KX7P2MQA', nombre: 'RECEPCION', servidor: 'https://senal.example.net' };

// The last toast: its text and how long it stays.
function lastToast(page) {
  const timer = page.timers.pending.get(page.run('toastTimer'));
  return { text: page.$('#toast').textContent, ms: timer ? timer.ms : null };
}

// The toast as the person sees it: its text and how long it stays, or null while hidden.
function shownToast(page) {
  return page.$('#toast').classList.contains('hide') ? null : lastToast(page);
}

// A page with the state and identity loaded; `routes` answers requests by "METHOD path".
function settingsPage({ settings = {}, state = {}, routes = {} } = {}) {
  const answers = {
    'GET /api/ajustes': settings,
    'POST /api/identidad': IDENTITY,
    'GET /api/estado': { admin: true, monitores: MONITORS, servidor: 'https://senal.example.net', inicio_windows: false, ...state },
    'POST /api/ajustes': { ok: true, ajustes: settings },
    ...routes,
  };
  const page = loadPage({
    fetch: async (path, init = {}) => {
      const answer = answers[`${init.method || 'GET'} ${path}`];
      if (typeof answer === 'function') return answer(init.body === undefined ? undefined : JSON.parse(init.body));
      if (answer === undefined) return { status: 404, body: { error: 'no encontrado' } };
      return { body: answer };
    },
  });
  page.run(`ID = ${JSON.stringify(IDENTITY)}; S = ${JSON.stringify(answers['GET /api/estado'])}`);
  return page;
}

test('the form shows the settings: switches on unless off, choices with their defaults, monitors, placeholders', async () => {
  const page = settingsPage({
    settings: {
      general: { nombre: '', idioma: 'fr', buscar_actualizaciones: 'no', servidor: '', conexion: 'relevo' },
      recibir: { disponible: 'si', permitir_control: 'NO ', compartir_audio: 'off', desatendido: 'si', monitores: 'DISPLAY3,OTRO', calidad: 'nitidez', fps: '45' },
      llamada: { microfono: 'abc', microfono_nombre: 'Mic USB', procesar_voz: 'false' },
    },
    state: { inicio_windows: true },
  });
  await page.run('loadSettings()');
  const checked = (id) => page.$('#' + id).checked;
  assert.deepEqual(['s_upd', 's_disp', 's_ctl', 's_aud', 's_ua', 's_son', 's_calls', 's_autostart', 's_proc'].map(checked),
    [false, true, false, false, true, true, true, true, false]);
  const value = (id) => page.$('#' + id).value;
  assert.deepEqual(['s_idioma', 's_cal', 's_fps', 's_con', 's_mic', 's_spk'].map(value), ['es', 'nitidez', '30', 'relevo', 'abc', '']);
  assert.equal(page.$('#s_nombre').placeholder, 'RECEPCION');
  assert.equal(page.$('#s_srv').placeholder, 'https://senal.example.net');
  const boxes = [...page.$('#s_mons').querySelectorAll('label')].map((l) => [l.textContent, l.querySelector('.sMon').checked]);
  assert.deepEqual(boxes, [['🖥 1 · 1920×1080 ★', false], ['🖥 2 · 1280×1024', false], ['🖥 3 · 1024×768', true]]);
  // Before the microphone was ever allowed the browser names no device: the Windows default,
  // then the stored choice as it was stored.
  assert.deepEqual([...page.$('#s_mic').querySelectorAll('option')].map((o) => [o.textContent, o.dataset.n]),
    [['Predeterminado de Windows', ''], ['Mic USB', 'Mic USB']]);
  for (const setting of [undefined, 'todos', '']) {
    page.run(`AJ.recibir.monitores = ${JSON.stringify(setting)}; drawSettings()`);
    assert.deepEqual([...page.document.querySelectorAll('.sMon')].map((b) => b.checked), [true, true, true], `monitores ${setting}`);
  }
});

test('saving sends the whole form in the stored order; the monitors are "todos" unless some are left out', async () => {
  const page = settingsPage({ settings: { general: { nombre: ' Caja 2 ', servidor: 'https://s.example/ ' }, recibir: {}, llamada: { bocina: 'x1', bocina_nombre: 'Bocinas' } } });
  await page.run('loadSettings()');
  const cases = [
    { ticked: [true, true, true], monitores: 'todos' },
    { ticked: [false, false, false], monitores: 'todos' },
    { ticked: [true, false, true], monitores: 'DISPLAY1,DISPLAY3' },
    { ticked: [false, true, false], monitores: 'DISPLAY2' },
  ];
  for (const c of cases) {
    page.document.querySelectorAll('.sMon').forEach((b, i) => (b.checked = c.ticked[i]));
    await page.run('saveSettings()');
    const body = page.requests.filter((r) => r.path === '/api/ajustes' && r.method === 'POST').at(-1).body;
    assert.equal(body.recibir.monitores, c.monitores, JSON.stringify(c.ticked));
  }
  const body = page.requests.filter((r) => r.path === '/api/ajustes' && r.method === 'POST').at(-1).body;
  assert.equal(JSON.stringify(body), JSON.stringify({
    general: { nombre: 'Caja 2', idioma: 'es', buscar_actualizaciones: 'si', servidor: 'https://s.example/', conexion: 'auto' },
    recibir: { disponible: 'si', permitir_control: 'si', compartir_audio: 'si', calidad: 'auto', fps: '30', sonido: 'si', llamadas: 'si', desatendido: 'si', monitores: 'DISPLAY2' },
    llamada: { microfono: '', bocina: 'x1', procesar_voz: 'si', microfono_nombre: '', bocina_nombre: 'Bocinas' },
  }));
  page.run("S.monitores = []; drawSettings()");
  await page.run('saveSettings()');
  assert.equal(page.requests.filter((r) => r.path === '/api/ajustes').at(-1).body.recibir.monitores, 'todos', 'no monitor boxes');
});

test('a refused save shows the program\'s message and changes nothing', async () => {
  const page = settingsPage({ settings: { general: { idioma: 'es' } }, routes: { 'POST /api/ajustes': { ok: false, msg: 'La dirección del servidor no es válida' } } });
  await page.run('loadSettings()');
  page.$('#s_idioma').value = 'en';
  const before = page.requests.length;
  await page.run('saveSettings()');
  assert.deepEqual(page.requests.slice(before).map((r) => r.path), ['/api/ajustes']);
  assert.deepEqual(lastToast(page), { text: 'La dirección del servidor no es válida', ms: 6000 });
  assert.equal(page.run('LANG'), 'es');
});

test('what a save restarts: the registration when the server, the name or the availability changed', async () => {
  const cases = [
    { name: 'nothing changed, registration online', host: 'online', saved: {}, calls: [] },
    { name: 'nothing changed, registration off but available', host: 'off', saved: {}, calls: ['connect'] },
    { name: 'only the quality changed', host: 'online', saved: { recibir: { calidad: 'fluidez' } }, calls: [] },
    { name: 'the server changed', host: 'online', identity: { servidor: 'https://otro.example' }, calls: ['disconnect', 'connect', 'health'] },
    { name: 'the name changed', host: 'online', identity: { nombre: 'CAJA' }, calls: ['disconnect', 'connect'] },
    { name: 'no longer available', host: 'online', saved: { recibir: { disponible: 'no' } }, calls: ['disconnect', 'connect'] },
  ];
  for (const c of cases) {
    const saved = { general: {}, recibir: {}, llamada: {}, ...c.saved };
    const page = settingsPage({
      settings: { general: {}, recibir: {}, llamada: {} },
      routes: { 'POST /api/ajustes': { ok: true, ajustes: saved }, 'POST /api/identidad': { ...IDENTITY, ...c.identity } },
    });
    await page.run('loadSettings()');
    const calls = [];
    page.ctx.hostConnect = () => calls.push('connect');
    page.ctx.hostDisconnect = () => calls.push('disconnect');
    page.ctx.checkServer = () => calls.push('health');
    page.run(`HOST.state = '${c.host}'; ICE = { at: 5, list: [1] }`);
    await page.run('saveSettings()');
    assert.deepEqual(calls, c.calls, c.name);
    assert.equal(page.run('ICE.at'), c.calls.includes('disconnect') ? 0 : 5, `${c.name}: the ICE cache`);
    assert.deepEqual(lastToast(page), { text: 'Ajustes guardados', ms: 3600 }, c.name);
  }
});

test('saving: start with Windows only when it changed, its message shown; a new language redraws the page and the manual', async () => {
  const page = settingsPage({
    settings: { general: { idioma: 'es' }, recibir: {}, llamada: {} },
    state: { inicio_windows: false },
    routes: {
      'POST /api/ajustes': (body) => ({ body: { ok: true, ajustes: body } }),
      'POST /api/inicio_windows': { ok: false, msg: 'No se pudo crear la tarea', on: false },
    },
  });
  await page.run('loadSettings()');
  await page.run('saveSettings()');
  assert.equal(page.requests.some((r) => r.path === '/api/inicio_windows'), false, 'unchanged, not sent');
  page.$('#s_autostart').checked = true;
  page.$('#s_idioma').value = 'en';
  page.run("MANLANG = 'es'");
  await page.run('saveSettings()');
  assert.deepEqual(page.requests.filter((r) => r.path === '/api/inicio_windows').map((r) => r.body), [{ on: true }]);
  page.timers.advance(1000);
  assert.deepEqual(shownToast(page), { text: 'No se pudo crear la tarea', ms: 6000 });
  assert.equal(page.run('LANG'), 'en');
  assert.equal(page.$('#topTitle').textContent, 'Connect');
  assert.equal(page.document.documentElement.lang, 'en');
  assert.deepEqual(page.requests.filter((r) => r.path.startsWith('/api/manual')).map((r) => r.path), ['/api/manual?lang=en'], 'the manual shown follows');
});

// What is left in view once a save that switched start with Windows has run all its steps: a
// failure stays (the settings were saved, start with Windows was not), a success is followed
// by "saved".
test('after a save that switched start with Windows, a failure stays in view; a success ends in "saved"', async () => {
  const denied = 'No se pudo activar el inicio con Windows (requiere ejecutar Vantri Support como administrador). Acceso denegado.';
  const cases = [
    { name: 'refused with the program\'s message', answer: { ok: false, msg: denied, on: false }, shown: { text: denied, ms: 6000 } },
    { name: 'refused without a message', answer: { ok: false, msg: null, on: false }, shown: { text: '…', ms: 6000 } },
    { name: 'no answer', answer: new Error('down'), shown: { text: '…', ms: 6000 } },
    { name: 'done', answer: { ok: true, msg: 'Vantri Support se abrirá en la bandeja del sistema al iniciar Windows.', on: true }, shown: { text: 'Ajustes guardados', ms: 3600 } },
  ];
  for (const c of cases) {
    const page = settingsPage({
      settings: { general: {}, recibir: {}, llamada: {} },
      state: { inicio_windows: false },
      routes: { 'POST /api/inicio_windows': () => (c.answer instanceof Error ? Promise.reject(c.answer) : { body: c.answer }) },
    });
    await page.run('loadSettings()');
    page.$('#s_autostart').checked = true;
    await page.run('saveSettings()');
    page.timers.advance(1000);
    assert.deepEqual(shownToast(page), c.shown, c.name);
    page.timers.advance(c.shown.ms);
    assert.equal(shownToast(page), null, `${c.name}: gone in time`);
  }
});

test('shortcuts, a new ID and uninstall: what each says', async () => {
  const cases = [
    { fn: 'makeLinks()', route: '/api/accesos', answer: { ok: true, ruta: 'C:\\x' }, toast: ['linksOk', 6000] },
    { fn: 'makeLinks()', route: '/api/accesos', answer: { ok: false }, toast: ['linksFail', 6000] },
    { fn: 'uninstallApp()', route: '/api/desinstalar', answer: { ok: true }, toast: ['uninstOpen', 8000] },
    { fn: 'uninstallApp()', route: '/api/desinstalar', answer: { ok: false }, toast: ['uninstFail', 8000] },
    { fn: 'newId()', route: '/api/id/nuevo', answer: { ok: false, msg: 'Termina las sesiones antes de cambiar tu ID' }, toast: ['Termina las sesiones antes de cambiar tu ID', 6000] },
  ];
  for (const c of cases) {
    const page = settingsPage({ routes: { ['POST ' + c.route]: c.answer } });
    await page.run(c.fn);
    const text = page.run(`t(${JSON.stringify(c.toast[0])})`);
    assert.deepEqual(lastToast(page), { text, ms: c.toast[1] }, `${c.fn} ${JSON.stringify(c.answer)}`);
  }
  const renewed = { ...IDENTITY, id: '305118442', id_bonito: '305 118 442' };
  const page = settingsPage({ routes: { 'POST /api/id/nuevo': { ok: true, id: '305118442' }, 'POST /api/identidad': renewed } });
  const calls = [];
  page.ctx.hostConnect = () => calls.push('connect:' + page.run('HOST.state'));
  page.ctx.hostDisconnect = () => calls.push('disconnect');
  page.run("HOST.state = 'taken'");
  await page.run('newId()');
  assert.deepEqual(calls, ['disconnect', 'connect:off']);
  assert.equal(page.$('#myId').textContent, '305 118 442');
  assert.deepEqual(lastToast(page), { text: '305 118 442', ms: 6000 });
  const declined = loadPage({ confirmAnswer: false });
  await declined.run('newId()');
  assert.equal(declined.requests.length, 0, 'a declined question sends nothing');
});

test('the server test asks the address in the field, or the one in use, and says what answered', async () => {
  const cases = [
    { field: 'https://mio.example/', asked: 'https://mio.example/health', answer: { app: 'vantrisupport', v: '1.4.0', turn: 'si' }, toast: ['Servidor OK · v1.4.0 · ', 'relayTip', 8000] },
    { field: '  ', asked: 'https://senal.example.net/health', answer: { app: 'vantrisupport', v: '1.4.0' }, toast: ['Servidor OK · v1.4.0 · ', 'noRelayTip', 8000] },
    { field: 'http://127.0.0.1:8080', asked: 'http://127.0.0.1:8080/health', answer: { app: 'otra', v: '9' }, toast: ['', 'srvBad', 8000] },
    { field: 'http://127.0.0.1:9', asked: 'http://127.0.0.1:9/health', answer: null, toast: ['', 'srvBad', 3600] },
  ];
  for (const c of cases) {
    const page = settingsPage({ routes: { ['GET ' + c.asked]: c.answer === null ? () => { throw new Error('refused'); } : c.answer } });
    page.$('#s_srv').value = c.field;
    await page.run('testServer()');
    assert.equal(page.requests.at(-1).path, c.asked);
    assert.deepEqual(lastToast(page), { text: c.toast[0] + page.run(`t('${c.toast[1]}')`), ms: c.toast[2] }, c.field);
  }
});

test('the language switched with the header button while the form shows is what a save keeps', async () => {
  const page = settingsPage({ settings: { general: { idioma: 'es', nombre: '' } }, routes: { 'POST /api/ajustes': (body) => ({ body: { ok: true, ajustes: { general: { idioma: 'en' }, ...body } } }) } });
  await page.run("showTab('ajustes'); loadSettings()");
  page.$('#s_nombre').value = 'Caja 3';
  page.run('toggleLang()');
  assert.equal(page.$('#s_idioma').value, 'en');
  assert.equal(page.$('#s_nombre').value, 'Caja 3', 'an unsaved change stays');
  await page.run('saveSettings()');
  const saved = page.requests.filter((r) => r.path === '/api/ajustes' && r.method === 'POST').at(-1).body;
  assert.deepEqual([saved.general.idioma, saved.general.nombre], ['en', 'Caja 3']);
  assert.equal(page.run('LANG'), 'en');
});
