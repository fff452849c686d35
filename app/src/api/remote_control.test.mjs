// A technician's control of this PC from end to end, driven over HTTP as the host page drives
// it: the session report opens the control guard, pointer moves reach the X display, withdrawn
// control refuses the next batch and lets go of held buttons, and the end of the session writes
// its history line and releases what remote input still held. The X display and the Wine prefix
// are the test's own, so no other program moves the pointer meanwhile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { LAUNCHER, WIN_BUILD, copyProgram, readJson, tempFolder, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { ownWinePrefix, pointerNear, startXvfb, xclient } from '../../../tests/rig/displays.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';

const HELD_INPUT = path.join(WIN_BUILD, 'standins/vts-held-input.exe');
const REFUSED = '{"ok":false,"msg":"sin permiso de control"}';

test('remote control: guard, pointer, withdrawal, session end', async (t) => {
  const { display } = await startXvfb(t);
  const dir = tempFolder(t, 'vts-control-');
  const exe = copyProgram(dir);
  const wine = await ownWinePrefix(t, display, { VTS_PORT: '0' });
  // Runs until the prefix's server is ended with the test. LOCALAPPDATA empty: the data folder
  // is the one beside the copy.
  wine(LAUNCHER, ['--env', 'LOCALAPPDATA=', '--', winPath(exe), '--no-window', '--no-tray']);
  const dataDir = path.join(dir, 'data');
  const { port } = await waitFor(() => readJson(path.join(dataDir, 'instancia.json')), { what: 'instancia.json' });
  const api = await openLocalApi(port);
  const held = async () => JSON.parse((await wine(HELD_INPUT)).stdout);
  const move = (x, y) => api.post('/api/input', { mon: 0, ev: [{ k: 'm', x, y }] });
  const pointer = () => xclient(display, 'xdotool', ['getmouselocation', '--shell']).match(/^X=(\d+)\nY=(\d+)/m).slice(1).map(Number);

  // No session yet: refused, and the pointer stays where it is.
  const start = pointer();
  assert.equal((await move(0.9, 0.9)).text, REFUSED);

  const host = { activa: true, rol: 'host', con: 'Ana', id: '123456789' };
  assert.equal((await api.post('/api/sesion', { ...host, control: true })).text, '{"ok":true}');
  // x: round(1279 * 0.25) = 320; y: round(799 * 0.5) = 400.
  assert.equal((await move(0.25, 0.5)).text, '{"ok":true,"n":1}');
  await pointerNear(display, 320, 400);
  assert.notDeepEqual(pointer(), start);

  // A button pressed by the technician is let go as soon as control is withdrawn.
  const press = (b, x, y) => api.post('/api/input', { mon: 0, ev: [{ k: 'd', x, y, b }] });
  assert.equal((await press(0, 0.25, 0.5)).text, '{"ok":true,"n":1}');
  assert.deepEqual(await held(), { left: true, middle: false, right: false });
  await api.post('/api/sesion', { ...host, control: false });
  assert.deepEqual(await held(), { left: false, middle: false, right: false });

  // The next batch is refused and the pointer stays.
  assert.equal((await move(0.75, 0.75)).text, REFUSED);
  await new Promise((r) => setTimeout(r, 1000));
  const [x, y] = pointer();
  assert.ok(Math.abs(x - 320) <= 1 && Math.abs(y - 400) <= 1, `pointer moved to ${x},${y}`);

  // Control again, a button held down, then the session ends: one history line, nothing held.
  await api.post('/api/sesion', { ...host, control: true });
  assert.equal((await press(2, 0.5, 0.5)).text, '{"ok":true,"n":1}');
  await pointerNear(display, 640, 400);
  assert.deepEqual(await held(), { left: false, middle: false, right: true });
  assert.equal((await api.post('/api/sesion', { activa: false })).text, '{"ok":true}');
  assert.deepEqual(await held(), { left: false, middle: false, right: false });
  const history = fs.readFileSync(path.join(dataDir, 'sesiones.jsonl'), 'utf8').split('\n');
  assert.equal(history.length, 2);
  assert.equal(history[1], '');
  const line = JSON.parse(history[0]);
  assert.deepEqual([line.rol, line.con, line.id, line.control], ['recibi', 'Ana', '123456789', true]);
  assert.equal((await move(0.5, 0.5)).text, REFUSED);
});
