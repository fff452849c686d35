// Pointer moves under Wine on an Xvfb display land where the mapping says. The display and the
// Wine prefix are the test's own: another program of the rig's prefix could move Wine's idea of
// the pointer meanwhile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { WIN_BUILD } from '../../../tests/rig/wine.mjs';
import { ownWinePrefix, pointerNear, startXvfb } from '../../../tests/rig/displays.mjs';

const PROBE = path.join(WIN_BUILD, 'app/src/desktop_probe.exe');

test('pointer moves on the one monitor of an Xvfb display', async (t) => {
  const { display } = await startXvfb(t);
  const wine = await ownWinePrefix(t, display);
  const probe = async (...args) => JSON.parse((await wine(PROBE, args)).stdout);

  assert.deepEqual(await probe('monitors'), [{ name: 'DISPLAY1', x: 0, y: 0, w: 1280, h: 800, primary: true }]);
  // px = round(1279 * x), py = round(799 * y), half away from zero; out of range is the edge.
  const cases = [
    { x: 0.5, y: 0.25, at: [640, 200] },
    { x: 1, y: 1, at: [1279, 799] },
    { x: 0.1, y: 0.9, at: [128, 719] },
    { x: -2, y: 3, at: [0, 799] },
    { x: 0, y: 0, at: [0, 0] },
  ];
  for (const c of cases) {
    assert.deepEqual(await probe('input', JSON.stringify({ mon: 0, ev: [{ k: 'm', x: c.x, y: c.y }] })), { n: 1 });
    await pointerNear(display, ...c.at);
  }
});
