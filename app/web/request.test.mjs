// A support request reaching this PC, in the page sandbox: refusals without a dialog, the
// dialog with its delayed accept button and its 58 s time-out, acceptance and refusal, the
// capture of the main monitor, unattended access, and the technician's name shown as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IDENTITY, MONITORS, TURN_ICE, plain, request, settle, startedPage } from './testing/signal-fixture.mjs';

const answers = (page) => page.reg.sent.filter((m) => m.t === 'answer');
const screen = (page) => page.run('new MediaStream([{ kind: "video", label: "screen:0:0", stopped: false, stop() { this.stopped = true; } }])');

test('refused at once, without a dialog: busy, not available, a wrong password', async () => {
  const cases = [
    { name: 'another request is shown', before: (page) => page.reg.receive(request({ sid: 's0' })), req: request(), reason: 'busy' },
    { name: 'a host session runs', before: (page) => page.run("HSES = { k: 'h9', sid: 'x' }"), req: request(), reason: 'busy' },
    { name: 'not available', before: (page) => page.run("AJ.recibir.disponible = 'no'"), req: request(), reason: 'unavailable' },
    { name: 'a wrong password', req: request({ pass: ' nope ' }), reason: 'badkey', toast: ['badKeyTry', 6000], checked: 'nope' },
  ];
  for (const c of cases) {
    const page = await startedPage();
    await c.before?.(page);
    await settle();
    page.run("$('#reqModal').classList.remove('on')");
    page.reg.receive(c.req);
    await settle();
    assert.deepEqual(answers(page).at(-1), { t: 'answer', sid: 's1', ok: false, reason: c.reason }, c.name);
    assert.equal(page.$('#reqModal').classList.contains('on'), false, `${c.name}: no dialog`);
    if (c.toast) assert.deepEqual(page.toast(), { text: page.t(c.toast[0]), ms: c.toast[1] }, c.name);
    if (c.checked) assert.deepEqual(page.posted('/api/verificar'), [{ clave: c.checked }], c.name);
    assert.equal(page.world.captures.length, 0, `${c.name}: nothing captured`);
  }
});

test('the dialog: who asks, the options from the settings, the monitors, reject focused, accept after 1.2 s', async () => {
  const page = await startedPage({ settings: { recibir: { permitir_control: 'no', compartir_audio: 'si', sonido: 'no' } } });
  page.reg.receive(request({ name: '<img src=x onerror="document.title=1">Ana' }));
  await settle();
  const box = page.$('#reqBox');
  assert.equal(page.$('#reqModal').classList.contains('on'), true);
  assert.equal(box.querySelector('h3').textContent, page.t('reqWho', '<img src=x onerror="document.title=1">Ana'));
  assert.equal(box.querySelectorAll('img').length, 1, 'only the emblem: the name is text');
  assert.deepEqual(['rqCtl', 'rqAud', 'rqCall'].map((id) => page.$('#' + id).checked), [false, true, false]);
  assert.deepEqual([...box.querySelectorAll('.rqMon')].map((b) => [b.value, b.checked, b.parentNode.textContent]),
    [['DISPLAY1', true, '🖥 1 · 1920×1080 ★'], ['DISPLAY2', true, '🖥 2 · 1280×1024']]);
  assert.equal(page.document.activeElement, page.$('#reqReject'));
  assert.equal(page.$('#reqAccept').disabled, true);
  page.timers.advance(1199);
  assert.equal(page.$('#reqAccept').disabled, true, 'Enter pressed as the dialog opens cannot accept');
  page.timers.advance(1);
  assert.equal(page.$('#reqAccept').disabled, false);
  assert.deepEqual(page.posted('/api/aviso'), [{ titulo: 'Vantri Support', texto: page.t('reqWho', '<img src=x onerror="document.title=1">Ana') }]);
  assert.ok(page.requests.some((r) => r.path === '/api/show'), 'the window is brought forward');
  assert.equal(page.run('HOST.req.until') - page.timers.now, 58000 - 1200);
});

test('one monitor: no monitor boxes', async () => {
  const page = await startedPage({ routes: { 'GET /api/monitores': [MONITORS[0]] } });
  page.reg.receive(request());
  await settle();
  assert.equal(page.$('#reqBox').querySelectorAll('.rqMon').length, 0);
  assert.equal(page.$('#reqModal').classList.contains('on'), true);
});

test('the dialog counts down and answers "timeout" 58 s after the request came', async () => {
  const page = await startedPage();
  page.reg.receive(request());
  await settle();
  page.timers.advance(500);
  assert.equal(page.$('#reqLeftTxt').textContent, page.t('reqLeft', 58));
  page.timers.advance(30000);
  assert.equal(page.$('#reqLeftTxt').textContent, page.t('reqLeft', 28));
  page.timers.advance(27000);
  assert.equal(page.$('#reqLeftTxt').textContent, page.t('reqLeft', 1));
  assert.deepEqual(answers(page), []);
  page.timers.advance(500);
  assert.deepEqual(answers(page), [{ t: 'answer', sid: 's1', ok: false, reason: 'timeout' }]);
  assert.equal(page.$('#reqModal').classList.contains('on'), false);
  assert.equal(page.run('HOST.req'), null);
  page.reg.receive(request({ sid: 's2' }));
  await settle();
  assert.equal(page.run('HOST.req.sid'), 's2', 'the next request is shown');
});

test('refusing answers "denied"; accepting captures the main monitor and starts the session with the choices', async () => {
  const page = await startedPage({ settings: { recibir: { fps: '0' } } });
  page.reg.receive(request());
  await settle();
  page.$('#reqReject').click();
  assert.deepEqual(answers(page), [{ t: 'answer', sid: 's1', ok: false, reason: 'denied' }]);
  assert.equal(page.run('HOST.req'), null);
  page.reg.receive(request({ sid: 's2' }));
  await settle();
  page.timers.advance(1200);
  page.$('#rqCtl').checked = false;
  page.$('#rqCall').checked = true;
  page.$('#reqBox').querySelectorAll('.rqMon')[0].checked = false;
  page.$('#reqAccept').click();
  assert.equal(page.$('#reqModal').classList.contains('on'), false);
  assert.equal(page.world.captures.length, 1);
  assert.deepEqual(plain(page.world.captures[0].options), {
    video: { displaySurface: 'monitor', frameRate: { ideal: 30, max: 30 }, cursor: 'always' },
    audio: false, selfBrowserSurface: 'exclude', monitorTypeSurfaces: 'include', preferCurrentTab: false,
  });
  page.timers.advance(20000);
  assert.equal(answers(page).length, 1, 'the countdown stopped with the acceptance');
  page.reg.receive(request({ sid: 's3' }));
  await settle();
  assert.deepEqual(answers(page).at(-1), { t: 'answer', sid: 's3', ok: false, reason: 'busy' }, 'busy while the screen is captured');
  page.world.captures[0].resolve(screen(page));
  await settle();
  assert.deepEqual(answers(page).at(-1), { t: 'answer', sid: 's2', ok: true });
  const s = page.run('HSES');
  assert.deepEqual([s.k, s.sid, s.peer, s.control, s.call, s.audio, plain(s.mons).map((m) => m.name), plain(s.ice)],
    ['h1', 's2', 'Técnico Ana', false, true, true, ['DISPLAY2'], TURN_ICE]);
});

test('a capture that fails, or takes more than 25 s, answers "cancelled"; a late capture is stopped', async () => {
  for (const how of ['refused', 'late']) {
    const page = await startedPage({ settings: { recibir: { fps: '15' } } });
    page.reg.receive(request());
    await settle();
    page.timers.advance(1200);
    page.$('#reqAccept').click();
    assert.deepEqual(plain(page.world.captures[0].options.video.frameRate), { ideal: 15, max: 15 });
    if (how === 'refused') {
      page.world.captures[0].reject(new Error('NotAllowedError'));
    } else {
      page.timers.advance(24999);
      await settle();
      assert.deepEqual(answers(page), [], 'still waiting for the capture');
      page.timers.advance(1);
    }
    await settle();
    assert.deepEqual(answers(page), [{ t: 'answer', sid: 's1', ok: false, reason: 'cancelled' }], how);
    assert.deepEqual(page.toast(), { text: page.t('pickerCancelled'), ms: 6000 }, how);
    assert.equal(page.run('HSES'), null);
    if (how === 'late') {
      const late = screen(page);
      page.world.captures[0].resolve(late);
      await settle();
      assert.equal(late.getTracks()[0].stopped, true, 'a capture after the time-out is stopped');
      assert.equal(page.run('HSES'), null);
    }
  }
});

test('a request withdrawn while the screen is captured stops the capture and starts nothing', async () => {
  const page = await startedPage();
  page.reg.receive(request());
  await settle();
  page.timers.advance(1200);
  page.$('#reqAccept').click();
  page.reg.receive({ t: 'cancel', sid: 's1' });
  assert.deepEqual(page.toast(), { text: page.t('reqCancelled'), ms: 3600 });
  const stream = screen(page);
  page.world.captures[0].resolve(stream);
  await settle();
  assert.equal(stream.getTracks()[0].stopped, true);
  assert.equal(page.run('HSES'), null);
  assert.deepEqual(answers(page), []);
});

test('the right password: the dialog when unattended access is off; no dialog and the settings\' choices when on', async () => {
  const off = await startedPage({ settings: { recibir: { desatendido: 'no' } } });
  off.reg.receive(request({ pass: ` ${IDENTITY.clave} ` }));
  await settle();
  assert.deepEqual(off.posted('/api/verificar'), [{ clave: IDENTITY.clave }]);
  assert.equal(off.$('#reqModal').classList.contains('on'), true);

  const cases = [
    { monitores: 'todos', mons: ['DISPLAY1', 'DISPLAY2'] },
    { monitores: ' DISPLAY2 ,, ', mons: ['DISPLAY2'] },
    { monitores: 'DISPLAY9', mons: ['DISPLAY1', 'DISPLAY2'] },
  ];
  for (const c of cases) {
    const page = await startedPage({ settings: { recibir: { desatendido: 'si', permitir_control: 'si', compartir_audio: 'no', monitores: c.monitores } } });
    page.reg.receive(request({ name: '<b>Ana</b>', pass: IDENTITY.clave }));
    await settle();
    assert.equal(page.$('#reqModal').classList.contains('on'), false, 'no dialog');
    assert.equal(page.world.captures.length, 1, 'the screen is captured at once');
    page.reg.receive(request({ sid: 's2' }));
    await settle();
    assert.deepEqual(answers(page).at(-1), { t: 'answer', sid: 's2', ok: false, reason: 'busy' }, 'busy while it is let in');
    page.world.captures[0].resolve(screen(page));
    await settle();
    assert.deepEqual(answers(page).at(-1), { t: 'answer', sid: 's1', ok: true });
    const text = page.t('uaHost', '<b>Ana</b>');
    assert.deepEqual(page.posted('/api/aviso'), [{ titulo: 'Vantri Support', texto: text }]);
    assert.deepEqual(page.toast(), { text, ms: 8000 });
    assert.ok(page.diags().includes('[SESION] acceso desatendido de <b>Ana</b>'));
    const s = page.run('HSES');
    assert.deepEqual([s.unattended, s.control, s.audio, s.call, plain(s.mons).map((m) => m.name)], [true, true, false, false, c.mons], c.monitores);
  }

  const failed = await startedPage({ settings: { recibir: { desatendido: 'si' } } });
  failed.reg.receive(request({ pass: IDENTITY.clave }));
  await settle();
  failed.world.captures[0].reject(new Error('Permission denied'));
  await settle();
  assert.deepEqual(answers(failed), [{ t: 'answer', sid: 's1', ok: false, reason: 'cancelled' }]);
  assert.ok(failed.diags().includes('[SESION] acceso desatendido: no se pudo capturar la pantalla (Permission denied)'));
  assert.equal(failed.run('HOST.req'), null);
});

test('a second request that comes while a password is checked is busy', async () => {
  let release;
  const page = await startedPage({ settings: { recibir: { desatendido: 'no' } } });
  page.answers['POST /api/verificar'] = () => ({ ok: true });
  const slow = new Promise((r) => (release = r));
  const plainFetch = page.ctx.fetch;
  page.ctx.fetch = async (path, init) => {
    if (path === '/api/verificar') await slow;
    return plainFetch(path, init);
  };
  page.reg.receive(request({ pass: 'ABC' }));
  await settle();
  page.reg.receive(request({ sid: 's2' }));
  await settle();
  release();
  await settle();
  assert.deepEqual(answers(page), [{ t: 'answer', sid: 's1', ok: false, reason: 'busy' }]);
  assert.equal(page.run('HOST.req.sid'), 's2');
});

// A page whose canvases draw and give a picture stream, as a real browser's do, so that nothing
// but the missing display capture stands between the page and a picture of its own.
function drawableCanvases(page) {
  const make = page.document.createElement;
  page.document.createElement = (tag) => {
    if (tag !== 'canvas') return make(tag);
    const canvas = { width: 300, height: 150, getContext: () => new Proxy({}, { get: () => () => {} }) };
    canvas.captureStream = () => page.run('new MediaStream([{ kind: "video", label: "canvas", stop() {} }])');
    return canvas;
  };
}

test('a browser without display capture fails the capture as a refusal does: "cancelled", and no session', async () => {
  const cases = [
    { name: 'accepted in the dialog', recibir: {}, req: request(), accept: true, toast: ['pickerCancelled', 6000] },
    { name: 'unattended access', recibir: { desatendido: 'si' }, req: request({ pass: IDENTITY.clave }),
      log: '[SESION] acceso desatendido: no se pudo capturar la pantalla (display capture is not available)' },
  ];
  for (const browser of ['navigator.mediaDevices = {}', 'navigator.mediaDevices = undefined']) {
    for (const c of cases) {
      const name = `${c.name}, ${browser}`;
      const page = await startedPage({ settings: { recibir: c.recibir } });
      page.run(browser);
      drawableCanvases(page);
      page.reg.receive(c.req);
      await settle();
      if (c.accept) {
        page.timers.advance(1200);
        page.$('#reqAccept').click();
        await settle();
      }
      assert.deepEqual(answers(page), [{ t: 'answer', sid: 's1', ok: false, reason: 'cancelled' }], name);
      assert.equal(page.run('HSES'), null, `${name}: no session`);
      assert.equal(page.world.pcs.length, 0, `${name}: no peer connection`);
      assert.equal(page.run('HOST.req'), null, `${name}: the request is forgotten`);
      if (c.toast) assert.deepEqual(page.toast(), { text: page.t(c.toast[0]), ms: c.toast[1] }, name);
      if (c.log) assert.ok(page.diags().includes(c.log), name);
    }
  }
});
