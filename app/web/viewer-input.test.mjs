// The technician's input on the viewer, in the page sandbox: where a pointer falls on a
// letterboxed picture, one pointer move per frame on "mov", buttons, the wheel's accumulator,
// keys and the tab-switch keys that stay here, and the release of everything held on each
// occasion that calls for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './testing/signal-fixture.mjs';
import { PEERS, inputs, openSession, techPage } from './testing/tech-fixture.mjs';

// The picture's element measured as the browser would: its box and the picture's size.
function picture(s, rect, size) {
  s.vid.rect = rect;
  s.vid.videoWidth = size[0];
  s.vid.videoHeight = size[1];
}

test('a press on the picture gives the place on the remote screen: letterboxed, outside below 0 or above 1, 5 decimals', async () => {
  const cases = [
    // A 16:10 picture in a wide box: bands of 100 px left and right.
    { rect: { left: 0, top: 0, width: 1000, height: 500 }, size: [1280, 800], at: [500, 250], want: { x: 0.5, y: 0.5 } },
    { rect: { left: 0, top: 0, width: 1000, height: 500 }, size: [1280, 800], at: [50, 250], want: { x: -0.0625, y: 0.5 } },
    { rect: { left: 0, top: 0, width: 1000, height: 500 }, size: [1280, 800], at: [900, 0], want: { x: 1, y: 0 } },
    { rect: { left: 0, top: 0, width: 1000, height: 500 }, size: [1280, 800], at: [990, 510], want: { x: 1.1125, y: 1.02 } },
    // A 16:9 picture in a square box: bands of 175 px above and below.
    { rect: { left: 0, top: 0, width: 800, height: 800 }, size: [1280, 720], at: [400, 175], want: { x: 0.5, y: 0 } },
    { rect: { left: 0, top: 0, width: 800, height: 800 }, size: [1280, 720], at: [0, 700], want: { x: 0, y: 1.16667 } },
    { rect: { left: 0, top: 0, width: 800, height: 800 }, size: [1280, 720], at: [1, 100], want: { x: 0.00125, y: -0.16667 } },
    // A box away from the corner, a picture of the box's own shape.
    { rect: { left: 216, top: 90, width: 1024, height: 768 }, size: [1024, 768], at: [216 + 341, 90 + 700], want: { x: 0.33301, y: 0.91146 } },
    // The picture's size not known yet: taken as 16:9.
    { rect: { left: 0, top: 0, width: 1600, height: 1000 }, size: [0, 0], at: [800, 50], want: { x: 0.5, y: 0 } },
  ];
  const { page, sessions } = await techPage(1);
  const { s, dc } = sessions[0];
  for (const c of cases) {
    picture(s, c.rect, c.size);
    const from = dc.ctl.sent.length;
    const ev = page.$('#vlayer').dispatch('pointerdown', { clientX: c.at[0], clientY: c.at[1], button: 0, pointerId: 7 });
    page.$('#vlayer').dispatch('pointerup', { clientX: c.at[0], clientY: c.at[1], button: 0, pointerId: 7 });
    assert.deepEqual(inputs(dc.ctl, from), [[{ k: 'd', b: 0, ...c.want }], [{ k: 'u', b: 0, ...c.want }]], JSON.stringify(c));
    assert.equal(ev.defaultPrevented, true);
  }
  assert.equal(page.$('#vlayer').pointerCapture, 7, 'the pointer is captured while pressed');
  assert.equal(page.document.activeElement, page.$('#vlayer'), 'a press focuses the layer');
});

test('pointer moves: one per frame on "mov", the last place of the frame; none without control or without an open channel', async () => {
  const { page, sessions } = await techPage(1);
  const { s, dc } = sessions[0];
  picture(s, { left: 0, top: 0, width: 1280, height: 800 }, [1280, 800]);
  const layer = page.$('#vlayer');
  const move = (x, y) => layer.dispatch('pointermove', { clientX: x, clientY: y, pointerId: 1 });
  move(0, 0);
  move(64, 40);
  move(640, 400);
  assert.deepEqual(inputs(dc.mov), [], 'nothing before the frame');
  page.timers.advance(16);
  assert.deepEqual(inputs(dc.mov), [[{ k: 'm', x: 0.5, y: 0.5 }]]);
  page.timers.advance(16);
  assert.equal(inputs(dc.mov).length, 1, 'no frame without a move');
  move(1280, 800);
  page.timers.advance(16);
  assert.deepEqual(inputs(dc.mov).at(-1), [{ k: 'm', x: 1, y: 1 }]);
  assert.deepEqual(inputs(dc.ctl).filter((ev) => ev[0].k === 'm'), [], 'moves never go on "ctl"');
  dc.mov.readyState = 'closing';
  move(10, 10);
  page.timers.advance(16);
  assert.equal(inputs(dc.mov).length, 2, 'a closed channel sends nothing');
  dc.mov.readyState = 'open';
  page.run('techToggleCtl()');
  move(20, 20);
  page.timers.advance(16);
  assert.equal(inputs(dc.mov).length, 2, 'without control nothing is sent');
});

test('the wheel adds up to steps of 40 (downward negative, rightward positive) in pixel, line and page units', async () => {
  // Each case: the wheel turns (deltaY, deltaX, deltaMode) and, after each, what is sent and
  // what the accumulator keeps.
  const cases = [
    { name: '100 px down', turns: [[100, 0, 0]], sent: [[-120, 0]], kept: [[-0, 0]] },
    { name: 'three of 30 px', turns: [[30, 0, 0], [30, 0, 0], [30, 0, 0]], sent: [null, [-40, 0], [-40, 0]], kept: [[-36, 0], [-32, 0], [-28, 0]] },
    { name: '3 lines down', turns: [[3, 0, 1]], sent: [[-120, 0]], kept: [[-24, 0]] },
    { name: 'up', turns: [[-100, 0, 0]], sent: [[120, 0]], kept: [[0, 0]] },
    { name: 'right', turns: [[0, 100, 0]], sent: [[0, 120]], kept: [[0, 0]] },
    { name: 'left and down at once', turns: [[50, -50, 0]], sent: [[-40, -40]], kept: [[-20, -20]] },
    { name: 'a page down', turns: [[1, 0, 2]], sent: [[-960, 0]], kept: [[0, 0]] },
    { name: 'up then down inside one step', turns: [[20, 0, 0], [-20, 0, 0]], sent: [null, null], kept: [[-24, 0], [0, 0]] },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(1);
    const { dc } = sessions[0];
    for (const [i, [deltaY, deltaX, deltaMode]] of c.turns.entries()) {
      const from = dc.ctl.sent.length;
      const ev = page.$('#vlayer').dispatch('wheel', { deltaY, deltaX, deltaMode });
      assert.equal(ev.defaultPrevented, true, c.name);
      const sent = inputs(dc.ctl, from);
      assert.deepEqual(sent, c.sent[i] ? [[{ k: 'w', dy: c.sent[i][0], dx: c.sent[i][1] }]] : [], `${c.name}: turn ${i + 1}`);
      const acc = page.run('WHEELACC');
      assert.deepEqual([acc.y + 0, acc.x + 0], c.kept[i].map((n) => n + 0), `${c.name}: kept after turn ${i + 1}`);
    }
  }
  const { page } = await techPage(1);
  assert.equal(page.$('#vlayer').listenerOptions.wheel.passive, false, 'the wheel listener can prevent scrolling');
});

test('the wheel\'s remainder is shared by the sessions; without control the wheel is left to the page', async () => {
  const { page, sessions } = await techPage(2);
  const [a, b] = sessions;
  page.run(`showSes('${a.s.k}')`);
  page.$('#vlayer').dispatch('wheel', { deltaY: 30, deltaX: 0, deltaMode: 0 });
  page.run(`showSes('${b.s.k}')`);
  page.$('#vlayer').dispatch('wheel', { deltaY: 30, deltaX: 0, deltaMode: 0 });
  assert.deepEqual(inputs(b.dc.ctl).filter((ev) => ev[0].k === 'w'), [[{ k: 'w', dy: -40, dx: 0 }]]);
  page.run('techToggleCtl()');
  const ev = page.$('#vlayer').dispatch('wheel', { deltaY: 300, deltaX: 0, deltaMode: 0 });
  assert.equal(ev.defaultPrevented, false);
  assert.equal(inputs(b.dc.ctl).filter((e) => e[0].k === 'w').length, 1);
});

test('keys: sent by code with control; Ctrl+Alt+Right or Left switch tabs with more than one session and are not sent', async () => {
  const key = (code, more = {}) => ({ code, key: code, ...more });
  const cases = [
    { name: 'a letter', sessions: 1, down: key('KeyA'), sent: [[{ k: 'kd', c: 'KeyA' }]], upSent: [[{ k: 'ku', c: 'KeyA' }]] },
    { name: 'no code', sessions: 1, down: key(''), sent: [], upSent: [] },
    { name: 'Ctrl+Alt+Right, one session', sessions: 1, down: key('ArrowRight', { ctrlKey: true, altKey: true }),
      sent: [[{ k: 'kd', c: 'ArrowRight' }]], upSent: [[{ k: 'ku', c: 'ArrowRight' }]] },
    { name: 'Ctrl+Alt+Right, two sessions', sessions: 2, down: key('ArrowRight', { ctrlKey: true, altKey: true }), sent: [[{ k: 'rel' }]], upSent: [], shows: 0 },
    { name: 'Ctrl+Alt+Left, three sessions', sessions: 3, down: key('ArrowLeft', { ctrlKey: true, altKey: true }), sent: [[{ k: 'rel' }]], upSent: [], shows: 1 },
    { name: 'Ctrl+Right, two sessions', sessions: 2, down: key('ArrowRight', { ctrlKey: true }), sent: [[{ k: 'kd', c: 'ArrowRight' }]], upSent: [[{ k: 'ku', c: 'ArrowRight' }]] },
    { name: 'without control', sessions: 1, control: false, down: key('KeyA'), sent: [], upSent: [], kept: true },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(c.sessions, { control: c.control ?? true });
    const { dc } = sessions.at(-1);
    const from = dc.ctl.sent.length;
    const down = page.$('#vlayer').dispatch('keydown', c.down);
    assert.deepEqual(inputs(dc.ctl, from), c.sent, `${c.name}: key down`);
    assert.equal(down.defaultPrevented, !c.kept, `${c.name}: default`);
    if (c.shows !== undefined) assert.equal(page.run('CUR'), sessions[c.shows].s.k, `${c.name}: the session shown`);
    else assert.equal(page.run('CUR'), sessions.at(-1).s.k, `${c.name}: the same session shown`);
    const to = page.run('curS()') === sessions.at(-1).s ? dc : sessions[c.shows].dc;
    const mark = to.ctl.sent.length;
    page.$('#vlayer').dispatch('keyup', c.down);
    assert.deepEqual(inputs(to.ctl, mark), c.upSent, `${c.name}: key up`);
    assert.equal(page.run('CUR'), to === dc ? sessions.at(-1).s.k : sessions[c.shows].s.k, `${c.name}: key up switches nothing`);
  }
});

test('everything held is let go when the viewer is minimised, another tab or session comes, control is switched off, the layer loses focus', async () => {
  // Each occasion, with control on the session in view (the last of two).
  const cases = [
    { name: 'minimise', act: (page) => page.run('minViewer()') },
    { name: 'another tab', act: (page, sessions) => page.run(`showSes('${sessions[0].s.k}')`) },
    { name: 'the new-connection tab', act: (page) => page.run('newConn()') },
    { name: 'control off', act: (page) => page.run('techToggleCtl()') },
    { name: 'the tab-switch keys', act: (page) => page.$('#vlayer').dispatch('keydown', { code: 'ArrowLeft', ctrlKey: true, altKey: true }) },
    { name: 'focus lost', act: (page) => page.$('#vlayer').dispatch('blur') },
    { name: 'a new session', act: async (page) => openSession(page, PEERS[2], { hello: false }) },
  ];
  for (const c of cases) {
    const { page, sessions } = await techPage(2);
    const { dc } = sessions[1];
    const from = dc.ctl.sent.length;
    const other = sessions[0].dc.ctl.sent.length;
    await c.act(page, sessions);
    assert.deepEqual(inputs(dc.ctl, from).filter((ev) => ev[0].k === 'rel'), [[{ k: 'rel' }]], c.name);
    assert.deepEqual(inputs(sessions[0].dc.ctl, other), [], `${c.name}: the other session is left alone`);
  }
  // Without control there is nothing to let go.
  const { page, sessions } = await techPage(2, { control: false });
  page.run('minViewer()');
  page.$('#vlayer').dispatch('blur');
  assert.deepEqual(inputs(sessions[1].dc.ctl), []);
});

test('without control a press only says how to get it, when the host allows it; context menus and other buttons\' defaults never happen', async () => {
  for (const allowed of [true, false]) {
    const { page, sessions } = await techPage(1, { control: false, hello: { control: allowed } });
    const { dc } = sessions[0];
    const ev = page.$('#vlayer').dispatch('pointerdown', { clientX: 5, clientY: 5, button: 0, pointerId: 1 });
    assert.equal(ev.defaultPrevented, false);
    assert.equal(page.$('#toast').textContent, allowed ? page.t('noCtlYet') : '', `allowed ${allowed}`);
    assert.deepEqual(inputs(dc.ctl), []);
    for (const type of ['contextmenu', 'auxclick']) assert.equal(page.$('#vlayer').dispatch(type, { button: 1 }).defaultPrevented, true, type);
  }
  const { page, sessions } = await techPage(1);
  const { s, dc } = sessions[0];
  picture(s, { left: 0, top: 0, width: 100, height: 100 }, [100, 100]);
  page.$('#vlayer').dispatch('pointerdown', { clientX: 50, clientY: 50, button: 2, pointerId: 1 });
  page.$('#vlayer').dispatch('pointerup', { clientX: 50, clientY: 50, button: 2, pointerId: 1 });
  assert.deepEqual(inputs(dc.ctl), [[{ k: 'd', b: 2, x: 0.5, y: 0.5 }], [{ k: 'u', b: 2, x: 0.5, y: 0.5 }]], 'the right button by its number');
});

test('files dropped on the picture go to the session in view', async () => {
  const { page, sessions } = await techPage(2);
  const calls = [];
  page.ctx.sendFiles = (files, s) => calls.push(JSON.stringify([files.map((f) => f.name), s.k]));
  const ev = page.$('#vlayer').dispatch('drop', { dataTransfer: { files: [{ name: 'a.txt' }, { name: 'b.png' }] } });
  assert.equal(ev.defaultPrevented, true);
  assert.equal(page.$('#vlayer').dispatch('dragover').defaultPrevented, true);
  assert.deepEqual(calls, [JSON.stringify([['a.txt', 'b.png'], sessions[1].s.k])]);
  await settle();
});
