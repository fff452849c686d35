// The viewer's menus in the page sandbox: what each entry sends on the session's channel (key
// combinations, clipboard, typed text, quality, display modes), what needs control, the screen
// menu drawn from the host's answer, the menu box's place and closing, the scale, and the
// adaptive resolution that follows the viewer's size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plain, settle } from './testing/signal-fixture.mjs';
import { PEERS, openSession, techPage } from './testing/tech-fixture.mjs';

// What the menu box shows: one [kind, text] per line (heading, entry, note).
function menu(page) {
  const kinds = { mh: 'head', mi: 'item', 'mi on': 'item', mn: 'note' };
  return [...page.$('#menu').children].map((e) => [kinds[e.className], e.textContent]);
}

const menuOpen = (page) => !page.$('#menu').classList.contains('hide');

// The entry of the open menu whose text is `text` (with its marker, if any).
function entry(page, text) {
  const found = [...page.$('#menu').children].find((e) => e.className.startsWith('mi') && e.textContent === text);
  assert.ok(found, `an entry "${text}" in ${JSON.stringify(menu(page))}`);
  return found;
}

// Clicks a button of the viewer's bar by its text key, as the person does.
const barButton = (page, key) => page.$(`[data-i="${key}"]`).dispatch('click');

// A click elsewhere on the page.
const clickElsewhere = (page) => page.document.listeners.click.forEach((fn) => fn({ type: 'click' }));

const sentSince = (dc, from) => plain(dc.ctl.sent.slice(from));

test('keys menu: the combinations in order with the notes; each sends every key down in order, then up in reverse, in one message', async () => {
  const { page, sessions } = await techPage(1);
  const { dc } = sessions[0];
  barButton(page, 'keys');
  const names = ['kTaskmgr', 'kWin', 'kRun', 'kExplorer', 'kSettings', 'kDesk', 'kAltTab', 'kAltF4', 'kLock', 'kPrt'];
  assert.deepEqual(menu(page), [['head', page.t('keysHd')], ...names.map((k) => ['item', page.t(k)]), ['note', page.t('kCad')]]);
  const cases = [
    ['kTaskmgr', ['ControlLeft', 'ShiftLeft', 'Escape']],
    ['kWin', ['MetaLeft']],
    ['kRun', ['MetaLeft', 'KeyR']],
    ['kExplorer', ['MetaLeft', 'KeyE']],
    ['kSettings', ['MetaLeft', 'KeyI']],
    ['kDesk', ['MetaLeft', 'KeyD']],
    ['kAltTab', ['AltLeft', 'Tab']],
    ['kAltF4', ['AltLeft', 'F4']],
    ['kLock', ['MetaLeft', 'KeyL']],
    ['kPrt', ['PrintScreen']],
  ];
  for (const [key, codes] of cases) {
    barButton(page, 'keys');
    page.document.activeElement = null;
    const from = dc.ctl.sent.length;
    entry(page, page.t(key)).click();
    const down = codes.map((c) => ({ k: 'kd', c }));
    const up = [...codes].reverse().map((c) => ({ k: 'ku', c }));
    assert.deepEqual(sentSince(dc, from), [{ t: 'in', ev: [...down, ...up] }], key);
    assert.equal(menuOpen(page), false, `${key}: the menu closes`);
    assert.equal(page.document.activeElement, page.$('#vlayer'), `${key}: the layer takes the keys again`);
  }
  // The edge case spelled out: Ctrl+Shift+Esc.
  assert.deepEqual(plain(dc.ctl.sent.find((m) => m.t === 'in').ev.map((e) => e.k + ' ' + e.c)),
    ['kd ControlLeft', 'kd ShiftLeft', 'kd Escape', 'ku Escape', 'ku ShiftLeft', 'ku ControlLeft']);

  // With a second session the note about the tab-switch keys follows.
  await openSession(page, PEERS[1]);
  barButton(page, 'keys');
  assert.deepEqual(menu(page).slice(-2), [['note', page.t('kCad')], ['note', page.t('vtKeys')]]);
});

test('without control every key, clipboard, typing and resolution action only says why; quality and scale still act', async () => {
  const routes = { 'POST /api/portapapeles/leer': { ok: true, texto: 'mío' } };
  const actions = ['combo("taskmgr")', 'clipGet()', 'clipSend()', 'typeText()', 'resSet(1280, 720)', 'resOriginal()', 'resAdaptive(true)'];
  for (const [name, hello, toast] of [['allowed, off', { control: true }, 'noCtlYet'], ['not allowed', { control: false }, 'ctlDenied']]) {
    const { page, sessions } = await techPage(1, { control: false, hello, page: { routes } });
    const { dc } = sessions[0];
    for (const action of actions) {
      page.$('#toast').textContent = '';
      const from = dc.ctl.sent.length;
      const requests = page.requests.length;
      await page.run(action);
      await settle();
      assert.equal(page.$('#toast').textContent, page.t(toast), `${name}: ${action}`);
      assert.deepEqual(sentSince(dc, from), [], `${name}: ${action} sends nothing`);
      assert.deepEqual(page.requests.slice(requests).filter((r) => r.method === 'POST'), [], `${name}: ${action} reads no clipboard`);
      assert.equal(page.$('#modal').classList.contains('on'), false, `${name}: ${action} opens no dialog`);
    }
    assert.equal(page.run('curS().adaptive'), false, name);
    assert.equal(page.ctx.localStorage.getItem('vts_adapt'), null, `${name}: nothing stored`);
    const from = dc.ctl.sent.length;
    page.run('setQual("fluidez", null); setScale("real")');
    assert.deepEqual(sentSince(dc, from), [{ t: 'quality', q: 'fluidez', fps: 30 }], name);
    assert.equal(page.ctx.localStorage.getItem('vts_scale'), 'real', name);
  }
});

test('clipboard: mine sent as "clip-set" when it holds text, else "empty"; the host\'s asked for and written here', async () => {
  const cases = [
    { name: 'text', answer: { ok: true, texto: ' línea 1\n<b>dos</b> ' }, sent: [{ t: 'clip-set', text: ' línea 1\n<b>dos</b> ' }], toast: '' },
    { name: 'empty', answer: { ok: true, texto: '' }, sent: [], toast: 'clipEmpty' },
    { name: 'refused', answer: { ok: false, msg: 'x' }, sent: [], toast: 'clipEmpty' },
    { name: 'no text field', answer: { ok: true }, sent: [], toast: 'clipEmpty' },
    { name: 'request failed', answer: new Error('down'), sent: [], toast: 'clipEmpty' },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(1, { page: { routes: { 'POST /api/portapapeles/leer': c.answer } } });
    const { dc } = sessions[0];
    barButton(page, 'clipboard');
    assert.deepEqual(menu(page), [['head', page.t('clipHd')], ['item', page.t('clipSend')], ['item', page.t('clipGet')]]);
    const from = dc.ctl.sent.length;
    entry(page, page.t('clipSend')).click();
    await settle();
    assert.deepEqual(page.posted('/api/portapapeles/leer'), [{ propio: true }], c.name);
    assert.deepEqual(sentSince(dc, from), c.sent, c.name);
    assert.equal(page.$('#toast').textContent, c.toast ? page.t(c.toast) : '', c.name);
  }

  const { page, sessions } = await techPage(1);
  const { dc } = sessions[0];
  barButton(page, 'clipboard');
  const from = dc.ctl.sent.length;
  entry(page, page.t('clipGet')).click();
  assert.deepEqual(sentSince(dc, from), [{ t: 'clip-get' }]);
  assert.equal(page.run('curS().clipWait'), true);
  dc.ctl.receive({ t: 'clip', ok: true, text: '<img src=x onerror=alert(1)>' });
  await settle();
  assert.deepEqual(page.posted('/api/portapapeles/escribir_local'), [{ texto: '<img src=x onerror=alert(1)>' }]);
  assert.equal(page.$('#toast').textContent, page.t('clipGot'));
});

test('typing a text: the dialog names the host as text; the text goes exactly as typed; cancel and an empty text send nothing', async () => {
  const { page, sessions } = await techPage(1, { name: 'Caja <b>1</b>' });
  const { dc } = sessions[0];
  const cases = [
    { typed: '  Contraseña: ñÁ€ \n segunda línea\t', press: 'typeGo', sent: [{ t: 'text', s: '  Contraseña: ñÁ€ \n segunda línea\t' }] },
    { typed: 'no', press: 'cancel', sent: [] },
    { typed: '', press: 'typeGo', sent: [] },
  ];
  for (const c of cases) {
    barButton(page, 'typeTxt');
    assert.equal(page.$('#modal').classList.contains('on'), true);
    assert.equal(page.$('#modalBox').querySelector('h3').textContent, page.t('typeTitle') + ' · Caja <b>1</b>');
    assert.equal(page.$('#modalBox').querySelector('b'), null, 'the name is no markup');
    assert.equal(page.$('#modalBox').querySelector('p').textContent, page.t('typeHint'));
    page.timers.advance(0);
    assert.equal(page.document.activeElement, page.$('#typeIn'));
    page.$('#typeIn').value = c.typed;
    const from = dc.ctl.sent.length;
    const button = c.press === 'typeGo' ? page.$('#typeGo') : [...page.$('#modalBox').querySelector('.btnrow').children].find((b) => b.textContent === page.t('cancel'));
    button.click();
    assert.deepEqual(sentSince(dc, from), c.sent, JSON.stringify(c));
    assert.equal(page.$('#modal').classList.contains('on'), false);
    if (c.sent.length) assert.equal(page.document.activeElement, page.$('#vlayer'));
  }
});

test('quality menu: the choices marked from the host\'s greeting; each choice sends both values', async () => {
  const { page, sessions } = await techPage(1, { hello: { quality: 'nitidez', fps: 15 } });
  const { dc } = sessions[0];
  barButton(page, 'quality');
  const line = (on, text) => ['item', (on ? '● ' : '○ ') + text];
  assert.deepEqual(menu(page), [
    ['head', page.t('qualHd')], line(false, page.t('qAuto')), line(true, page.t('qText')), line(false, page.t('qMotion')),
    ['head', page.t('fpsHd')], line(true, '15 fps'), line(false, '30 fps'), line(false, '60 fps'),
  ]);
  const steps = [
    [page.t('qMotion'), { q: 'fluidez', fps: 15 }],
    ['60 fps', { q: 'fluidez', fps: 60 }],
    [page.t('qAuto'), { q: 'auto', fps: 60 }],
    ['30 fps', { q: 'auto', fps: 30 }],
  ];
  for (const [text, sent] of steps) {
    barButton(page, 'quality');
    const from = dc.ctl.sent.length;
    entry(page, '○ ' + text).click();
    assert.deepEqual(sentSince(dc, from), [{ t: 'quality', ...sent }], text);
    assert.equal(menuOpen(page), false);
  }
  barButton(page, 'quality');
  assert.deepEqual(menu(page).filter(([, text]) => text.startsWith('●')), [line(true, page.t('qAuto')), line(true, '30 fps')]);
});

// Display modes as the host's resolution route lists them, largest first.
const SIZES = [[1920, 1080], [1680, 1050], [1600, 900], [1440, 900], [1400, 1050], [1366, 768], [1360, 768], [1280, 1024], [1280, 960],
  [1280, 800], [1280, 768], [1280, 720], [1152, 864], [1024, 768], [1024, 600], [960, 720], [928, 696], [896, 672], [848, 480], [800, 600]];
const mode = ([w, h]) => ({ w, h, hz: 60 });
const info = (fields) => ({ ok: true, monitor: 'DISPLAY1', actual: mode([1920, 1080]), original: mode([1920, 1080]), cambiada: false, modos: SIZES.map(mode), ...fields });

test('screen menu: asks the host and opens at once; its answer draws the modes (14 of 20), marked as the host says', async () => {
  const { page, sessions } = await techPage(1);
  const { dc } = sessions[0];
  const from = dc.ctl.sent.length;
  barButton(page, 'screenBtn');
  assert.deepEqual(sentSince(dc, from), [{ t: 'res-get' }]);
  const scale = [['head', page.t('scaleHd')], ['item', '● ' + page.t('scaleFit')], ['item', '○ ' + page.t('scaleReal')]];
  assert.deepEqual(menu(page), [...scale, ['head', page.t('resHd')], ['item', '○ ' + page.t('resAdaptive')], ['item', '○ ' + page.t('resOriginal')],
    ['note', page.t('resHint')]], 'nothing known yet');

  const cases = [
    { name: 'unchanged', r: info(), marked: [page.t('resOriginal'), '1920×1080 · original'], head: '1920×1080' },
    { name: 'changed', r: info({ actual: mode([1280, 720]), cambiada: true }), marked: ['1280×720'], head: '1280×720' },
    { name: 'adaptive', adaptive: true, r: info({ actual: mode([1280, 720]), cambiada: true }), marked: [page.t('resAdaptive')], head: '1280×720' },
    { name: 'current size unreadable', r: info({ actual: null, original: null }), marked: [page.t('resOriginal')], head: '', noTag: true },
  ];
  for (const c of cases) {
    page.run(`curS().adaptive = ${!!c.adaptive}`);
    barButton(page, 'screenBtn');
    dc.ctl.receive({ t: 'res-info', r: c.r });
    const lines = menu(page);
    assert.deepEqual(lines.slice(0, 4), [...scale, ['head', page.t('resHd') + (c.head ? ' · ' + c.head : '')]], c.name);
    const modes = lines.slice(6, -1).map(([, text]) => text.slice(2));
    assert.deepEqual(modes, SIZES.slice(0, 14).map(([w, h]) => `${w}×${h}` + (w === 1920 && !c.noTag ? ' · ' + page.t('resOrigTag') : '')), c.name);
    assert.deepEqual(lines.slice(4).filter(([, text]) => text.startsWith('●')).map(([, text]) => text.slice(2)), c.marked, c.name);
    assert.deepEqual(lines.at(-1), ['note', page.t('resHint')], c.name);
  }

  // A fixed size and the original: adaptive off, the message sent, the layer focused.
  page.run('curS().adaptive = true');
  for (const [text, sent] of [['1600×900', { t: 'res-set', w: 1600, h: 900 }], [page.t('resOriginal'), { t: 'res-set', original: true }]]) {
    barButton(page, 'screenBtn');
    dc.ctl.receive({ t: 'res-info', r: info() });
    const at = dc.ctl.sent.length;
    entry(page, [...page.$('#menu').children].find((e) => e.textContent.slice(2) === text).textContent).click();
    assert.deepEqual(sentSince(dc, at), [sent], text);
    assert.equal(page.run('curS().adaptive'), false, text);
    assert.equal(menuOpen(page), false, text);
    assert.equal(page.document.activeElement, page.$('#vlayer'), text);
  }
});

test('screen menu: a host that allows no control shows the note; odd answers show no mode; another menu is not replaced by an answer', async () => {
  const { page, sessions } = await techPage(1, { control: false, hello: { control: false } });
  const { dc } = sessions[0];
  barButton(page, 'screenBtn');
  dc.ctl.receive({ t: 'res-info', r: info() });
  assert.deepEqual(menu(page).slice(3), [['head', page.t('resHd') + ' · 1920×1080'], ['note', page.t('resNeedCtl')], ['note', page.t('resHint')]]);

  const other = await techPage(1);
  const odd = [
    { ok: false, msg: 'monitor no encontrado' },
    null,
    'texto',
    info({ actual: { w: '<b>1</b>', h: 2 }, modos: [{ w: '<img src=x>', h: 600 }, { w: 1024.5, h: 768 }, null, 7, { w: 800, h: 600 }] }),
  ];
  for (const r of odd) {
    barButton(other.page, 'screenBtn');
    other.sessions[0].dc.ctl.receive({ t: 'res-info', r });
    const lines = menu(other.page);
    assert.equal(lines[3][1], other.page.t('resHd'), JSON.stringify(r));
    assert.deepEqual(lines.slice(6, -1), r && r.modos ? [['item', '○ 800×600']] : [], JSON.stringify(r));
  }

  // The keys menu open: the answer to an earlier screen menu does not take its place.
  barButton(other.page, 'screenBtn');
  barButton(other.page, 'keys');
  other.sessions[0].dc.ctl.receive({ t: 'res-info', r: info() });
  assert.equal(menu(other.page)[0][1], other.page.t('keysHd'));
});

test('the menu box: 6 px under its button, kept 10 px inside the window; the next click anywhere closes it, the opening one does not', async () => {
  const { page } = await techPage(1);
  page.ctx.innerWidth = 1000;
  page.$('#menu').rect = { left: 0, top: 0, width: 300, height: 400 };
  const button = page.$('[data-i="keys"]');
  const cases = [
    [{ left: 400, top: 40, width: 80, height: 30, bottom: 70 }, { left: '400px', top: '76px' }],
    [{ left: 2, top: 40, width: 80, height: 30, bottom: 70 }, { left: '10px', top: '76px' }],
    [{ left: 900, top: 0, width: 80, height: 28, bottom: 28 }, { left: '690px', top: '34px' }],
  ];
  for (const [rect, place] of cases) {
    button.rect = rect;
    const ev = button.dispatch('click');
    assert.deepEqual({ left: page.$('#menu').style.left, top: page.$('#menu').style.top }, place, JSON.stringify(rect));
    page.document.listeners.click.forEach((fn) => fn(ev));
    assert.equal(menuOpen(page), true, 'the opening click leaves it open');
    clickElsewhere(page);
    assert.equal(menuOpen(page), false, 'the next click closes it');
  }
});

test('scale: "real" gives the picture box the picture\'s size in CSS pixels and is kept; "fit" fills the stage; read at start', async () => {
  const { page, sessions } = await techPage(1, { page: { local: new Map([['vts_scale', 'real']]) } });
  const { s } = sessions[0];
  const box = page.$('#vbox');
  const size = () => [box.style.width || '', box.style.height || ''];
  assert.equal(page.run('SCALE'), 'real', 'the stored choice');
  assert.deepEqual(size(), ['', ''], 'the picture\'s size not known yet');
  s.vid.videoWidth = 1920;
  s.vid.videoHeight = 1080;
  page.ctx.devicePixelRatio = 1.5;
  s.vid.onresize();
  assert.deepEqual(size(), ['1280px', '720px']);
  barButton(page, 'screenBtn');
  entry(page, '● ' + page.t('scaleReal'));
  entry(page, '○ ' + page.t('scaleFit')).click();
  assert.deepEqual(size(), ['', '']);
  assert.equal(page.ctx.localStorage.getItem('vts_scale'), 'fit');
  assert.equal(menuOpen(page), false);
  assert.equal(page.document.activeElement, page.$('#vlayer'));
  page.ctx.devicePixelRatio = 1;
  page.run('setScale("real")');
  assert.deepEqual(size(), ['1920px', '1080px']);
  page.run('setScale("ancho")');
  assert.equal(page.run('SCALE'), 'fit', 'an unknown choice is "fit"');
});

test('adaptive: on switches a real scale to fit, is kept, and asks for the stage\'s size in device pixels; fixed modes leave the stored choice', async () => {
  const { page, sessions } = await techPage(1);
  const { dc } = sessions[0];
  page.$('#vstage').rect = { left: 0, top: 80, width: 1200.4, height: 700.2 };
  page.ctx.devicePixelRatio = 1.25;
  page.run('setScale("real")');
  const from = dc.ctl.sent.length;
  barButton(page, 'screenBtn');
  entry(page, '○ ' + page.t('resAdaptive')).click();
  assert.deepEqual(sentSince(dc, from), [{ t: 'res-get' }, { t: 'res-set', fit: [1501, 875] }]);
  assert.equal(page.run('SCALE'), 'fit');
  assert.equal(page.ctx.localStorage.getItem('vts_scale'), 'fit');
  assert.equal(page.ctx.localStorage.getItem('vts_adapt'), '1');
  assert.equal(page.run('curS().adaptive'), true);
  assert.deepEqual(page.toast(), { text: page.t('resAdaptOn'), ms: 3600 });

  page.run('resSet(1024, 768)');
  assert.equal(page.run('curS().adaptive'), false);
  assert.equal(page.ctx.localStorage.getItem('vts_adapt'), '1', 'a fixed mode leaves the choice');
  page.run('resAdaptive(true); resAdaptive(false)');
  assert.equal(page.ctx.localStorage.getItem('vts_adapt'), '0');
  assert.equal(page.run('curS().adaptive'), false);
});

test('adaptive: resizes of the viewer send one request 1.2 s after the last, only for the adaptive session still in view', async () => {
  const { page, sessions } = await techPage(2);
  const [first, second] = sessions;
  const stage = page.$('#vstage');
  stage.rect = { left: 0, top: 80, width: 1000, height: 600 };
  page.run('resAdaptive(true)');
  const fits = (dc, from) => sentSince(dc, from).filter((m) => m.t === 'res-set').map((m) => m.fit);
  const cases = [
    { name: 'drag: one request', steps: [[1000, 600], [1100, 650], [1200, 700]], gaps: [500, 500], wait: 1200, fits: [[1200, 700]] },
    { name: 'not yet', steps: [[900, 600]], gaps: [], wait: 1199, fits: [] },
    { name: 'viewer hidden: no size, no request', steps: [[0, 0]], gaps: [], wait: 1200, fits: [] },
    { name: 'not adaptive', before: 'curS().adaptive = false', steps: [[800, 600]], gaps: [], wait: 1200, fits: [] },
    { name: 'another session shown meanwhile', before: 'curS().adaptive = true', steps: [[700, 500]], gaps: [], then: `showSes("${first.s.k}")`, wait: 1200, fits: [] },
  ];
  for (const c of cases) {
    page.run(`showSes("${second.s.k}")`);
    page.timers.advance(2000);
    if (c.before) page.run(c.before);
    const from = second.dc.ctl.sent.length;
    c.steps.forEach(([width, height], i) => {
      stage.rect = { left: 0, top: 80, width, height };
      page.world.resized(stage);
      if (i < c.gaps.length) page.timers.advance(c.gaps[i]);
    });
    if (c.then) page.run(c.then);
    page.timers.advance(c.wait);
    assert.deepEqual(fits(second.dc, from), c.fits, c.name);
  }
  assert.deepEqual(fits(first.dc, 0), [], 'the other session is asked nothing');

  // The session ended before the time came.
  page.run(`showSes("${second.s.k}")`);
  const from = second.dc.ctl.sent.length;
  page.world.resized(stage);
  page.run('endSession(curS(), "local")');
  await settle();
  page.timers.advance(1200);
  assert.deepEqual(fits(second.dc, from), []);
});

test('a stored adaptive choice is taken up 1.5 s after the greeting of a host that allows control', async () => {
  const cases = [
    { stored: '1', hello: { control: true }, fits: 1 },
    { stored: '0', hello: { control: true }, fits: 0 },
    { stored: '1', hello: { control: false }, want: false, fits: 0 },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(1, { page: { local: new Map([['vts_adapt', c.stored]]) }, control: c.want ?? true, hello: c.hello });
    page.$('#vstage').rect = { left: 0, top: 80, width: 1280, height: 720 };
    const { dc } = sessions[0];
    const from = dc.ctl.sent.length;
    page.timers.advance(1499);
    assert.equal(page.run('curS().adaptive'), false, JSON.stringify(c));
    page.timers.advance(1);
    assert.equal(sentSince(dc, from).filter((m) => m.t === 'res-set').length, c.fits, JSON.stringify(c));
    assert.equal(page.run('curS().adaptive'), c.fits === 1, JSON.stringify(c));
  }
});
