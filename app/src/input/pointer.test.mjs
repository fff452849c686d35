// Pointer moves under Wine on the rig's Xvfb display land where the mapping says.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { WIN_BUILD, runWindows } from '../../../tests/rig/wine.mjs';
import { pointerNear, rigDisplay } from '../../../tests/rig/displays.mjs';

const PROBE = path.join(WIN_BUILD, 'app/src/desktop_probe.exe');

test('pointer moves on the one monitor of the rig display', async () => {
  const display = rigDisplay();
  const monitors = JSON.parse((await runWindows(PROBE, ['monitors'])).stdout);
  assert.deepEqual(monitors, [{ name: 'DISPLAY1', x: 0, y: 0, w: 1280, h: 800, primary: true }]);
  // px = round(1279 * x), py = round(799 * y), half away from zero.
  const cases = [
    { x: 0.5, y: 0.25, at: [640, 200] },
    { x: 1, y: 1, at: [1279, 799] },
    { x: 0.1, y: 0.9, at: [128, 719] },
    { x: -2, y: 3, at: [0, 799] },
    { x: 0, y: 0, at: [0, 0] },
  ];
  for (const c of cases) {
    const r = await runWindows(PROBE, ['input', JSON.stringify({ mon: 0, ev: [{ k: 'm', x: c.x, y: c.y }] })]);
    assert.deepEqual(JSON.parse(r.stdout), { n: 1 });
    await pointerNear(display, ...c.at);
  }
});
