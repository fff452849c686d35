// Monitors, pointer mapping and display-mode changes under Wine on an X display with two outputs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { WIN_BUILD, tempFolder, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { ownWinePrefix, pointerNear, startDummyDisplay, xrandrMonitors } from '../../../tests/rig/displays.mjs';

const PROBE = path.join(WIN_BUILD, 'app/src/desktop_probe.exe');

test('two monitors: list, pointer mapping, mode change and restore', async (t) => {
  const { display } = await startDummyDisplay(t);
  const wine = await ownWinePrefix(t, display);
  const data = tempFolder(t);
  const probe = async (...args) => {
    const r = await wine(PROBE, ['--data', winPath(data), ...args]);
    assert.equal(r.code, 0, r.stderr);
    return JSON.parse(r.stdout.trim().split('\n').pop());
  };
  const savedFile = path.join(data, 'resolucion.json');

  await t.test('the monitor list in order, with positions', async () => {
    assert.deepEqual(await probe('monitors'), [
      { name: 'DISPLAY1', x: 0, y: 0, w: 1280, h: 800, primary: true },
      { name: 'DISPLAY2', x: 1280, y: 0, w: 1024, h: 768, primary: false },
    ]);
  });

  await t.test('pointer positions land on the chosen monitor', async () => {
    const cases = [
      // Centre of the second monitor: 1280 + round(1023 * 0.5), round(767 * 0.5).
      { mon: 1, x: 0.5, y: 0.5, at: [1792, 384] },
      { mon: 1, x: 1, y: 1, at: [2303, 767] },
      { mon: 1, x: 0, y: 0, at: [1280, 0] },
      // No monitor 7: the primary one.
      { mon: 7, x: 1, y: 1, at: [1279, 799] },
    ];
    for (const c of cases) {
      const answer = await probe('input', JSON.stringify({ mon: c.mon, ev: [{ k: 'm', x: c.x, y: c.y }] }));
      assert.deepEqual(answer, { n: 1 });
      await pointerNear(display, ...c.at);
    }
  });

  await t.test('a mode change that xrandr sees, and its restore', async () => {
    const info = await probe('info', '1');
    assert.equal(info.ok, true);
    assert.equal(info.monitor, 'DISPLAY2');
    assert.deepEqual(info.actual, { w: 1024, h: 768, hz: 60 });
    assert.equal(info.cambiada, false);
    assert.deepEqual(info.modos.slice(0, 1), [{ w: 1024, h: 768, hz: 60 }]);
    assert.ok(info.modos.some((m) => m.w === 800 && m.h === 600));
    assert.ok(info.modos.every((m) => m.w <= 1024 && m.h <= 768 && m.w >= 800 && m.h >= 600));

    assert.deepEqual(await probe('set', JSON.stringify({ mon: 1, w: 800, h: 600 })),
      { ok: true, actual: { w: 800, h: 600, hz: 60 } });
    await waitFor(() => xrandrMonitors(display).DUMMY1 === '800x600+1280+0', { what: 'DUMMY1 at 800x600' });
    assert.equal(xrandrMonitors(display).DUMMY0, '1280x800+0+0');
    const saved = JSON.parse(fs.readFileSync(savedFile, 'utf8'));
    assert.equal(saved.monitor, 'DISPLAY2');
    assert.deepEqual(saved.orig, { w: 1024, h: 768, hz: 60 });
    assert.equal((await probe('info', '1')).cambiada, true);

    assert.deepEqual(await probe('restore'), { ok: true });
    await waitFor(() => xrandrMonitors(display).DUMMY1 === '1024x768+1280+0', { what: 'DUMMY1 back at 1024x768' });
    assert.ok(!fs.existsSync(savedFile));
    assert.deepEqual(await probe('restore'), { ok: false });  // nothing left to restore
    const log = fs.readFileSync(path.join(data, 'vantrisupport.log'), 'utf8');
    assert.match(log, /\[RESOLUCION\] DISPLAY2: 800x600@60 \(original 1024x768@60\)\n/);
    assert.match(log, /\[RESOLUCION\] DISPLAY2: se regresó la original \(ok\)\n/);
  });

  await t.test('a mode the monitor does not offer changes nothing', async () => {
    assert.deepEqual(await probe('set', JSON.stringify({ mon: 0, w: 1920, h: 1080 })),
      { ok: false, msg: 'esa resolución no está disponible en este monitor' });
    assert.equal(xrandrMonitors(display).DUMMY0, '1280x800+0+0');
    assert.ok(!fs.existsSync(savedFile));
  });
});
