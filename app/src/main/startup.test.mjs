// The start-up of the real program under Wine: the listening port, instancia.json, the start-up
// log line, and the message box when no port can be had.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { ROOT, WIN_BUILD, copyProgram, runWindows, startProgram, startWindows, tempFolder, winPath } from '../../../tests/rig/wine.mjs';
import { rawRequest } from '../../../tests/rig/raw_http.mjs';

// Listeners of this (Linux) process on `count` consecutive ports of 127.0.0.1 that were free,
// so the program under Wine finds them taken by another process.
async function holdPortRun(count) {
  const listen = (port) =>
    new Promise((resolve) => {
      const server = net.createServer((s) => s.destroy());
      server.once('error', () => resolve(null));
      server.listen(port, '127.0.0.1', () => resolve(server));
    });
  for (let attempt = 0; attempt < 50; attempt++) {
    const base = 20000 + Math.floor(Math.random() * 40000);
    const held = [];
    for (let i = 0; i < count; i++) {
      const s = await listen(base + i);
      if (!s) break;
      held.push(s);
    }
    if (held.length === count) return { base, release: () => held.forEach((s) => s.close()) };
    held.forEach((s) => s.close());
  }
  throw new Error('no free run of ports');
}

async function portIsFree(port) {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.once('error', () => resolve(false));
    s.listen(port, '127.0.0.1', () => s.close(() => resolve(true)));
  });
}

test('the first free port of VTS_PORT and the 19 after it is used, and recorded everywhere', async (t) => {
  let held;
  for (;;) {
    held = await holdPortRun(5);
    if (await portIsFree(held.base + 5)) break;
    held.release();
  }
  t.after(() => held.release());
  // Without VTS_SERVER the built-in signalling server is named.
  const program = await startProgram({ port: held.base, env: { VTS_SERVER: '' } });
  t.after(() => program.stop());
  const port = held.base + 5;
  assert.equal(program.port, port);

  const instance = fs.readFileSync(path.join(program.dataDir, 'instancia.json'), 'utf8');
  assert.match(instance, new RegExp(`^\\{"port":${port},"pid":\\d+,"version":"${APP_VERSION.replaceAll('.', '\\.')}"\\}$`));

  const version = await rawRequest(port, 'GET', '/api/version');
  assert.equal(version.text(), `{"version":"${APP_VERSION}","app":"vantrisupport"}`);

  const identity = JSON.parse(fs.readFileSync(path.join(program.dataDir, 'identidad.json'), 'utf8'));
  const id = identity.id.replace(/^(\d{3})(\d{3})(\d{3})$/, '$1 $2 $3');
  const log = fs.readFileSync(path.join(program.dataDir, 'vantrisupport.log'), 'utf8');
  const lines = log.split('\n').filter((l) => l.includes(' en marcha'));
  assert.equal(lines.length, 1);
  assert.equal(
    lines[0].slice(20),
    `Vantri Support v${APP_VERSION} en marcha · http://127.0.0.1:${port}/ · ID ${id} · servidor ` +
      'https://signal.vantrisupport.net · admin true · instalado',
  );
  assert.ok(fs.existsSync(path.join(program.dataDir, 'vantrisupport.ini')), 'the settings file is made');
  const icon = fs.readFileSync(path.join(program.dataDir, 'vantrisupport.ico'));
  assert.ok(icon.equals(fs.readFileSync(path.join(ROOT, 'app/web/img/vantrisupport.ico'))), 'the icon file is written');
});

test('an icon file already in the data folder is kept as it is', async (t) => {
  const program = await startProgram({ port: 0, files: { 'vantrisupport.ico': 'not an icon' } });
  t.after(() => program.stop());
  assert.equal(fs.readFileSync(path.join(program.dataDir, 'vantrisupport.ico'), 'utf8'), 'not an icon');
});

test('VTS_PORT 0 takes any free port and records the one it got', async (t) => {
  const program = await startProgram({ port: 0 });
  t.after(() => program.stop());
  assert.ok(program.port > 0);
  assert.equal((await rawRequest(program.port, 'GET', '/api/version')).status, 200);
});

// Starts the program on `port` with an identity already in its data folder (so nothing at all
// needs logging), and reads the message box it shows.
async function startExpectingBox(t, port) {
  const dir = tempFolder(t, 'vts-box-');
  const exe = copyProgram(dir);
  const data = path.join(dir, 'data');
  fs.mkdirSync(data);
  fs.writeFileSync(
    path.join(data, 'identidad.json'),
    JSON.stringify({ id: '123456789', llave: 'ab'.repeat(32), clave_cif: '', _nota: '' }),
  );
  const run = startWindows(exe, ['--no-window', '--no-tray'], { winEnv: { LOCALAPPDATA: '' }, env: { VTS_PORT: String(port) } });
  const box = await runWindows(path.join(WIN_BUILD, 'standins/vts-dialog.exe'), [winPath(dir)]);
  assert.equal(box.code, 0, 'a message box appeared and was closed');
  // Once the box is closed the program ends by itself.
  const ended = await Promise.race([run.done, new Promise((r) => setTimeout(() => r(null), 30000))]);
  assert.ok(ended, 'the program ended after its box');
  return { box: JSON.parse(box.stdout), code: ended.code, data };
}

test('with all 20 ports taken a message box says so, and the program ends without a log line', async (t) => {
  const held = await holdPortRun(20);
  t.after(() => held.release());
  const { box, code, data } = await startExpectingBox(t, held.base);
  assert.deepEqual(box, {
    caption: 'Vantri Support',
    text: 'No se pudo abrir el servidor local de Vantri Support (puertos ocupados).',
  });
  assert.equal(code, 0);
  assert.ok(!fs.existsSync(path.join(data, 'vantrisupport.log')), 'nothing is logged');
  assert.ok(!fs.existsSync(path.join(data, 'instancia.json')));
});

test('a first port above 65515 fails at once', async (t) => {
  const { box, code } = await startExpectingBox(t, 65516);
  assert.equal(box.text, 'No se pudo abrir el servidor local de Vantri Support (puertos ocupados).');
  assert.equal(code, 0);
});
