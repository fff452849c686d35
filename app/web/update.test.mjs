// The update screens in the page sandbox, against recorded answers of the program's update
// route: the bar under the header, the sidebar button, the update box of the help tab, the news
// dialog with its light Markdown, the actions, and the polling with the overlay and the reload
// once the program has replaced itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './testing/page-sandbox.mjs';
import { startedPage, settle } from './testing/signal-fixture.mjs';
import { INSTALL_REFUSED, INSTALL_STARTED, LATEST, SUPPORT_PAGE, UPDATES, updateStatus } from './testing/update-answers.mjs';

// A page whose state holds `status`; `routes` answers "METHOD path" with a body, or with a
// function of (body, init) giving a body or a promise of one (a rejected one is a failed
// request). Unknown routes answer {ok: true}.
function updatePage(status, routes = {}) {
  const page = loadPage({
    fetch: async (path, init = {}) => {
      const answer = routes[`${init.method || 'GET'} ${path}`];
      if (answer === undefined) return { body: { ok: true } };
      if (typeof answer === 'function') return { body: await answer(init.body === undefined ? undefined : JSON.parse(init.body), init) };
      return { body: answer };
    },
  });
  page.run(`S = { actualizacion: ${JSON.stringify(status)} }; renderUpdates()`);
  page.t = (key, ...values) => page.run(`t(${[key, ...values].map((v) => JSON.stringify(v)).join(',')})`);
  page.posted = (path) => page.requests.filter((r) => r.method === 'POST' && r.path === path).map((r) => r.body);
  page.toast = () => ({ text: page.$('#toast').textContent, ms: page.timers.pending.get(page.run('toastTimer'))?.ms ?? null });
  page.shown = (id) => !page.$(id).classList.contains('hide');
  return page;
}

// The bar as one line: its notice's text, its bold parts and its buttons.
function bar(page) {
  const box = page.$('#updBar');
  if (box.classList.contains('hide')) return null;
  return {
    text: box.querySelector('span').textContent,
    bold: [...box.querySelectorAll('b')].map((b) => b.textContent),
    buttons: [...box.querySelectorAll('button')].map((b) => b.textContent),
  };
}

test('the bar shows the first of: the last install, an install under way, an offer not dismissed', () => {
  const table = loadPage();
  const es = (key) => table.run(`t('${key}')`);
  const cases = [
    { name: 'no status', status: null, bar: null },
    { name: 'idle', status: UPDATES.idle, bar: null },
    { name: 'up to date', status: UPDATES.uptodate, bar: null },
    { name: 'installed', status: UPDATES.installed, bar: { text: '✔ Vantri Support se actualizó a la v0.4.5. Tu ID y tus ajustes se conservaron.', bold: ['Vantri Support se actualizó a la v0.4.5'], buttons: ['OK'] } },
    { name: 'install failed, its error as text', status: UPDATES.failed, bar: { text: '✖ La actualización no se pudo instalar: se regresó todo como estaba. no se pudo reemplazar <VantriSupport.exe>', bold: ['La actualización no se pudo instalar'], buttons: ['OK'] } },
    { name: 'failed without an error', status: updateStatus({ result: { ok: 1, version: '0.4.5' } }), bar: { text: '✖ La actualización no se pudo instalar: se regresó todo como estaba. ', bold: ['La actualización no se pudo instalar'], buttons: ['OK'] } },
    { name: 'a result without a version is not shown', status: updateStatus({ result: { ok: false, error: 'x' }, phase: 'downloading', msg: 'Descargando…' }), bar: { text: '🔄 Actualizando Vantri Support: Descargando…', bold: ['Actualizando Vantri Support:'], buttons: [] } },
    { name: 'downloading', status: UPDATES.downloading, bar: { text: '🔄 Actualizando Vantri Support: Descargando…', bold: ['Actualizando Vantri Support:'], buttons: [] } },
    { name: 'waiting for a session', status: UPDATES.waiting, bar: { text: '🔄 Actualizando Vantri Support: Lista para instalar: esperando a que termine «la sesión de soporte»…', bold: ['Actualizando Vantri Support:'], buttons: [] } },
    { name: 'available', status: UPDATES.available, bar: { text: '🔄 Vantri Support v0.4.5 está disponible (tienes la v0.4.3).', bold: ['Vantri Support v0.4.5'], buttons: [es('updNews'), es('updNow'), es('updLater')] } },
    { name: 'available, not installable here', status: UPDATES.unsigned, bar: { text: '🔄 Vantri Support v0.4.5 está disponible (tienes la v0.4.3).', bold: ['Vantri Support v0.4.5'], buttons: [es('updNews'), es('updSite'), es('updLater')] } },
    { name: 'dismissed', status: UPDATES.dismissed, bar: null },
    { name: 'an older version dismissed', status: { ...UPDATES.available, dismissed: '0.4.4' }, bar: { text: '🔄 Vantri Support v0.4.5 está disponible (tienes la v0.4.3).', bold: ['Vantri Support v0.4.5'], buttons: [es('updNews'), es('updNow'), es('updLater')] } },
    { name: 'a version in the markup stays text', status: { ...UPDATES.available, latest: { ...LATEST, version: '<i>9</i>' } }, bar: { text: '🔄 Vantri Support v<i>9</i> está disponible (tienes la v0.4.3).', bold: ['Vantri Support v<i>9</i>'], buttons: [es('updNews'), es('updNow'), es('updLater')] } },
  ];
  for (const c of cases) {
    const page = updatePage(c.status);
    assert.deepEqual(bar(page), c.bar, c.name);
    assert.equal(page.$('#updBar').querySelector('span')?.querySelectorAll('i').length ?? 0, 0, `${c.name}: markup from outside`);
  }
  const busy = updatePage(UPDATES.downloading);
  assert.equal(busy.$('#updBar').querySelector('.meter').querySelector('i').style.width, '42%');
});

test('the bar\'s buttons: OK acknowledges, later dismisses until a newer version comes, the site opens outside', async () => {
  const page = updatePage(UPDATES.installed, {
    'POST /api/update': (body) => (body.action === 'seen' ? UPDATES.idle : UPDATES.dismissed),
    'GET /api/estado': { admin: true, actualizacion: UPDATES.dismissed },
  });
  page.$('#updBar').querySelector('button').click();
  await settle();
  assert.deepEqual(page.posted('/api/update'), [{ action: 'seen' }]);
  assert.equal(bar(page), null);

  page.run(`S.actualizacion = ${JSON.stringify(UPDATES.available)}; renderUpdates()`);
  [...page.$('#updBar').querySelectorAll('button')].at(-1).click();
  await settle();
  assert.deepEqual(page.posted('/api/update').at(-1), { action: 'dismiss' });
  assert.equal(bar(page), null, 'dismissed');
  await page.run('loadState()');
  assert.equal(bar(page), null, 'still dismissed on the next state');
  assert.equal(page.$('#sideUpd').classList.contains('has-upd'), true, 'the sidebar still offers it');
  const newer = { ...UPDATES.dismissed, msg: 'Hay una versión nueva: v0.4.6', latest: { ...LATEST, version: '0.4.6' } };
  page.run(`S.actualizacion = ${JSON.stringify(newer)}; renderUpdates()`);
  assert.equal(bar(page)?.bold[0], 'Vantri Support v0.4.6', 'a newer version is offered again');

  const site = updatePage(UPDATES.unsigned);
  site.$('#updBar').querySelectorAll('button')[1].click();
  await settle();
  assert.deepEqual(site.posted('/api/abrir'), [{ what: 'url', url: SUPPORT_PAGE }]);
});

test('the sidebar button: its text, icon and marks in each state, in both languages', () => {
  const cases = [
    { status: null, es: 'Buscar actualización', en: 'Check for updates', icon: '↻', marks: [] },
    { status: UPDATES.idle, es: 'Buscar actualización', en: 'Check for updates', icon: '↻', marks: [] },
    { status: UPDATES.error, es: 'Buscar actualización', en: 'Check for updates', icon: '↻', marks: [] },
    { status: UPDATES.checking, es: 'Buscando actualización…', en: 'Checking updates…', icon: '↻', marks: ['checking'] },
    { status: UPDATES.uptodate, es: 'Al día · Buscar actualización', en: 'Up to date · Check again', icon: '✓', marks: [] },
    { status: UPDATES.available, es: 'v0.4.5 lista · Actualizar', en: 'v0.4.5 ready · Update', icon: '⬇', marks: ['has-upd'] },
    { status: UPDATES.dismissed, es: 'v0.4.5 lista · Actualizar', en: 'v0.4.5 ready · Update', icon: '⬇', marks: ['has-upd'] },
    { status: UPDATES.downloading, es: 'v0.4.5 lista · Actualizar', en: 'v0.4.5 ready · Update', icon: '⬇', marks: ['has-upd', 'checking'] },
    { status: { ...UPDATES.installing, available: false, latest: null }, es: 'Buscando actualización…', en: 'Checking updates…', icon: '↻', marks: ['checking'] },
  ];
  for (const c of cases) {
    const page = updatePage(c.status);
    for (const lang of ['es', 'en']) {
      page.run(`LANG = '${lang}'; renderUpdates()`);
      const side = page.$('#sideUpd');
      assert.deepEqual([page.$('#sideUpdTxt').textContent, page.$('#sideUpdIco').textContent], [c[lang], c.icon], `${c.status?.phase} ${lang}`);
      assert.deepEqual(['has-upd', 'checking'].filter((m) => side.classList.contains(m)), c.marks, `${c.status?.phase}`);
    }
  }
});

test('a click on the sidebar button installs, shows the news, or looks for an update', async () => {
  const install = updatePage(UPDATES.available, { 'POST /api/update': INSTALL_STARTED, 'GET /api/update': UPDATES.downloading });
  await install.run('sideUpdClick()');
  await settle();
  assert.deepEqual(install.posted('/api/update'), [{ action: 'install' }]);

  const news = updatePage(UPDATES.unsigned);
  news.run('sideUpdClick()');
  await settle();
  assert.equal(news.posted('/api/update').length, 0);
  assert.equal(news.$('#modal').classList.contains('on'), true);
  assert.equal(news.$('#modalBox').querySelector('h3').textContent, news.t('newsTitle'));

  let polls = 0;
  const check = updatePage(UPDATES.uptodate, {
    'POST /api/update': UPDATES.checking,
    'GET /api/update': () => (++polls === 1 ? UPDATES.checking : UPDATES.uptodate),
  });
  check.ctx.postOrNull = async (path, body) => {
    assert.equal(check.$('#sideUpd').classList.contains('checking'), true, 'marked before the answer');
    assert.equal(check.$('#sideUpdTxt').textContent, 'Buscando actualización…');
    return UPDATES.checking;
  };
  await check.run('sideUpdClick()');
  await settle();
  assert.deepEqual(check.toast(), { text: check.t('searching'), ms: 3600 });
  check.timers.advance(1199);
  await settle();
  assert.equal(polls, 0, 'the first poll 1.2 s after asking');
  check.timers.advance(1);
  await settle();
  assert.equal(polls, 1);
  check.timers.advance(1000);
  await settle();
  assert.equal(polls, 2);
  assert.deepEqual(check.toast(), { text: 'Ya tienes la versión más reciente.', ms: 3600 }, 'the outcome');
  assert.equal(check.$('#sideUpdTxt').textContent, 'Al día · Buscar actualización');
  check.timers.advance(60000);
  await settle();
  assert.equal(polls, 2, 'polling stops once nothing runs');
});

// The update box as texts: its line, its switch, and its buttons with their state.
function box(page) {
  const b = page.$('#mUpd');
  return {
    line: b.querySelector('.updline')?.textContent,
    green: [...(b.querySelector('.updline')?.querySelectorAll('b') ?? [])].map((x) => x.textContent),
    auto: b.querySelector('input')?.checked,
    buttons: [...b.querySelectorAll('button')].map((x) => `${x.textContent}${x.disabled ? ' (off)' : ''}${x.className.includes('pri') ? ' (pri)' : ''}`),
  };
}

test('the update box of the help tab: installed and new version, message, progress, last check, buttons', () => {
  const at = (s) => new Date(s * 1000).toLocaleString('es-MX');
  const cases = [
    { name: 'idle, never checked', status: UPDATES.idle, line: 'Instalada: v0.4.3 · Última búsqueda: nunca', green: [], buttons: ['Buscar actualización (pri)'] },
    { name: 'up to date', status: UPDATES.uptodate, line: `Instalada: v0.4.3 · Ya tienes la versión más reciente. · Última búsqueda: ${at(UPDATES.uptodate.last_check)}`, green: [], buttons: ['Buscar actualización (pri)'] },
    { name: 'checking', status: UPDATES.checking, line: 'Instalada: v0.4.3 · Buscando actualizaciones… · Última búsqueda: nunca', green: [], buttons: ['Buscando… (pri)'] },
    { name: 'available', status: UPDATES.available, line: `Instalada: v0.4.3 · Nueva: v0.4.5 · Última búsqueda: ${at(UPDATES.available.last_check)}`, green: ['v0.4.5'], buttons: ['Novedades', '⬇ Actualizar ahora (pri)', 'Buscar actualización'] },
    { name: 'available, not installable', status: UPDATES.unsigned, line: `Instalada: v0.4.3 · Nueva: v0.4.5 · Última búsqueda: ${at(UPDATES.unsigned.last_check)}`, green: ['v0.4.5'], buttons: ['Buscar actualización'] },
    { name: 'downloading', status: UPDATES.downloading, line: `Instalada: v0.4.3 · Nueva: v0.4.5 · 42% · Última búsqueda: ${at(UPDATES.downloading.last_check)}`, green: ['v0.4.5'], buttons: ['Buscar actualización (off)'] },
    { name: 'busy at 0 %', status: { ...UPDATES.downloading, pct: 0, available: false, latest: null }, line: 'Instalada: v0.4.3 · Descargando… · Última búsqueda: ' + at(UPDATES.downloading.last_check), green: [], buttons: ['Buscar actualización (off) (pri)'] },
    { name: 'a percentage left from an install', status: { ...UPDATES.uptodate, pct: 100 }, line: `Instalada: v0.4.3 · Ya tienes la versión más reciente. · Última búsqueda: ${at(UPDATES.uptodate.last_check)}`, green: [], buttons: ['Buscar actualización (pri)'] },
    { name: 'automatic checks off', status: { ...UPDATES.idle, auto: false }, line: 'Instalada: v0.4.3 · Última búsqueda: nunca', green: [], buttons: ['Buscar actualización (pri)'], auto: false },
  ];
  for (const c of cases) {
    const page = updatePage(c.status);
    assert.deepEqual(box(page), { line: c.line, green: c.green, auto: c.auto ?? true, buttons: c.buttons }, c.name);
  }
  const page = updatePage(UPDATES.uptodate);
  page.run("LANG = 'en'; renderUpdates()");
  assert.equal(box(page).line, `Installed: v0.4.3 · Ya tienes la versión más reciente. · Last check: ${new Date(UPDATES.uptodate.last_check * 1000).toLocaleString('en-US')}`);
  assert.equal(updatePage(null).$('#mUpd').childNodes.length, 0, 'no status, no box');
});

test('the box\'s switch and check button send their actions; the answer is the new status', async () => {
  const page = updatePage(UPDATES.idle, { 'POST /api/update': (body) => (body.action === 'auto' ? { ...UPDATES.idle, auto: body.on } : UPDATES.checking) });
  const auto = page.$('#mUpd').querySelector('input');
  auto.checked = false;
  auto.dispatch('change');
  await settle();
  assert.deepEqual(page.posted('/api/update'), [{ action: 'auto', on: false }]);
  assert.equal(box(page).auto, false);
  page.$('#mUpd').querySelector('button').click();
  await settle();
  assert.deepEqual(page.posted('/api/update').at(-1), { action: 'check' });
  assert.deepEqual(box(page).buttons, ['Buscando… (pri)']);
  const failed = updatePage(UPDATES.idle, { 'POST /api/update': () => Promise.reject(new Error('down')) });
  await failed.run("updAct('dismiss')");
  assert.equal(failed.run('S.actualizacion.phase'), 'idle', 'no answer keeps the status');
});

test('the light Markdown of the notes: escaped, bold between double stars, bullet lines', () => {
  const page = loadPage();
  const cases = [
    ['- uno\n  - dos\ntres', '• uno<br>• dos<br>tres'],
    ['**Llamadas** y **voz**', '<b>Llamadas</b> y <b>voz</b>'],
    ['**a** b** c**', '<b>a</b> b<b> c</b>'],
    ['<img src=x onerror=alert(1)> & "q"', '&lt;img src=x onerror=alert(1)&gt; &amp; &quot;q&quot;'],
    ['**abierto\ncerrado**', '**abierto<br>cerrado**'],
    ['-sin espacio\n -  dos espacios', '-sin espacio<br>•  dos espacios'],
    ['  línea con sangría', '  línea con sangría'],
    [undefined, ''],
  ];
  for (const [md, html] of cases) assert.equal(page.run(`mdLite(${JSON.stringify(md)})`), html, JSON.stringify(md));
});

test('the news dialog lists the notes of each version as text and offers the install when it can', async () => {
  const page = updatePage(UPDATES.available, { 'POST /api/update': INSTALL_STARTED, 'GET /api/update': UPDATES.downloading });
  page.run('showNews()');
  const modalBox = page.$('#modalBox');
  assert.equal(page.$('#modal').classList.contains('on'), true);
  const entries = [...modalBox.querySelectorAll('.news')].map((n) => [n.querySelector('b').textContent, n.querySelector('small').textContent, n.querySelector('.newsmd').textContent]);
  assert.deepEqual(entries, [
    ['v0.4.5', '2025-03-20', 'Llamadas más claras• Menos eco con bocinas• Sin cortes al cambiar de redVer <img src=x onerror="document.title=\'pwned\'"> y todo'],
    ['v0.4.4', '2025-03-02', '• Arreglo del portapapeles'],
  ]);
  assert.equal(modalBox.querySelectorAll('img').length, 0);
  assert.deepEqual([...modalBox.querySelectorAll('.newsmd')].flatMap((n) => [...n.querySelectorAll('b')]).map((b) => b.textContent), ['Llamadas', 'todo']);
  assert.deepEqual([...modalBox.querySelectorAll('button')].map((b) => b.textContent), [page.t('close'), page.t('updNowBig')]);
  modalBox.querySelectorAll('button')[1].click();
  await settle();
  assert.equal(page.$('#modal').classList.contains('on'), false);
  assert.deepEqual(page.posted('/api/update'), [{ action: 'install' }]);

  const none = updatePage({ ...UPDATES.unsigned, latest: { ...LATEST, changes: [], signed: false } });
  none.run('showNews()');
  assert.equal(none.$('#modalBox').querySelector('p').textContent, none.t('noNotes'));
  assert.deepEqual([...none.$('#modalBox').querySelectorAll('button')].map((b) => b.textContent), [none.t('close')], 'not installable here');
});

test('installing: refused with the program\'s message, or polled through the restart, which reloads the page', async () => {
  const refused = updatePage(UPDATES.available, { 'POST /api/update': INSTALL_REFUSED });
  await refused.run('doUpdate()');
  assert.deepEqual(refused.toast(), { text: INSTALL_REFUSED.msg, ms: 6000 });
  assert.equal(refused.requests.filter((r) => r.method === 'GET').length, 0, 'no polling');
  const noAnswer = updatePage(UPDATES.available, { 'POST /api/update': () => Promise.reject(new Error('down')) });
  await noAnswer.run('doUpdate()');
  assert.deepEqual(noAnswer.toast(), { text: '…', ms: 6000 });

  // The program answers downloading, then installing, then nothing while it is replaced (each
  // poll waits for the 3 s limit), then the new program answers.
  const script = [UPDATES.downloading, UPDATES.installing, 'hang', 'hang', 'fail', UPDATES.installed];
  const polls = [];
  const page = updatePage(UPDATES.available, {
    'POST /api/update': INSTALL_STARTED,
    'GET /api/update': (_, init) => {
      const next = script[polls.length];
      polls.push(page.timers.now);
      if (next === 'fail') return Promise.reject(new Error('connection refused'));
      if (next === 'hang') return new Promise((_, reject) => init.signal.addEventListener('abort', () => reject(new Error('aborted'))));
      return next;
    },
  });
  const start = page.timers.now;
  const step = async (ms) => {
    page.timers.advance(ms);
    await settle();
  };
  await page.run('doUpdate()');
  await settle();
  assert.deepEqual(page.toast(), { text: page.t('downloading'), ms: 3600 });
  assert.equal(bar(page).text, '🔄 Actualizando Vantri Support: Descargando…');
  assert.equal(page.shown('#upover'), false);
  await step(1000);
  assert.equal(page.shown('#upover'), true, 'installing shows the overlay');
  await step(1000);
  assert.equal(polls.length, 3);
  await step(2999);
  assert.equal(polls.length, 3, 'a poll waits up to 3 s');
  await step(1);
  await step(1500);
  assert.equal(polls.length, 4, 'retried 1.5 s after giving up');
  await step(3000);
  await step(1500);
  assert.equal(polls.length, 5);
  assert.equal(page.shown('#upover'), true, 'failed polls keep the overlay');
  assert.equal(page.reloads.count, 0);
  await step(1500);
  assert.equal(page.reloads.count, 1, 'the new program answered: reload');
  assert.deepEqual(polls.map((at) => at - start), [0, 1000, 2000, 6500, 11000, 12500]);
  assert.equal(page.timers.pending.size, 0, 'nothing polls after the reload');
});

test('an answer that says installing keeps the overlay, any other status reloads, null is waited out; a check under way at start-up is polled', async () => {
  // null: the new program serves, but its update state is not there yet; polled again in 1.5 s.
  for (const [answer, reloads, nextPoll] of [[UPDATES.installing, 0, 1000], [UPDATES.error, 1, null], [null, 0, 1500],
    [{ error: 'no encontrado' }, 1, null]]) {
    const page = updatePage(UPDATES.installing, { 'GET /api/update': answer });
    page.$('#upover').classList.remove('hide');
    const start = page.timers.now;
    await page.run('updPoll()');
    assert.equal(page.reloads.count, reloads, JSON.stringify(answer));
    assert.equal(page.shown('#upover'), true);
    assert.deepEqual([...page.timers.pending.values()].filter((t) => !t.every).map((t) => t.due - start), nextPoll === null ? [] : [nextPoll], JSON.stringify(answer));
  }

  for (const [status, polled] of [[UPDATES.checking, true], [UPDATES.waiting, true], [UPDATES.uptodate, false], [null, false]]) {
    const started = await startedPage({ routes: { 'GET /api/estado': { admin: true, actualizacion: status }, 'GET /api/update': UPDATES.uptodate } });
    assert.equal(started.requests.some((r) => r.path === '/api/update'), polled, `${status?.phase}`);
  }
});

// The z-index of every rule of the page's stylesheet that gives one, by its selector, and of
// every element of the markup that gives one in its own style.
function declaredLayers(page) {
  const css = page.$('style').textContent.replace(/\/\*[\s\S]*?\*\//g, '');
  const layers = [];
  for (const [, selector, body] of css.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    const z = /(?:^|;)\s*z-index\s*:\s*(-?\d+)/.exec(body);
    if (z) layers.push([selector.trim(), Number(z[1])]);
  }
  for (const node of page.document.body.querySelectorAll('[style]')) {
    const z = /z-index\s*:\s*(-?\d+)/.exec(node.getAttribute('style'));
    if (z) layers.push(['#' + node.id, Number(z[1])]);
  }
  return layers;
}

test('the overlay shown while the program replaces itself lies above every other layer, toasts included', () => {
  const page = loadPage();
  const overlay = page.$('#upover');
  assert.equal(overlay.parentNode, page.document.body, 'a layer of the page itself, not inside another');
  const layers = declaredLayers(page);
  const own = layers.filter(([selector]) => selector === '.upover');
  assert.equal(own.length, 1);
  assert.ok(layers.some(([selector]) => selector === '#toast'), 'the toast is one of the layers compared');
  const above = layers.filter(([selector, z]) => selector !== '.upover' && z >= own[0][1]);
  assert.deepEqual(above, [], `layers at or above the overlay (${own[0][1]})`);
});

test('a route without an update status stops polling and leaves the screens as they were', async () => {
  const page = updatePage(UPDATES.idle, { 'POST /api/update': { error: 'no encontrado' }, 'GET /api/update': { error: 'no encontrado' } });
  await page.run("updAct('check')");
  page.timers.advance(1200);
  await settle();
  assert.equal(page.shown('#upover'), false);
  assert.equal(page.run('S.actualizacion.phase'), 'idle');
  assert.equal(page.$('#sideUpd').classList.contains('checking'), false);
  page.timers.advance(60000);
  await settle();
  assert.equal(page.requests.filter((r) => r.method === 'GET').length, 1);
});

test('of two polls under way, only the later one\'s answer counts', async () => {
  let release;
  const answers = [new Promise((resolve) => (release = resolve)), UPDATES.uptodate];
  const page = updatePage(UPDATES.checking, { 'GET /api/update': () => answers.shift() });
  const first = page.run('updPoll()');
  await page.run('updPoll()');
  assert.equal(page.run('S.actualizacion.phase'), 'uptodate');
  release(UPDATES.downloading);
  await first;
  await settle();
  assert.equal(page.run('S.actualizacion.phase'), 'uptodate', 'the late answer is dropped');
  assert.equal(page.timers.pending.size, 1, 'only the toast of the outcome');
});
